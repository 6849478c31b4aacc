# SPDX-License-Identifier: MIT
# Sourced by the test scripts. `timed NAME COMMAND...` runs a command (or a
# shell function) as one stage of the run, says how long it took and gives
# its status; `skipped NAME WHY` notes a stage that did not run. Each stage
# also goes as a line of name, result and time to the file that
# VELLMARK_TIMINGS names, if any, for the run's table.
stage_line() {
    local name=$1 result=$2 seconds=$3 line
    line=$(awk -v n="$name" -v r="$result" -v s="$seconds" \
        'BEGIN { printf "%-30s %-8s %8s", n, r, s }')
    echo "== stage: $line"
    if [ -n "${VELLMARK_TIMINGS:-}" ]; then
        echo "$line" >>"$VELLMARK_TIMINGS"
    fi
}
timed() {
    local name=$1
    shift
    local start status=0
    start=$(date +%s.%N)
    "$@" || status=$?
    stage_line "$name" "$( ((status == 0)) && echo passed || echo failed)" \
        "$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f s", e - s }')"
    return "$status"
}
skipped() {
    stage_line "$1" skipped "($2)"
}
