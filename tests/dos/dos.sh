# What every DOS test shares, for sourcing after setting $work (the test's directory), $here (this
# folder), $system (dosbox or freedos) and $systemTool (what that system needs: libfaketime for
# DOSBox, the boot floppy for FreeDOS): the test's own DOS tools assembled, batch lines that record
# a program's exit status, the example files, (from ../lib.sh) the failures, and (from
# $system.sh) the drives run on that system.
#
# A drive is a directory that the system gives the program as its current drive C:, with a
# RUN.BAT that ends with EXIT: queueDrive names it, with its clock time, DOS version and name, and
# runDrives runs every drive queued and leaves what each held at its end in its directory. The
# DOS version is the drive's, never a batch line's (FreeDOS takes it at boot, from CONFIG.SYS).

. "$here/../lib.sh"
mkdir -p "$work/tools"

crlf() { printf '%s\r\n' "$@"; }

# Assembles $here/$1.S into $work/tools/NAME.COM, a flat program at 100h as DOS loads a .COM.
assembleTool() {
    as --32 -I "$here" "$here/$1.S" -o "$work/tools/$1.o"
    ld -m elf_i386 --oformat binary -Ttext 0x100 -e _start \
        -o "$work/tools/$(echo "$1" | tr '[:lower:]' '[:upper:]').COM" "$work/tools/$1.o"
}

# Batch lines that run $1 and record its exit status (0, 1, 2, 255 or other) as \R\$2.ST, on the
# drive $3 ("C:", say) or else the current one. An IF's redirection is applied even when its
# condition is false: so GOTO, then ECHO.
statusOf() {
    local record="${3:-}\\R\\$2.ST"
    crlf "$1" "IF ERRORLEVEL 255 GOTO F$2" "IF ERRORLEVEL 3 GOTO X$2" "IF ERRORLEVEL 2 GOTO T$2"
    crlf "IF ERRORLEVEL 1 GOTO O$2" "ECHO 0 > $record" "GOTO E$2"
    crlf ":F$2" "ECHO 255 > $record" "GOTO E$2"
    crlf ":T$2" "ECHO 2 > $record" "GOTO E$2"
    crlf ":O$2" "ECHO 1 > $record" "GOTO E$2"
    crlf ":X$2" "ECHO other > $record"
    crlf ":E$2"
}

# The status that statusOf recorded as \R\$2.ST on drive $1.
status() { tr -d '\r\n ' <"$1/R/$2.ST" 2>/dev/null || echo missing; }

# The names of the files in directory $1, upper-cased, sorted, each followed by a space.
filesIn() { (cd "$1" && ls) | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' '; }

# The blocks of the memory chain whose contents change between two walks by MCBWALK.COM with
# nothing run between them, BEFORE.TXT and AGAIN.TXT on drive $1: a real kernel's own (its buffers
# and file tables, owner 0008) and the shell that runs the batch file. Their sums are left out of
# BEFORE.live and AFTER.live, the chains to compare; the chain itself must be the same in both
# walks. $2 names the start.
liveBlocks() {
    local live chain
    if [ "$(cut -d ' ' -f 1-6 "$1/BEFORE.TXT")" != "$(cut -d ' ' -f 1-6 "$1/AGAIN.TXT")" ]; then
        fail "$2: two walks of the memory chain with nothing run between them differ"
        diff "$1/BEFORE.TXT" "$1/AGAIN.TXT" | head -20 || true
    fi
    live="$(tr -d '\r' <"$1/BEFORE.TXT" | paste -d ' ' - "$1/AGAIN.TXT" | tr -d '\r' |
        awk '$8 != $16 { printf " %s", $2 }')"
    [ -z "$live" ] || echo "$2: blocks that change by themselves, their sums not compared:$(tr -d '\r' <"$1/BEFORE.TXT" |
        awk -v live="$live " 'index(live, " " $2 " ") { printf " %s (owner %s)", $2, $4 }')"
    for chain in BEFORE AFTER; do
        tr -d '\r' <"$1/$chain.TXT" | awk -v live="$live " 'index(live, " " $2 " ") { $8 = "live" } { print }' >"$1/$chain.live"
    done
}

# The example settings and the rewrite a run at 07:15 with the schedule "0741" gives, into
# directory $1 as HALYX.INI and rewritten.
exampleSettings() {
    crlf '[Engine]' 'Name=halyx' 'MaxMaxFrame=5' 'MinMaxFrame=2' '' '[Port1]' 'Speed=9600' \
        'maxmaxframe=5 ; per port' >"$1/HALYX.INI"
    crlf '[ENGINE]' 'NAME=HALYX' 'MAXMAXFRAME=4' 'MINMAXFRAME=1' '' '[PORT1]' 'SPEED=9600' \
        'MAXMAXFRAME=4' >"$1/rewritten"
}

# Sets $returnPoints to "step offset" for every call in runSequence of ZENTOR.COM $1 with link
# map $2, as src/dos/return_points.sh gives them; without them the test cannot go on.
findReturnPoints() {
    returnPoints=$(sh "$here/../../src/dos/return_points.sh" "$2" "$1" "$here/../../src/app/run_sequence.cpp" \
        "$here/../../src/app/run_sequence.h") || {
        echo "FAIL the return points of runSequence cannot be found in $2 and $1"
        exit 1
    }
}

case "$system" in
dosbox | freedos) . "$here/$system.sh" ;;
*) echo "FAIL no DOS system '$system' (dosbox or freedos)"; exit 2 ;;
esac
