#!/bin/sh
# Makes every system call of a rewriting run of the real zentor fail in turn, with each error that
# matters, and separately kills it at each call and sends it SIGTERM at each call; after every run
# checks what stays on disk: HALYX.INI is the old file or the complete new one, or it is absent
# and ZENTOR.SWP is complete; an exit status of 0 comes only with the new settings in place, and
# 255 only with reports, whose location says what is on disk. A run ended by SIGTERM, which it
# can hold, never leaves HALYX.INI absent.
set -eu
zentor=$1
work=$2
. "$(dirname "$0")/example_files.sh"

rm -rf "$work"
mkdir -p "$work"
original="$work/original"
expected="$work/expected"
mkdir -p "$original"
exampleFiles "$original"
rewrittenSettings "$expected"

. "$(dirname "$0")/../lib.sh"
runs=0

# One run with strace's injection $1 (a word list), named $2.
runCase() {
    dir="$work/run"
    rm -rf "$dir"
    cp -r "$original" "$dir"
    # Waited for by perl, which, unlike the shell, says nothing of a killed run.
    status=0
    (cd "$dir" && perl -e 'system(@ARGV); exit($? & 127 ? 128 + ($? & 127) : $? >> 8)' \
        strace -f -qq -o /dev/null $1 "$zentor" >../out 2>../err) || status=$?
    runs=$((runs + 1))
    eval "ended_$status=\$((\${ended_$status:-0} + 1))"
    if [ -s "$work/err" ]; then fail "$2: standard error: $(head -c 200 "$work/err")"; fi
    cmp -s "$dir/ZENTOR.INI" "$original/ZENTOR.INI" || fail "$2: ZENTOR.INI changed"
    if [ -e "$dir/HALYX.INI" ]; then
        cmp -s "$dir/HALYX.INI" "$original/HALYX.INI" || cmp -s "$dir/HALYX.INI" "$expected" ||
            fail "$2: HALYX.INI is neither the old settings nor the new"
    else
        cmp -s "$dir/ZENTOR.SWP" "$expected" || fail "$2: no HALYX.INI, and no complete ZENTOR.SWP"
    fi
    case "$status" in
    0)
        cmp -s "$dir/HALYX.INI" "$expected" || fail "$2: status 0 without the new settings"
        if [ -e "$dir/ZENTOR.SWP" ]; then fail "$2: status 0 with a swap file left"; fi
        if [ -s "$work/out" ]; then fail "$2: status 0 with output"; fi
        ;;
    255)
        onlyReports "$work/out" || fail "$2: status 255 without complete reports: $(od -c "$work/out" | head -3)"
        stateAfterReport "$dir" "$1" "$2"
        ;;
    137) case "$1" in *signal=KILL*) ;; *) fail "$2: killed" ;; esac ;;
    143)
        case "$1" in *signal=TERM*) ;; *) fail "$2: ended by SIGTERM" ;; esac
        if [ ! -e "$dir/HALYX.INI" ]; then fail "$2: ended by SIGTERM with no HALYX.INI"; fi
        ;;
    *) fail "$2: status $status" ;;
    esac
}

# What a report's location allows on disk: before the delete, the old settings; at the delete,
# the old settings and a complete swap file, and so at the rename, where the names are exchanged
# in one step, unless the disk failed to confirm a change already made ("Device I/O error", with
# the new settings in place) or the file system cannot exchange names (EINVAL), when the rename
# follows a delete as on DOS and finds no settings file.
stateAfterReport() {
    first=$(tr -d '\r' <"$work/out" | grep -m1 ' at address ')
    text=${first%% in module*}
    location=${first##*:}
    old=false new=false swap=false
    cmp -s "$1/HALYX.INI" "$original/HALYX.INI" && old=true
    cmp -s "$1/HALYX.INI" "$expected" && new=true
    cmp -s "$1/ZENTOR.SWP" "$expected" && swap=true
    case "$location" in
    00[2-6]? | 0071) $old || fail "$3: a failure at $location without the old settings" ;;
    0072) $old && $swap || fail "$3: a failure at the delete without the old settings and a complete swap file" ;;
    0073)
        if $old && $swap; then :
        elif [ "$text" = "Device I/O error" ] && $new; then :
        elif [ ! -e "$1/HALYX.INI" ] && $swap; then
            case "$2" in *renameat2:error=EINVAL*) ;; *) fail "$3: no settings file after a failed exchange" ;; esac
        else fail "$3: \"$text\" at the rename with neither the old settings and a complete swap file nor the new settings"
        fi
        ;;
    *) fail "$3: a report at $location" ;;
    esac
}

# The calls the program itself makes: everything after its first, the test of standard input.
baseline="$work/baseline"
rm -rf "$work/run"
cp -r "$original" "$work/run"
(cd "$work/run" && strace -f -qq -o "$baseline" "$zentor")
cmp -s "$work/run/HALYX.INI" "$expected" || { echo "the run without faults does not rewrite"; exit 1; }
calls=$(awk '
    { name = $2; sub(/\(.*/, "", name) }
    !started && /fcntl\(0, F_GETFD\)/ { started = 1 }
    name == "exit_group" || name == "" || name ~ /^[+-]/ { next }
    { if (started) after[name]++; else before[name]++ }
    END { for (n in after) print n, before[n] + 0, after[n] }' "$baseline" | sort)
[ -n "$calls" ] || { echo "no calls found in the run"; exit 1; }

echo "$calls" | while read -r name before count; do echo "$name: $count calls"; done
while read -r name before count; do
    n=$((before + 1))
    last=$((before + count))
    while [ $n -le $last ]; do
        # The kernel's brk never fails with an error number (it answers the break it kept), so
        # an error forced on it is one no program could meet.
        [ "$name" = brk ] ||
            for error in ENOSPC EIO EACCES EMFILE EROFS EINVAL; do
                runCase "-e inject=$name:error=$error:when=$n" "$name call $n failing with $error"
            done
        runCase "-e inject=$name:signal=KILL:when=$n" "killed at $name call $n"
        runCase "-e inject=$name:signal=TERM:when=$n" "SIGTERM at $name call $n"
        n=$((n + 1))
    done
done <<CALLS
$calls
CALLS

echo "$runs runs: ${ended_0:-0} rewrote, ${ended_255:-0} reported a failure, ${ended_137:-0} were killed, ${ended_143:-0} ended by SIGTERM; $failures failures"
[ "$failures" = 0 ]
