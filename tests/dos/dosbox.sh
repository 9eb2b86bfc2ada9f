# DOSBox, for dos.sh: a start of its own for each drive, headless, with the drive's directory
# mounted as C:, its clock set by libfaketime ($systemTool) and its version by VER SET.

systemName=DOSBox
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# DOSBox writes its default configuration under $HOME: here, inside the work directory.
export HOME="$work/home"
mkdir -p "$HOME"
: >"$work/queue"

# Drive $1 is run at clock $2 (HH:MM:SS on 2026-12-23) on DOS version $3 ("major minor", empty for
# DOSBox's own 5.0); $4 names it in failures. A fifth argument, what more a FreeDOS boot is to
# have, is of no matter here. The fields are kept one line a drive, between bars.
queueDrive() { printf '%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" >>"$work/queue"; }

runDrives() {
    local drive clock version name
    while IFS='|' read -r drive clock version name; do
        runDosbox "$drive" "$clock" "$version" 120 "$name" </dev/null
    done <"$work/queue"
    : >"$work/queue"
}

# Runs drive $1's RUN.BAT in DOSBox at clock $2 on version $3 for at most $4 seconds; $5 names the
# run in failures. DOSBox's own complaints are shown. libfaketime names its two files in /dev/shm
# after the first process it is loaded into and removes them only in a destructor, which a
# shell's exit skips: so a shell notes whether its pid has such files already, another's, then by
# exec loads libfaketime under that pid and removes its own after DOSBox.
runDosbox() {
    local run='
        status=0
        if [ -n "$4" ]; then
            timeout -k 5 "$1" dosbox -noconsole -c "mount c $2" -c "c:" -c "VER SET $4" -c "RUN.BAT" || status=$?
        else
            timeout -k 5 "$1" dosbox -noconsole -c "mount c $2" -c "c:" -c "RUN.BAT" || status=$?
        fi
        [ "$3" = yes ] || rm -f "/dev/shm/faketime_shm_$$" "/dev/shm/sem.faketime_sem_$$"
        exit "$status"'
    sh -c '
        foreign=no
        if [ -e "/dev/shm/faketime_shm_$$" ] || [ -e "/dev/shm/sem.faketime_sem_$$" ]; then foreign=yes; fi
        exec env FAKETIME="$1" LD_PRELOAD="$2" sh -c "$3" runDosbox "$4" "$5" "$foreign" "$6"' \
        runDosbox "@2026-12-23 $2" "$systemTool" "$run" "$4" "$1" "$3" >"$1/dosbox.log" 2>&1 ||
        fail "$5: DOSBox did not finish (status $?)"
    grep -i 'error' "$1/dosbox.log" | sed "s/^/$5: DOSBox: /" || true
    if grep -q 'Exit to error' "$1/dosbox.log"; then fail "$5: DOSBox stopped on an error"; fi
}
