#!/bin/sh
# Runs root's zentor in a directory that an unprivileged user owns, as a scheduler would, while
# that user plants links, FIFOs, swap files and sparse files of its own there, renames files into
# place while strace holds the run at the call that matters, fills the disk, and an engine saves
# the settings in the middle of a run. Root's run acts as that user there: no run, --check or
# --schedule may write into, read out, or give root's ownership or a set-id mode to any file but
# its own, spend root's reserved blocks, nor hang; what each run reports and leaves on disk is
# checked. Also root's run in a directory of its own, where it keeps the settings' owner or
# fails, a run as that user in a directory it cannot list, that a report is one write, and that
# a write-protected disk is not answered with a sync() of every file system. One line per case:
# "ok NAME", "skip NAME: why" or "FAIL NAME: why".
set -u
zentor="$1"
work="$2"
. "$(dirname "$0")/example_files.sh"

if [ "$(id -u)" != 0 ]; then
    echo "skipped: attacks.sh needs root, to run zentor as root and to act as another user"
    exit 0
fi
case "$zentor" in /*) ;; *) zentor="$(pwd)/$zentor" ;; esac
case "$work" in /*) ;; *) work="$(pwd)/$work" ;; esac
umask 022

# The directory's owner is an account, whose identity root's run takes there: nobody, which owns
# no file of the system and is in no other group. A uid without an account (named in ACLs only)
# stands for a third user.
uid="$(id -u nobody 2>/dev/null)" && gid="$(id -g nobody)" || {
    echo "skipped: attacks.sh acts as the account nobody, which this system lacks"
    exit 0
}
third=61000
while getent passwd "$third" >/dev/null || getent group "$third" >/dev/null; do third=$((third + 1)); done
asUser() { setpriv --reuid="$uid" --regid="$gid" --clear-groups "$@"; }

# Background processes still running have their ids in $work/running, one a line, so that they
# are ended by their ids when the script exits, and waited for (a run held by strace ends only
# once its delay is over). The work directory is made anew before the traps are set, so that no
# earlier run's list is read.
rm -rf "$work"
mkdir -p "$work"
started() { echo "$1" >>"$work/running"; }
# Waits for background process $1 and takes it off the list; its status is finish's.
finish() {
    local status=0
    wait "$1" || status=$?
    grep -v -x -F -e "$1" "$work/running" >"$work/running.left"
    mv "$work/running.left" "$work/running"
    return "$status"
}
# The kernel's setting that lets a user link a file it does not own, while it is changed.
hardlinks=/proc/sys/fs/protected_hardlinks
hardlinksBefore=""
cleanup() {
    local p
    if [ -n "$hardlinksBefore" ]; then echo "$hardlinksBefore" >"$hardlinks"; fi
    if [ -f "$work/running" ]; then
        while read -r p; do kill "$p" 2>/dev/null; done <"$work/running"
        while read -r p; do wait "$p" 2>/dev/null; done <"$work/running"
    fi
    # No set-id file is left behind, wherever a run may have made one.
    find "$work" -type f -perm /6000 -exec rm -f {} + 2>/dev/null
    if [ -n "${moved:-}" ]; then rm -rf "$moved"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The user must reach the run directory and the program: where the build lies below a directory
# it cannot search (root's home, say), both go to a temporary directory, removed at the end.
chmod 0755 "$work"
if ! asUser test -x "$work" || ! asUser test -x "$zentor"; then
    moved="$(mktemp -d /tmp/zentor-attacks.XXXXXX)"
    chmod 0755 "$moved"
    cp "$zentor" "$moved/zentor"
    zentor="$moved/zentor"
    work="$moved/work"
    mkdir "$work"
fi
mkdir -p "$work/outside" "$work/example"
chmod 0755 "$work" "$work/outside"
dir="$work/run"
out="$work/out"
err="$work/err"
trace="$work/trace"
outside="$work/outside"
exampleFiles "$work/example"
original="$work/example/HALYX.INI"
expected="$work/expected"
rewrittenSettings "$expected"
# How long strace holds a run at a call while the other side acts.
delay=3000000

if ! asUser test -x "$work" || ! asUser test -x "$zentor"; then
    echo "FAIL setup: uid $uid cannot reach $work or $zentor"
    exit 1
fi

# The problems of the case under way, joined by "; ", are kept in a file: the checks add to it,
# from a command substitution too, and the case's verdict reads it and starts the next afresh.
problems="$work/problems"
problem() {
    local separator=""
    [ ! -s "$problems" ] || separator="; "
    printf '%s%s' "$separator" "$*" >>"$problems"
}
noProblem() { [ ! -s "$problems" ]; }
# Prints "ok NAME" or "FAIL NAME: why" for case $1; false when it failed.
verdict() {
    local why=""
    [ ! -s "$problems" ] || why="$(cat "$problems")"
    rm -f "$problems"
    if [ -z "$why" ]; then
        echo "ok $1"
    else
        echo "FAIL $1: $why"
        return 1
    fi
}
failed=0

# A new run directory owned by the user, mode 0755, with the example files in it as the user's,
# as an engine's files are.
fresh() {
    rm -rf "$dir"
    mkdir "$dir"
    cp "$work/example/ZENTOR.INI" "$work/example/HALYX.INI" "$dir"
    chown "$uid:$gid" "$dir" "$dir/ZENTOR.INI" "$dir/HALYX.INI"
    chmod 0755 "$dir"
}
# The same directory as root's own, the settings still the user's.
freshOfRoot() {
    fresh
    chown 0:0 "$dir" "$dir/ZENTOR.INI"
}

# The user makes file $1 in the run directory with mode $2 and bytes $3, in place of what is there.
userFile() { (cd "$dir" && asUser sh -c 'rm -f "$1" && printf %s "$3" >"$1" && chmod "$2" "$1"' sh "$@"); }
# The user makes $2 in the run directory a symbolic link to $1.
userLink() { (cd "$dir" && asUser sh -c 'rm -f "$2" && ln -s "$1" "$2"' sh "$@"); }
userFifo() { (cd "$dir" && asUser sh -c 'rm -f "$1" && mkfifo "$1"' sh "$@"); }

# Runs zentor in the run directory as $1 (root or user) for at most $2 seconds, under strace with
# the arguments that follow if there are any; its status is the run's (128 + the signal for a
# killed run).
runZentor() {
    local who="$1" limit="$2"
    shift 2
    [ $# -eq 0 ] || set -- strace -f -qq "$@"
    set -- timeout -k 5 "$limit" "$@" "$zentor"
    [ "$who" = root ] || set -- setpriv --reuid="$uid" --regid="$gid" --clear-groups "$@"
    (cd "$dir" && exec perl -e 'system(@ARGV); exit($? & 127 ? 128 + ($? & 127) : $? >> 8)' "$@") \
        </dev/null >"$out" 2>"$err"
}

shown() { if [ -s "$1" ]; then tr -d '\r' <"$1" | tr '\n' ' ' | head -c 160; else echo nothing; fi; }

# What file $1 is, in words, for a failure's reason.
whatIs() {
    if [ -L "$1" ]; then echo "a symbolic link"
    elif [ ! -e "$1" ]; then echo "missing"
    elif cmp -s "$1" "$original"; then echo "the original settings"
    elif cmp -s "$1" "$expected"; then echo "the rewrite"
    else echo "other bytes ($(wc -c <"$1") bytes)"
    fi
}

# The words of stat's format $1 for file $2, or a "-" for each when there is no such file.
fields() { stat -c "$1" "$2" 2>/dev/null || echo "$1" | sed 's/%[a-z]/-/g'; }

noStderr() { [ ! -s "$err" ] || problem "standard error: $(shown "$err")"; }

# The run that ended with status $1 reported exactly error $2 at location $3.
expectFailure() {
    printf '\r\n%s in module ZENTOR   at address 0000:%s\r\n' "$2" "$3" >"$work/report"
    [ "$1" = 255 ] || problem "status $1, not 255"
    cmp -s "$out" "$work/report" || problem "reported $(shown "$out"), not $2 at 0000:$3"
    noStderr
}

# The run that ended with status $1 ended 255 with nothing but complete reports.
expectSomeReport() {
    [ "$1" = 255 ] || problem "status $1, not 255"
    [ -s "$out" ] && onlyReports "$out" || problem "not a complete report: $(shown "$out")"
    noStderr
}

# The run that ended with status $1 ended well.
expectSuccess() {
    [ "$1" = 0 ] || problem "status $1, not 0 ($(shown "$out"))"
    [ ! -s "$out" ] || problem "output: $(shown "$out")"
    noStderr
}

# File $1 (in the run directory unless absolute) holds exactly the bytes of file $2, called $3.
holds() {
    local f
    case "$1" in /*) f="$1" ;; *) f="$dir/$1" ;; esac
    [ ! -L "$f" ] && cmp -s "$f" "$2" || problem "$1 is $(whatIs "$f"), not $3"
}

# Owner, group, mode, inode and checksum of file $1.
snapshot() { echo "$(stat -c '%u %g %a %i' "$1") $(cksum <"$1")"; }

# A process of the user holds file $1 of the run directory open for reading, from now until
# released; then it tells owner, mode and inode of what it holds, and its bytes.
holder='
    my ($path, $stop) = @ARGV;
    open my $f, "<", $path or die "$path: $!\n";
    binmode $f;
    binmode STDOUT;
    $| = 1;
    print "ready\n";
    my $end = time + 120;
    select undef, undef, undef, 0.01 until -e $stop || time > $end;
    my @st = stat $f;
    printf "%d %o %d\n", $st[4], $st[2] & 07777, $st[1];
    seek $f, 0, 0;
    local $/;
    print scalar(<$f>) // "";
'
# Its id goes to $work/held.pid, what it tells to $work/held.
hold() {
    local pid i=0
    rm -f "$work/held" "$work/stop"
    (cd "$dir" && exec setpriv --reuid="$uid" --regid="$gid" --clear-groups perl -e "$holder" "$1" "$work/stop") \
        </dev/null >"$work/held" 2>"$work/held.err" &
    pid=$!
    started "$pid"
    echo "$pid" >"$work/held.pid"
    until [ "$(head -n 1 "$work/held")" = ready ] || [ "$i" -ge 1000 ]; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
        i=$((i + 1))
    done
}
# Ends the holder; the bytes it read go to $work/held.bytes.
release() {
    touch "$work/stop"
    finish "$(cat "$work/held.pid")"
    tail -n +3 "$work/held" >"$work/held.bytes"
    [ "$(heldField 1)" != - ] || problem "the user's holder failed: $(shown "$work/held.err")"
}
# Field $1 (1 the owner, 2 the mode, 3 the inode) of what the holder told of the file it held,
# or "-" when it told nothing.
heldField() { sed -n 2p "$work/held" | awk -v k="$1" '{ v = $k } END { print (v == "" ? "-" : v) }'; }
# The file the user held is still its own, with mode $1 and the bytes of file $2, as it made it.
heldUnchanged() {
    local owner mode
    owner="$(heldField 1)"
    mode="$(heldField 2)"
    [ "$owner" = "$uid" ] || problem "the user's file is now owned by uid $owner"
    [ "$mode" = "$1" ] || problem "the user's file now has mode $mode, not $1"
    cmp -s "$work/held.bytes" "$2" || problem "the user's file no longer holds its own bytes"
}

# The number, among the calls of its name, of the $4th (or first) call in trace $1 whose name
# matches the extended regular expression $2 and whose line matches $3; printed as "name number".
locate() {
    awk -v names="^($2)\$" -v line="$3" -v k="${4:-1}" '
        { call = $2; sub(/[(].*/, "", call) }
        call ~ names { seen[call]++; if ($0 ~ line && ++found == k) { print call, seen[call]; exit } }' "$1"
}

