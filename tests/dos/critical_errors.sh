#!/bin/sh
# Runs ZENTOR.COM on a DOS system (DOSBox or FreeDOS, see dos.sh) with a device-level failure at
# the open of its swap file: RAISE24.COM,
# resident, raises INT 24h there as DOS does, with the allowed actions, the critical-error code
# and the extended error of each row, and carries out the answer as DOS does. Each row checks
# the handler's answer, that it gave back every register it did not answer in as it came (the
# 32-bit values, SS:SP, DS, ES, FS and GS), the exit status, the report and its location (the
# return point of the swap file's open, in the segment the program was loaded at), the files
# left behind, and that INT 23h and 24h are back as they were once the program has ended.
#
# Usage: critical_errors.sh dosbox|freedos LIBFAKETIME|BOOT-FLOPPY ZENTOR.COM WORKDIR [ZENTOR.MAP]
set -eu
system="$1"
systemTool="$2"
com="$3"
work="$4"
map="${5:-$(dirname "$com")/ZENTOR.MAP}"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
. "$here/dos.sh"
assembleTool raise24
# Where the handler changed EAX beyond AL, as " ROW RAISE:SENT>BACK" for each, shown at the end.
eaxChanged="$work/eax-changed"
: >"$eaxChanged"

# Where a failure of the swap file's open is reported, and where the program's handler is.
findReturnPoints "$com" "$map"
swapPoint=$(printf '%s\n' "$returnPoints" | awk '$1 == "0050" { print $2; exit }')
[ -n "$swapPoint" ] || { echo "FAIL runSequence has no call for the swap file's open (step 0050)"; exit 1; }
handler=$(sed -n 's/^ *0x\([0-9a-f]*\) *zentorCriticalError$/\1/p' "$map" | head -1)
[ -n "$handler" ] || { echo "FAIL $map does not say where zentorCriticalError is"; exit 1; }
handler=$(printf '%04X' $((0x$handler)))
echo "the swap file's open returns to offset $swapPoint; the INT 24h handler is at offset $handler"

# The example: the schedule, a small settings file, and the rewrite that 07:15 gives.
cases="$work/cases"
mkdir -p "$cases"
printf '0741\r\n' >"$cases/ZENTOR.INI"
exampleSettings "$cases"

# The value of field $2 (NAME=value) on the line of the record $1 that starts with $3.
field() { tr -d '\r' <"$1" | awk -v name="$2" -v line="$3" '$1 == line {
        for (i = 2; i <= NF; i++) if (index($i, name "=") == 1) { print substr($i, length(name) + 2); exit }
    }'; }

# One row, one start of the system: its name, the DOS version ("" for the system's own), the
# tool's arguments (AH bits, code, extended error, times), the answers expected, the exit
# status, and the report ("" for none). The row is queued, and kept in $work/rows for its check.
row() {
    local id="$1" name="$2" version="$3" ah="$4" code="$5" extended="$6" times="$7" drive="$work/$1"
    printf '%s|' "$@" >>"$work/rows"
    echo >>"$work/rows"
    mkdir -p "$drive/R" "$drive/1"
    cp "$com" "$drive/ZENTOR.COM"
    cp "$work/tools/RAISE24.COM" "$drive/"
    cp "$cases/ZENTOR.INI" "$cases/HALYX.INI" "$drive/1/"
    {
        crlf "@ECHO OFF"
        statusOf "\\RAISE24.COM $ah $code $extended $times > \\R\\INSTALL.TXT" I
        crlf "CD \\1"
        statusOf "\\ZENTOR.COM > \\R\\OUT.TXT" Z
        crlf "CD \\"
        statusOf "\\RAISE24.COM > \\R\\RECORD.TXT" P
        crlf "EXIT"
    } >"$drive/RUN.BAT"
    queueDrive "$drive" 07:15:00 "$version" "$name"
}

