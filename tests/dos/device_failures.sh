#!/bin/sh
# Runs ZENTOR.COM on FreeDOS where the kernel itself meets a device-level failure, as DOSBox never
# does: on a write-protected floppy (QEMU's read-only one) where the swap file is to be made,
# where a stale swap file is there, and where the hour has no entry (a run that writes nothing);
# with an empty floppy drive as the current drive; and on a full FAT disk, at a write of the swap
# file and at its close. Before each run DEVPROBE.COM meets the same failure and shows what the
# kernel raised (the critical-error code), and the expected report is the one the handler gives
# for that code; its location is the return point of the step's call, in the segment the program
# was loaded at. The files left must be what the README's table of locations says.
#
# Usage: device_failures.sh BOOT-FLOPPY ZENTOR.COM WORKDIR [ZENTOR.MAP]
set -eu
system=freedos
systemTool="$1"
com="$2"
work="$3"
map="${4:-$(dirname "$com")/ZENTOR.MAP}"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
. "$here/dos.sh"
assembleTool devprobe
findReturnPoints "$com" "$map"

# The report for each critical-error code, as the program's handler answers a device-level
# failure that is no sharing or lock violation; "--" is every other code.
deviceReports='00 Permission denied
01 Device unavailable
0A Device fault
02 Disk not ready
07 Disk-media error
-- Device I/O error'
reportForCode() {
    printf '%s\n' "$deviceReports" | awk -v code="$1" '
        { text = substr($0, 4) } $1 == code { print text; found = 1; exit } $1 == "--" { other = text }
        END { if (!found) print other }'
}

# The first critical-error code that DEVPROBE.COM's output $1 shows, or nothing.
raisedCode() { tr -d '\r' <"$1" | sed -n 's/^raised .* CODE=\([0-9A-F]*\) .*/\1/p' | head -1; }

# A drive with ZENTOR.COM, DEVPROBE.COM and the records, and RUN.BAT from standard input.
newDrive() {
    mkdir -p "$work/$1/R"
    cp "$com" "$work/$1/ZENTOR.COM"
    cp "$work/tools/DEVPROBE.COM" "$work/$1/"
    cat >"$work/$1/RUN.BAT"
}

# Batch lines that run case $1 in directory $2 (with its drive), its output and status recorded
# on C:.
runCase() { crlf "CD $2"; statusOf "C:\\ZENTOR.COM > C:\\R\\$1.OUT" "$1" C:; }

# The example files into directory $1, with the schedule line $2.
exampleFiles() {
    mkdir -p "$1"
    printf '%s\r\n' "$2" >"$1/ZENTOR.INI"
    exampleSettings "$1"
    rm "$1/rewritten"
}

# A write-protected floppy: three cases on it.
mkdir -p "$work/protected.floppy"
exampleFiles "$work/protected.floppy/1" 0741
exampleFiles "$work/protected.floppy/2" 0741
printf 'stale\r\n' >"$work/protected.floppy/2/ZENTOR.SWP"
exampleFiles "$work/protected.floppy/3" 1241
cp -r "$work/protected.floppy" "$work/protected.before"
{
    crlf "@ECHO OFF" "B:"
    crlf "C:\\DEVPROBE.COM C B:\\1\\PROBE.TMP > C:\\R\\1.PRB"
    runCase 1 "\\1"
    crlf "C:\\DEVPROBE.COM W B:\\2\\ZENTOR.SWP > C:\\R\\2.PRB"
    runCase 2 "\\2"
    runCase 3 "\\3"
    crlf "C:" "EXIT"
} | newDrive protected
queueDrive "$work/protected" 07:15:00 "" "write-protected floppy" floppy=readonly

# An empty floppy drive, made the current drive.
{
    crlf "@ECHO OFF"
    crlf "C:\\DEVPROBE.COM F B > C:\\R\\1.PRB"
    crlf "B:"
    statusOf "C:\\ZENTOR.COM > C:\\R\\1.OUT" 1 C:
    crlf "C:" "EXIT"
} | newDrive empty
queueDrive "$work/empty" 07:15:00 "" "empty floppy drive" floppy=empty

# A full disk D: of 5,040 sectors of one-sector clusters, with room for two of the swap file's
# five blocks (a write of a full buffer fails) or for four (the last, written at the close, fails).
settings="$work/full-settings"
mkdir -p "$settings"
printf '0741\r\n' >"$settings/ZENTOR.INI"
n=0
while [ "$n" -lt 40 ]; do
    printf 'Setting%02d=a value for line %02d of forty, lower case\r\n' "$n" "$n"
    n=$((n + 1))
done >"$settings/HALYX.INI"
tr '[:lower:]' '[:upper:]' <"$settings/HALYX.INI" >"$work/full-rewritten"
size=$(wc -c <"$work/full-rewritten")
[ "$size" -gt 2048 ] && [ "$size" -lt 2560 ] || fail "the rewrite is $size bytes, not four blocks and part of a fifth"
for room in 1024 2048; do
    mkdir -p "$work/full$room.second"
    cp "$settings/ZENTOR.INI" "$settings/HALYX.INI" "$work/full$room.second/"
    {
        crlf "@ECHO OFF" "D:"
        crlf "C:\\DEVPROBE.COM F D > C:\\R\\1.PRB"
        runCase 1 "\\"
        crlf "C:" "EXIT"
    } | newDrive "full$room"
    queueDrive "$work/full$room" 07:15:00 "" "full disk with $room bytes free" "second=5040:$room"