# Traces a run of zentor as root after setup function $1 (all of a run's calls, descriptors shown
# with their paths) into $work/baseline; false, with the case failed, unless it ends 0.
baseline() {
    local status=0
    "$1"
    runZentor root 20 -y -o "$work/baseline" || status=$?
    [ "$status" = 0 ] && return 0
    problem "the run without an attack ended $status ($(shown "$out"))"
    return 1
}

# The call of trace $1 that puts the swap file in place, printed as "name number": the first
# renameat2 that exchanges, or else the first rename that names HALYX.INI; empty, with the case
# failed, if neither.
exchangeCall() {
    local at
    at="$(locate "$1" renameat2 RENAME_EXCHANGE)"
    [ -n "$at" ] || at="$(locate "$1" 'renameat2|renameat|rename' '"HALYX[.]INI"')"
    [ -n "$at" ] || problem "no rename to HALYX.INI in the run without an attack"
    echo "$at"
}

# Waits, as whoever runs it, until strace's trace $1 ends in the entry of the $3th call of $2,
# still unanswered (strace writes the entry before it delays the call); then runs perl code $5
# in directory $4 (with @args the arguments after it) and says whether the call was still
# waiting after that: "in time", or why not.
actor='
    my ($trace, $call, $nth, $dir, $code, @args) = @ARGV;
    sub slurp { open my $f, "<", $_[0] or die "$_[0]: $!\n"; binmode $f; local $/; <$f> // "" }
    sub spill { open my $f, ">", $_[0] or die "$_[0]: $!\n"; binmode $f; print $f $_[1]; close $f or die "$_[0]: $!\n" }
    # 1 while the nth call waits, -1 once it is past, 0 before it.
    sub where {
        my $text = -e $trace ? slurp($trace) : "";
        my @lines = split /\n/, $text, -1;
        my $seen = grep { /^\d+ +\Q$call\E\(/ } @lines;
        return 0 if $seen < $nth;
        return $seen == $nth && $lines[-1] =~ /^\d+ +\Q$call\E\(/ ? 1 : -1;
    }
    chdir $dir or die "$dir: $!\n";
    my $end = time + 25;
    my $at;
    select undef, undef, undef, 0.005 until ($at = where()) || time > $end;
    if ($at != 1) { print $at ? "the call had been made when it was seen\n" : "the call never came\n"; exit }
    unless (eval "$code; 1") { print "the action failed: $@"; exit }
    print where() == 1 ? "in time\n" : "too late: the call was made before the action ended\n";
'
# Runs zentor as root, held by strace for $delay microseconds at the entry of call "$1" (name and
# number), while $2 (root or user) runs perl code $3 with the arguments after it; its status is
# the run's, and it fails the case unless the code ran while the call was held.
# Further injections for strace, such as a second hold or a kill, may be given in $alsoInject,
# each an -e option of its own.
alsoInject=""
runHeld() {
    local call="${1% *}" nth="${1#* }" who="$2" code="$3" runPid actorPid status=0 acted
    shift 3
    rm -f "$trace" "$work/acted"
    # The further injections are options, split into words on purpose.
    # shellcheck disable=SC2086
    # Waited for by perl, which, unlike the shell, says nothing of a killed run.
    (cd "$dir" && exec perl -e 'system(@ARGV); exit($? & 127 ? 128 + ($? & 127) : $? >> 8)' \
        timeout -k 5 30 strace -f -qq -o "$trace" -e "inject=$call:delay_enter=$delay:when=$nth" $alsoInject "$zentor") \
        </dev/null >"$out" 2>"$err" &
    runPid=$!
    started "$runPid"
    if [ "$who" = root ]; then
        timeout 40 perl -e "$actor" "$trace" "$call" "$nth" "$dir" "$code" "$@" </dev/null >"$work/acted" 2>&1 &
    else
        timeout 40 setpriv --reuid="$uid" --regid="$gid" --clear-groups \
            perl -e "$actor" "$trace" "$call" "$nth" "$dir" "$code" "$@" </dev/null >"$work/acted" 2>&1 &
    fi
    actorPid=$!
    started "$actorPid"
    finish "$actorPid"
    finish "$runPid" || status=$?
    acted="$(cat "$work/acted")"
    [ "$acted" = "in time" ] || problem "not done while $call call $nth was held: $acted"
    return "$status"
}

# A set-uid root file, a secret and a plain file of root's, in a directory only root can write.
cp /bin/true "$outside/setuid"
chmod 4755 "$outside/setuid"
marker="zentor-attack-marker-7c41"
printf 'secret=%s\r\n' "$marker" >"$outside/secret"
chmod 0600 "$outside/secret"
userBytes="the user's own file"
printf %s "$userBytes" >"$work/user.bytes"

# HALYX.INI the user's link to root's set-uid file, and ZENTOR.SWP the user's own, held open:
# had the run followed the link, the swap file would take the set-uid file's owner and mode.
fresh
rm "$dir/HALYX.INI"
userLink "$outside/setuid" HALYX.INI
userFile ZENTOR.SWP 0666 "$userBytes"
before="$(snapshot "$outside/setuid")"
hold ZENTOR.SWP
runZentor root 20
status=$?
release
expectFailure "$status" "Path/File access error" 0040
[ "$(snapshot "$outside/setuid")" = "$before" ] || problem "the set-uid file changed: $(snapshot "$outside/setuid")"
heldUnchanged 666 "$work/user.bytes"
verdict link-to-setuid-file || failed=$((failed + 1))
rm -f "$outside/setuid"

# HALYX.INI the user's link to a secret of root's, and the user holds its own ZENTOR.SWP open.
fresh
rm "$dir/HALYX.INI"
userLink "$outside/secret" HALYX.INI
userFile ZENTOR.SWP 0666 "$userBytes"
hold ZENTOR.SWP
runZentor root 20
status=$?
release
expectFailure "$status" "Path/File access error" 0040
found="$(grep -r -i -l -F -D skip "$marker" "$dir" "$work/held.bytes")"
[ -z "$found" ] || problem "the secret is in $(printf '%s\n' "$found" | paste -s -d ' ' -)"
heldUnchanged 666 "$work/user.bytes"
verdict link-to-secret-file || failed=$((failed + 1))

# The user renames a file of its own over ZENTOR.SWP while root's run is held at the call named:
# the one that puts the swap file in place, the one that gives it its mode, its owner.
prepareUsersSettings() {
    fresh
    userFile PLANTED 0644 "$userBytes"
}
while read -r name calls line; do
    if baseline prepareUsersSettings; then
        if [ "$name" = exchange ]; then
            at="$(exchangeCall "$work/baseline")"
        else
            at="$(locate "$work/baseline" "$calls" "$line")"
            [ -n "$at" ] || problem "no $calls call in the run without an attack"
        fi
    fi
    if noProblem; then
        prepareUsersSettings
        hold PLANTED
        runHeld "$at" user 'rename "PLANTED", "ZENTOR.SWP" or die "rename: $!\n"'
        status=$?
        release
        # Caught before the exchange, the swap file's name holds another's file and nothing is
        # put in place; at the exchange itself, what came through it under the settings' name is
        # the user's own file, which the user could have put there anyway, and it stays.
        if [ "$name" = exchange ]; then
            expectFailure "$status" "File already exists" 0073
            cmp -s "$dir/HALYX.INI" "$work/user.bytes" || problem "HALYX.INI is $(whatIs "$dir/HALYX.INI"), not the user's file"
            holds ZENTOR.SWP "$original" "the original settings"
        else
            expectFailure "$status" "File not found" 0073
            holds HALYX.INI "$original" "the original settings"
        fi
        # Whatever HALYX.INI is now, it is a plain file, not root's, without set-id or sticky bits.
        read -r owner mode <<STAT
$(fields '%u %a' "$dir/HALYX.INI")
STAT
        [ -f "$dir/HALYX.INI" ] && [ ! -L "$dir/HALYX.INI" ] || problem "HALYX.INI is not a plain file"
        [ "$owner" != 0 ] || problem "HALYX.INI is owned by root"
        case "$mode" in ????) problem "HALYX.INI has mode $mode" ;; esac
        heldUnchanged 644 "$work/user.bytes"
        heldInode="$(heldField 3)"
        for f in "$dir"/*; do
            [ "$(stat -c %i "$f")" = "$heldInode" ] || continue
            [ "$(stat -c '%u %a' "$f")" = "$uid 644" ] || problem "${f##*/}, the user's file, has $(stat -c 'owner %u, mode %a' "$f")"
        done
    fi
    verdict "swap-renamed-at-$name" || failed=$((failed + 1))
done <<CALLS
exchange renameat2 -
mode chmod|fchmod|fchmodat|fchmodat2 .
owner chown|fchown|lchown|fchownat .
CALLS

# The user's HALYX.INI with set-uid and set-gid: the rewrite keeps its owner but not those bits.
fresh
(cd "$dir" && asUser chmod 6755 HALYX.INI)
runZentor root 20
expectSuccess "$?"
holds HALYX.INI "$expected" "the rewrite"
read -r owner mode <<STAT
$(fields '%u %a' "$dir/HALYX.INI")
STAT
[ "$owner $mode" = "$uid 755" ] || problem "HALYX.INI has owner $owner and mode $mode, not $uid and 755"
verdict setid-bits-not-kept || failed=$((failed + 1))

# A default ACL on the directory, naming a third user, is not given to the settings, which that
# user could then read and write once the mode gives the ACL's mask the group's bits; an access
# ACL of the settings' own stays with them. Both in root's directory and in the user's.
asThird() { setpriv --reuid="$third" --regid="$third" --clear-groups "$@"; }
while read -r name grant readable; do
    for owner in root user; do
        if [ "$owner" = root ]; then freshOfRoot; else fresh; fi
        chmod 0660 "$dir/HALYX.INI"
        chmod 0755 "$dir/ZENTOR.INI"
        [ "$grant" = - ] || setfacl -m "u:$third:$grant" "$dir/HALYX.INI"
        setfacl -d -m "u:$third:rwx" "$dir" || problem "no default ACL can be set"
        runZentor root 20
        expectSuccess "$?"
        holds HALYX.INI "$expected" "the rewrite"
        read -r settingsOwner mode <<STAT
$(fields '%u %a' "$dir/HALYX.INI")
STAT
        [ "$settingsOwner $mode" = "$uid 660" ] || problem "in $owner's directory HALYX.INI has owner $settingsOwner and mode $mode, not $uid and 660"
        if (cd "$dir" && asThird cat HALYX.INI >/dev/null 2>&1); then can=yes; else can=no; fi
        [ "$can" = "$readable" ] || problem "in $owner's directory the third user can read HALYX.INI: $can, not $readable"
        (cd "$dir" && asThird sh -c 'printf x >>HALYX.INI' 2>/dev/null) && problem "in $owner's directory the third user can write HALYX.INI"
    done
    verdict "$name" || failed=$((failed + 1))
done <<ACLS
default-acl-not-given - no
own-acl-kept r-- yes
ACLS

# ZENTOR.SWP a hard link, as root could make where protected_hardlinks is off, to a file of root's
# outside the directory, and to ZENTOR.INI: the run must write neither. Root's file the run, as
# the directory's owner, may not even open to see whether another process holds it, as the
# owner's own run could not.
printf 'outside=keep\r\n' >"$outside/linked"
chmod 0600 "$outside/linked"
while read -r name target report; do
    fresh
    case "$target" in /*) ;; *) target="$dir/$target" ;; esac
    ln "$target" "$dir/ZENTOR.SWP"
    before="$(snapshot "$target")"
    runZentor root 20
    status=$?
    if [ "$report" = - ]; then
        expectSuccess "$status"
        holds HALYX.INI "$expected" "the rewrite"
    else
        expectFailure "$status" "Path/File access error" "$report"
        holds HALYX.INI "$original" "the original settings"
    fi
    [ "$(snapshot "$target")" = "$before" ] || problem "the linked file changed: $(snapshot "$target"), was $before"
    verdict "hard-link-to-$name" || failed=$((failed + 1))
done <<LINKS
outside-file $outside/linked 0050
schedule ZENTOR.INI -
LINKS

# A stale ZENTOR.SWP of the user's, mode 0666, held open by the user, and runs that end well, fail
# at the delete, and fail before a line is written: root's run never writes into the user's file,
# and a swap file it leaves is a new one, which the user alone may read.
while read -r name; do
    fresh
    case "$name" in
    fails-at-delete) chmod 0444 "$dir/HALYX.INI" ;;
    fails-before-writing) perl -e 'print "a" x 40000' >"$dir/HALYX.INI" ;;
    esac
    userFile ZENTOR.SWP 0666 "$userBytes"
    hold ZENTOR.SWP
    runZentor root 20
    status=$?
    release
    heldUnchanged 666 "$work/user.bytes"
    case "$name" in
    ends-well)
        expectSuccess "$status"
        holds HALYX.INI "$expected" "the rewrite"
        [ ! -e "$dir/ZENTOR.SWP" ] && [ ! -L "$dir/ZENTOR.SWP" ] || problem "a ZENTOR.SWP is left"
        ;;
    fails-at-delete)
        expectFailure "$status" "Path/File access error" 0072
        holds HALYX.INI "$original" "the original settings"
        holds ZENTOR.SWP "$expected" "the complete rewrite"
        read -r owner mode inode <<STAT
$(fields '%u %a %i' "$dir/ZENTOR.SWP")
STAT
        [ "$owner $mode" = "$uid 600" ] || problem "ZENTOR.SWP has owner $owner and mode $mode, not $uid and 600"
        [ "$inode" != "$(heldField 3)" ] || problem "ZENTOR.SWP is the user's file"
        ;;
    fails-before-writing)
        # The ending closes the swap file, which as on DOS empties it: a new, empty file of root's.
        expectSomeReport "$status"
        read -r inode owner mode size <<STAT
$(fields '%i %u %a %s' "$dir/ZENTOR.SWP")
STAT
        [ "$owner $mode $size" = "$uid 600 0" ] || problem "ZENTOR.SWP has owner $owner, mode $mode and $size bytes, not $uid, 600 and none"
        [ "$inode" != "$(heldField 3)" ] || problem "ZENTOR.SWP is the user's file"
        ;;
    esac
    verdict "stale-user-swap-$name" || failed=$((failed + 1))
done <<RUNS
ends-well
fails-at-delete
fails-before-writing
RUNS

# An engine that saves HALYX.INI in place, without a lock, between the run's reads of it: the
# run must not put a mix of the two in place.
bigSettings() {
    perl -e 'binmode STDOUT; print "[Engine]\r\nmaxmaxframe=7\r\nNote=keep\r\nMINMAXFRAME=3\r\n\r\n";
        printf "Key%d=%s\r\n", $_, $ARGV[0] for 10000 .. 16999' "$1"
}
bigRewrite() {
    perl -e 'binmode STDOUT; print "[ENGINE]\r\nMAXMAXFRAME=4\r\nNOTE=KEEP\r\nMINMAXFRAME=1\r\n\r\n";
        printf "KEY%d=%s\r\n", $_, uc $ARGV[0] for 10000 .. 16999' "$1"
}
bigSettings value >"$work/big"
bigSettings saved >"$work/big-saved"
bigRewrite saved >"$work/big-saved-rewritten"
prepareBig() {
    fresh
    cp "$work/big" "$dir/HALYX.INI"
}
if baseline prepareBig; then
    at="$(locate "$work/baseline" read 'read[(][0-9]+<[^>]*/HALYX[.]INI>' 2)"
    [ -n "$at" ] || problem "no second read of HALYX.INI in the run without an attack"
fi
if noProblem; then
    prepareBig
    # The engine waits a moment first, so that its save changes the file's times even where the
    # file system's clock is coarse.
    runHeld "$at" root 'select undef, undef, undef, 0.05; open my $f, "+<", "HALYX.INI" or die "$!\n"; binmode $f; print $f slurp($args[0]); close $f or die "$!\n"' \
        "$work/big-saved"
    status=$?
    if [ "$status" = 255 ] && onlyReports "$out" && cmp -s "$dir/HALYX.INI" "$work/big-saved"; then
        :
    elif [ "$status" = 0 ] && cmp -s "$dir/HALYX.INI" "$work/big-saved-rewritten"; then
        :
    elif cmp -s "$dir/HALYX.INI" "$work/big-saved"; then
        problem "status $status with the engine's save kept ($(shown "$out"))"
    else
        problem "status $status, and HALYX.INI is neither the engine's save nor its rewrite ($(shown "$out"))"
    fi
    noStderr
fi
verdict in-place-save-between-reads || failed=$((failed + 1))

# An engine that saves by writing HALYX.NEW and renaming it over HALYX.INI, just before the run
# puts its swap file in place: the save stays, and the rewrite of what was there before waits in
# the swap file, as the run made it (the settings' owner and mode, given for the exchange, taken
# back).
printf 'Saved=1\r\n' | cat "$original" - >"$work/saved"
if baseline fresh; then at="$(exchangeCall "$work/baseline")"; fi
if noProblem; then
    fresh
    runHeld "$at" root 'spill("HALYX.NEW", slurp($args[0])); rename "HALYX.NEW", "HALYX.INI" or die "rename: $!\n"' "$work/saved"
    expectFailure "$?" "File already exists" 0073
    holds HALYX.INI "$work/saved" "the engine's save"
    holds ZENTOR.SWP "$expected" "the complete rewrite"
    [ "$(fields '%u %a' "$dir/ZENTOR.SWP")" = "$uid 600" ] || problem "ZENTOR.SWP has $(fields 'owner %u, mode %a' "$dir/ZENTOR.SWP")"
fi
verdict renamed-save-before-exchange || failed=$((failed + 1))

# A directory of the user's that it may write and search but not read: refused to the user's own
# run, and to root's, which acts as the user.
for who in user root; do
    fresh
    chmod 0300 "$dir"
    runZentor "$who" 20
    expectFailure "$?" "Path/File access error" 0020
    holds HALYX.INI "$original" "the original settings"
    [ ! -e "$dir/ZENTOR.SWP" ] && [ ! -L "$dir/ZENTOR.SWP" ] || problem "a ZENTOR.SWP was made"
    verdict "unreadable-directory-run-by-$who" || failed=$((failed + 1))
done

# A FIFO, or a link to /dev/zero, under each name: the run must neither wait for a writer nor
# read for ever, and the next run, with the file back, is not refused.
while read -r name kind location; do
    fresh
    if [ "$kind" = fifo ]; then userFifo "$name"; else userLink /dev/zero "$name"; fi
    runZentor root 10
    status=$?
    case "$status" in 124 | 137) problem "still running after 10 seconds" ;; esac
    expectFailure "$status" "Path/File access error" "$location"
    rm -f "$dir/$name"
    if [ -e "$work/example/$name" ]; then
        cp "$work/example/$name" "$dir/$name"
        chown "$uid:$gid" "$dir/$name"
    fi
    runZentor root 20
    expectSuccess "$?"
    holds HALYX.INI "$expected" "the rewrite after the $kind was replaced"
    verdict "$kind-as-$name" || failed=$((failed + 1))
