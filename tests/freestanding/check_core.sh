#!/bin/sh
# Compiles every core file (the build's list, in the file that is the fourth argument) as the DOS
# build compiles it (the flags follow the four arguments),
# then fails when the objects together need anything but the four memory helpers that the DOS
# build provides: a call into a library, an exception or RTTI helper, or (with the x87 turned
# off) a software float routine.
set -eu
cxx=$1
src=$2
out=$3
sources=$4
shift 4
flags="$* -I$src"
rm -rf "$out"
mkdir -p "$out"

failed=0
compile() {  # source, object
    if ! $cxx $flags -c "$1" -o "$2"; then
        echo "does not compile freestanding: $1"
        failed=1
    fi
}

for file in $(sort "$sources"); do
    compile "$file" "$out/$(echo "${file#"$src"/}" | tr / _).o"
done
# The platform interface's headers, each on its own.
for header in $(find "$src/platform" -name '*.h' | sort); do
    unit="$out/$(echo "${header#"$src"/}" | tr / _).cpp"
    printf '#include "%s"\n' "${header#"$src"/}" >"$unit"
    compile "$unit" "${unit%.cpp}.o"
done
[ "$failed" = 0 ] || exit 1

ld -m elf_i386 -r -o "$out/core.o" $(find "$out" -name '*.o' ! -name core.o | sort)
needed=$(nm -u "$out/core.o" | awk '{ print $NF }' | grep -vxE 'memcpy|memmove|memset|memcmp' || true)
if [ -n "$needed" ]; then
    echo "the core needs what a freestanding DOS program does not have:"
    echo "$needed"
    exit 1
fi
echo "core compiles freestanding: $(find "$out" -name '*.o' ! -name core.o | wc -l) units"
