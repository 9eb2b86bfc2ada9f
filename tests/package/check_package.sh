#!/bin/sh
# Builds the Debian package and checks it without changing the system: lintian finds neither an
# error nor a warning, the package holds the metadata and exactly the files it must, and
# unpacked into a throwaway root its zentor runs and rewrites a copy of the example directory,
# its manual renders, its documents are Debian's, its units verify where they are and can be
# enabled there, the files that name paths name those of the package, and its crontab example is
# one that cron reads and whose job logs a failure. Only when CI is set (and not empty) is the
# package also installed with dpkg and tried from /usr, the units and the crontab included; it is
# then removed again unless it was installed before.
set -eu
build="$(realpath "$1")"
here="$(dirname "$0")"
. "$here/installed.sh"
# Empty or sudo, left unquoted so that an empty one runs dpkg itself.
as_root=""
[ "$(id -u)" = 0 ] || as_root=sudo

# Everything temporary is in $work; a package that this run installed is purged on every way out,
# the marker being made before dpkg -i so that a failed installation is undone as well.
work="$(mktemp -d)"
cleanUp() {
    local work="$1" as_root="$2"
    if [ -e "$work/installed-here" ]; then
        $as_root dpkg --purge zentor >/dev/null || echo "the zentor package could not be removed again"
    fi
    rm -rf "$work"
}
trap 'putManifestsBack "$build" "$work/manifests"; cleanUp "$work" "$as_root"' EXIT
trap 'exit 1' HUP INT TERM

# Field $2 of the control data that dpkg-deb -I wrote to file $1.
field() { sed -n "s/^ $2: //p" "$1"; }

# Succeeds when gzip file $1 was made with -n, so that it keeps neither a name nor a time.
withoutNameOrTime() { [ "$(od -An -tu1 -j3 -N5 "$1" | tr -s ' ')" = " 0 0 0 0 0" ]; }

