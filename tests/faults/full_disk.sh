#!/bin/sh
# Holds zentor as it is against the same binary writing its swap file 512 bytes a system call,
# which it does when strace fails every fallocate with EOPNOTSUPP, so that no room is ever
# reserved: at a file size limit at and just past every 512-byte boundary of the swap file, on a
# small tmpfs that the swap file fills at many points, and with fallocate failing at its first,
# second or third call, both runs must end with the same status and report and leave the same
# ZENTOR.SWP and HALYX.INI. With write failing at its nth call, which is a different write in
# each, every run must give the report the README gives for that write, with the old settings in
# place and a swap file that is a prefix of the new settings. A run that rewrites must leave a
# HALYX.INI that takes no more blocks than a plain copy of it. Run as root.
#
#   tests/faults/full_disk.sh ZENTOR WORKDIR
set -eu

# The new settings that the README's rules make of settings file $1 with the entry 41 (upper
# limit 4, lower limit 1), written to file $2, so that the runs are held against more than each
# other.
expectedSettings() {
    perl -pe '$_ = uc; s/^MAXMAXFRAME=.*\r\n\z/MAXMAXFRAME=4\r\n/; s/^MINMAXFRAME=.*\r\n\z/MINMAXFRAME=1\r\n/' \
        "$1" >"$2"
}

# Writes to file $1 a schedule with the entry 41 at every hour, so that the clock does not matter.
scheduleFile() {
    local hour=0
    : >"$1"
    while [ "$hour" -lt 24 ]; do
        printf '%02d41\r\n' "$hour" >>"$1"
        hour=$((hour + 1))
    done
}

# Runs the command after $3 in a fresh directory $2 holding ZENTOR.INI and HALYX.INI from
# directory $1; its status, standard output and standard error go to $3.status, $3.out and
# $3.err. Standard output is a pipe, so that a size limit on zentor never cuts its report.
run() {
    local files="$1" dir="$2" meta="$3"
    shift 3
    rm -rf "$dir"
    rm -f "$meta.status" "$meta.out" "$meta.err" "$meta.trace" "$meta.blocks"
    mkdir "$dir"
    cp "$files/ZENTOR.INI" "$files/HALYX.INI" "$dir/"
    { (cd "$dir" && exec "$@" </dev/null 2>"$meta.err") && echo 0 >"$meta.status" || echo "$?" >"$meta.status"; } |
        cat >"$meta.out"
}

# Runs zentor $5 the way $1 names, after the command words after $5 (a size limit), as run does
# with directories $2 and $3 and prefix $4: as-is; traced, its fallocate calls traced;
# unbuffered, every fallocate failing with EOPNOTSUPP; fallocate:when=N, as it is but for the
# Nth fallocate failing with ENOSPC; write:ERROR:when=N, as it is but for the Nth write failing
# with ERROR; unbuffered-write:ERROR:when=N, both; writes and unbuffered-writes, their writes
# traced. Under strace the calls traced go to $4.trace; only fallocate and write are stopped at,
# for speed.
runAs() {
    local how="$1" files="$2" dir="$3" meta="$4" zentor="$5" calls=fallocate
    shift 5
    case "$how" in
    as-is)
        run "$files" "$dir" "$meta" "$@" "$zentor"
        return 0
        ;;
    traced) ;;
    unbuffered) set -- -e inject=fallocate:error=EOPNOTSUPP "$@" ;;
    fallocate:*) set -- -e "inject=fallocate:error=ENOSPC:${how#fallocate:}" "$@" ;;
    write:*)
        calls=write,fallocate
        set -- -e "inject=write:error=${how#write:}" "$@"
        ;;
    unbuffered-write:*)
        calls=write,fallocate
        set -- -e "inject=write:error=${how#unbuffered-write:}" -e inject=fallocate:error=EOPNOTSUPP "$@"
        ;;
    writes) calls=write,fallocate ;;
    unbuffered-writes)
        calls=write,fallocate
        set -- -e inject=fallocate:error=EOPNOTSUPP "$@"
        ;;
    *)
        echo "no way to run called $how" >&2
        return 1
        ;;
    esac
    run "$files" "$dir" "$meta" strace -f -qq --seccomp-bpf -o "$meta.trace" -e "trace=$calls" "$@" "$zentor"
}

