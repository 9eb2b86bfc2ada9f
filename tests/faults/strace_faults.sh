#!/bin/sh
# Makes every system call of a rewriting run of the real zentor fail in turn, with each error that
# matters, and separately kills it at each call and sends it SIGTERM at each call; after every run
# checks what stays on disk: HALYX.INI is the old file or the complete new one, or it is absent
# and ZENTOR.SWP is complete; an exit status of 0 comes only with the new settings in place, and
# 255 only with reports, whose location says what is on disk. A run ended by SIGTERM, which it
# can hold, never leaves HALYX.INI absent. Memory that runs out in a call is "Out of memory",
# wherever the call is, but once the names have changed.
set -eu
zentor="$1"
work="$2"
. "$(dirname "$0")/example_files.sh"

rm -rf "$work"
mkdir -p "$work"
original="$work/original"
expected="$work/expected"
mkdir -p "$original"
exampleFiles "$original"
rewrittenSettings "$expected"

. "$(dirname "$0")/../lib.sh"
# The exit status of every run, one a line, for the tally at the end.
statuses="$work/statuses"
: >"$statuses"

# One run named $1 with strace's injection, the arguments after it; its output goes to
# $work/out and $work/err, and what it leaves stays in $work/run.
runCase() {
    local label="$1" dir="$work/run" status=0
    shift
    rm -rf "$dir"
    cp -r "$original" "$dir"
    # Waited for by perl, which, unlike the shell, says nothing of a killed run.
    (cd "$dir" && perl -e 'system(@ARGV); exit($? & 127 ? 128 + ($? & 127) : $? >> 8)' \
        strace -f -qq -o /dev/null "$@" "$zentor" >"$work/out" 2>"$work/err") || status=$?
    echo "$status" >>"$statuses"
    if [ -s "$work/err" ]; then fail "$label: standard error: $(head -c 200 "$work/err")"; fi
    cmp -s "$dir/ZENTOR.INI" "$original/ZENTOR.INI" || fail "$label: ZENTOR.INI changed"
    if [ -e "$dir/HALYX.INI" ]; then
        cmp -s "$dir/HALYX.INI" "$original/HALYX.INI" || cmp -s "$dir/HALYX.INI" "$expected" ||
            fail "$label: HALYX.INI is neither the old settings nor the new"
    else
        cmp -s "$dir/ZENTOR.SWP" "$expected" || fail "$label: no HALYX.INI, and no complete ZENTOR.SWP"
    fi
    case "$status" in
    0)
        cmp -s "$dir/HALYX.INI" "$expected" || fail "$label: status 0 without the new settings"
        if [ -e "$dir/ZENTOR.SWP" ]; then fail "$label: status 0 with a swap file left"; fi
        if [ -s "$work/out" ]; then fail "$label: status 0 with output"; fi
        ;;
    255)
        onlyReports "$work/out" || fail "$label: status 255 without complete reports: $(od -c "$work/out" | head -3)"
        stateAfterReport "$work/out" "$dir" "$*" "$label"
        # Once the names have changed, any failure is the disk's, which the files then tell of.
        case "$*:$(tr -d '\r' <"$work/out" | grep -m1 ' at address ')" in
        *error=ENOMEM*:"Out of memory in module"* | *error=ENOMEM*:"Device I/O error in module ZENTOR   at address 0000:0073") ;;
        *error=ENOMEM*:*) fail "$label: no memory reported as $(tr -d '\r' <"$work/out" | grep -m1 ' at address ')" ;;
        esac
        ;;
    137) case "$*" in *signal=KILL*) ;; *) fail "$label: killed" ;; esac ;;
    143)
        case "$*" in *signal=TERM*) ;; *) fail "$label: ended by SIGTERM" ;; esac
        if [ ! -e "$dir/HALYX.INI" ]; then fail "$label: ended by SIGTERM with no HALYX.INI"; fi
        ;;
    *) fail "$label: status $status" ;;
    esac
}

# What the location of the first report in file $1 allows in directory $2, after a run with
# strace's injection $3 named $4: before the delete, the old settings; at the delete, the old
# settings and a complete swap file, and so at the rename, where the names are exchanged in one
# step, unless the disk failed to confirm a change already made ("Device I/O error", with the
# new settings in place) or the file system cannot exchange names (EINVAL), when the rename
# follows a delete as on DOS and finds no settings file.
stateAfterReport() {
    local dir="$2" injection="$3" label="$4" first text location old=false new=false swap=false
    first=$(tr -d '\r' <"$1" | grep -m1 ' at address ')
    text="${first%% in module*}"
    location="${first##*:}"
    cmp -s "$dir/HALYX.INI" "$original/HALYX.INI" && old=true
    cmp -s "$dir/HALYX.INI" "$expected" && new=true
    cmp -s "$dir/ZENTOR.SWP" "$expected" && swap=true
    case "$location" in
    00[2-6]? | 0071) $old || fail "$label: a failure at $location without the old settings" ;;
    0072) $old && $swap || fail "$label: a failure at the delete without the old settings and a complete swap file" ;;
    0073)
        if $old && $swap; then :
        elif [ "$text" = "Device I/O error" ] && $new; then :
        elif [ ! -e "$dir/HALYX.INI" ] && $swap; then
            case "$injection" in *renameat2:error=EINVAL*) ;; *) fail "$label: no settings file after a failed exchange" ;; esac
        else fail "$label: \"$text\" at the rename with neither the old settings and a complete swap file nor the new settings"
        fi
        ;;
    *) fail "$label: a report at $location" ;;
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
    while [ "$n" -le "$last" ]; do
        # The kernel's brk never fails with an error number (it answers the break it kept), so
        # an error forced on it is one no program could meet.
        [ "$name" = brk ] ||
            for error in ENOSPC EIO EACCES EMFILE EROFS EINVAL ENOMEM; do
                runCase "$name call $n failing with $error" -e "inject=$name:error=$error:when=$n"
            done
        runCase "killed at $name call $n" -e "inject=$name:signal=KILL:when=$n"
        runCase "SIGTERM at $name call $n" -e "inject=$name:signal=TERM:when=$n"
        n=$((n + 1))
    done
done <<CALLS
$calls
CALLS

echo "$(wc -l <"$statuses") runs: $(countLines 0 "$statuses") rewrote, $(countLines 255 "$statuses") reported a failure, $(countLines 137 "$statuses") were killed, $(countLines 143 "$statuses") ended by SIGTERM; $failures failures"
[ "$failures" = 0 ]
