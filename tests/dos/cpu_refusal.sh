#!/bin/sh
# Runs on a DOS system (DOSBox or FreeDOS in QEMU, see dos.sh), each always a 386 or later, the
# test build of ZENTOR.COM whose processor check finds a 286 (the program itself but for the
# flags the check tries, which must be the one byte in which the two differ), on the system's own
# DOS version and on DOS 2.10, and the program itself after it. The test build must write its one
# line and end with status 255, leaving its directory as it was; the program must rewrite the
# settings as ever; and DOS's memory chain, walked by MCBWALK.COM before and after, must be the
# same (but for the blocks that change by themselves, see dos.sh).
#
# Usage: cpu_refusal.sh dosbox|freedos LIBFAKETIME|BOOT-FLOPPY ZENTOR.COM AS-286/ZENTOR.COM WORKDIR
set -eu
system="$1"
systemTool="$2"
com="$3"
as286="$4"
work="$5"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
. "$here/dos.sh"
assembleTool mcbwalk

differing=$(cmp -l "$com" "$as286" | wc -l) || true
[ "$differing" = 1 ] || fail "the test build differs from ZENTOR.COM in $differing bytes, not in the one of the flags tried"

# Cases 1 and 2 are the test build on the system's own DOS version and on 2.10, case 3 the
# program itself; the two versions are two starts.
prepare() {  # drive, cases, DOS version, name
    local drive="$work/$1" n
    mkdir -p "$drive/R"
    cp "$com" "$drive/ZENTOR.COM"
    cp "$as286" "$drive/AS286.COM"
    cp "$work/tools/MCBWALK.COM" "$drive/"
    {
        crlf "@ECHO OFF"
        statusOf "\\MCBWALK.COM > \\BEFORE.TXT" B
        statusOf "\\MCBWALK.COM > \\AGAIN.TXT" G
        for n in $2; do
            mkdir -p "$drive/$n"
            printf '0741\r\n' >"$drive/$n/ZENTOR.INI"
            exampleSettings "$drive/$n"
            mv "$drive/$n/rewritten" "$work/rewritten"
            crlf "CD \\$n"
            if [ "$n" = 3 ]; then statusOf "\\ZENTOR.COM > \\R\\$n.OUT" "$n"; else statusOf "\\AS286.COM > \\R\\$n.OUT" "$n"; fi
            crlf "CD \\"
        done
        statusOf "\\MCBWALK.COM > \\AFTER.TXT" A
        crlf "EXIT"
    } >"$drive/RUN.BAT"
    queueDrive "$drive" 07:15:00 "$3" "$4"
}
prepare own "1 3" "" "$systemName"
prepare old 2 "2 10" "$systemName on DOS 2.10"
cp "$work/own/1/HALYX.INI" "$work/settings"
runDrives

for n in 1 2; do
    drive="$work/own"
    [ "$n" = 2 ] && drive="$work/old"
    name="test build as on a 286, case $n"
    [ "$(status "$drive" "$n")" = 255 ] || fail "$name: status $(status "$drive" "$n"), not 255"
    if [ "$(od -c <"$drive/R/$n.OUT")" != "$(printf '\r\nZENTOR needs a 386 or later processor\r\n' | od -c)" ]; then
        fail "$name: the output is not the one line of the refusal"
        od -c "$drive/R/$n.OUT" | head -8
    fi
    left="$(filesIn "$drive/$n")"
    [ "$left" = "HALYX.INI ZENTOR.INI " ] || fail "$name: files left are '$left'"
    cmp -s "$drive/$n/HALYX.INI" "$work/settings" || fail "$name: HALYX.INI changed"
    echo "$name: status $(status "$drive" "$n"), $(tr -d '\r\n' <"$drive/R/$n.OUT")"
done
drive="$work/own"
[ "$(status "$drive" 3)" = 0 ] || fail "ZENTOR.COM: status $(status "$drive" 3), not 0"
[ ! -s "$drive/R/3.OUT" ] || fail "ZENTOR.COM: output on success"
cmp -s "$drive/3/HALYX.INI" "$work/rewritten" || fail "ZENTOR.COM: HALYX.INI is not the rewrite"
for start in own old; do
    drive="$work/$start"
    for chain in B G A; do
        [ "$(status "$drive" "$chain")" = 0 ] || fail "$start: MCBWALK.COM ($chain) status $(status "$drive" "$chain")"
    done
    if grep -q BROKEN "$drive/BEFORE.TXT" "$drive/AGAIN.TXT" "$drive/AFTER.TXT"; then fail "$start: MCBWALK.COM found a broken chain"; fi
    liveBlocks "$drive" "$start"
    [ -s "$drive/BEFORE.TXT" ] && cmp -s "$drive/BEFORE.live" "$drive/AFTER.live" ||
        fail "$start: the memory chain after the runs differs, or was not walked"
done

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "an older processor is refused with one line and status 255, and a 386 runs as ever, on $systemName"