# The blocks of data of file $1 as its extent map gives them, and the number of its extents, as
# DATA/EXTENTS; "-" where the file system gives no map (tmpfs), or filefrag is missing.
mapped() {
    filefrag -v "$1" 2>/dev/null | awk -F: '/^ *[0-9]+: / { data += $4; n++ } END { print n ? data "/" n : "-" }'
}

# After a run that rewrote, writes to $2.blocks the blocks that the new HALYX.INI in directory $1
# takes and those that a plain copy of it takes there, the copy committed first so that its
# blocks are placed, and then the two as mapped gives them, for the message.
recordBlocks() {
    local dir="$1" meta="$2"
    [ "$(cat "$meta.status")" = 0 ] && [ -f "$dir/HALYX.INI" ] || return 0
    cp "$dir/HALYX.INI" "$dir/plain-copy"
    sync "$dir/plain-copy"
    echo "$(stat -c %b "$dir/HALYX.INI") $(stat -c %b "$dir/plain-copy") $(mapped "$dir/HALYX.INI")" \
        "$(mapped "$dir/plain-copy")" >"$meta.blocks"
    rm -f "$dir/plain-copy"
}

# runAs $1 with the files of directory $2, in directory $3.dir of the work directory's file
# system, then recordBlocks; the arguments after $3 are zentor and the command words before it.
onDisk() {
    local how="$1" files="$2" meta="$3"
    shift 3
    runAs "$how" "$files" "$meta.dir" "$meta" "$@"
    recordBlocks "$meta.dir" "$meta"
}

# Inside a mount namespace of its own: mounts at $1 a tmpfs of $2 pages, fills $3 bytes of it with
# a filler file, runs zentor there as runAs $4 with the files of directory $5, prefix $6 and the
# arguments after it, then gives the tmpfs room for a plain copy for recordBlocks, and copies
# what the run left to $6.dir. The run's own files take no page of the tmpfs.
onTmpfs() {
    local mnt="$1" pages="$2" filler="$3" how="$4" files="$5" meta="$6"
    shift 6
    mount -t tmpfs -o "size=$((pages * 4096)),mode=0755" zentor-full "$mnt"
    if [ "$filler" -gt 0 ]; then head -c "$filler" /dev/zero >"$mnt/filler"; fi
    runAs "$how" "$files" "$mnt/run" "$meta" "$@"
    mount -o remount,size=256m "$mnt"
    recordBlocks "$mnt/run" "$meta"
    rm -rf "$meta.dir"
    cp -a "$mnt/run" "$meta.dir"
}

# onTmpfs with the arguments in a private mount namespace, whose tmpfs goes away with it, so
# that no mount is left behind whatever happens.
inTmpfs() {
    unshare -m --propagation private -- sh "$0" --on-tmpfs "$@"
}

# The bytes of file $1, or "absent".
sizeOf() {
    if [ -e "$1" ]; then echo "$(stat -c %s "$1") bytes"; else echo absent; fi
}

# True when file $1 holds one report and nothing else: the text $2 at a location matching $3
# (such as 63|71).
oneReport() {
    perl -0777 -e '
        my ($text, $at) = splice @ARGV, 0, 2;
        my $out = <>;
        exit(defined $out && $out =~ /\A\r\n\Q$text\E in module ZENTOR   at address 0000:00(?:$at)\r\n\z/ ? 0 : 1)
    ' "$2" "$3" "$1"
}

# True when file $1 is a prefix of file $2 (an empty one included).
isPrefix() {
    local length
    length=$(stat -c %s "$1")
    [ "$length" -le "$(stat -c %s "$2")" ] && cmp -s -n "$length" "$1" "$2"
}

# The report in file $1, its CR LF made readable, for a message.
shown() { tr '\r\n' '^~' <"$1" | head -c 120; }

