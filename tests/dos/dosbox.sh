# What the DOSBox tests share, for sourcing after setting $work (the test's directory), $here
# (this folder) and $libfaketime (the library that sets DOSBox's clock): DOSBox started headless
# with its files inside $work, the test's own DOS tools assembled, batch lines that record a
# program's exit status, and (from ../lib.sh) the failures.

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# DOSBox writes its default configuration under $HOME: here, inside the work directory.
export HOME="$work/home"
mkdir -p "$HOME" "$work/tools"
. "$here/../lib.sh"

crlf() { printf '%s\r\n' "$@"; }

# Assembles $here/$1.S into $work/tools/NAME.COM, a flat program at 100h as DOS loads a .COM.
assembleTool() {
    as --32 -I "$here" "$here/$1.S" -o "$work/tools/$1.o"
    ld -m elf_i386 --oformat binary -Ttext 0x100 -e _start \
        -o "$work/tools/$(echo "$1" | tr '[:lower:]' '[:upper:]').COM" "$work/tools/$1.o"
}

# Batch lines that run $1 and record its exit status (0, 1, 2, 255 or other) as \R\$2.ST. An
# IF's redirection is applied even when its condition is false: so GOTO, then ECHO.
statusOf() {
    crlf "$1" "IF ERRORLEVEL 255 GOTO F$2" "IF ERRORLEVEL 3 GOTO X$2" "IF ERRORLEVEL 2 GOTO T$2"
    crlf "IF ERRORLEVEL 1 GOTO O$2" "ECHO 0 > \\R\\$2.ST" "GOTO E$2"
    crlf ":F$2" "ECHO 255 > \\R\\$2.ST" "GOTO E$2"
    crlf ":T$2" "ECHO 2 > \\R\\$2.ST" "GOTO E$2"
    crlf ":O$2" "ECHO 1 > \\R\\$2.ST" "GOTO E$2"
    crlf ":X$2" "ECHO other > \\R\\$2.ST"
    crlf ":E$2"
}

# The status that statusOf recorded as \R\$2.ST on drive $1.
status() { tr -d '\r\n ' <"$1/R/$2.ST" 2>/dev/null || echo missing; }

# Runs drive $1's RUN.BAT in DOSBox at clock $2 (HH:MM:SS on 2026-12-23) for at most $3 seconds;
# $4 names the run in failures. DOSBox's own complaints are shown. libfaketime names its two files
# in /dev/shm after the first process it is loaded into and removes them only in a destructor,
# which a shell's exit skips: so a shell notes whether its pid has such files already, another's,
# then by exec loads libfaketime under that pid and removes its own after DOSBox.
runDosbox() {
    local run='
        status=0
        timeout -k 5 "$1" dosbox -noconsole -c "mount c $2" -c "c:" -c "RUN.BAT" || status=$?
        [ "$3" = yes ] || rm -f "/dev/shm/faketime_shm_$$" "/dev/shm/sem.faketime_sem_$$"
        exit "$status"'
    sh -c '
        foreign=no
        if [ -e "/dev/shm/faketime_shm_$$" ] || [ -e "/dev/shm/sem.faketime_sem_$$" ]; then foreign=yes; fi
        exec env FAKETIME="$1" LD_PRELOAD="$2" sh -c "$3" runDosbox "$4" "$5" "$foreign"' \
        runDosbox "@2026-12-23 $2" "$libfaketime" "$run" "$3" "$1" >"$1/dosbox.log" 2>&1 ||
        fail "$4: DOSBox did not finish (status $?)"
    grep -i 'error' "$1/dosbox.log" | sed "s/^/$4: DOSBox: /" || true
    if grep -q 'Exit to error' "$1/dosbox.log"; then fail "$4: DOSBox stopped on an error"; fi
}

# The example settings and the rewrite a run at 07:15 with the schedule "0741" gives, into
# directory $1 as HALYX.INI and rewritten.
exampleSettings() {
    crlf '[Engine]' 'Name=halyx' 'MaxMaxFrame=5' 'MinMaxFrame=2' '' '[Port1]' 'Speed=9600' \
        'maxmaxframe=5 ; per port' >"$1/HALYX.INI"
    crlf '[ENGINE]' 'NAME=HALYX' 'MAXMAXFRAME=4' 'MINMAXFRAME=1' '' '[PORT1]' 'SPEED=9600' \
        'MAXMAXFRAME=4' >"$1/rewritten"
}
