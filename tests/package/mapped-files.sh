# SPDX-License-Identifier: MIT
# Sourced by check-deb and its own test. `mapped_file_verdict FILE OWNER
# REACHED` judges one file that the running program had mapped, given the
# package that installed it (empty for none) and a file of the packages that
# the package's dependencies reach, one a line. It prints nothing for a file
# that a fresh machine with the package installed is sure to have, else why
# not. The package must bring what the program loads (its libraries, the Qt
# plugins, any other file); what the machine chooses among what is
# installed, through a library that a dependency brings, is the machine's
# choice (the fonts fontconfig prefers, the files of the icon theme the
# desktop names), and is accepted wherever that library is reached.
reached_package() {
    grep -qx "$1" "$2"
}
essential_package() {
    [ "$(dpkg-query -W -f='${Essential}' "$1" 2>/dev/null)" = yes ]
}
# The library through which the machine chooses the file; none when the
# package must bring the file itself.
chosen_through() {
    case $1 in
    */fonts/*.ttf | */fonts/*.otf | */fonts/*.ttc | */fonts/*.pfb | */fonts/*.pcf | \
        */fonts/*.pcf.gz | */fonts/*.woff | */fonts/*.woff2) echo libfontconfig1 ;;
    /usr/share/icons/*) echo libqt6gui6 ;;
    esac
}
mapped_file_verdict() {
    local file=$1 owner=$2 reached=$3 chooser
    chooser=$(chosen_through "$file")
    if [ -n "$chooser" ]; then
        reached_package "$chooser" "$reached" ||
            echo "the program mapped $file, chosen through $chooser, which the package's dependencies do not reach"
    elif [ -z "$owner" ]; then
        echo "the program mapped $file, which no package installed"
    elif ! reached_package "$owner" "$reached" && ! essential_package "$owner"; then
        echo "the program mapped $file of $owner, which the package's dependencies do not reach"
    fi
}