# Fails, naming case $1, unless the run that left $2.* rewrote: status 0, no output, the new
# settings $3 in place, no swap file left, and the new file no larger on the disk than a copy.
rewrote() {
    local label="$1" meta="$2" new="$3" blocks copied map copyMap
    [ "$(cat "$meta.status")" = 0 ] || { fail "$label: status $(cat "$meta.status"), not 0: $(shown "$meta.out")"; return 0; }
    if [ -s "$meta.out" ]; then fail "$label: status 0 with output: $(shown "$meta.out")"; fi
    cmp -s "$meta.dir/HALYX.INI" "$new" || fail "$label: status 0 without the new settings ($(sizeOf "$meta.dir/HALYX.INI"))"
    if [ -e "$meta.dir/ZENTOR.SWP" ]; then fail "$label: status 0 with a swap file left"; fi
    if [ ! -f "$meta.blocks" ]; then
        fail "$label: the blocks of the new settings were not measured"
        return 0
    fi
    read -r blocks copied map copyMap <"$meta.blocks"
    [ "$blocks" -gt "$copied" ] || return 0
    # Where the extents are mapped, only blocks of data count: a file written in several pieces
    # may take a block more than a copy for the map of its extents, which is no room kept.
    if [ "$map" != - ] && [ "$copyMap" != - ] && [ "${map%/*}" -le "${copyMap%/*}" ]; then
        return 0
    fi
    fail "$label: the new HALYX.INI takes $blocks blocks, a plain copy of it $copied (extents: $map, the copy $copyMap):" \
        "reserved room was kept"
}

# Fails, naming case $1, unless the run that left $2.* failed as the README says a failure while
# writing the swap file does: status 255, one report $5 at a location matching $6, the old
# settings from directory $3 in place, and a ZENTOR.SWP that is a prefix of the new settings $4.
failedWriting() {
    local label="$1" meta="$2" files="$3" new="$4" text="$5" at="$6"
    [ "$(cat "$meta.status")" = 255 ] || { fail "$label: status $(cat "$meta.status"), not 255"; return 0; }
    oneReport "$meta.out" "$text" "$at" ||
        fail "$label: the report is not one \"$text\" at 0000:00$at: $(shown "$meta.out")"
    cmp -s "$meta.dir/HALYX.INI" "$files/HALYX.INI" ||
        fail "$label: HALYX.INI is not the old settings ($(sizeOf "$meta.dir/HALYX.INI"))"
    if [ ! -f "$meta.dir/ZENTOR.SWP" ]; then
        fail "$label: no ZENTOR.SWP"
    elif ! isPrefix "$meta.dir/ZENTOR.SWP" "$new"; then
        fail "$label: ZENTOR.SWP ($(sizeOf "$meta.dir/ZENTOR.SWP")) is not a prefix of the new settings"
    fi
}

# Fails, naming case $1, where the run as it is that left $2.* and the unbuffered one that left
# $3.* differ in status, report, ZENTOR.SWP or HALYX.INI, wrote to standard error, or where the
# unbuffered run reserved room after all.
sameRuns() {
    local label="$1" a="$2" b="$3" name
    [ "$(cat "$a.status")" = "$(cat "$b.status")" ] ||
        fail "$label: status $(cat "$a.status") as it is, $(cat "$b.status") unbuffered"
    cmp -s "$a.out" "$b.out" || fail "$label: the report as it is is $(shown "$a.out"), unbuffered $(shown "$b.out")"
    for name in HALYX.INI ZENTOR.SWP; do
        if [ -e "$a.dir/$name" ] || [ -e "$b.dir/$name" ]; then
            cmp -s "$a.dir/$name" "$b.dir/$name" ||
                fail "$label: $name differs: as it is $(sizeOf "$a.dir/$name"), unbuffered $(sizeOf "$b.dir/$name")"
        fi
    done
    if [ -s "$a.err" ]; then fail "$label: standard error as it is: $(head -c 200 "$a.err")"; fi
    if [ -s "$b.err" ]; then fail "$label: standard error unbuffered: $(head -c 200 "$b.err")"; fi
    if [ ! -f "$b.trace" ]; then
        fail "$label: the unbuffered run left no trace"
    elif grep -Eq '^[0-9]+ +fallocate\(.*\) += 0$' "$b.trace"; then
        fail "$label: the unbuffered run reserved room: $(grep -E -m1 '^[0-9]+ +fallocate\(.*\) += 0$' "$b.trace")"
    fi
}

