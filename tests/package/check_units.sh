#!/bin/sh
# Checks the systemd units in contrib/systemd: systemd-analyze verify passes, without a word, on
# zentor.service and zentor.timer and on the template as the instance zentor@halyx, each copy
# with ZENTOR as its program. Where a systemd manager runs, ZENTOR also runs once under the
# template's sandboxing, through systemd-run, in a directory that another user owns and in one of
# root's: it must rewrite that user's HALYX.INI in both and keep its owner and mode. Skipped where systemd-analyze is missing.
set -eu
command -v systemd-analyze >/dev/null 2>&1 || { echo "skipped: systemd-analyze is not installed"; exit 0; }
# A unit names its program by an absolute path.
zentor="$(realpath "$1")"
work="$2"
here="$(dirname "$0")"
contrib="$here/../../contrib/systemd"
. "$here/../lib.sh"
. "$here/../faults/example_files.sh"

rm -rf "$work"
mkdir -p "$work/units" "$work/man/man1"
trap 'rm -rf "$work"' EXIT

# Copies unit $1 to $work/units as $2, running ZENTOR; a % in its path is written as systemd
# wants it, and the quotes keep a blank in it.
unitCopy() {
    ZENTOR_BIN="$zentor" awk '
        BEGIN { bin = ENVIRON["ZENTOR_BIN"]; gsub(/%/, "%%", bin) }
        /^ExecStart=/ { print "ExecStart=\"" bin "\""; next }
        { print }
    ' "$contrib/$1" >"$work/units/$2"
}
unitCopy zentor.service zentor.service
unitCopy zentor.timer zentor.timer
unitCopy zentor@.service zentor@halyx.service
unitCopy zentor@.timer zentor@halyx.timer

# verify looks up man:zentor(1) with man; the project's own page answers it, installed or not.
cp "$here/../../doc/zentor.1" "$work/man/man1/zentor.1"
manCheck=--man=yes
command -v man >/dev/null 2>&1 || { manCheck=--man=no; echo "man is not installed: the manual is not looked up"; }

# A problem in a unit is a status other than 0 or a line that names one of the units (verify says
# nothing about a sound unit); lines about the host's own units are shown, not counted.
for unit in zentor.service zentor.timer zentor@halyx.service zentor@halyx.timer; do
    status=0
    (cd "$work/units" && MANPATH="$work/man" systemd-analyze verify "$manCheck" "./$unit") >"$work/verify.out" 2>&1 ||
        status=$?
    if [ "$status" != 0 ]; then fail "verify $unit: status $status: $(tr '\n' ' ' <"$work/verify.out")"
    elif grep -q -e zentor "$work/verify.out"; then fail "verify $unit: $(grep -e zentor "$work/verify.out" | tr '\n' ' ')"
    else
        echo "$unit verifies"
        if [ -s "$work/verify.out" ]; then sed 's/^/  about another unit: /' "$work/verify.out"; fi
    fi
done

# systemd-run needs a systemd manager as PID 1 and root's rights over it; the sandbox hides /tmp,
# /var/tmp and home directories, so neither the program nor the directory may lie there.
noRun=""
if [ "$(id -u)" != 0 ]; then noRun="not root"
elif [ ! -d /run/systemd/system ]; then noRun="no systemd manager runs here (PID 1 is $(cat /proc/1/comm 2>/dev/null || echo unknown))"
elif ! command -v systemd-run >/dev/null 2>&1; then noRun="systemd-run is not installed"
elif ! systemd-run --quiet --pipe --wait --collect true >/dev/null 2>&1; then noRun="systemd-run cannot start a service here"
else
    for path in "$zentor" "$(realpath "$work")"; do
        case "$path" in
        /tmp/* | /var/tmp/* | /home/* | /root/* | /run/user/*) noRun="$path is where the sandbox hides it" ;;
        esac
    done
fi

if [ -n "$noRun" ]; then
    echo "the sandboxed run is left out: $noRun"
else
    rewrittenSettings "$work/expected"
    # The template's own settings, but for those naming its directory and program, which the run
    # gives its own; each one becomes a -p of systemd-run, kept as the positional parameters.
    awk '
        /^\[/ { service = ($0 == "[Service]"); next }
        service && /^[A-Za-z]+=/ && !/^(Type|WorkingDirectory|ReadWritePaths|ExecStart|User)=/ { print }
    ' "$contrib/zentor@.service" >"$work/properties"
    set --
    while IFS= read -r property; do set -- "$@" -p "$property"; done <"$work/properties"
    # A build with AddressSanitizer checks for leaks at the exit by tracing itself with ptrace, which
    # the call filter refuses; the run's own calls are what is tried here.
    if grep -q -F __asan_init "$zentor"; then set -- "$@" -p Environment=ASAN_OPTIONS=detect_leaks=0; fi
    # The account nobody owns the files, and in one directory the directory too, so that root's
    # run takes nobody's identity there, and in the other, root's own, keeps nobody's settings with
    # the capabilities the units leave it.
    owner="$(id -u nobody):$(id -g nobody)"
    for directoryOwner in "$owner" 0:0; do
        engine="$(realpath "$work")/engine-${directoryOwner%%:*}"
        mkdir "$engine"
        exampleFiles "$engine"
        chown -R "$owner" "$engine"
        chown "$directoryOwner" "$engine"
        chmod 0750 "$engine"
        chmod 0640 "$engine/HALYX.INI" "$engine/ZENTOR.INI"
        status=0
        systemd-run --quiet --pipe --wait --collect -p Type=oneshot -p "WorkingDirectory=$engine" -p "ReadWritePaths=$engine" \
            "$@" -- "$zentor" </dev/null >"$work/run.out" 2>&1 || status=$?
        what="the sandboxed run in a directory of $directoryOwner"
        if [ "$status" != 0 ]; then fail "$what ended with status $status: $(tr -d '\r' <"$work/run.out" | tr '\n' ' ')"
        elif ! cmp -s "$engine/HALYX.INI" "$work/expected"; then fail "$what did not rewrite HALYX.INI"
        elif [ "$(stat -c %u:%g:%a "$engine/HALYX.INI")" != "$owner:640" ]; then
            fail "$what gave HALYX.INI $(stat -c %u:%g:%a "$engine/HALYX.INI") instead of $owner:640"
        elif [ -e "$engine/ZENTOR.SWP" ]; then fail "$what left ZENTOR.SWP"
        else echo "$what rewrote HALYX.INI and kept its owner and mode"
        fi
    done
fi

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
