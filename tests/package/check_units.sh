#!/bin/sh
# Checks the systemd units as cmake --install puts them, for the prefix /usr/local, into a
# throwaway root: systemd-analyze verify passes on each there, without a word; each service may
# write the directory it runs in; and where a systemd manager runs, the installed zentor also runs
# once under the template's sandboxing, through systemd-run, in a directory that another user
# owns and in one of root's: it must rewrite that user's HALYX.INI in both and keep its owner and
# mode. Skipped where systemd-analyze is missing.
set -eu
command -v systemd-analyze >/dev/null 2>&1 || { echo "skipped: systemd-analyze is not installed"; exit 0; }
build="$(realpath "$1")"
work="$2"
here="$(dirname "$0")"
. "$here/../lib.sh"
. "$here/../faults/example_files.sh"
. "$here/installed.sh"

prefix=usr/local
root="$work/root"
installIntoThrowawayRoot "$build" "$work" "$prefix"
units="$root/$(unitDirectory "$build" "$prefix")"
zentor="$root/$prefix/bin/zentor"

verifyUnits "$root" "$root/$prefix/share/man" || fail "the installed units do not verify"

# ProtectSystem=strict leaves a run only the directories of ReadWritePaths= to write, so each
# service must name the directory it runs in there.
for service in zentor.service zentor@.service; do
    working="$(sed -n 's/^WorkingDirectory=//p' "$units/$service")"
    writable="$(sed -n 's/^ReadWritePaths=//p' "$units/$service")"
    if [ -z "$working" ] || [ "$working" != "$writable" ]; then
        fail "$service runs in '$working' but may write '$writable'"
    else
        echo "$service may write the directory it runs in, $working"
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
    ' "$units/zentor@.service" >"$work/properties"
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
