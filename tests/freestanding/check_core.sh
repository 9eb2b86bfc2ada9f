#!/bin/sh
# Compiles every core file (the build's list, in the file that is the fourth argument) as the DOS
# build compiles it (the flags follow the four arguments),
# then fails when the objects together need anything but the four memory helpers that the DOS
# build provides: a call into a library, an exception or RTTI helper, or (with the x87 turned
# off) a software float routine.
set -eu
cxx="$1"
src="$2"
out="$3"
sources="$4"
shift 4
# The compiler's flags stay the positional parameters from here on, so that no flag is split.
set -- "$@" "-I$src"
rm -rf "$out"
mkdir -p "$out"

# Compiles source $1 into object $2 with the flags after them; false, saying so, if it does not.
compile() {
    local source="$1" object="$2"
    shift 2
    "$cxx" "$@" -c "$source" -o "$object" && return 0
    echo "does not compile freestanding: $source"
    return 1
}

# Links the objects in directory $1 but core.o, in name order, into $1/core.o.
linkObjects() {
    local directory="$1" object
    set --
    while IFS= read -r object; do
        [ -z "$object" ] || set -- "$@" "$object"
    done <<OBJECTS
$(find "$directory" -name '*.o' ! -name core.o | sort)
OBJECTS
    ld -m elf_i386 -r -o "$directory/core.o" "$@"
}

failed=0
while IFS= read -r file; do
    [ -n "$file" ] || continue
    compile "$file" "$out/$(echo "${file#"$src"/}" | tr / _).o" "$@" || failed=1
done <<SOURCES
$(sort "$sources")
SOURCES
# The platform interface's headers, each on its own.
while IFS= read -r header; do
    [ -n "$header" ] || continue
    unit="$out/$(echo "${header#"$src"/}" | tr / _).cpp"
    printf '#include "%s"\n' "${header#"$src"/}" >"$unit"
    compile "$unit" "${unit%.cpp}.o" "$@" || failed=1
done <<HEADERS
$(find "$src/platform" -name '*.h' | sort)
HEADERS
[ "$failed" = 0 ] || exit 1

linkObjects "$out"
needed=$(nm -u "$out/core.o" | awk '{ print $NF }' | grep -vxE 'memcpy|memmove|memset|memcmp' || true)
if [ -n "$needed" ]; then
    echo "the core needs what a freestanding DOS program does not have:"
    echo "$needed"
    exit 1
fi
echo "core compiles freestanding: $(find "$out" -name '*.o' ! -name core.o | wc -l) units"