# Checks the row of the same arguments as row's.
checkRow() {
    local id="$1" name="$2" version="$3" ah="$4" code="$5" extended="$6" times="$7" answers="$8" expectStatus="$9"
    local report drive record opened callerSegment got raised asked k answer bit register sent back
    local sentEax backEax st out want left before after
    shift 9
    report="$1"
    drive="$work/$id"

    [ "$(status "$drive" I)" = 0 ] || fail "$name: RAISE24.COM did not stay resident (status $(status "$drive" I))"
    if [ -s "$drive/R/INSTALL.TXT" ]; then
        fail "$name: RAISE24.COM said"
        cat "$drive/R/INSTALL.TXT"
    fi
    [ "$(status "$drive" P)" = 0 ] || fail "$name: RAISE24.COM gave no record (status $(status "$drive" P))"
    record="$drive/R/RECORD.TXT"
    sed 's/^/    /' "$record" | tr -d '\r'

    # What was raised, where, and whose handler answered what.
    opened=$(field "$record" NAME open)
    [ "$opened" = 'C:\1\ZENTOR.SWP' ] || fail "$name: INT 24h raised at the open of '$opened', not C:\\1\\ZENTOR.SWP"
    [ "$(field "$record" AL open)" = 01 ] || fail "$name: the open was for access $(field "$record" AL open), not 01"
    callerSegment=$(field "$record" CALLER open | cut -d : -f 1)
    [ -n "$callerSegment" ] && [ "$callerSegment" != 0000 ] || fail "$name: no caller's segment"
    [ "$(field "$record" HANDLER open)" = "$callerSegment:$handler" ] ||
        fail "$name: INT 24h led to $(field "$record" HANDLER open), not the program's handler $callerSegment:$handler"
    got=$(field "$record" ANSWERS raised)
    [ "$got" = "$(echo "$answers" | tr ' ' ,)" ] || fail "$name: answered $got, not $answers"
    raised=$(echo "$answers" | wc -w)
    [ "$(field "$record" N raised)" = "$(printf '%02X' "$raised")" ] ||
        fail "$name: INT 24h raised $(field "$record" N raised) times, not $raised"
    asked=$raised
    case "$version" in 2*) asked=0 ;; esac
    [ "$(field "$record" ASKED59 raised)" = "$(printf '%02X' "$asked")" ] ||
        fail "$name: function 59h asked $(field "$record" ASKED59 raised) times in the handler, not $asked"

    # Every answer one that DOS allows (from 3.1 on, AH says which), and every register as it
    # came, but AL, which holds the answer.
    k=0
    # The answers are two hex digits each, split into words on purpose.
    for answer in $answers; do
        k=$((k + 1))
        case "$version" in
        2* | "3 0") ;;
        *)
            case "$answer" in
            00) bit=32 ;; 01) bit=16 ;; 03) bit=8 ;; *) bit=0 ;;
            esac
            [ $((0x$ah & bit)) = "$bit" ] || fail "$name: raise $k: answer $answer, which AH $ah does not allow"
            ;;
        esac
        [ "$k" -le 4 ] || break
        for register in EBX ECX EDX ESI EDI EBP ESP SS DS ES FS GS; do
            sent=$(field "$record" "$register" sent)
            back=$(field "$record" "$register" "back$k")
            [ -n "$sent" ] && [ "$sent" = "$back" ] ||
                fail "$name: raise $k: $register came back as $back, not $sent"
        done
        sentEax=$(field "$record" EAX sent)
        backEax=$(field "$record" EAX "back$k")
        [ "$(echo "$backEax" | cut -c 7-8)" = "$answer" ] || fail "$name: raise $k: AL came back as $backEax"
        # DOS reads AL alone and needs no more of EAX kept, so a change there is only shown.
        [ "$(echo "$backEax" | cut -c 1-6)" = "$(echo "$sentEax" | cut -c 1-6)" ] ||
            printf ' %s' "$id$k:$sentEax>$backEax" >>"$eaxChanged"
    done

    # What the program did with the answer.
    st=$(status "$drive" Z)
    [ "$st" = "$expectStatus" ] || fail "$name: status $st, not $expectStatus"
    out="$drive/R/OUT.TXT"
    if [ -n "$report" ]; then
        want=$(printf '\r\n%s in module ZENTOR   at address %s:%s\r\n' "$report" "$callerSegment" "$swapPoint" | od -c)
        [ "$(od -c <"$out")" = "$want" ] || {
            fail "$name: not the report '$report' at $callerSegment:$swapPoint"
            od -c "$out" | head -8
        }
    elif [ -s "$out" ]; then
        fail "$name: output where none was expected"
        od -c "$out" | head -8
    fi
    left=$(cd "$drive/1" && ls | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')
    [ "$left" = "HALYX.INI ZENTOR.INI " ] || fail "$name: files left are '$left'"
    cmp -s "$drive/1/ZENTOR.INI" "$cases/ZENTOR.INI" || fail "$name: ZENTOR.INI changed"
    if [ "$expectStatus" = 0 ]; then
        cmp -s "$drive/1/HALYX.INI" "$cases/rewritten" || fail "$name: HALYX.INI is not the rewrite"
    else
        cmp -s "$drive/1/HALYX.INI" "$cases/HALYX.INI" || fail "$name: HALYX.INI changed"
    fi

    # INT 23h and 24h as they were before the program ran.
    before=$(tr -d '\r' <"$record" | awk '$1 == "vectors" { sub(/^INSTALL=/, "", $2); print $2, $3 }')
    after=$(tr -d '\r' <"$record" | awk '$1 == "vectors" { sub(/^NOW=/, "", $4); print $4, $5 }')
    [ -n "$before" ] && [ "$before" = "$after" ] || fail "$name: INT 23h and 24h are $after after the run, not $before"

    echo "$name: answered $got, status $st${report:+, $report}"
}

