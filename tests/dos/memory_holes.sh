#!/bin/sh
# Runs ZENTOR.COM on a DOS system (DOSBox or FreeDOS, see dos.sh) with little memory free:
# HOLE.COM leaves a single free block of 48, 32 or 20 KiB (and, for comparison, nothing is held
# at all), and ZENTOR.COM runs there on the example settings and on lines of 10,000 and 20,222
# bytes. Each run must either rewrite the settings (status 0) or end with one complete report of
# too little memory (status 255) and leave them as they were; and DOS's memory chain, walked by
# MCBWALK.COM before and after the runs, must be whole and the same, down to the sums of what
# other programs hold, since the program may not write beyond its memory block.
#
# Usage: memory_holes.sh dosbox|freedos LIBFAKETIME|BOOT-FLOPPY ZENTOR.COM WORKDIR
set -eu
system="$1"
systemTool="$2"
com="$3"
work="$4"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
. "$here/dos.sh"
assembleTool hole
assembleTool mcbwalk

# The cases, each the files of one directory before the run and the settings a rewrite gives.
cases="$work/cases"
mkdir -p "$cases/1" "$cases/2" "$cases/3"
caseName() {
    case "$1" in
    1) echo "example settings" ;;
    2) echo "line of 10000 bytes" ;;
    3) echo "line of 20222 bytes" ;;
    esac
}
for n in 1 2 3; do printf '0741\r\n' >"$cases/$n/ZENTOR.INI"; done
exampleSettings "$cases/1"
longLine() {  # case number, length
    head -c "$2" /dev/zero | tr '\0' 'a' >"$cases/$1/HALYX.INI"
    printf '\r\n' >>"$cases/$1/HALYX.INI"
    tr a A <"$cases/$1/HALYX.INI" >"$cases/$1/rewritten"
}
longLine 2 10000
longLine 3 20222

# Checks case $2 of drive $1, named with $3, and prints what it gave; the result, "0", "memory"
# or "string", goes to $1/R/$2.RESULT.
checkRun() {
    local drive="$1" n="$2" label="$3" name st out left result=bad report masked size
    name="$label, $(caseName "$n")"
    st="$(status "$drive" "$n")"
    out="$drive/R/$n.OUT"
    left="$(cd "$drive/$n" && ls | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')"
    cmp -s "$drive/$n/ZENTOR.INI" "$cases/$n/ZENTOR.INI" || fail "$name: ZENTOR.INI changed"
    case "$st" in
    0)
        result=0
        echo "$name: status 0, rewritten"
        [ -s "$out" ] && { fail "$name: output on success"; od -c "$out" | head -8; }
        [ "$left" = "HALYX.INI ZENTOR.INI " ] || fail "$name: files left are '$left'"
        cmp -s "$drive/$n/HALYX.INI" "$cases/$n/rewritten" || fail "$name: HALYX.INI is not the rewrite"
        ;;
    255)
        report="$(tr -d '\r\n' <"$out" 2>/dev/null || true)"
        echo "$name: status 255, $report"
        masked="$(sed -E 's/at address [0-9A-F]{4}:[0-9A-F]{4}/at address ????:????/' "$out" | od -c)"
        if [ "$(od -c <"$out")" = "$(printf '\r\nOut of memory\r\n' | od -c)" ]; then
            result=memory
            [ "$left" = "HALYX.INI ZENTOR.INI " ] || fail "$name: files left are '$left'"
        elif [ "$masked" = "$(printf '\r\nOut of string space in module ZENTOR   at address ????:????\r\n' | od -c)" ]; then
            result=string
            grep -q 'at address 0000:' "$out" && fail "$name: not a real failure location"
            case "$left" in
            "HALYX.INI ZENTOR.INI " | "HALYX.INI ZENTOR.INI ZENTOR.SWP ") ;;
            *) fail "$name: files left are '$left'" ;;
            esac
            # What the swap file holds, if anything, is the beginning of the rewrite.
            if [ -f "$drive/$n/ZENTOR.SWP" ]; then
                size="$(wc -c <"$drive/$n/ZENTOR.SWP")"
                head -c "$size" "$cases/$n/rewritten" | cmp -s - "$drive/$n/ZENTOR.SWP" ||
                    fail "$name: ZENTOR.SWP is not part of the rewrite"
            fi
        else
            fail "$name: the output is not one complete report of too little memory"
            od -c "$out" | head -8
        fi
        cmp -s "$drive/$n/HALYX.INI" "$cases/$n/HALYX.INI" || fail "$name: HALYX.INI changed"
        ;;
    *) fail "$name: status $st" ;;
    esac
    echo "$result" >"$drive/R/$n.RESULT"
}

