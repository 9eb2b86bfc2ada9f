# What the checks of an install and of the package share, for sourcing: an install into a
# throwaway root, the files it must hold, the units by the names they are verified under, their
# verification where they are installed, and the check that the paths a file names are there.
# Each function succeeds or fails by its status, with a line that says why.

# The units, the template by an instance of it.
zentorUnits="zentor.service zentor.timer zentor@halyx.service zentor@halyx.timer"

# An install writes the list of its files into the build's install_manifest.txt (CPack, into
# install_manifest_COMPONENT.txt), the list by which a user removes an install of their own, so
# a check keeps the manifests of build $1 in directory $2 before it installs (once, whatever it
# installs after) and puts them back with putManifestsBack, removing those it made.
keepManifests() {
    local build="$1" kept="$2" manifest
    [ ! -d "$kept" ] || return 0
    mkdir "$kept"
    for manifest in "$build"/install_manifest*.txt; do
        if [ -e "$manifest" ]; then cp -p "$manifest" "$kept/"; fi
    done
}
putManifestsBack() {
    local build="$1" kept="$2" manifest
    [ -d "$kept" ] || return 0
    rm -f "$build"/install_manifest*.txt
    for manifest in "$kept"/*; do
        if [ -e "$manifest" ]; then cp -p "$manifest" "$build/"; fi
    done
}

# Installs build $1 as cmake --install does to prefix $3, under root $2 (a DESTDIR), its
# manifests kept in $2.manifests.
installUnder() {
    local build="$1" root="$2" prefix="$3"
    keepManifests "$build" "$root.manifests"
    DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$root.out" 2>&1 ||
        { cat "$root.out"; echo "cmake --install of $build failed"; return 1; }
}

# Makes work directory $2 anew and installs build $1 for prefix /$3 under $2/root, all removed
# (and the build's manifests put back) when the check's shell exits.
installIntoThrowawayRoot() {
    throwaway_build="$1" throwaway_work="$2"
    rm -rf "$throwaway_work"
    mkdir -p "$throwaway_work"
    trap 'putManifestsBack "$throwaway_build" "$throwaway_work/root.manifests"; rm -rf "$throwaway_work"' EXIT
    installUnder "$throwaway_build" "$throwaway_work/root" "/$3"
}

# The files, one a line and without the leading /, that build $1 installs at prefix $2 (without
# its leading / either): ZENTOR.COM and zentor-dos.zip where the build made them, and the units
# where it puts them.
installedFiles() {
    local build="$1" prefix="$2" units
    units="$(unitDirectory "$build" "$prefix")"
    printf '%s\n' "$prefix/bin/zentor" "$prefix/share/man/man1/zentor.1.gz" \
        "$prefix/share/doc/zentor/README.md.gz" "$prefix/share/doc/zentor/NEWS.gz" \
        "$prefix/share/doc/zentor/copyright" \
        "$prefix/share/doc/zentor/examples/engine/ZENTOR.INI" "$prefix/share/doc/zentor/examples/engine/HALYX.INI" \
        "$prefix/share/doc/zentor/examples/cron.d/zentor" \
        "$units/zentor.service" "$units/zentor.timer" "$units/zentor@.service" "$units/zentor@.timer" \
        "$prefix/share/bash-completion/completions/zentor"
    if grep -qx 'ZENTOR_DOS:BOOL=ON' "$build/CMakeCache.txt"; then echo "$prefix/share/zentor/ZENTOR.COM"; fi
    if grep -q '^ZENTOR_DOS_DISTRIBUTION:INTERNAL=.' "$build/CMakeCache.txt"; then
        echo "$prefix/share/zentor/zentor-dos.zip"
    fi
}

# The directory, without its leading /, where build $1 installs the units at prefix $2 (without
# its leading / either): ZENTOR_SYSTEMD_UNIT_DIR under the prefix, unless it is absolute.
unitDirectory() {
    local units
    units="$(sed -n 's/^ZENTOR_SYSTEMD_UNIT_DIR:[A-Z]*=//p' "$1/CMakeCache.txt")"
    case "$units" in
    /*) echo "${units#/}" ;;
    *) echo "$2/$units" ;;
    esac
}

# Succeeds when the files under root $1 are exactly those listed in file $2; names those that
# differ.
holdsExactly() {
    local root="$1" list="$2"
    (cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$list.found"
    sort "$list" >"$list.sorted"
    if ! cmp -s "$list.sorted" "$list.found"; then
        comm -23 "$list.sorted" "$list.found" | sed 's|^|  missing: /|'
        comm -13 "$list.sorted" "$list.found" | sed 's|^|  not to be installed: /|'
        return 1
    fi
}

# Succeeds when each file $2... names at least one path under /usr and every such path is
# installed under root $1, so that it names the paths of its own install and no other's. The
# manual's paths are found with its escapes taken out.
namedPathsInstalled() {
    local root="$1" file path named
    shift
    for file in "$@"; do
        named=0
        for path in $(gzip -dcf "$file" | sed 's/\\%//g; s/\\-/-/g' | grep -o '/usr/[A-Za-z0-9_.@/-]*' | sed 's/\.$//'); do
            named=$((named + 1))
            [ -e "$root$path" ] || { echo "$file names $path, which is not installed"; return 1; }
        done
        [ "$named" -gt 0 ] || { echo "$file names no installed path"; return 1; }
    done
}

# Verifies the units as they are installed in root $1, or on this system where $1 is empty, each
# by its name, with manual pages under $2 (or where man looks, where $2 is empty) for
# man:zentor(1). A problem is a status other than 0 or a line that names a zentor unit (verify
# says nothing about a sound unit); lines about other units are shown, not counted. In a root the
# units of this system are copied to its /lib/systemd/system (but zentor's, which would hide the
# root's own), so that the targets they name are there.
verifyUnits() {
    local root="$1" man="$2" unit status out hostUnits
    out="$(mktemp)"
    set --
    if [ -n "$root" ]; then
        mkdir -p "$root/lib/systemd/system"
        for hostUnits in /lib/systemd/system /usr/lib/systemd/system; do
            if [ -d "$hostUnits" ]; then
                find "$hostUnits" -mindepth 1 -maxdepth 1 ! -name 'zentor*' -exec cp -R -P -n -t "$root/lib/systemd/system" {} +
            fi
        done
        set -- --root="$root"
    fi
    if ! command -v man >/dev/null 2>&1; then set -- "$@" --man=no; echo "man is not installed: the manual is not looked up"; fi
    for unit in $zentorUnits; do
        status=0
        if [ -n "$man" ]; then
            MANPATH="$man" systemd-analyze verify "$@" "$unit" >"$out" 2>&1 || status=$?
        else
            systemd-analyze verify "$@" "$unit" >"$out" 2>&1 || status=$?
        fi
        if [ "$status" != 0 ] || grep -q zentor "$out"; then
            echo "verify $unit: status $status: $(tr '\n' ' ' <"$out")"
            rm -f "$out"
            return 1
        fi
        echo "$unit verifies where it is installed"
        if [ -s "$out" ]; then sed 's/^/  about another unit: /' "$out"; fi
    done
    rm -f "$out"
}
