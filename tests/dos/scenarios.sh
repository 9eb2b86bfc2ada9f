#!/bin/sh
# Runs ZENTOR.COM on a DOS system (DOSBox or FreeDOS, see dos.sh) on the shared scenarios, and on
# a few cases of its own, and checks each as the Linux end-to-end tests do: the exit status,
# standard output byte for byte (apart from the failure location, which on DOS is the real
# address), and every file left behind. The real address is checked against the program itself:
# its offset must be the return point of the call in runSequence for the step the Linux build
# names (found from ZENTOR.MAP, the optional last argument or else next to ZENTOR.COM), and its
# segment the same, not 0000, for every case of one start of the system.
#
# Scenarios that share a clock time and a DOS version share one start; each runs in its own
# directory. A start takes about half a second, so clock times within a few seconds of an hour
# are left to Linux.
#
# Usage: scenarios.sh dosbox|freedos LIBFAKETIME|BOOT-FLOPPY ZENTOR.COM SCENARIOS WORKDIR
#        STRING-SPACE [ZENTOR.MAP]
set -eu
system="$1"
systemTool="$2"
com="$3"
scenarios="$4"
work="$5"
stringSpace="$6"
map="${7:-$(dirname "$com")/ZENTOR.MAP}"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
. "$here/dos.sh"

# "step offset" for every call in runSequence: the step as the Linux build's location gives it,
# or ---- where the code cannot be matched to the source (then any return point will do).
findReturnPoints "$com" "$map"
echo "return points in runSequence (step offset): $(printf '%s\n' "$returnPoints" | tr ' ' '@' | paste -s -d ' ' -)"

# The batch lines that run one case in directory $1 (case number $2), with the environment
# variables of the lines of $3, and record its output and exit status in \R.
batchFor() {
    local dir="$1" n="$2" environment="$3" variable
    crlf "CD \\$dir"
    while IFS= read -r variable; do
        [ -z "$variable" ] || crlf "SET $variable"
    done <<VARIABLES
$environment
VARIABLES
    statusOf "\\ZENTOR.COM > \\R\\$n.OUT" "$n"
    while IFS= read -r variable; do
        [ -z "$variable" ] || crlf "SET ${variable%%=*}="
    done <<VARIABLES
$environment
VARIABLES
    crlf "CD \\"
}

# Location-free form of a report, for comparing with the fixed locations the Linux build gives.
masked() { sed -E 's/at address [0-9A-F]{4}:[0-9A-F]{4}/at address ????:????/g' "$1"; }

# Checks case $2 (case number $3) of drive $1 against the scenario directory $4; its failure
# location is added to file $5.
check() {
    local drive="$1" name="$2" n="$3" expected="$4" locations="$5" status actual wanted file
    status="$(tr -d '\r\n ' <"$drive/R/$n.ST" 2>/dev/null || echo missing)"
    [ "$status" = "$(cat "$expected/status")" ] || fail "$name: status $status, not $(cat "$expected/status")"
    if [ "$(masked "$drive/R/$n.OUT" | od -c)" != "$(masked "$expected/stdout" | od -c)" ]; then
        fail "$name: standard output differs"
        od -c "$drive/R/$n.OUT" | head -8
    fi
    if grep -q 'at address 0000:00' "$drive/R/$n.OUT"; then fail "$name: not a real failure location"; fi
    checkLocation "$drive/R/$n.OUT" "$name" "$expected/stdout" "$locations"
    actual="$(cd "$drive/$n" && ls | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')"
    wanted="$( (cd "$expected/after" 2>/dev/null && ls) | sort | tr '\n' ' ')"
    [ "$actual" = "$wanted" ] || fail "$name: files left are '$actual', not '$wanted'"
    while IFS= read -r file; do
        [ -z "$file" ] || cmp -s "$drive/$n/$file" "$expected/after/$file" || fail "$name: $file differs"
    done <<FILES
$( (cd "$expected/after" 2>/dev/null && ls) | sort)
FILES
}

# The location in report $1 of case $2, held against the step of the Linux build's report $3;
# each is added to file $4 as a line "segment offset step case" for the checks across the group.
checkLocation() {
    local step location segment offset allowed
    step="$(grep -o 'at address 0000:[0-9A-F]\{4\}' "$3" | head -1 | cut -d : -f 2)" || true
    [ -n "$step" ] || return 0
    location="$(tr -d '\r' <"$1" | grep -o 'at address [0-9A-F]\{4\}:[0-9A-F]\{4\}' | head -1 | cut -d ' ' -f 3)" || true
    if [ -z "$location" ]; then
        fail "$2: no failure location, where the call for step $step failed"
        return 0
    fi
    segment="${location%:*}" offset="${location#*:}"
    allowed="$(printf '%s\n' "$returnPoints" | awk -v step="$step" '$1 == step || $1 == "----" { printf " %s", $2 }')"
    if [ -z "$allowed" ]; then
        fail "$2: runSequence has no call for step $step"
        return 0
    fi
    case "$allowed " in
    *" $offset "*) ;;
    *) fail "$2: failure at offset $offset, not the return point of the call for step $step (${allowed# })" ;;
    esac
    echo "$segment $offset $step $2" >>"$4"
}

# Across the cases of the start $1, whose locations file $2 holds: one load segment, not 0000,
# and a different offset for every different step.
checkLocations() {
    local segments clashes
    [ -s "$2" ] || return 0
    segments="$(awk '{ print $1 }' "$2" | sort -u)"
    [ "$(echo "$segments" | wc -w)" = 1 ] ||
        fail "$1: failures in different segments ($(echo "$segments" | paste -s -d ' ' -))"
    [ "$segments" != 0000 ] || fail "$1: failures in segment 0000, not where DOS loaded the program"
    clashes="$(awk '
        { if (($2 in step) && step[$2] != $3) print $4 " (step " $3 ") and " name[$2] " (step " step[$2] ") both at offset " $2
          step[$2] = $3; name[$2] = $4 }' "$2" | paste -s -d ';' -)"
    [ -z "$clashes" ] || fail "$1: different steps at one offset: $clashes"
    echo "$1: failure locations$(awk '{ printf " %s %s:%s", $4, $1, $2 }' "$2")"
}