# Fails, naming case $1, unless the unbuffered run that left $2.* either rewrote, or met a full
# disk or the size limit while writing the swap file as the README says; with the files of $3
# and the new settings $4. Appends the length of the swap file it left to file $5.
diskFullOrRewrote() {
    local label="$1" meta="$2" files="$3" new="$4" points="$5"
    if [ "$(cat "$meta.status")" = 0 ]; then
        rewrote "$label, unbuffered" "$meta" "$new"
    else
        failedWriting "$label, unbuffered" "$meta" "$files" "$new" "Disk full" "63|71"
        if [ -f "$meta.dir/ZENTOR.SWP" ]; then stat -c %s "$meta.dir/ZENTOR.SWP" >>"$points"; fi
    fi
}

# The case named $1 on the work directory's file system: zentor run as runAs $2 and unbuffered,
# with the files of directory $3, in work directory $5; the arguments after $5 are zentor and the
# command words before it. Both are held against each other, the unbuffered run against the
# README, and a rewrite against the new settings $4.
diskCase() {
    local label="$1" how="$2" files="$3" new="$4" work="$5"
    shift 5
    onDisk "$how" "$files" "$work/as-is" "$@"
    onDisk unbuffered "$files" "$work/unbuffered" "$@"
    sameRuns "$label" "$work/as-is" "$work/unbuffered"
    if [ "$(cat "$work/as-is.status")" = 0 ]; then rewrote "$label, $how" "$work/as-is" "$new"; fi
    diskFullOrRewrote "$label" "$work/unbuffered" "$files" "$new" "$work/fill-points"
}

# The case named $1 as diskCase holds it, but with each run on a tmpfs of its own of $6 pages, of
# which a filler file takes $7 bytes.
tmpfsCase() {
    local label="$1" how="$2" files="$3" new="$4" work="$5" pages="$6" filler="$7"
    shift 7
    inTmpfs "$work/mnt" "$pages" "$filler" "$how" "$files" "$work/as-is" "$@" ||
        { fail "$label: the run on a tmpfs could not be set up"; return 0; }
    inTmpfs "$work/mnt" "$pages" "$filler" unbuffered "$files" "$work/unbuffered" "$@" ||
        { fail "$label: the unbuffered run on a tmpfs could not be set up"; return 0; }
    sameRuns "$label" "$work/as-is" "$work/unbuffered"
    if [ "$(cat "$work/as-is.status")" = 0 ]; then rewrote "$label, $how" "$work/as-is" "$new"; fi
    diskFullOrRewrote "$label" "$work/unbuffered" "$files" "$new" "$work/fill-points"
}

# The pages of tmpfs that file $1 takes.
pagesOf() { echo $((($(stat -c %s "$1") + 4095) / 4096)); }

# Fails unless at least $2 different lengths of the swap file, listed in file $1, were met by a
# full disk or limit in group $3; then empties the list and says how many there were.
fillPoints() {
    local count
    count=$(sort -u "$1" | wc -l)
    echo "$3: the swap file was cut at $count different lengths"
    [ "$count" -ge "$2" ] || fail "$3: the swap file was cut at only $count different lengths, not $2 or more"
    : >"$1"
}

