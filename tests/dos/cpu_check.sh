#!/bin/sh
# Checks that ZENTOR.COM runs on any PC up to the point where it knows the processor is a 386:
# its bytes from 100h to zentorProcessorChecked (from ZENTOR.MAP), disassembled as 8086 code,
# hold no instruction that an 8086 or 286 lacks, no jump out of that stretch but to its end,
# and both the FLAGS test and the exit with status 255 (INT 21h, AX=4CFFh) of the refusal.
#
# Usage: cpu_check.sh ZENTOR.COM ZENTOR.MAP
set -eu
com="$1"
map="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../lib.sh"

command -v objdump >/dev/null || { echo "FAIL objdump is needed to disassemble $com"; exit 1; }
[ -f "$com" ] && [ -f "$map" ] || { echo "FAIL no $com or no $map"; exit 1; }

# A symbol's address from the map, as ld lists a global one: "0x... name" alone on its line.
address() { awk -v name="$1" '$1 ~ /^0x/ && $2 == name && NF == 2 { print $1; exit }' "$map"; }
start=$(address _start)
checked=$(address zentorProcessorChecked)
[ -n "$start" ] && [ -n "$checked" ] || { echo "FAIL $map does not say where _start and zentorProcessorChecked are"; exit 1; }
[ $((start)) = $((0x100)) ] || fail "_start is at $start, not at 100h where DOS starts a .COM"
[ $((checked)) -gt $((start)) ] || fail "zentorProcessorChecked ($checked) is not after _start"

# The first bytes of instructions that no 8086 has (after any segment, LOCK or REP prefix), one
# row each: the byte in hex and what it is.
table="
0f two-byte opcode (286 and later; POP CS on an 8086)
60 PUSHA (186)
61 POPA (186)
62 BOUND (186)
63 ARPL (286)
64 FS prefix (386)
65 GS prefix (386)
66 operand-size prefix (386)
67 address-size prefix (386)
68 PUSH immediate (186)
69 IMUL by an immediate (186)
6a PUSH immediate (186)
6b IMUL by an immediate (186)
6c INS (186)
6d INS (186)
6e OUTS (186)
6f OUTS (186)
c0 shift or rotate by an immediate count (186)
c1 shift or rotate by an immediate count (186)
c8 ENTER (186)
c9 LEAVE (186)
d6 SALC (undocumented)
f1 INT1 (386)
d8 x87 instruction (the program needs no FPU)
d9 x87 instruction (the program needs no FPU)
da x87 instruction (the program needs no FPU)
db x87 instruction (the program needs no FPU)
dc x87 instruction (the program needs no FPU)
dd x87 instruction (the program needs no FPU)
de x87 instruction (the program needs no FPU)
df x87 instruction (the program needs no FPU)"

listing=$(objdump -D -b binary -m i8086 --adjust-vma=0x100 --start-address="$start" --stop-address="$checked" "$com")
echo "ZENTOR.COM up to zentorProcessorChecked ($checked), as 8086 code:"
printf '%s\n' "$listing" | sed -n 's/^ *\([0-9a-f]*:\)/    \1/p'

# One line per finding, "FAIL what"; the listing's instructions are "address: bytes<TAB>text",
# an instruction longer than a line going on with its address and more bytes.
findings=$(printf '%s\n' "$listing" | awk -F '\t' -v table="$table" -v start=$((start)) -v stop=$((checked)) "$(cat "$here/../../src/dos/hex.awk")"'
    BEGIN {
        n = split(table, rows, /\n/)
        for (i = 1; i <= n; i++) if (rows[i] != "") lacking[substr(rows[i], 1, 2)] = substr(rows[i], 4)
        split("26 2e 36 3e f0 f2 f3", list, / /)
        for (i in list) prefix[list[i]] = 1
        end = start
    }
    $1 ~ /^ *[0-9a-f]+:$/ {
        address = $1
        gsub(/[ :]/, "", address)
        count = split($2, bytes, / +/)
        for (i in bytes) if (bytes[i] == "") count--
        if (hex(address) != end) printf "FAIL the listing skips from %x to %s\n", end, address
        end = hex(address) + count
        if (NF < 3) next
        text = $3
        sub(/ +$/, "", text)
        for (i = 1; i <= count && (bytes[i] in prefix); i++);
        if (i <= count && (bytes[i] in lacking)) printf "FAIL %s: %s is %s\n", address, text, lacking[bytes[i]]
        if (text ~ /%e[a-z][a-z]|%[fg]s|%[cdt]r[0-9]/)
            printf "FAIL %s: %s uses a register of the 386\n", address, text
        at = hex(address)
        following[at] = end
        if (text ~ /^(j[a-z]*|call[lw]?|loop[a-z]*) +0x[0-9a-f]+$/) {
            split(text, word, / +/)
            target[at] = hex(word[2])
            if (target[at] < start || target[at] > stop)
                printf "FAIL %s: %s leaves the 8086 code before the check has passed\n", address, text
            else if (text ~ /^jmp/) fallsThrough[at] = 0
            else fallsThrough[at] = 1
        } else if (text ~ /^(j[a-z]*|call[lw]?|ljmp|lcall|ret[a-z]*|iret[a-z]*) / || text ~ /^(ret|retf|lret|iret)$/) {
            printf "FAIL %s: %s goes where this test cannot follow\n", address, text
            fallsThrough[at] = 0
        } else fallsThrough[at] = 1
        if (text ~ /^pushf/) pushed = 1
        if (text ~ /^popf/ && pushed) tested = 1
        if (text ~ /^int +\$0x21$/ && previous ~ /^mov +\$0x4cff,%ax$/) { exit255[at] = 1; fallsThrough[at] = 0 }
        previous = text
    }
    # Every way from _start, each jump taken and not: the refusal must be one of them, and the
    # end of the stretch, where the check has passed, another.
    function walk(at) {
        if (at == stop) { passes = 1; return }
        if (!(at in following) || (at in seen)) return
        seen[at] = 1
        if (at in exit255) refuses = 1
        if (at in target) walk(target[at])
        if (fallsThrough[at]) walk(following[at])
    }
    END {
        if (end != stop) printf "FAIL the last instruction ends at %x, not at zentorProcessorChecked (%x)\n", end, stop
        if (!tested) print "FAIL no PUSHF and POPF: the FLAGS are not tested before the check has passed"
        walk(start)
        if (!refuses) print "FAIL no way from _start to MOV AX,4CFFh and INT 21h: an old processor is not refused with status 255"
        if (!passes) print "FAIL no way from _start to zentorProcessorChecked: a 386 is refused"
    }')

if [ -n "$findings" ]; then
    while IFS= read -r line; do fail "${line#FAIL }"; done <<FINDINGS
$findings
FINDINGS
fi
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "ZENTOR.COM's first $((checked - start)) bytes are 8086 code that tests the processor and refuses an older one"
