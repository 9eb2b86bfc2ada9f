#!/bin/sh
# Starts many zentor runs at once on one directory, round after round, first alone and then while
# an engine keeps saving HALYX.INI under its lock: every run ends with status 0, or with complete
# reports and 255; after each round HALYX.INI is there, and it is exactly the expected rewrite
# once any run has ended 0. (Runs at once refuse each other's files rather than wait, so in a
# round all of them may fail; they say so, and the settings stay as they were.)
set -eu
zentor=$1
work=$2
rounds=${3:-25}
runsPerRound=${4:-12}
. "$(dirname "$0")/example_files.sh"

rm -rf "$work"
mkdir -p "$work/dir"
exampleFiles "$work/dir"
cp "$work/dir/HALYX.INI" "$work/original"
expected="$work/expected"
rewrittenSettings "$expected"
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# An engine that saves its settings as such a program would: it opens the file, waits for its
# lock, and writes it anew. What it saves is the rewritten settings it was given.
engine() {
    while [ ! -e "$work/stop" ]; do
        flock "$work/dir/HALYX.INI" sh -c 'cat "$1" >"$2"' sh "$expected" "$work/dir/HALYX.INI" 2>/dev/null || true
        sleep 0.01
    done
}

round() {
    pids=""
    i=0
    while [ $i -lt "$runsPerRound" ]; do
        (cd "$work/dir" && exec "$zentor" >"$work/out.$i" 2>"$work/err.$i") &
        pids="$pids $!"
        i=$((i + 1))
    done
    i=0
    for pid in $pids; do
        status=0
        wait "$pid" || status=$?
        case "$status" in
        0) if [ -s "$work/out.$i" ]; then fail "$1: a run ended 0 with output"; fi ;;
        255)
            onlyReports "$work/out.$i" || fail "$1: a run ended 255 without complete reports"
            tr -d '\r' <"$work/out.$i" | grep . | sed "s/^/$mode: /" >>"$work/reports"
            ;;
        *) fail "$1: a run ended with status $status" ;;
        esac
        if [ -s "$work/err.$i" ]; then fail "$1: standard error: $(head -c 100 "$work/err.$i")"; fi
        eval "ended_$status=\$((\${ended_$status:-0} + 1))"
        i=$((i + 1))
    done
}

for mode in alone with-engine; do
    rm -f "$work/stop"
    [ "$mode" = with-engine ] && { engine & enginePid=$!; }
    r=1
    while [ $r -le "$rounds" ]; do
        round "$mode round $r"
        if [ "$mode" = alone ]; then
            if [ "${ended_0:-0}" -gt 0 ]; then
                cmp -s "$work/dir/HALYX.INI" "$expected" || fail "$mode round $r: HALYX.INI is not the rewrite"
            else
                cmp -s "$work/dir/HALYX.INI" "$work/original" || fail "$mode round $r: HALYX.INI is not as it was"
            fi
        fi
        r=$((r + 1))
    done
    if [ "$mode" = with-engine ]; then
        touch "$work/stop"
        wait "$enginePid"
    fi
    cmp -s "$work/dir/HALYX.INI" "$expected" || fail "$mode: HALYX.INI is not the rewrite at the end"
    [ "${ended_0:-0}" -gt 0 ] || fail "$mode: no run ever rewrote"
    echo "$mode: ${ended_0:-0} runs rewrote, ${ended_255:-0} reported a failure"
    ended_0=0 ended_255=0
done

echo "the failures reported:"
sed 's/ in module ZENTOR   at address / at /' "$work/reports" | sort | uniq -c
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