# The case named $1 with the $7th write failing with $6 ($2 is as-is or unbuffered): the report
# the README gives for the write that failed, the old settings and a prefix of the new ones in
# the swap file, or a rewrite where the run made fewer writes; the files of directory $3, the new
# settings $4, work directory $5, zentor $9. Unbuffered, the nth write is the nth 512 bytes: the
# swap file then holds n - 1 of them, and only the last of its $8 writes is at the close.
writeCase() {
    local label="$1" how="$2" files="$3" new="$4" work="$5" error="$6" n="$7" last="$8" zentor="$9" count text at
    if [ "$how" = as-is ]; then
        onDisk "write:$error:when=$n" "$files" "$work/as-is" "$zentor"
    else
        onDisk "unbuffered-write:$error:when=$n" "$files" "$work/as-is" "$zentor"
    fi
    if [ -s "$work/as-is.err" ]; then fail "$label: standard error: $(head -c 200 "$work/as-is.err")"; fi
    count=$(sed -nE 's/^[0-9]+ +write\(.*, ([0-9]+)\) += -1 [A-Z]+ .*\(INJECTED\)$/\1/p' "$work/as-is.trace" | head -n 1)
    if [ -z "$count" ]; then
        rewrote "$label (no write failed)" "$work/as-is" "$new"
        return 0
    fi
    # A write of 512 bytes or less is the program's own, whose ENOSPC is a short write; a larger
    # one hands a collected block to Linux, whose ENOSPC means that the disk was full after all.
    case "$error" in
    EIO) text="Device I/O error" ;;
    *) if [ "$count" -le 512 ]; then text="Disk full"; else text="Device fault"; fi ;;
    esac
    at="63|71"
    if [ "$how" = unbuffered ]; then
        if [ "$n" -lt "$last" ]; then at=63; else at=71; fi
    fi
    failedWriting "$label" "$work/as-is" "$files" "$new" "$text" "$at"
    tr -d '\r' <"$work/as-is.out" | grep . | sed "s/ in module ZENTOR   at address / at /; s/^/$how: /" >>"$work/reports"
    if [ "$how" = unbuffered ] && [ -f "$work/as-is.dir/ZENTOR.SWP" ] &&
        [ "$(stat -c %s "$work/as-is.dir/ZENTOR.SWP")" != $(((n - 1) * 512)) ]; then
        fail "$label: ZENTOR.SWP holds $(sizeOf "$work/as-is.dir/ZENTOR.SWP"), not those of the $((n - 1)) writes before"
    fi
}

# Checks in work directory $1 that the strace command line of the unbuffered runs works at all:
# strace ends with the traced program's status, follows forks, writes its trace to a file and
# nothing to the terminal, and fails fallocate.
checkStrace() {
    local work="$1" status=0
    strace -f -qq --seccomp-bpf -o "$work/probe.trace" -e trace=fallocate -e inject=fallocate:error=EOPNOTSUPP \
        sh -c ': >"$1" && fallocate -n -l 4096 "$1" 2>/dev/null; exit 7' sh "$work/probe.file" >"$work/probe.out" 2>"$work/probe.err" ||
        status=$?
    [ "$status" = 7 ] || fail "strace check: strace ended with status $status, not the traced program's 7"
    if [ -s "$work/probe.out" ] || [ -s "$work/probe.err" ]; then
        fail "strace check: strace wrote to the terminal: $(head -c 200 "$work/probe.out" "$work/probe.err")"
    fi
    grep -Eq '^[0-9]+ +fallocate\(.*\) += -1 EOPNOTSUPP .*\(INJECTED\)$' "$work/probe.trace" ||
        fail "strace check: no fallocate of a forked child failed with EOPNOTSUPP: $(head -c 300 "$work/probe.trace")"
}

# Checks that the unbuffered run of zentor $2 on the files of directory $3, in work directory $1,
# rewrites to the new settings $4 with no fallocate that succeeded, and says how many the run as
# it is made.
checkUnbuffered() {
    local work="$1" zentor="$2" files="$3" new="$4" reserved
    onDisk unbuffered "$files" "$work/unbuffered" "$zentor"
    rewrote "strace check, the unbuffered run" "$work/unbuffered" "$new"
    if grep -Eq '^[0-9]+ +fallocate\(.*\) += 0$' "$work/unbuffered.trace"; then
        fail "strace check: the unbuffered run reserved room"
    fi
    # Before the swap file was written behind, the run as it is made no fallocate call at all;
    # none is no failure, as both runs then take the same path.
    onDisk traced "$files" "$work/as-is" "$zentor"
    rewrote "strace check, the run as it is, traced" "$work/as-is" "$new"
    reserved=$(grep -Ec '^[0-9]+ +fallocate\(.*\) += 0$' "$work/as-is.trace" || true)
    echo "strace check: the run as it is reserved room $reserved times, the unbuffered run never"
}

# The bytes of each write call, in order, one a line, of a run of zentor $4 as runAs $1 (writes
# or unbuffered-writes) on the files of directory $2 that leaves prefix $3.
writeSizes() {
    onDisk "$1" "$2" "$3" "$4"
    sed -nE 's/^[0-9]+ +write\(.*, ([0-9]+)\) += [0-9]+$/\1/p' "$3.trace"
}

