#!/bin/sh
# The FreeDOS runner itself (freedos.sh): a boot that stalls in the BIOS before DOS starts (its
# floppy made no boot disk, the first time or every time) is booted again from fresh copies, and
# after three stalls is a failure; a run that never ends is a failure with QEMU's screendump of
# the screen kept and shown as text; a test stopped while its boots run leaves no QEMU behind;
# and boots that go well beside them are untouched by them.
#
# Usage: freedos_boots.sh BOOT-FLOPPY WORKDIR
set -eu
system=freedos
systemTool="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
ZENTOR_FREEDOS_START_SECONDS=3
. "$here/dos.sh"

# The QEMUs still running on this test's disks.
qemusLeft() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        tr '\0' ' ' 2>/dev/null <"$cmdline" | grep -q "qemu-system.*$work/" && echo "${cmdline%/cmdline}"
    done
    return 0
}

# A drive whose run writes a file, so that a good boot shows in what is read back.
goodDrive() {
    mkdir -p "$work/$1"
    crlf "@ECHO OFF" "ECHO done> DONE.TXT" "EXIT" >"$work/$1/RUN.BAT"
}
goodDrive good
goodDrive stalled-once
# HANG.COM is the two bytes of a jump to itself: the run never ends.
mkdir -p "$work/hangs"
printf '\353\376' >"$work/hangs/HANG.COM"
crlf "@ECHO OFF" "ECHO a run that never ends" "HANG.COM" "EXIT" >"$work/hangs/RUN.BAT"
goodDrive always-stalls

queueDrive "$work/good" 07:15:00 "" "a good boot"
queueDrive "$work/stalled-once" 07:15:00 "" "a boot that stalls once" stall=1
queueDrive "$work/hangs" 07:15:00 "" "a run that hangs" seconds=4
queueDrive "$work/always-stalls" 07:15:00 "" "a boot that always stalls" stall=3
runDrives >"$work/report"
# What runDrives counted as failures is what this test looks at: the count starts again.
failures=0
sed 's/^/    /' "$work/report"

# Lines of the report.
said() { grep -q -F -e "$1" "$work/report"; }

for drive in good stalled-once; do
    [ "$(tr -d '\r\n' <"$work/$drive/DONE.TXT" 2>/dev/null)" = done ] || fail "$drive: its run left no DONE.TXT"
done
# A boot may also stall by itself, under load, and is then booted again: so the test asks only
# that the stalls it made were told and that the boots after them went on.
said "FAIL a good boot" && fail "the good boot was reported as failing"
said "a boot that stalls once: stalled before DOS started (boot 1); booting again from fresh copies" ||
    fail "the stall of the first boot was not told"
said "FAIL a boot that stalls once" && fail "a boot that stalled once was reported as failing"

said "FAIL a boot that always stalls: FreeDOS did not start in three boots" ||
    fail "three stalls were not a failure"
said "FAIL a run that hangs: FreeDOS did not finish in 4 seconds" || fail "a run that hangs was not a failure"
[ "$(head -c 2 "$work/hangs.boot/screen.ppm" 2>/dev/null)" = P6 ] || fail "no screendump of the run that hangs"
said "a run that hangs: screen: a run that never ends" || fail "the screen of the run that hangs was not shown"
[ -z "$(qemusLeft)" ] || fail "QEMU left running: $(qemusLeft)"

# A test stopped while its boot runs stops its QEMU: a shell running the hanging drive again is
# sent SIGTERM once the batch file has started.
mkdir -p "$work/stopped-test/stopped"
cp "$work/hangs/HANG.COM" "$work/hangs/RUN.BAT" "$work/stopped-test/stopped/"
sh -c '
    set -eu
    system=freedos systemTool="$1" work="$2" here="$3"
    . "$here/dos.sh"
    queueDrive "$work/stopped" 07:15:00 "" "a stopped test" seconds=60
    runDrives' stopped "$systemTool" "$work/stopped-test" "$here" >"$work/stopped.log" 2>&1 &
stopped=$!
tenths=0
until grep -q started "$work/stopped-test/stopped.boot/serial.log" 2>/dev/null || [ "$tenths" = 300 ]; do
    sleep 0.1
    tenths=$((tenths + 1))
done
[ "$tenths" != 300 ] || fail "the stopped test's boot never started"
[ -n "$(qemusLeft)" ] || fail "no QEMU ran for the stopped test"
kill -TERM "$stopped"
wait "$stopped" || true
[ -z "$(qemusLeft)" ] || fail "QEMU left running after the test was stopped: $(qemusLeft)"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "stalls were booted again, a hang was caught with its screen, and no QEMU was left"
