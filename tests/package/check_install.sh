#!/bin/sh
# Checks what cmake --install puts, for the prefix /usr/local, into a throwaway root: exactly the
# files it must, so none of Debian's alone; an install manifest that removes every one of them;
# units, crontab and manual that name the paths of this install and no other's; and the crontab
# as cron would read and run it. $1: the build directory; $2: a work directory, made anew and
# removed.
set -eu
build="$(realpath "$1")"
work="$2"
here="$(dirname "$0")"
. "$here/../lib.sh"
. "$here/installed.sh"

prefix=usr/local
root="$work/root"
installIntoThrowawayRoot "$build" "$work" "$prefix"

installedFiles "$build" "$prefix" >"$work/expected"
if holdsExactly "$root" "$work/expected"; then echo "the install holds the $(wc -l <"$work/expected") files it must, and no others"
else fail "the install does not hold the files it must"
fi

# The manifest names each file as installed, without the root; with the root put before each,
# the README's xargs rm removes them all.
sed "s|^|$root|" "$build/install_manifest.txt" | xargs rm
left="$(cd "$root" && find . ! -type d)"
if [ -z "$left" ]; then echo "the files of install_manifest.txt are all the install's files"
else fail "removing the files of install_manifest.txt leaves: $left"
fi

installUnder "$build" "$root" "/$prefix"
units="$root/$(unitDirectory "$build" "$prefix")"
if namedPathsInstalled "$root" "$units/zentor.service" "$units/zentor@.service" \
    "$root/$prefix/share/doc/zentor/examples/cron.d/zentor" \
    "$root/$prefix/share/man/man1/zentor.1.gz"; then
    echo "the units, the crontab and the manual name the paths of this install"
else
    fail "a file names a path that this install does not have"
fi

"$here/check_cron.sh" "$root/$prefix/share/doc/zentor/examples/cron.d/zentor" "$root" \
    "$root/$prefix/share/doc/zentor/examples/engine" "$work/cron" || fail "the crontab example"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