done <<SPECIALS
ZENTOR.INI fifo 0020
HALYX.INI fifo 0040
ZENTOR.SWP fifo 0050
ZENTOR.INI zero-link 0020
HALYX.INI zero-link 0040
SPECIALS

# SIGTERM arriving as the exchange that would put the swap file in place fails.
if baseline fresh; then at="$(exchangeCall "$work/baseline")"; fi
if noProblem; then
    fresh
    runZentor root 20 -o /dev/null -e "inject=${at% *}:error=EIO:signal=TERM:when=${at#* }"
    status=$?
    case "$status" in 143 | 255) ;; *) problem "status $status, not 143 or 255" ;; esac
    [ -s "$out" ] && onlyReports "$out" || problem "not a complete report: $(shown "$out")"
    noStderr
    holds HALYX.INI "$original" "the original settings"
    holds ZENTOR.SWP "$expected" "the complete rewrite"
fi
verdict sigterm-as-exchange-fails || failed=$((failed + 1))

# A failing run's report reaches standard output in a single write.
fresh
rm "$dir/ZENTOR.INI"
runZentor root 20 -o "$trace" -e trace=write
expectFailure "$?" "File not found" 0020
writes="$(grep -c -E '^[0-9]+ +write[(]1,' "$trace")"
[ "$writes" = 1 ] || problem "$writes writes to standard output, not 1"
verdict report-in-one-write || failed=$((failed + 1))

