#!/bin/sh
# Builds the Debian package, installs it with dpkg, and checks what it installed: zentor runs
# on a copy of the example directory and rewrites its settings, the manual renders, and the
# systemd units pass systemd-analyze verify.
set -eu
build="$1"
# Empty or sudo, left unquoted so that an empty one runs dpkg itself.
as_root=""
[ "$(id -u)" = 0 ] || as_root=sudo

rm -rf "$build/package"
(cd "$build" && cpack -B package >/dev/null)
deb="$(ls "$build"/package/zentor_*.deb)"
$as_root dpkg -i "$deb" >/dev/null
echo "installed $(basename "$deb")"

demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
cp /usr/share/zentor/example/* "$demo"
# The example schedule has an entry for every hour, so any run rewrites.
(cd "$demo" && /usr/bin/zentor)
# Its limits are 3 or 7 and 1 or 4; the example's own values are 5 and 2.
cr=$(printf '\r')
{ grep -q "^MAXMAXFRAME=[37]$cr\$" "$demo/HALYX.INI" && grep -q "^MINMAXFRAME=[14]$cr\$" "$demo/HALYX.INI" &&
    ! grep -qi 'maxframe=[25]' "$demo/HALYX.INI"; } || { echo "the installed zentor did not rewrite the example"; exit 1; }
[ ! -e "$demo/ZENTOR.SWP" ] || { echo "the installed zentor left its swap file"; exit 1; }
echo "the installed zentor rewrote the example directory"

MANWIDTH=80 man -l /usr/share/man/man1/zentor.1 >"$demo/zentor.txt" 2>"$demo/man.err"
[ ! -s "$demo/man.err" ] || { cat "$demo/man.err"; exit 1; }
grep -q 'EXIT STATUS' "$demo/zentor.txt" || { echo "the manual does not render"; exit 1; }
echo "the manual renders: $(wc -l <"$demo/zentor.txt") lines"

systemd-analyze verify /usr/share/zentor/systemd/zentor.service /usr/share/zentor/systemd/zentor.timer
echo "the systemd units verify"
