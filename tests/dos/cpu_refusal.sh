#!/bin/sh
# Runs in DOSBox, which is always a 386 or later, the test build of ZENTOR.COM whose processor
# check finds a 286 (the program itself but for the flags the check tries, which must be the one
# byte in which the two differ), on DOS 5.0 and on DOS 2.10, and the program itself after it.
# The test build must write its one line and end with status 255, leaving its directory as it
# was; the program must rewrite the settings as ever; and DOS's memory chain, walked by
# MCBWALK.COM before and after, must be the same.
#
# Usage: cpu_refusal.sh ZENTOR.COM AS-286/ZENTOR.COM WORKDIR LIBFAKETIME
set -eu
com="$1"
as286="$2"
work="$3"
systemTool="$4"
system=dosbox
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
. "$here/dos.sh"
assembleTool mcbwalk

differing=$(cmp -l "$com" "$as286" | wc -l) || true
[ "$differing" = 1 ] || fail "the test build differs from ZENTOR.COM in $differing bytes, not in the one of the flags tried"

# Cases 1 and 2 are the test build on DOS 5.0 and 2.10, case 3 the program itself, in one DOSBox
# start, whose VER SET changes the version between two runs.
drive="$work/drive"
mkdir -p "$drive/R"
cp "$com" "$drive/ZENTOR.COM"
cp "$as286" "$drive/AS286.COM"
cp "$work/tools/MCBWALK.COM" "$drive/"
for n in 1 2 3; do
    mkdir -p "$drive/$n"
    printf '0741\r\n' >"$drive/$n/ZENTOR.INI"
    exampleSettings "$drive/$n"
    mv "$drive/$n/rewritten" "$work/rewritten"
done
cp "$drive/1/HALYX.INI" "$work/settings"
{
    crlf "@ECHO OFF"
    statusOf "\\MCBWALK.COM > \\BEFORE.TXT" B
    crlf "CD \\1"
    statusOf "\\AS286.COM > \\R\\1.OUT" 1
    crlf "CD \\2" "VER SET 2 10"
    statusOf "\\AS286.COM > \\R\\2.OUT" 2
    crlf "VER SET 5 0" "CD \\3"
    statusOf "\\ZENTOR.COM > \\R\\3.OUT" 3
    crlf "CD \\"
    statusOf "\\MCBWALK.COM > \\AFTER.TXT" A
    crlf "EXIT"
} >"$drive/RUN.BAT"
queueDrive "$drive" 07:15:00 "" DOSBox
runDrives

for n in 1 2; do
    name="test build as on a 286, case $n"
    [ "$(status "$drive" "$n")" = 255 ] || fail "$name: status $(status "$drive" "$n"), not 255"
    if [ "$(od -c <"$drive/R/$n.OUT")" != "$(printf '\r\nZENTOR needs a 386 or later processor\r\n' | od -c)" ]; then
        fail "$name: the output is not the one line of the refusal"
        od -c "$drive/R/$n.OUT" | head -8
    fi
    left="$(cd "$drive/$n" && ls | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')"
    [ "$left" = "HALYX.INI ZENTOR.INI " ] || fail "$name: files left are '$left'"
    cmp -s "$drive/$n/HALYX.INI" "$work/settings" || fail "$name: HALYX.INI changed"
    echo "$name: status $(status "$drive" "$n"), $(tr -d '\r\n' <"$drive/R/$n.OUT")"
done
[ "$(status "$drive" 3)" = 0 ] || fail "ZENTOR.COM: status $(status "$drive" 3), not 0"
[ ! -s "$drive/R/3.OUT" ] || fail "ZENTOR.COM: output on success"
cmp -s "$drive/3/HALYX.INI" "$work/rewritten" || fail "ZENTOR.COM: HALYX.INI is not the rewrite"
for chain in B A; do
    [ "$(status "$drive" "$chain")" = 0 ] || fail "MCBWALK.COM ($chain) status $(status "$drive" "$chain")"
done
if grep -q BROKEN "$drive/BEFORE.TXT" "$drive/AFTER.TXT"; then fail "MCBWALK.COM found a broken chain"; fi
[ -s "$drive/BEFORE.TXT" ] && cmp -s "$drive/BEFORE.TXT" "$drive/AFTER.TXT" ||
    fail "the memory chain after the runs differs, or was not walked"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "an older processor is refused with one line and status 255, and a 386 runs as ever"
