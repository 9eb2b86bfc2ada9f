#!/bin/sh
# Prints the return point of every call in zentor::runSequence to an instantiation of at(), one
# line each, in the order of the code: the step it is (the location the Linux build gives, as
# four hex digits) and the offset ZENTOR.COM reports for a failure there.
#
#   return_points.sh ZENTOR.MAP ZENTOR.COM run_sequence.cpp run_sequence.h
#
# The map gives where runSequence and each at() lie; the disassembly of runSequence gives the
# calls to them and the address after each. Which step a call is comes from its lambda: closures
# are numbered in the order they appear in the function, so lambda #k is the k-th at() call of
# the source. When that numbering does not match the source (or the first call in the code is not
# the first of the source), the steps are printed as ---- and a warning says why; any other
# surprise ends the script with status 1 and a message.
set -eu
map="$1"
com="$2"
source="$3"
header="$4"
here="$(cd "$(dirname "$0")" && pwd)"

die() {
    echo "return_points: $*" >&2
    exit 1
}
for tool in objdump c++filt; do
    command -v "$tool" >/dev/null || die "$tool is needed to find the return points"
done
[ -f "$map" ] || die "no linker map $map (ld -Map, next to ZENTOR.COM)"
[ -f "$com" ] || die "no program $com"

# The input sections of the memory map, as "address size name" in hex and demangled; ld puts a
# long section name on a line of its own with the address and size on the next.
sections=$(awk '
    /^Linker script and memory map/ { inMap = 1; next }
    !inMap { next }
    pending != "" { if ($1 ~ /^0x/) print $1, $2, pending; pending = ""; next }
    $1 ~ /^\.text\./ {
        name = $1
        sub(/^\.text\.((unlikely|hot|startup|exit)\.)?/, "", name)
        if (NF >= 3 && $2 ~ /^0x/) print $2, $3, name; else pending = name
    }' "$map" | c++filt)

sequence=$(printf '%s\n' "$sections" | awk '$3 == "zentor::runSequence(zentor::Runtime&)" && NF == 3 { print; exit }')
[ -n "$sequence" ] ||
    die "$map has no section for zentor::runSequence (are the DOS objects still compiled with -ffunction-sections?)"
start=$(printf '%s\n' "$sequence" | awk '{ print $1 }')
size=$(printf '%s\n' "$sequence" | awk '{ print $2 }')
stop=$(printf '0x%x' $((start + size)))

# "address lambda-number" of each at() instantiation for a lambda of runSequence.
instances=$(printf '%s\n' "$sections" |
    sed -n 's/^\(0x[0-9a-f]*\) [^ ]* .*::at<zentor::runSequence(zentor::Runtime&)::{lambda()#\([0-9]*\)}>(.*/\1 \2/p')
[ -n "$instances" ] || die "$map names no instantiation of at() for runSequence: is at() no longer a function of its own, whose return address is its call's?"

# The calls in runSequence to those instantiations, as "return-point lambda-number" in decimal.
# The code is 16-bit with 32-bit operand prefixes: a near call is "calll" (66 E8 and four bytes)
# or "call" (E8 and two), and its return point is the byte after it, however objdump wraps it.
calls=$(objdump -D -b binary -m i8086 --adjust-vma=0x100 --start-address="$start" --stop-address="$stop" "$com" |
    awk -F '\t' -v instances="$instances" "$(cat "$here/hex.awk")"'
    function finish() {
        if (mnemonic == "") return
        if (split(mnemonic, word, / +/) >= 2 && word[2] ~ /^0x[0-9a-f]+$/ && (hex(word[2]) in lambda)) {
            if (word[1] ~ /^call[lw]?$/) print at + length_, lambda[hex(word[2])]
            else { printf "jump %x\n", at; bad = 1 }
        }
        mnemonic = ""
    }
    BEGIN {
        n = split(instances, list, /[ \n]+/)
        for (i = 1; i + 1 <= n; i += 2) lambda[hex(list[i])] = list[i + 1]
    }
    $1 ~ /^ *[0-9a-f]+:$/ {
        bytes = split($2, unused, / +/)
        for (i in unused) if (unused[i] == "") bytes--
        if (NF >= 3) {
            finish()
            address = $1
            gsub(/[ :]/, "", address)
            at = hex(address)
            length_ = bytes
            mnemonic = $3
        } else length_ += bytes
    }
    END { finish(); exit bad }') ||
    die "runSequence reaches an at() instantiation by a jump ($(printf '%s\n' "$calls" | awk '$1 == "jump" { printf " at %s", $2 }')), so a failure there has no return point in it"
[ -n "$calls" ] || die "no call to an at() instantiation found in runSequence between $start and $stop"

# The steps of the at() calls in the order of the source, as hex values from the enum.
steps=$(sed -n '/^void runSequence(/,/^}/p' "$source" | grep -o 'at([^,]*, *kSite[A-Za-z0-9_]*' | sed 's/.*\(kSite[A-Za-z0-9_]*\)$/\1/')
[ -n "$steps" ] || die "no at() call found in runSequence in $source"
# The values are joined by single spaces, so that cut finds the nth as field n.
values=""
# A step is one identifier, so the list is split into them on purpose.
for step in $steps; do
    value=$(sed -n "s/^ *$step *= *0x\([0-9A-Fa-f]*\) *,.*/\1/p" "$header" | head -1)
    [ -n "$value" ] || die "$step has no value in $header"
    values="${values:+$values }$(printf '%04X' $((0x$value)))"
done

count=$(echo "$values" | wc -w)
numbers=$(printf '%s\n' "$calls" | awk '{ print $2 }' | sort -n | tr '\n' ' ')
first=$(printf '%s\n' "$calls" | awk 'NR == 1 { print $2 }')
trusted=yes
if [ "$numbers" != "$(seq 1 "$count" | tr '\n' ' ')" ]; then
    echo "return_points: WARNING: the calls' lambdas ($numbers) are not the $count at() calls of the source one each; steps unknown" >&2
    trusted=no
elif [ "$first" != 1 ]; then
    echo "return_points: WARNING: the first call in the code is lambda #$first, not the open of the schedule; steps unknown" >&2
    trusted=no
fi

printf '%s\n' "$calls" | while read -r point number; do
    if [ "$trusted" = yes ]; then
        step=$(echo "$values" | cut -d ' ' -f "$number")
    else
        step=----
    fi
    printf '%s %04X\n' "$step" "$point"
done