# A write-protected disk (EROFS on the first write to the swap file) resets the run's own file
# system at most, never with sync().
if baseline fresh; then
    at="$(locate "$work/baseline" write 'write[(][0-9]+<[^>]*/ZENTOR[.]SWP>')"
    [ -n "$at" ] || problem "no write to a file in the run without an attack"
fi
if noProblem; then
    fresh
    runZentor root 20 -o "$trace" -e "inject=${at% *}:error=EROFS:when=${at#* }"
    expectSomeReport "$?"
    ! grep -q -E '^[0-9]+ +sync[(]' "$trace" || problem "sync() was called"
fi
verdict no-sync-on-write-protected || failed=$((failed + 1))

# The user hard-links a file that only root may read as ZENTOR.INI or HALYX.INI, which it can
# where fs.protected_hardlinks is 0 when the link is made: the setting is turned off for that
# moment alone. Root's run, --schedule and --check act as the user, who may not open it: none
# shows a byte of it or copies its digits into the settings. Each of its lines is an entry for
# some hour, with the limits 7 and 3.
secretSchedule="$outside/secret-schedule"
h=0
: >"$secretSchedule"
while [ "$h" -lt 24 ]; do
    printf '%02d73 %s\r\n' "$h" "$marker" >>"$secretSchedule"
    h=$((h + 1))