# The rows: AH bits, critical-error code, extended error (0: DOS's own), times INT 24h is raised
# while the answer is retry; then the answers, the status and the report.
row a "fail, retry and ignore allowed, drive not ready" "" 38 02 15 1 "03" 255 "Disk not ready"
row b "ignore and retry allowed, write fault" "" 30 0A 0 1 "00" 255 "Device fault"
row c "retry only, drive not ready, then ready" "" 10 02 15 1 "01" 0 ""
row d "retry only, ready on the last of three retries" "" 10 02 15 3 "01 01 01" 0 ""
row e "retry only, never ready" "" 10 02 15 4 "01 01 01 02" 2 ""
row f "nothing allowed" "" 00 02 15 1 "02" 2 ""
row g "fail allowed, sharing violation" "" 38 0D 20 1 "03" 255 "Permission denied"
row h "ignore only, lock violation" "" 20 0E 21 1 "00" 255 "Permission denied"
row i "fail allowed, write-protected" "" 38 00 13 1 "03" 255 "Permission denied"
row j "DOS 3.0, fail, retry and ignore in AH" "3 0" 38 02 15 1 "00" 255 "Disk not ready"
row k "DOS 3.0, sharing violation" "3 0" 38 0D 20 1 "00" 255 "Permission denied"
row l "DOS 2.10, nothing in AH" "2 10" 00 02 0 1 "00" 255 "Disk not ready"

runDrives
while IFS='|' read -r id name version ah code extended times answers expectStatus report; do
    checkRow "$id" "$name" "$version" "$ah" "$code" "$extended" "$times" "$answers" "$expectStatus" "$report"
done <"$work/rows"

[ ! -s "$eaxChanged" ] || echo "note: EAX beyond AL came back changed (row and raise: sent>back):$(cat "$eaxChanged")"
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "the INT 24h handler answered as DOS allows and kept every register in every row on $systemName"