done

runDrives

# Checks case $2 of drive $1, named $3: the status $4 and the report $5 at the return point of
# step $6 (none where $5 is empty). The files left are checked by the caller.
checkCase() {
    local drive="$work/$1" n="$2" name="$3" st want location offset allowed
    st=$(status "$drive" "$n")
    [ "$st" = "$4" ] || fail "$name: status $st, not $4"
    if [ -z "$5" ]; then
        [ ! -s "$drive/R/$n.OUT" ] || { fail "$name: output where none was expected"; od -c "$drive/R/$n.OUT" | head -8; }
        echo "$name: status $st, no output"
        return 0
    fi
    location=$(tr -d '\r' <"$drive/R/$n.OUT" | sed -n 's/.* at address \([0-9A-F]\{4\}:[0-9A-F]\{4\}\)$/\1/p')
    want=$(printf '\r\n%s in module ZENTOR   at address %s\r\n' "$5" "$location" | od -c)
    if [ -z "$location" ] || [ "$(od -c <"$drive/R/$n.OUT")" != "$want" ]; then
        fail "$name: not the one report '$5'"
        od -c "$drive/R/$n.OUT" | head -8
        return 0
    fi
    offset=${location#*:}
    allowed="$(printf '%s\n' "$returnPoints" | awk -v step="$6" '$1 == step || $1 == "----" { printf " %s", $2 }')"
    case "$allowed " in
    *" $offset "*) ;;
    *) fail "$name: failure at offset $offset, not the return point of the call for step $6 (${allowed# })" ;;
    esac
    [ "${location%:*}" != 0000 ] || fail "$name: a failure in segment 0000, not where DOS loaded the program"
    echo "$name: status $st, $5 at $location (step $6)"
}

# What DEVPROBE.COM met for case $2 of drive $1, named $3, shown, and the report it means, as
# $expected: the kernel must have raised it in the call of function $4 (the one the step makes
# where the program fails: a creation, a close, the drive's free space).
expectProbed() {
    local code call
    code=$(raisedCode "$work/$1/R/$2.PRB")
    [ -n "$code" ] || fail "$3: the probe met no critical error"
    call=$(tr -d '\r' <"$work/$1/R/$2.PRB" | awk '/^raised / { raised = 1 } /^call / && raised { print $2; exit }')
    [ "$call" = "$4" ] || fail "$3: the kernel raised it in function ${call:-none}, not $4"
    echo "$3: the probe: $(tr -d '\r' <"$work/$1/R/$2.PRB" | paste -s -d ';' -)"
    expected=$(reportForCode "$code")
}

# The files of directory $1 and $2, names and bytes, the same; $3 names the case. Nothing on a
# write-protected disk can change, a stale swap file included.
sameFiles() {
    [ "$(filesIn "$1")" = "$(filesIn "$2")" ] || fail "$3: files left are '$(filesIn "$1")', not '$(filesIn "$2")'"
    diff -r "$1" "$2" >/dev/null || fail "$3: the files differ from what they were"
}

expectProbed protected 1 "write-protected floppy" 3C
checkCase protected 1 "write-protected floppy, swap file made" 255 "$expected" 0050
sameFiles "$work/protected.floppy/1" "$work/protected.before/1" "write-protected floppy, swap file made"
expectProbed protected 2 "stale swap file" 3E
checkCase protected 2 "write-protected floppy, stale swap file" 255 "$expected" 0071
sameFiles "$work/protected.floppy/2" "$work/protected.before/2" "write-protected floppy, stale swap file"
checkCase protected 3 "write-protected floppy, no entry for the hour" 0 "" ""
sameFiles "$work/protected.floppy/3" "$work/protected.before/3" "write-protected floppy, no entry for the hour"

expectProbed empty 1 "empty floppy drive" 36
checkCase empty 1 "empty floppy drive as the current drive" 255 "$expected" 0020

# A write-out that finds the disk full leaves the settings as they were and the swap file holding
# what was written out before it: the room there was.
for room in 1024 2048; do
    name="full disk with $room bytes free"
    left="$work/full$room.second"
    grep -q "^FREE=$room" "$work/full$room/R/1.PRB" || fail "$name: the probe found $(tr -d '\r' <"$work/full$room/R/1.PRB")"
    step=0063
    [ "$room" = 2048 ] && step=0071
    checkCase "full$room" 1 "$name" 255 "Disk full" "$step"
    [ "$(filesIn "$left")" = "FILLER.BIN HALYX.INI ZENTOR.INI ZENTOR.SWP " ] || fail "$name: files left are '$(filesIn "$left")'"
    cmp -s "$left/HALYX.INI" "$settings/HALYX.INI" || fail "$name: HALYX.INI changed"
    cmp -s "$left/ZENTOR.INI" "$settings/ZENTOR.INI" || fail "$name: ZENTOR.INI changed"
    head -c "$room" "$work/full-rewritten" | cmp -s - "$left/ZENTOR.SWP" ||
        fail "$name: ZENTOR.SWP is not the first $room bytes of the rewrite ($(wc -c <"$left/ZENTOR.SWP") bytes)"
done

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "every device-level failure the kernel raised ended the run with its report on FreeDOS"