# Shows the hole in the chain written while MCBWALK.COM, loaded into it, held its environment
# and its own shrunken block: those two and the one free block after them are the hole. DOS
# gives ZENTOR.COM an environment copy of the same size, so it is loaded at the same segment,
# and what DOS itself writes at the top of that segment when it starts a .COM program is the
# same for both: the sums of the memory beyond can be compared. $1 is the drive, $2 the hole's
# size in KiB.
showHole() {
    local drive="$1" kib="$2" line
    [ -s "$drive/BEFORE.TXT" ] || { fail "hole of $kib KiB: no chain to show it in"; return; }
    awk -v want=$((kib * 64)) -v kib="$kib" "$(cat "$here/../../src/dos/hex.awk")"'
        { sub(/\r$/, ""); seg[NR] = hex($2); owner[NR] = hex($4); size[NR] = hex($6) }
        owner[NR] == 0 { free++; at = NR }
        END {
            if (free != 1) { print "FAIL hole of " kib " KiB: " free " free blocks, not one"; exit }
            self = at - 1; env = at - 2
            if (owner[self] != seg[self] + 1 || owner[env] != owner[self]) {
                print "FAIL hole of " kib " KiB: the free block does not follow MCBWALK.COM"; exit
            }
            hole = size[env] + 1 + size[self] + 1 + size[at]
            printf "hole of %d KiB: the only free block, %d paragraphs at %04X; a program loaded there (at %04X) gets %d bytes after its environment of %d\n",
                kib, hole, seg[env], owner[self], (hole - size[env] - 1) * 16, size[env] * 16
            if (hole != want) print "FAIL hole of " kib " KiB: " hole " paragraphs, not " want
        }' "$drive/BEFORE.TXT" >"$drive/hole.txt"
    # What awk found wrong is a failure of the test's own, with the line awk gave it.
    while IFS= read -r line; do
        case "$line" in
        "FAIL "*) fail "${line#FAIL }" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$drive/hole.txt"
    sed 's/^/    /' "$drive/BEFORE.TXT" | tr -d '\r'
}

# The name of the start with the hole of $1 KiB.
holeName() { if [ "$1" = plenty ]; then echo "plenty of memory"; else echo "hole of $1 KiB"; fi; }

# Queues one start: the hole of $1 KiB ("plenty": none), the chain, the three runs, the chain.
queueHole() {
    local kib="$1" drive="$work/$1" n
    mkdir -p "$drive/R"
    cp "$com" "$drive/ZENTOR.COM"
    cp "$work/tools/HOLE.COM" "$work/tools/MCBWALK.COM" "$drive/"
    {
        crlf "@ECHO OFF"
        [ "$kib" = plenty ] || statusOf "\\HOLE.COM $kib > \\HOLE.TXT" H
        statusOf "\\MCBWALK.COM > \\BEFORE.TXT" B
        statusOf "\\MCBWALK.COM > \\AGAIN.TXT" G
        for n in 1 2 3; do
            mkdir -p "$drive/$n"
            cp "$cases/$n/ZENTOR.INI" "$cases/$n/HALYX.INI" "$drive/$n/"
            crlf "CD \\$n"
            statusOf "\\ZENTOR.COM > \\R\\$n.OUT" "$n"
            crlf "CD \\"
        done
        statusOf "\\MCBWALK.COM > \\AFTER.TXT" A
        crlf "EXIT"
    } >"$drive/RUN.BAT"
    queueDrive "$drive" 07:15:00 "" "$(holeName "$kib")"
}

# Checks the start with the hole of $1 KiB.
checkHole() {
    local kib="$1" label drive="$work/$1" n chain st results
    label="$(holeName "$kib")"
    if [ "$kib" != plenty ]; then
        [ "$(status "$drive" H)" = 0 ] || fail "$label: HOLE.COM status $(status "$drive" H)"
        showHole "$drive" "$kib"
    fi
    for n in 1 2 3; do checkRun "$drive" "$n" "$label"; done
    for chain in B:BEFORE G:AGAIN A:AFTER; do
        st="$(status "$drive" "${chain%:*}")"
        chain="${chain#*:}"
        [ "$st" = 0 ] || fail "$label: MCBWALK.COM for $chain.TXT status $st"
        [ -s "$drive/$chain.TXT" ] || fail "$label: no $chain.TXT"
        if grep -q BROKEN "$drive/$chain.TXT" 2>/dev/null; then fail "$label: $chain.TXT shows a broken chain"; fi
    done
    liveBlocks "$drive" "$label"
    if ! cmp -s "$drive/BEFORE.live" "$drive/AFTER.live"; then
        fail "$label: the memory chain after the runs differs"
        diff "$drive/BEFORE.live" "$drive/AFTER.live" | head -20 || true
    fi

    # The same memory for all three: too little for the program is too little for each; a line
    # that does not fit means a longer one does not either; and plenty is enough for all.
    results="$(cat "$drive/R/1.RESULT" "$drive/R/2.RESULT" "$drive/R/3.RESULT" | tr '\n' ' ')"
    case "$results" in
    "0 0 0 " | "0 0 string " | "0 string string " | "string string string " | "memory memory memory ") ;;
    *) fail "$label: results '$results' do not agree with each other" ;;
    esac
    [ "$kib" != plenty ] || [ "$results" = "0 0 0 " ] || fail "$label: not every run rewrote the settings"
}

for kib in 48 32 20 plenty; do queueHole "$kib"; done
runDrives
for kib in 48 32 20 plenty; do checkHole "$kib"; done

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "ZENTOR.COM kept to its memory block in every hole on $systemName"
