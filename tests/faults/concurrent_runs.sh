#!/bin/sh
# Starts many zentor runs at once on one directory, round after round, first alone and then while
# an engine keeps saving HALYX.INI under its lock: every run ends with status 0, or with complete
# reports and 255; after each round alone HALYX.INI is there, and it is exactly the expected
# rewrite once any run has ended 0. (Runs at once refuse each other's files rather than wait, so
# in a round all of them may fail; they say so, and the settings stay as they were.) With the
# engine, every save is different, and what the engine finds before each save is its last save
# or the rewrite of it: no save is ever lost to a rewrite of what was there before it.
set -eu
zentor="$1"
work="$2"
rounds="${3:-25}"
runsPerRound="${4:-12}"
. "$(dirname "$0")/example_files.sh"

rm -rf "$work"
mkdir -p "$work/dir"
exampleFiles "$work/dir"
cp "$work/dir/HALYX.INI" "$work/original"
expected="$work/expected"
rewrittenSettings "$expected"
. "$(dirname "$0")/../lib.sh"
# The exit status of every run of the mode under way, one a line.
ended="$work/ended"

# An engine that saves its settings as such a program would: it opens the file, waits for its
# lock (on the file that has the name, not one deleted while it waited), and writes it anew,
# numbering each save. Between a delete and the rename that follows it finds no file, and makes
# an empty one, which the rename then refuses to replace. What it found that was neither its
# last save, nor the rewrite of it, nor empty, goes to $work/lost; at the stop its last save
# and the rewrite of it go to $work/saved and $work/saved-rewritten.
engine() {
    perl -e '
        use Fcntl qw(:flock O_RDWR O_CREAT);
        my ($work) = @ARGV;
        my $file = "$work/dir/HALYX.INI";
        sub slurp { open my $f, "<", $_[0] or die "$_[0]: $!"; binmode $f; local $/; <$f> }
        sub spill { open my $f, ">", $_[0] or die "$_[0]: $!"; binmode $f; print $f $_[1]; close $f }
        my ($original, $rewritten) = (slurp("$work/original"), slurp("$work/expected"));
        my ($save, $rewrite) = ($original, $rewritten);
        my $n = 0;
        until (-e "$work/stop") {
            sysopen(my $fh, $file, O_RDWR | O_CREAT) or die "$file: $!";
            flock($fh, LOCK_EX) or die "flock: $!";
            my @held = stat $fh;
            my @named = stat $file;
            if (!@named || $held[0] != $named[0] || $held[1] != $named[1]) { close $fh; next }
            binmode $fh;
            my $found = do { local $/; <$fh> } // "";
            if ($found ne $save && $found ne $rewrite && $found ne "") {
                open my $lost, ">>", "$work/lost" or die; print $lost "before save ", $n + 1, "\n"; close $lost;
            }
            $n++;
            ($save, $rewrite) = ($original . "Saved=$n\r\n", $rewritten . "SAVED=$n\r\n");
            seek $fh, 0, 0; truncate $fh, 0; print $fh $save; close $fh;
            select undef, undef, undef, 0.01;
        }
        spill("$work/saved", $save);
        spill("$work/saved-rewritten", $rewrite);
    ' "$work"
}

# One round of mode $1, named $2, in $work/dir: the runs started at once, then each checked;
# their reports go to $work/reports and their statuses to $ended.
round() {
    local mode="$1" label="$2" i=0 pid status
    # The runs' ids are kept as the positional parameters, so that each is waited for as one word.
    set --
    while [ "$i" -lt "$runsPerRound" ]; do
        (cd "$work/dir" && exec "$zentor" >"$work/out.$i" 2>"$work/err.$i") &
        set -- "$@" "$!"
        i=$((i + 1))
    done
    i=0
    for pid in "$@"; do
        status=0
        wait "$pid" || status=$?
        case "$status" in
        0) if [ -s "$work/out.$i" ]; then fail "$label: a run ended 0 with output"; fi ;;
        255)
            onlyReports "$work/out.$i" || fail "$label: a run ended 255 without complete reports"
            tr -d '\r' <"$work/out.$i" | grep . | sed "s/^/$mode: /" >>"$work/reports"
            ;;
        *) fail "$label: a run ended with status $status" ;;
        esac
        if [ -s "$work/err.$i" ]; then fail "$label: standard error: $(head -c 100 "$work/err.$i")"; fi
        echo "$status" >>"$ended"
        i=$((i + 1))
    done
}

for mode in alone with-engine; do
    rm -f "$work/stop"
    : >"$ended"
    [ "$mode" = with-engine ] && { engine & enginePid=$!; }
    r=1
    while [ "$r" -le "$rounds" ]; do
        round "$mode" "$mode round $r"
        if [ "$mode" = alone ]; then
            if [ "$(countLines 0 "$ended")" -gt 0 ]; then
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
    if [ "$mode" = with-engine ]; then
        if [ -e "$work/lost" ]; then fail "$mode: saves were lost: $(tr '\n' ' ' <"$work/lost")"; fi
        cmp -s "$work/dir/HALYX.INI" "$work/saved" || cmp -s "$work/dir/HALYX.INI" "$work/saved-rewritten" ||
            fail "$mode: HALYX.INI is neither the engine's last save nor the rewrite of it at the end"
    else
        cmp -s "$work/dir/HALYX.INI" "$expected" || fail "$mode: HALYX.INI is not the rewrite at the end"
    fi
    [ "$(countLines 0 "$ended")" -gt 0 ] || fail "$mode: no run ever rewrote"
    echo "$mode: $(countLines 0 "$ended") runs rewrote, $(countLines 255 "$ended") reported a failure"
done

echo "the failures reported:"
sed 's/ in module ZENTOR   at address / at /' "$work/reports" | sort | uniq -c
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