# The name of the start at clock $1 with DOS version $2 (empty for the system's own).
startName() { echo "$systemName at $1${2:+ on DOS $(echo "$2" | tr ' ' .)}"; }

# Queues the drive $work/$3 for the cases of clock time $1 and DOS version $2: the scenario
# directories of file $4, one a line, each in a directory of its own.
queueGroup() {
    local clock="$1" version="$2" drive="$work/$3" list="$4" n scenario
    mkdir -p "$drive/R"
    cp "$com" "$drive/ZENTOR.COM"
    n=10
    {
        crlf "@ECHO OFF"
        while IFS= read -r scenario; do
            n=$((n + 1))
            mkdir -p "$drive/$n"
            [ -d "$scenario/before" ] && cp "$scenario/before/"* "$drive/$n/" 2>/dev/null || true
            batchFor "$n" "$n" "$(cat "$scenario/environment" 2>/dev/null || true)"
        done <"$list"
        crlf "EXIT"
    } >"$drive/RUN.BAT"
    queueDrive "$drive" "$clock" "$version" "$(startName "$clock" "$version")"
}

# Checks the cases of drive $work/$3, run at clock $1 with DOS version $2, from file $4.
checkGroup() {
    local drive="$work/$3" n scenario
    n=10
    : >"$work/$3.locations"
    while IFS= read -r scenario; do
        n=$((n + 1))
        check "$drive" "$(basename "$scenario")" "$n" "$scenario" "$work/$3.locations"
    done <"$4"
    checkLocations "$(startName "$1" "$2")" "$work/$3.locations"
    echo "$(startName "$1" "$2"): $(wc -l <"$4") scenarios"
}

# The DOS build's own limit: a line and its upper-cased copy, each with a two-byte header, must
# fit in its string space together; the next longer line is out of string space.
generated="$work/generated"
longLine() {  # name, length, status, report
    local dir="$generated/$1"
    mkdir -p "$dir/before" "$dir/after"
    echo 07:15:00 >"$dir/clock"
    echo "$3" >"$dir/status"
    printf '0741\r\n' >"$dir/before/ZENTOR.INI"
    cp "$dir/before/ZENTOR.INI" "$dir/after/"
    head -c "$2" /dev/zero | tr '\0' 'a' >"$dir/before/HALYX.INI"
    printf '\r\n' >>"$dir/before/HALYX.INI"
    if [ "$3" = 0 ]; then
        tr a A <"$dir/before/HALYX.INI" >"$dir/after/HALYX.INI"
        : >"$dir/stdout"
    else
        cp "$dir/before/HALYX.INI" "$dir/after/"
        : >"$dir/after/ZENTOR.SWP"
        printf '\r\n%s in module ZENTOR   at address 0000:0062\r\n' "$4" >"$dir/stdout"
    fi
}
longest=$(((stringSpace - 4) / 2))
longLine long-line-rewritten "$longest" 0
longLine long-line-out-of-room "$((longest + 1))" 255 "Out of string space"

# NO87 after more than a kilobyte of other variables is found all the same.
dir="$generated/no87-after-a-long-environment"
mkdir -p "$dir/before" "$dir/after"
echo 07:15:00 >"$dir/clock"
echo 0 >"$dir/status"
printf '0741\r\n' >"$dir/before/ZENTOR.INI"
printf 'a\r\n' >"$dir/before/HALYX.INI"
cp "$dir/before/ZENTOR.INI" "$dir/after/"
printf 'A\r\n' >"$dir/after/HALYX.INI"
pad=$(head -c 240 /dev/zero | tr '\0' x)
printf '%s\n' "PAD1=$pad" "PAD2=$pad" "PAD3=$pad" "PAD4=$pad" "PAD5=$pad" NO87=late >"$dir/environment"
printf 'late\r\n' >"$dir/stdout"

# Group the scenarios by clock time and DOS version: the directories one a line, in the order
# ls gives them, and the groups as words "clock/version", the version's blank an underscore.
all="$(ls -d "$scenarios"/*/ "$generated"/*/)"
groupOf() { echo "$(cat "$1/clock")/$(cat "$1/version" 2>/dev/null | tr ' ' _)"; }
groups="$(printf '%s\n' "$all" | while IFS= read -r s; do groupOf "$s"; done | sort -u)"
# A group is a single word, so the list is split into them on purpose: a loop reading lines
# would give the system the list as its standard input.
for group in $groups; do
    clock="${group%/*}"
    case "$clock" in
    *.* | ??:59:5?) echo "skipped on DOS, too near the next hour: $clock"; continue ;;
    esac
    id="$(echo "$group" | tr -d ':./')"
    while IFS= read -r s; do
        [ "$(groupOf "$s")" = "$group" ] && echo "${s%/}"
    done <<ALL >"$work/$id.scenarios"
$all
ALL
    queueGroup "$clock" "$(echo "${group#*/}" | tr _ ' ')" "$id" "$work/$id.scenarios"
done
runDrives
for group in $groups; do
    clock="${group%/*}"
    id="$(echo "$group" | tr -d ':./')"
    [ -f "$work/$id.scenarios" ] && checkGroup "$clock" "$(echo "${group#*/}" | tr _ ' ')" "$id" "$work/$id.scenarios"
done

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "all DOS scenarios passed on $systemName"