# Runs zentor $2 in $4, a fresh copy of the example directory $3, and succeeds when it has
# rewritten the settings and left no swap file; $1 names that zentor in the messages.
rewritesExample() {
    local label="$1" program="$2" example="$3" demo="$4" cr
    mkdir "$demo"
    cp "$example"/* "$demo"
    # The example schedule has an entry for every hour, so any run rewrites. Standard input is
    # redirected so that a failing run does not wait for a key.
    (cd "$demo" && "$program" </dev/null) || { echo "$label failed on the example directory"; return 1; }
    # Its limits are 3 or 7 and 1 or 4; the example's own values are 5 and 2.
    cr=$(printf '\r')
    { grep -q "^MAXMAXFRAME=[37]$cr\$" "$demo/HALYX.INI" && grep -q "^MINMAXFRAME=[14]$cr\$" "$demo/HALYX.INI" &&
        ! grep -qi 'maxframe=[25]' "$demo/HALYX.INI"; } || { echo "$label did not rewrite the example"; return 1; }
    [ ! -e "$demo/ZENTOR.SWP" ] || { echo "$label left its swap file"; return 1; }
    echo "$label rewrote the example directory"
}

# Renders manual page $1 into file $2 and succeeds when it renders without a message.
rendersManual() {
    local page="$1" text="$2"
    MANWIDTH=80 man -l "$page" >"$text" 2>"$text.err" && [ ! -s "$text.err" ] || { cat "$text.err"; return 1; }
    grep -q 'EXIT STATUS' "$text" || { echo "the manual $page does not render"; return 1; }
    echo "the manual $page renders: $(wc -l <"$text") lines"
}

rm -rf "$build/package"
keepManifests "$build" "$work/manifests"
(cd "$build" && cpack -B package >/dev/null)
deb="$(ls "$build"/package/zentor_*.deb)"
echo "built $(basename "$deb")"

# Debian's own judgement of the package; informational tags (lintian -I) are not failures. Its
# scratch files, which it leaves behind in the temporary directory, go into the work directory.
TMPDIR="$work" lintian --fail-on error,warning "$deb" ||
    { echo "lintian finds errors or warnings in $(basename "$deb")"; exit 1; }
echo "lintian finds no errors and no warnings"

dpkg-deb -I "$deb" >"$work/info"
version="$(field "$work/info" Version)"
# The version carries a Debian revision, and the program reports the version before it.
upstream="${version%-*}"
[ "$(field "$work/info" Package)" = zentor ] && [ "$upstream" != "$version" ] &&
    [ "$(field "$work/info" Architecture)" = "$(dpkg --print-architecture)" ] &&
    [ "$(field "$work/info" Maintainer)" = "ZENTOR maintainers <maintainers@zentor.invalid>" ] &&
    [ "$(field "$work/info" Section)" = utils ] &&
    field "$work/info" Depends | grep -q '^libc6 ' &&
    field "$work/info" Description | grep -q . &&
    grep -q ' md5sums *$' "$work/info" || { cat "$work/info"; echo "the package's control data are not as they must be"; exit 1; }
echo "the control data are those of zentor $version"

# Files alone: dpkg-deb lists each directory too.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' >"$work/files"
{
    installedFiles "$build" usr
    echo usr/share/doc/zentor/changelog.Debian.gz
    echo usr/share/lintian/overrides/zentor
} | sort >"$work/expected"
sort "$work/files" >"$work/found"
if ! cmp -s "$work/expected" "$work/found"; then
    comm -23 "$work/expected" "$work/found" | sed 's|^|  missing: /|'
    comm -13 "$work/expected" "$work/found" | sed 's|^|  not to be installed: /|'
    echo "the package does not hold the files it must"
    exit 1
fi
echo "the package holds the $(wc -l <"$work/expected") files it must, and no others"

root="$work/root"
dpkg-deb -x "$deb" "$root"
[ "$("$root/usr/bin/zentor" --version | head -n 1)" = "zentor $upstream" ] ||
    { echo "the unpacked zentor does not report version $upstream"; exit 1; }
echo "the unpacked zentor reports version $upstream"
rewritesExample "the unpacked zentor" "$root/usr/bin/zentor" "$root/usr/share/doc/zentor/examples/engine" "$work/unpacked-demo"
rendersManual "$root/usr/share/man/man1/zentor.1.gz" "$work/unpacked-zentor.txt"

doc="$root/usr/share/doc/zentor"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    grep -qx 'License: Expat' "$doc/copyright" || { echo "the copyright file is not in the machine-readable format"; exit 1; }
# The licence's text, in the paragraph of its own that follows an empty line, is that of LICENSE
# after its Copyright line, which is the holders' field, as the format writes it: each line
# indented by a blank, and an empty one written " .".
awk 'text { print } previous == "" && $0 == "License: Expat" { text = 1 } { previous = $0 }' "$doc/copyright" >"$work/licence"
licence="$here/../../LICENSE"
tail -n +3 "$licence" | sed 's/^$/./; s/^/ /' | cmp -s - "$work/licence" &&
    grep -qx "Copyright: $(head -n 1 "$licence" | sed 's/^Copyright //')" "$doc/copyright" ||
    { echo "the copyright file does not hold LICENSE"; exit 1; }
gzip -dc "$doc/changelog.Debian.gz" | head -n 1 | grep -q "^zentor ($version) " ||
    { echo "the changelog's first entry is not for version $version"; exit 1; }
gzip -dc "$doc/changelog.Debian.gz" | grep -q /usr/share/doc/zentor/NEWS.gz ||
    { echo "the changelog does not point at NEWS"; exit 1; }
gzip -dc "$doc/NEWS.gz" | grep -m 1 '^Version ' | grep -q "^Version $upstream\b" ||
    { echo "the newest entry of NEWS is not for version $upstream"; exit 1; }
for compressed in "$doc/changelog.Debian.gz" "$doc/NEWS.gz" "$doc/README.md.gz" "$root/usr/share/man/man1/zentor.1.gz"; do
    withoutNameOrTime "$compressed" || { echo "$compressed keeps a name or a time: it was not made with gzip -n"; exit 1; }
done
echo "the copyright file holds LICENSE, the changelog points at NEWS, and the compressed files keep no name or time"

units="$root/$(unitDirectory "$build" usr)"
namedPathsInstalled "$root" "$units/zentor.service" "$units/zentor@.service" "$doc/examples/cron.d/zentor" \
    "$root/usr/share/man/man1/zentor.1.gz" || exit 1
echo "the units, the crontab and the manual name the package's paths"
verifyUnits "$root" "$root/usr/share/man" || exit 1
# Enabled in the unpacked root, as systemctl enable would on the system right after installing.
systemctl --root="$root" enable zentor@engine1.timer >/dev/null 2>&1 &&
    [ "$(readlink "$root/etc/systemd/system/timers.target.wants/zentor@engine1.timer")" = "${units#"$root"}/zentor@.timer" ] ||
    { echo "systemctl cannot enable zentor@engine1.timer where the package puts it"; exit 1; }
echo "zentor@engine1.timer can be enabled from where the package puts it"
"$here/check_cron.sh" "$doc/examples/cron.d/zentor" "$root" "$doc/examples/engine" "$work/unpacked-cron"

if [ -z "${CI:-}" ]; then
    echo "not installed (CI is not set)"
    exit 0
fi

# A zentor the machine has is the machine's: the test neither replaces it nor removes it.
if dpkg-query -W -f='${Status}' zentor 2>/dev/null | grep -q 'ok installed'; then
    echo "not installed (zentor is installed already, and is left as it is)"
    exit 0
fi
touch "$work/installed-here"
$as_root dpkg -i "$deb" >/dev/null
echo "installed $(basename "$deb")"

rewritesExample "the installed zentor" /usr/bin/zentor /usr/share/doc/zentor/examples/engine "$work/installed-demo"
rendersManual /usr/share/man/man1/zentor.1.gz "$work/installed-zentor.txt"
verifyUnits "" "" || exit 1
"$here/check_cron.sh" /usr/share/doc/zentor/examples/cron.d/zentor "" /usr/share/doc/zentor/examples/engine "$work/installed-cron"

$as_root dpkg --purge zentor >/dev/null
rm "$work/installed-here"
! dpkg-query -W -f='${Status}' zentor 2>/dev/null | grep -q 'ok installed' ||
    { echo "the zentor package is still installed"; exit 1; }
echo "removed the package again"
