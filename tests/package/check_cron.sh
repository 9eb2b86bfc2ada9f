#!/bin/sh
# Checks a crontab example as cron takes a file of /etc/cron.d: a name that cron reads there
# (letters, digits, - and _ alone), no write permission but its owner's, a last line that ends,
# and every line a comment, a setting or a job of five times, a user of this system and a command
# with no % in it (which cron would make a line end). Each job's command is then run as cron runs
# it, with the example engine directory's copy in place of its /srv/halyx and logger recording
# what it is given: a failed run must leave its report and its status in the log, a run that
# succeeds nothing, and neither may print anything for cron to mail.
# $1: the crontab; $2: the root that the program it names is installed under, empty for this
# system; $3: the example engine directory; $4: a work directory, made anew and removed.
set -eu
crontab="$1"
root="$2"
example="$3"
work="$4"
. "$(dirname "$0")/../lib.sh"

rm -rf "$work"
mkdir -p "$work/bin"
trap 'rm -rf "$work"' EXIT

name="$(basename "$crontab")"
case "$name" in
*[!A-Za-z0-9_-]*) fail "cron in /etc/cron.d ignores the name $name" ;;
*) echo "cron reads the name $name" ;;
esac
grep -q "/etc/cron.d/$name" "$crontab" || fail "$name does not say to install it as /etc/cron.d/$name"
case "$(stat -c %A "$crontab")" in
-????-??-?) echo "$name is writable by its owner alone" ;;
*) fail "$name is $(stat -c %A "$crontab"): cron ignores a file that others may write" ;;
esac
[ "$(tail -c 1 "$crontab" | od -An -c | tr -d ' ')" = '\n' ] || fail "$name's last line has no line end, and cron ignores it"

# One line of $work/jobs for each job, its user and its command apart by a tab; a line that is
# none of the four kinds is named on standard output, and makes awk fail.
awk '
    # Numbers outside lo..hi in a time field, or a field that is not a list of *, numbers and
    # ranges, each with an optional step.
    function badTime(field, lo, hi,   bounds, n, i) {
        if (field !~ /^(\*|[0-9]+(-[0-9]+)?)(\/[0-9]+)?(,(\*|[0-9]+(-[0-9]+)?)(\/[0-9]+)?)*$/) return 1
        gsub(/\/[0-9]+/, "", field)
        n = split(field, bounds, /[^0-9]+/)
        for (i = 1; i <= n; i++) if (bounds[i] != "" && (bounds[i] + 0 < lo || bounds[i] + 0 > hi)) return 1
        return 0
    }
    BEGIN { split("0 0 1 1 0", lo); split("59 23 31 12 7", hi); bad = 0 }
    /^[ \t]*(#|$)/ { next }
    /^[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*=/ { next }
    {
        times = 5
        if ($1 ~ /^@(reboot|yearly|annually|monthly|weekly|daily|midnight|hourly)$/) times = 1
        else for (i = 1; i <= 5; i++) if (badTime($i, lo[i], hi[i])) { print "line " NR ": time field " i " is " $i; bad = 1; next }
        if (NF < times + 2) { print "line " NR ": no user and command"; bad = 1; next }
        command = $0
        for (i = 1; i <= times + 1; i++) sub(/^[ \t]*[^ \t]+/, "", command)
        sub(/^[ \t]+/, "", command)
        if (command ~ /(^|[^\\])%/) { print "line " NR ": a % in the command, which cron makes a line end"; bad = 1; next }
        print $(times + 1) "\t" command >"'"$work/jobs"'"
    }
    END { exit bad }
' "$crontab" >"$work/lines" || fail "$name has lines that cron would not read: $(tr '\n' ' ' <"$work/lines")"
[ -s "$work/jobs" ] || { fail "$name holds no job"; exit 1; }
echo "$name holds job lines that cron reads: $(wc -l <"$work/jobs")"

# logger as the job would find it on cron's PATH, recording its arguments and what it reads.
cat >"$work/bin/logger" <<EOF
#!/bin/sh
{ echo "arguments: \$*"; cat; } >>"$work/logged"
EOF
chmod +x "$work/bin/logger"

# Each case: its name, how its directory is made (missing, empty, or a copy of the example), and
# an extended regular expression that the log must match, or nothing for an empty log; | apart.
cat >"$work/cases" <<'EOF'
a failed run|empty|File not found.*ended with status 255
a missing directory|missing|ended with status [1-9]
a run that succeeds|example|nothing
EOF

while IFS="$(printf '\t')" read -r user command; do
    getent passwd "$user" >/dev/null || fail "the job's user $user is not one of this system"
    program="$(echo "$command" | grep -o '/[^ ]*/zentor\b' | head -n 1)"
    if [ -z "$program" ] || [ ! -x "$root$program" ]; then fail "the job names no installed zentor: $command"; continue; fi
    echo "$command" | grep -q '/srv/halyx' || { fail "the job names no /srv/halyx to change: $command"; continue; }
    run="$(echo "$command" | sed "s|/srv/halyx|$work/engine|g; s|$program|$root$program|g")"
    while IFS='|' read -r label directory expected; do
        rm -rf "$work/engine" "$work/logged"
        case "$directory" in
        empty) mkdir "$work/engine" ;;
        example) mkdir "$work/engine" && cp "$example"/* "$work/engine" ;;
        esac
        env -i PATH="$work/bin:/usr/bin:/bin" SHELL=/bin/sh HOME=/ LOGNAME="$user" sh -c "$run" </dev/null >"$work/mailed" 2>&1 || true
        touch "$work/logged"
        text="$(sed 1d "$work/logged" | tr '\n' ' ' | sed 's/ *$//')"
        if [ -s "$work/mailed" ]; then fail "$label printed, for cron to mail: $(tr '\n' ' ' <"$work/mailed")"
        elif ! head -n 1 "$work/logged" | grep -q -e '-t zentor-'; then fail "$label logged with no zentor- tag: $(head -n 1 "$work/logged")"
        elif grep -q "$(printf '\r')" "$work/logged"; then fail "$label logged a CR, which the journal shows as data"
        elif [ "$expected" = nothing ] && [ -n "$text" ]; then fail "$label logged: $text"
        elif [ "$expected" != nothing ] && ! echo "$text" | grep -q -E "$expected"; then fail "$label logged '$text', not $expected"
        elif [ "$directory" = example ] && cmp -s "$example/HALYX.INI" "$work/engine/HALYX.INI"; then fail "$label left HALYX.INI as it was"
        else echo "$label: the job logged ${text:-nothing}"
        fi
    done <"$work/cases"
done <"$work/jobs"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
