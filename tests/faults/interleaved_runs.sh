#!/bin/sh
# Two runs in one directory, made to interleave at the worst place: run B is held, by a delay
# strace puts into its call, just before it deletes HALYX.INI; run A starts once B is held there
# and would be held while it commits ZENTOR.SWP, after closing HALYX.INI. B's delete and rename
# would then fall into A's rewrite, and A would delete the settings B had put in place. Run A
# must be refused at once, since B holds the directory, and HALYX.INI must afterwards be there
# and be the rewrite.
set -eu
zentor="$1"
work="$2"
. "$(dirname "$0")/example_files.sh"

rm -rf "$work"
mkdir -p "$work/dir"
exampleFiles "$work/dir"
rewrittenSettings "$work/expected"

# Where to hold B: the delete's first look at the attribute flags of HALYX.INI, which it keeps
# open since it read it, counted among all its ioctl calls (the console's come before it).
cp -r "$work/dir" "$work/baseline"
(cd "$work/baseline" && strace -f -qq -y -o "$work/trace" "$zentor")
deleteCheck=$(grep -E '^[0-9]+ +ioctl\(' "$work/trace" | grep -n 'HALYX[.]INI>, FS_IOC_GETFLAGS' | sed -n 1p | cut -d: -f1)
if [ -z "$deleteCheck" ]; then
    echo "no check of the delete in the run:"
    cat "$work/trace"
    exit 1
fi

cd "$work/dir"
strace -f -qq -o "$work/b.trace" -e "inject=ioctl:delay_enter=1000000:when=$deleteCheck" "$zentor" >"$work/b.out" 2>&1 &
runB=$!
# strace writes the call's line before it holds the call: A starts once B is held there.
held=0
tries=0
while [ "$tries" -lt 500 ]; do
    if [ "$(grep -cE '^[0-9]+ +ioctl\(' "$work/b.trace" 2>/dev/null || true)" -ge "$deleteCheck" ]; then held=1; break; fi
    sleep 0.01
    tries=$((tries + 1))
done
statusA=0
strace -f -qq -o /dev/null -e inject=fsync:delay_enter=600000:when=1 "$zentor" >"$work/a.out" 2>&1 || statusA=$?
statusB=0
wait "$runB" || statusB=$?
echo "run B ended $statusB, run A ended $statusA: $(tr -d '\r' <"$work/a.out")"
ls -l "$work/dir"
failed=0
[ "$held" = 1 ] || { echo "FAIL: run B never reached its delete"; failed=1; }
# A ran while B was between its reading and its replace: it must have been refused at once.
printf '\r\nPermission denied in module ZENTOR   at address 0000:0020\r\n' >"$work/refused"
if [ "$statusA" = 255 ] && cmp -s "$work/a.out" "$work/refused"; then
    echo "run A was refused while run B held the directory"
else
    echo "FAIL: run A was not refused while run B held the directory"
    failed=1
fi
[ "$statusB" = 0 ] || { echo "FAIL: run B ended $statusB"; failed=1; }
if cmp -s "$work/dir/HALYX.INI" "$work/expected"; then
    echo "HALYX.INI is the rewrite"
else
    echo "FAIL: HALYX.INI is not the rewrite"
    failed=1
fi
exit "$failed"