# Of the write calls whose bytes file $1 lists, those worth failing: the first three, the first
# that hands a collected block to Linux and the one after it, the middle one, the last two, and
# one past the last, which no run makes.
worthFailing() {
    awk '$1 > 512 && !first { first = NR }
        END { print 1; print 2; print 3; if (first) { print first; print first + 1 }; print int(NR / 2); print NR - 1; print NR; print NR + 1 }' \
        "$1" | awk '$1 >= 1' | sort -n -u
}

if [ "${1-}" = --on-tmpfs ]; then
    shift
    onTmpfs "$@"
    exit 0
fi

case "$1" in /*) zentor="$1" ;; */*) zentor="$PWD/$1" ;; *) zentor="$1" ;; esac
case "$2" in /*) work="$2" ;; *) work="$PWD/$2" ;; esac
if [ "$(id -u)" != 0 ]; then
    echo "skipped: a tmpfs of a given size needs root"
    exit 0
fi
# fallocate is util-linux's, like prlimit and unshare; the strace check uses it.
for tool in strace prlimit unshare fallocate; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 0; }
done
. "$(dirname "$0")/../lib.sh"
makeSettings="$(dirname "$0")/../../bench/make_settings.sh"
started=$(date +%s)

rm -rf "$work"
mkdir -p "$work/small" "$work/large" "$work/mnt"
: >"$work/fill-points"
# A few hundred KiB, several blocks of the write-behind; and one past two of its reservations.
sh "$makeSettings" 300000 "$work/small/HALYX.INI"
sh "$makeSettings" 10000000 "$work/large/HALYX.INI"
scheduleFile "$work/small/ZENTOR.INI"
cp "$work/small/ZENTOR.INI" "$work/large/ZENTOR.INI"
expectedSettings "$work/small/HALYX.INI" "$work/small.new"
expectedSettings "$work/large/HALYX.INI" "$work/large.new"
size=$(stat -c %s "$work/small.new")
largeSize=$(stat -c %s "$work/large.new")

checkStrace "$work"
[ "$failures" = 0 ] || { echo "strace cannot be used as the unbuffered runs use it"; exit 1; }
checkUnbuffered "$work" "$zentor" "$work/small" "$work/small.new"
writeSizes unbuffered-writes "$work/small" "$work/count" "$zentor" >"$work/small.unbuffered-writes"
rewrote "counting the writes, unbuffered" "$work/count" "$work/small.new"
writeSizes writes "$work/small" "$work/count" "$zentor" >"$work/small.as-is-writes"
rewrote "counting the writes, as it is" "$work/count" "$work/small.new"
writeSizes writes "$work/large" "$work/count" "$zentor" >"$work/large.as-is-writes"
rewrote "counting the writes, as it is, large file" "$work/count" "$work/large.new"
writes=$(wc -l <"$work/small.unbuffered-writes")
[ "$writes" -gt 2 ] || { echo "the unbuffered run made $writes writes, not one a 512 bytes"; exit 1; }
echo "the swap file of $size bytes takes $writes writes unbuffered, $(wc -l <"$work/small.as-is-writes") as it is;" \
    "of $largeSize bytes, $(wc -l <"$work/large.as-is-writes") as it is"

# The file size limit at and just past every 512-byte boundary up to the whole file, where the
# run rewrites, and between boundaries now and then.
k=0
cases=0
while [ "$k" -le $(((size + 511) / 512)) ]; do
    for n in $((k * 512)) $((k * 512 + 1)); do
        diskCase "size limit $n" as-is "$work/small" "$work/small.new" "$work" "$zentor" prlimit --fsize="$n"
        cases=$((cases + 1))
    done
    k=$((k + 1))
done
for k in 1 7 100 $((size / 1024)) $((size / 512 - 1)); do
    for n in $((k * 512 + 100)) $((k * 512 + 256)) $((k * 512 + 511)); do
        diskCase "size limit $n" as-is "$work/small" "$work/small.new" "$work" "$zentor" prlimit --fsize="$n"
        cases=$((cases + 1))
    done
done
fillPoints "$work/fill-points" $(((size + 511) / 512 * 2)) "size limit, $cases cases"
# Past the first reservations, and at them, in the large file.
for n in 262144 262145 1048575 1048576 1048577 4194303 4194304 4194305 4195840 4196351 8388608 8388609 9000000 "$largeSize"; do
    diskCase "size limit $n, large file" as-is "$work/large" "$work/large.new" "$work" "$zentor" prlimit --fsize="$n"
done
fillPoints "$work/fill-points" 10 "size limit, large file"

# A full tmpfs, from no page left for the swap file to room for all of it.
base=$(($(pagesOf "$work/small/HALYX.INI") + $(pagesOf "$work/small/ZENTOR.INI")))
pages=$base
while [ "$pages" -le $((base + $(pagesOf "$work/small.new") + 1)) ]; do
    tmpfsCase "tmpfs of $pages pages" as-is "$work/small" "$work/small.new" "$work" "$pages" 0 "$zentor"
    pages=$((pages + 1))
done
fillPoints "$work/fill-points" 60 "tmpfs"
# The same space left by a filler file short of a whole page on a larger tmpfs.
for free in 0 1 2 9 40 73 74 75 76; do
    filler=$(((1024 - base - free) * 4096 - 1000))
    tmpfsCase "tmpfs of 1024 pages with a filler of $filler bytes" as-is "$work/small" "$work/small.new" "$work" 1024 "$filler" "$zentor"
done
fillPoints "$work/fill-points" 6 "tmpfs with a filler"
# The large file on a tmpfs that it fills before, at and after the end of a reservation.
largeBase=$(($(pagesOf "$work/large/HALYX.INI") + $(pagesOf "$work/large/ZENTOR.INI")))
for free in 100 1023 1024 1025 1500 2047 2048 2049 2300 $(($(pagesOf "$work/large.new") + 1)); do
    tmpfsCase "tmpfs with $free pages free, large file" as-is "$work/large" "$work/large.new" "$work" \
        $((largeBase + free)) 0 "$zentor"
done
fillPoints "$work/fill-points" 8 "tmpfs, large file"

# fallocate failing at its first, second and third call: on the disk, under a size limit, and on
# a tmpfs that the swap file fills.
for when in 1 2 3; do
    diskCase "fallocate $when failing" "fallocate:when=$when" "$work/small" "$work/small.new" "$work" "$zentor"
    diskCase "fallocate $when failing, large file" "fallocate:when=$when" "$work/large" "$work/large.new" "$work" "$zentor"
    diskCase "fallocate $when failing, size limit 150017" "fallocate:when=$when" "$work/small" "$work/small.new" "$work" \
        "$zentor" prlimit --fsize=150017
    diskCase "fallocate $when failing, size limit 6000001, large file" "fallocate:when=$when" "$work/large" \
        "$work/large.new" "$work" "$zentor" prlimit --fsize=6000001
    tmpfsCase "fallocate $when failing, tmpfs of $((base + 40)) pages" "fallocate:when=$when" "$work/small" \
        "$work/small.new" "$work" $((base + 40)) 0 "$zentor"
    tmpfsCase "fallocate $when failing, tmpfs with 1500 pages free, large file" "fallocate:when=$when" "$work/large" \
        "$work/large.new" "$work" $((largeBase + 1500)) 0 "$zentor"
done
: >"$work/fill-points"

# write failing at its nth call, as it is and unbuffered.
: >"$work/reports"
for error in ENOSPC EIO; do
    for how in as-is unbuffered; do
        for n in $(worthFailing "$work/small.$how-writes"); do
            writeCase "write $n failing with $error, $how" "$how" "$work/small" "$work/small.new" "$work" "$error" "$n" \
                "$writes" "$zentor"
        done
    done
    for n in $(worthFailing "$work/large.as-is-writes"); do
        writeCase "write $n failing with $error, as-is, large file" as-is "$work/large" "$work/large.new" "$work" "$error" \
            "$n" "" "$zentor"
    done
done

echo "the reports of the failed writes:"
sort "$work/reports" | uniq -c
echo "$(($(date +%s) - started)) s; $failures failures"
[ "$failures" = 0 ]