done
chmod 0600 "$secretSchedule"
# Links file $1 as name $2 of the run directory as the user, protected_hardlinks off meanwhile;
# false, with the setting as it was, where it cannot be changed.
userHardLink() {
    hardlinksBefore="$(cat "$hardlinks" 2>/dev/null)" || return 1
    if ! echo 0 2>/dev/null >"$hardlinks"; then
        hardlinksBefore=""
        return 1
    fi
    (cd "$dir" && asUser sh -c 'rm -f "$2" && ln "$1" "$2"' sh "$1" "$2")
    local linked=$?
    echo "$hardlinksBefore" >"$hardlinks"
    hardlinksBefore=""
    return "$linked"
}
while read -r name location; do
    fresh
    if ! userHardLink "$secretSchedule" "$name"; then
        rm -f "$problems"
        echo "skip hard-link-to-root-only-$name: fs.protected_hardlinks cannot be turned off here, or the link not made"
        continue
    fi
    before="$(snapshot "$secretSchedule")"
    # --schedule reads the schedule alone, and so fails only where that is the link.
    for option in --schedule --check; do
        (cd "$dir" && timeout -k 5 20 "$zentor" "$option") </dev/null >"$out" 2>"$err"
        status=$?
        wanted=255
        [ "$option $name" != "--schedule HALYX.INI" ] || wanted=0
        [ "$status" = "$wanted" ] || problem "$option ended $status, not $wanted"
        ! grep -q -i -F "$marker" "$out" "$err" || problem "$option showed the root-only file: $(shown "$out")"
    done
    runZentor root 20
    expectFailure "$?" "Path/File access error" "$location"
    [ "$name" = HALYX.INI ] || holds HALYX.INI "$original" "the original settings"
    [ "$(snapshot "$secretSchedule")" = "$before" ] || problem "the root-only file changed"
    found="$(grep -r -l -i -F -D skip "$marker" "$dir" | grep -v -x -F "$dir/$name")"
    [ -z "$found" ] || problem "the root-only file's bytes are in $(printf '%s\n' "$found" | paste -s -d ' ' -)"
    grep -q -F "MAXMAXFRAME=7" "$dir/HALYX.INI" && problem "the root-only file's limits are in HALYX.INI"
    rm -f "$dir/$name"
    verdict "hard-link-to-root-only-$name" || failed=$((failed + 1))
