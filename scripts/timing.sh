# SPDX-License-Identifier: MIT
# Sourced by the test scripts: `timed NAME COMMAND...` runs a command (or a
# shell function) as one stage of the run and says how long it took. The
# line also goes to the file that VELLMARK_TIMINGS names, if any, for the
# run's summary.
timed() {
    local name=$1
    shift
    local start status=0 line
    start=$(date +%s.%N)
    "$@" || status=$?
    line=$(awk -v s="$start" -v e="$(date +%s.%N)" -v n="$name" \
        'BEGIN { printf "%-28s %8.1f s", n, e - s }')
    echo "== time: $line"
    if [ -n "${VELLMARK_TIMINGS:-}" ]; then
        echo "$line" >>"$VELLMARK_TIMINGS"
    fi
    return "$status"
}