done <<LINKS
ZENTOR.INI 0020
HALYX.INI 0040
LINKS

# In root's own directory, the user's settings: a failure to give the new file their owner (a
# quota at its hard limit), or their mode once it has their owner, ends the run before the
# exchange with Permission denied, and the swap file is left as root made it.
while read -r name call error; do
    freshOfRoot
    runZentor root 20 -o /dev/null -e "inject=$call:error=$error:when=1"
    expectFailure "$?" "Permission denied" 0073
    holds HALYX.INI "$original" "the original settings"
    [ "$(fields '%u %a' "$dir/HALYX.INI")" = "$uid 644" ] || problem "HALYX.INI has $(fields 'owner %u, mode %a' "$dir/HALYX.INI")"
    holds ZENTOR.SWP "$expected" "the complete rewrite"
    [ "$(fields '%u %g %a' "$dir/ZENTOR.SWP")" = "0 0 600" ] || problem "ZENTOR.SWP has $(fields 'owner %u, group %g, mode %a' "$dir/ZENTOR.SWP")"
    verdict "$name" || failed=$((failed + 1))
done <<GIVE
owner-not-given fchown EDQUOT
mode-not-given fchmod EPERM
GIVE

# A schedule that claims a tebibyte, made by the user at no cost (truncate): root's run reads what
# its data holds, in moments, and the next run is not refused.
fresh
(cd "$dir" && asUser sh -c 'cat ZENTOR.INI >SCHEDULE && truncate -s 0 ZENTOR.INI && truncate -s 1T ZENTOR.INI && cat SCHEDULE >>ZENTOR.INI && rm SCHEDULE')
for attempt in first next; do
    runZentor root 10
    status=$?
    case "$status" in 124 | 137) problem "the $attempt run was still running after 10 seconds" ;; esac
    expectSuccess "$status"
    holds HALYX.INI "$expected" "the rewrite"
done
verdict sparse-schedule || failed=$((failed + 1))

# On ext4 with blocks reserved for root, the user fills the file system, and a settings file of
# lone CRs would double in size: root's run, as the user, may not spend the reserve. The file
# system is a loop device mounted in a mount namespace of its own, which goes with the script
# that holds it.
reserve="$work/reserve"
mkdir -p "$reserve/mount"
truncate -s 16M "$reserve/ext4.img"
if ! command -v mkfs.ext4 >/dev/null 2>&1 || ! mkfs.ext4 -q -F -m 5 "$reserve/ext4.img" >/dev/null 2>&1; then
    echo "skip reserved-blocks-kept: no ext4 file system can be made here"
else
    cp "$work/example/ZENTOR.INI" "$reserve/ZENTOR.INI"
    perl -e 'binmode STDOUT; print "\r" x 600000' >"$reserve/HALYX.INI"
    unshare -m --propagation private sh -c '
        work="$1" zentor="$2" uid="$3" gid="$4"
        mount -o loop "$work/ext4.img" "$work/mount" || { echo "no mount"; exit 0; }
        run="$work/mount/run"
        mkdir "$run"
        cp "$work/ZENTOR.INI" "$work/HALYX.INI" "$run"
        chown "$uid:$gid" "$run" "$run/ZENTOR.INI" "$run/HALYX.INI"
        setpriv --reuid="$uid" --regid="$gid" --clear-groups dd if=/dev/zero of="$run/FILL" bs=4k 2>/dev/null
        # Written out, so that the count of free blocks no longer moves by itself.
        sync -f "$work/mount"
        stat -f -c %f "$work/mount" >"$work/free.before"
        (cd "$run" && timeout -k 5 20 "$zentor") </dev/null >"$work/out" 2>&1
        echo "$?" >"$work/status"
        sync -f "$work/mount"
        stat -f -c %f "$work/mount" >"$work/free.after"
        stat -c "%u %a %s" "$run/ZENTOR.SWP" >"$work/swap" 2>/dev/null || echo none >"$work/swap"
        cmp -s "$run/HALYX.INI" "$work/HALYX.INI" && echo kept >"$work/settings"
        umount "$work/mount"
    ' sh "$reserve" "$zentor" "$uid" "$gid" >"$reserve/namespace" 2>&1
    if [ "$(cat "$reserve/namespace")" = "no mount" ]; then
        echo "skip reserved-blocks-kept: no loop device can be mounted here"
    else
        cp "$reserve/out" "$out"
        : >"$err"
        # The user's first write to the swap file finds no room it may take.
        expectFailure "$(cat "$reserve/status" 2>/dev/null)" "Disk full" 0063
        [ "$(cat "$reserve/free.after" 2>/dev/null)" = "$(cat "$reserve/free.before")" ] ||
            problem "root's reserve shrank from $(cat "$reserve/free.before") to $(cat "$reserve/free.after" 2>/dev/null) free blocks"
        read -r owner mode size <"$reserve/swap"
        [ "$owner" = none ] || [ "$owner $mode" = "$uid 600" ] || problem "ZENTOR.SWP has owner $owner and mode $mode"
        [ -s "$reserve/settings" ] || problem "HALYX.INI is not as it was"
        [ -z "$(cat "$reserve/namespace")" ] || problem "the namespace said: $(shown "$reserve/namespace")"
        verdict reserved-blocks-kept || failed=$((failed + 1))
    fi
fi
rm -rf "$reserve"

# An engine (of the user's files) that saves by rename just before the exchange, which so takes
# its save out of its place, and a run killed as it would undo that: the next run, about to make
# its swap file, puts the save back and is refused, having read the file the exchange put in its
# place; the run after it rewrites the save. Held at the record the run leaves just before the
# exchange.
printf 'Saved=1\r\n' | cat "$original" - >"$work/saved"
printf 'SAVED=1\r\n' | cat "$expected" - >"$work/saved-rewritten"
if baseline fresh; then
    record="$(locate "$work/baseline" fsetxattr '"user[.]zentor[.]replaces", "ZENTOR[.]SWP ')"
    [ -n "$record" ] || problem "no record left in the run without an attack"
fi
fresh
alsoInject="-e inject=renameat2:signal=KILL:when=2"
runHeld "$record" root 'spill("HALYX.NEW", slurp($args[0])); chown $args[1], $args[2], "HALYX.NEW" or die "chown: $!\n";
    rename "HALYX.NEW", "HALYX.INI" or die "rename: $!\n"' "$work/saved" "$uid" "$gid"
status=$?
alsoInject=""
[ "$status" = 137 ] || problem "the first run ended $status, not killed"
holds HALYX.INI "$expected" "the killed run's rewrite"
holds ZENTOR.SWP "$work/saved" "the engine's save, taken out"
runZentor root 20
expectFailure "$?" "Permission denied" 0050
holds HALYX.INI "$work/saved" "the engine's save, put back"
runZentor root 20
expectSuccess "$?"
holds HALYX.INI "$work/saved-rewritten" "the rewrite of the engine's save"
[ ! -e "$dir/ZENTOR.SWP" ] || problem "ZENTOR.SWP is left: $(whatIs "$dir/ZENTOR.SWP")"
verdict killed-in-the-undo || failed=$((failed + 1))

# Two saves by rename: one just before the exchange, the next just before the undo, which so
# takes the newer out; the undo sees that its own file did not come back, and puts the newer
# save back, the older staying under the swap file's name.
printf 'Saved=2\r\n' | cat "$original" - >"$work/saved-again"
fresh
rm -f "$work/trace.second" "$work/acted.second"
alsoInject="-e inject=renameat2:delay_enter=$delay:when=2"
timeout 40 perl -e "$actor" "$trace" renameat2 2 "$dir" \
    'spill("HALYX.NEW", slurp($args[0])); rename "HALYX.NEW", "HALYX.INI" or die "rename: $!\n"' "$work/saved-again" \
    </dev/null >"$work/acted.second" 2>&1 &
second=$!
started "$second"
runHeld "$record" root 'spill("HALYX.NEW", slurp($args[0])); rename "HALYX.NEW", "HALYX.INI" or die "rename: $!\n"' "$work/saved"
status=$?
alsoInject=""
finish "$second"
[ "$(cat "$work/acted.second")" = "in time" ] || problem "the second save not made while the undo was held: $(cat "$work/acted.second")"
expectFailure "$status" "File already exists" 0073
holds HALYX.INI "$work/saved-again" "the newer save"
holds ZENTOR.SWP "$work/saved" "the older save"
verdict newer-save-before-the-undo || failed=$((failed + 1))

# A run in a PID namespace of its own, which the mounted /proc does not show: with a reader that
# holds the settings open, the run reads the kernel's list of locks, where its own flock must not
# pass for another's.
fresh
hold HALYX.INI
(cd "$dir" && exec unshare --pid --fork "$zentor") </dev/null >"$out" 2>"$err"
status=$?
release
if grep -q -i "unshare" "$err"; then
    rm -f "$problems"
    echo "skip run-in-a-pid-namespace: no PID namespace can be made here"
else
    expectSuccess "$status"
    holds HALYX.INI "$expected" "the rewrite"
    verdict run-in-a-pid-namespace || failed=$((failed + 1))
fi

[ "$failed" = 0 ] || { echo "$failed cases failed"; exit 1; }
