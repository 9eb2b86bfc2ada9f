# FreeDOS in QEMU, for dos.sh: a boot of its own for each drive, from a fresh copy of the boot
# floppy ($systemTool), with the drive's directory as the FAT16 disk C:, the clock set by QEMU's
# real-time clock and the version by CONFIG.SYS. Boots run side by side, $ZENTOR_FREEDOS_BOOTS
# at once (2 unless set). After its boot every drive holds what the disk held, read back with
# mtools byte for byte.
#
# A boot whose batch file is not reached within $ZENTOR_FREEDOS_START_SECONDS (6) stalled in the
# BIOS, as a boot under load now and then does: it is stopped and booted again from fresh copies,
# up to three times. A boot that does not end within its drive's time is a failure: the screen
# is kept as QEMU's screendump gives it (screen.ppm) and shown as text. No QEMU outlives the test.

systemName=FreeDOS
: >"$work/queue"
assembleTool poweroff
export MTOOLS_SKIP_CHECK=1
# mkfs.fat is in sbin, which a user's PATH may leave out.
PATH="$PATH:/usr/sbin:/sbin"
freedosBoots="${ZENTOR_FREEDOS_BOOTS:-2}"
freedosStartSeconds="${ZENTOR_FREEDOS_START_SECONDS:-6}"

# Every QEMU still running from this test's boots is stopped at the test's end, on every path,
# after the shells that run the boots: each QEMU writes its pid in its boot's directory, and only
# a process that is a QEMU is stopped.
lanes=""
stopAllQemus() {
    local pidFile lane
    for lane in $lanes; do kill "$lane" 2>/dev/null || true; done
    for pidFile in "$work"/*.boot/qemu.pid "$work"/*/*.boot/qemu.pid; do
        [ -f "$pidFile" ] && stopQemu "$(dirname "$pidFile")"
    done
    # What a boot's directory keeps is its logs and screens, not its disks and FIFOs.
    rm -f "$work"/*.boot/*.img "$work"/*.boot/monitor.in "$work"/*.boot/monitor.out \
        "$work"/*/*.boot/*.img "$work"/*/*.boot/monitor.in "$work"/*/*.boot/monitor.out
    return 0
}
trap stopAllQemus EXIT
trap 'exit 130' INT TERM HUP

# Stops the QEMU of boot directory $1, if it still runs, and waits for it to go.
stopQemu() {
    local pid tries=0
    pid=$(cat "$1/qemu.pid" 2>/dev/null) || return 0
    while [ -n "$pid" ] && grep -q qemu-system "/proc/$pid/cmdline" 2>/dev/null; do
        if [ "$tries" -lt 20 ]; then kill -TERM "$pid" 2>/dev/null || true; else kill -KILL "$pid" 2>/dev/null || true; fi
        tries=$((tries + 1))
        sleep 0.1
    done
    rm -f "$1/qemu.pid"
}

# Drive $1 is booted at clock $2 (HH:MM:SS on 2026-12-23) with DOS version $3 ("major minor",
# empty for the kernel's own); $4 names it in failures. $5, optional, holds words that give the
# boot more: "floppy=readonly" (the directory $1.floppy as a write-protected drive B:, read back
# after the boot), "floppy=empty" (a drive B: with no disk in it), "second=SECTORS:FREE" (the
# directory $1.second as drive D:, a partition of SECTORS sectors filled so that FREE bytes are
# left free, read back after the boot), "seconds=N" (the time the boot may take, 30 unless
# given), and "stall=N" (the first N boots stall in the BIOS, their floppy no boot disk, as the
# test of the runner itself has them).
queueDrive() { printf '%s|%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" "${5:-}" >>"$work/queue"; }

# Boots every drive queued, $freedosBoots at a time, and then reports what each boot met.
runDrives() {
    local lane n drive clock version name options line
    lane=0
    while [ "$lane" -lt "$freedosBoots" ]; do
        (
            n=0
            while IFS='|' read -r drive clock version name options; do
                if [ $((n % freedosBoots)) = "$lane" ]; then
                    bootDrive "$drive" "$clock" "$version" "$name" "$options" </dev/null ||
                        echo "$name: the boot's shell failed (status $?)" >>"$drive.boot/failures"
                fi
                n=$((n + 1))
            done <"$work/queue"
        ) &
        lanes="$lanes $!"
        lane=$((lane + 1))
    done
    wait
    lanes=""
    while IFS='|' read -r drive clock version name options; do
        [ -f "$drive.boot/log" ] && cat "$drive.boot/log"
        while IFS= read -r line; do fail "$line"; done <"$drive.boot/failures"
    done <"$work/queue"
    : >"$work/queue"
}

# The value of word NAME=value $2 in the words $1, or $3.
optionOf() {
    local word
    for word in $1; do
        case "$word" in "$2="*) echo "${word#*=}"; return ;; esac
    done
    echo "$3"
}

# Makes $1 a hard disk image of $2 sectors (a whole number of cylinders of 16 heads and 63
# sectors) with one FAT16 partition from sector 63, in the geometry FreeDOS needs to read it, of
# clusters of one sector, and copies the files of directory $3 into it. FAT16 needs at least
# 4,085 clusters, so a disk has at least 5,040 sectors. Should the BIOS boot from it, its code
# halts the machine (CLI, HLT, and a jump back to the HLT).
makeHardDisk() {
    local image="$1" total="$2" count=$(($2 - 63))
    truncate -s 0 "$image"
    truncate -s $((total * 512)) "$image"
    printf '\372\364\353\375' | dd of="$image" conv=notrunc status=none
    printf "\\200$(chs 63)\\004$(chs $((total - 1)))$(le32 63)$(le32 "$count")" |
        dd of="$image" bs=1 seek=446 conv=notrunc status=none
    printf '\125\252' | dd of="$image" bs=1 seek=510 conv=notrunc status=none
    mkfs.fat -F 16 -g 16/63 -h 63 --offset 63 -s 1 -n ZENTOR "$image" $((count / 2)) >/dev/null
    [ -z "$(ls -A "$3")" ] || mcopy -s -m -i "$image@@32256" "$3"/* ::
}
# The cylinder, head and sector of sector $1, as a partition entry holds them.
chs() {
    local c=$(($1 / 1008)) h=$(($1 / 63 % 16)) s=$(($1 % 63 + 1))
    printf '\\%03o\\%03o\\%03o' "$h" $((s | (c >> 2 & 0xC0))) $((c & 255))
}
le32() { printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# The bytes free on the disk image $1 (a partition as mtools names it).
bytesFree() { mdir -i "$1" :: | sed -n 's/ bytes free$//p' | tr -d ' '; }

# Fills disk image $1 with FILLER.BIN so that $2 bytes are left free.
fillDisk() {
    local free
    free=$(bytesFree "$1")
    [ "$free" -ge "$2" ] || { echo "the disk has $free bytes free, fewer than $2"; return 1; }
    head -c $((free - $2)) /dev/zero >"$boot/FILLER.BIN"
    mcopy -i "$1" "$boot/FILLER.BIN" ::FILLER.BIN
    rm -f "$boot/FILLER.BIN"
    [ "$(bytesFree "$1")" = "$2" ] || { echo "the disk has $(bytesFree "$1") bytes free, not $2"; return 1; }
}

# Reads disk image $1 back into directory $2, which is emptied first.
readBack() {
    rm -rf "$2"
    mkdir -p "$2"
    [ -z "$(mdir -b -i "$1" :: 2>/dev/null)" ] || mcopy -s -n -m -i "$1" '::*' "$2/"
}

# The sectors a disk needs for the files of directory $1: 16 MiB, or more for more files (up to
# 32 MiB, what FAT16 clusters of one sector can reach).
sectorsFor() {
    local kib
    kib=$(du -sk "$1" | cut -f 1)
    echo $(((kib * 2 * 2 / 1008 + 32) * 1008))
}

# The fresh copies of boot $4 in directory $boot: the floppy with its AUTOEXEC.BAT and
# CONFIG.SYS, the disk C: of drive $1, and what the options $3 ask for; DOS version $2.
makeMedia() {
    local drive="$1" version="$2" options="$3" attempt="$4" floppy second
    rm -f "$boot"/*.img "$boot/serial.log" "$boot/screen.ppm"
    cp "$systemTool" "$boot/boot.img"
    chmod u+w "$boot/boot.img"
    mcopy -i "$boot/boot.img" ::CONFIG.SYS - | tr -d '\r' | grep -v -i '^VERSION=' >"$boot/config"
    {
        [ -z "$version" ] || printf 'VERSION=%s.%s\r\n' "${version% *}" "${version#* }"
        sed 's/$/\r/' "$boot/config"
    } >"$boot/CONFIG.SYS"
    # The batch file is reached when "started" comes out of the serial port; RUN.BAT is left
    # by its EXIT back to here, where POWEROFF.COM ends the machine.
    crlf "@ECHO OFF" "ECHO started> COM1" "C:" "CALL RUN.BAT" "ECHO ended> COM1" "A:\\POWEROFF.COM" >"$boot/AUTOEXEC.BAT"
    mcopy -o -i "$boot/boot.img" "$boot/CONFIG.SYS" "$boot/AUTOEXEC.BAT" "$work/tools/POWEROFF.COM" ::
    # Without the mark at the end of its first sector, the BIOS boots nothing from the floppy.
    [ "$attempt" -gt "$(optionOf "$options" stall 0)" ] ||
        printf '\000\000' | dd of="$boot/boot.img" bs=1 seek=510 conv=notrunc status=none
    makeHardDisk "$boot/c.img" "$(sectorsFor "$drive")" "$drive"
    floppy=$(optionOf "$options" floppy "")
    if [ "$floppy" = readonly ]; then
        mformat -C -i "$boot/b.img" -f 1440 -v FLOPPY ::
        [ -z "$(ls -A "$drive.floppy")" ] || mcopy -s -m -i "$boot/b.img" "$drive.floppy"/* ::
    fi
    second=$(optionOf "$options" second "")
    if [ -n "$second" ]; then
        makeHardDisk "$boot/d.img" "${second%:*}" "$drive.second"
        fillDisk "$boot/d.img@@32256" "${second#*:}" || return 1
    fi
}

# The QEMU options for the media of options $1.
mediaOptions() {
    local floppy
    printf '%s\n' -drive "file=$boot/boot.img,format=raw,if=floppy,index=0"
    floppy=$(optionOf "$1" floppy "")
    case "$floppy" in
    readonly) printf '%s\n' -drive "file=$boot/b.img,format=raw,if=floppy,index=1,readonly=on" ;;
    empty) printf '%s\n' -drive "if=floppy,index=1" ;;
    esac
    printf '%s\n' -drive "file=$boot/c.img,format=raw,if=ide,index=0"
    [ -z "$(optionOf "$1" second "")" ] || printf '%s\n' -drive "file=$boot/d.img,format=raw,if=ide,index=1"
}

# Starts QEMU for boot directory $boot at clock $1, for a boot of $2 seconds, with the options
# $3, in the background, by the shell $qemuRunner; its pid goes to $boot/qemu.pid, and its
# status, once it has ended, to $boot/qemu.status. The monitor listens on the FIFOs
# $boot/monitor.in and .out, for the screendump of a stall.
startQemu() {
    local clock="$1" seconds="$2" media
    media=$(mediaOptions "$3")
    rm -f "$boot/qemu.status" "$boot/qemu.pid" "$boot/monitor.in" "$boot/monitor.out"
    mkfifo "$boot/monitor.in" "$boot/monitor.out"
    : >"$boot/serial.log"
    # The options are one a line, and no path in them holds a line end.
    (
        set +e
        IFS='
'
        # QEMU is held to twice the boot's time, should this shell be stopped before it can stop it.
        timeout -k 5 $((seconds * 2 + 30)) qemu-system-i386 -accel tcg -m 4 -display none -no-reboot \
            -rtc "base=2026-12-23T$clock" -boot a $media \
            -device isa-debug-exit,iobase=0xf4,iosize=0x04 -serial "file:$boot/serial.log" \
            -monitor "pipe:$boot/monitor" -parallel none -net none -pidfile "$boot/qemu.pid" \
            </dev/null >"$boot/qemu.log" 2>&1
        echo $? >"$boot/qemu.status"
    ) &
    qemuRunner=$!
}

# Waits for the QEMU of $boot to end for at most $1 seconds, and for the batch file to be reached
# if $2 is "started": true when it happened.
waitFor() {
    local tenths=$(($1 * 10))
    while [ "$tenths" -gt 0 ]; do
        [ "$2" = started ] && grep -q started "$boot/serial.log" 2>/dev/null && return 0
        [ -f "$boot/qemu.status" ] && return 0
        sleep 0.1
        tenths=$((tenths - 1))
    done
    return 1
}

# Keeps the screen of the QEMU of $boot as screen.ppm, and as text in screen.txt, and stops it.
keepScreen() {
    local reader
    cat "$boot/monitor.out" >"$boot/monitor.log" &
    reader=$!
    # The FIFO's open waits for QEMU, which may have ended just now.
    timeout 5 sh -c 'printf "%s\n" "$@" >"$0"' "$boot/monitor.in" \
        "screendump $boot/screen.ppm" "xp /2000hx 0xb8000" quit || true
    waitFor 5 ended || true
    stopQemu "$boot"
    wait "$qemuRunner" 2>/dev/null || true
    kill "$reader" 2>/dev/null || true
    wait "$reader" 2>/dev/null || true
    # The text screen: each cell a character and its attribute, 80 to a row.
    tr -d '\r' <"$boot/monitor.log" | awk "$(cat "$here/../../src/dos/hex.awk")"'
        /^[0-9a-f]+: 0x/ { for (i = 2; i <= NF; i++) { c = hex(substr($i, 5, 2)); row = row sprintf("%c", c < 32 || c > 126 ? 32 : c)
                           if (length(row) == 80) { sub(/ +$/, "", row); if (row != "") print row; row = "" } } }' >"$boot/screen.txt"
}

# One boot of drive $1 at clock $2 with version $3, named $4, with options $5; what went wrong
# goes to $drive.boot/failures, one line each, and what is worth showing to its log.
bootDrive() {
    local drive="$1" clock="$2" version="$3" name="$4" options="$5" seconds attempt=1 status
    boot="$drive.boot"
    rm -rf "$boot"
    mkdir -p "$boot"
    : >"$boot/failures"
    : >"$boot/log"
    seconds=$(optionOf "$options" seconds 30)
    while :; do
        if ! makeMedia "$drive" "$version" "$options" "$attempt" >>"$boot/failures" 2>&1; then
            echo "$name: the disks could not be made" >>"$boot/failures"
            return 0
        fi
        startQemu "$clock" "$seconds" "$options"
        if waitFor "$freedosStartSeconds" started; then
            grep -q started "$boot/serial.log" && break
            echo "$name: QEMU ended with status $(cat "$boot/qemu.status") before DOS started" >>"$boot/failures"
            sed "s/^/$name: QEMU: /" "$boot/qemu.log" >>"$boot/log"
            return 0
        fi
        keepScreen
        if [ "$attempt" = 3 ]; then
            echo "$name: FreeDOS did not start in three boots (the screen: $boot/screen.ppm)" >>"$boot/failures"
            sed "s/^/$name: screen: /" "$boot/screen.txt" >>"$boot/log"
            return 0
        fi
        echo "$name: stalled before DOS started (boot $attempt); booting again from fresh copies" >>"$boot/log"
        sed "s/^/    /" "$boot/screen.txt" >>"$boot/log"
        attempt=$((attempt + 1))
    done
    if ! waitFor "$seconds" ended; then
        keepScreen
        echo "$name: FreeDOS did not finish in $seconds seconds (the screen: $boot/screen.ppm)" >>"$boot/failures"
        sed "s/^/$name: screen: /" "$boot/screen.txt" >>"$boot/log"
        return 0
    fi
    wait "$qemuRunner" 2>/dev/null || true
    status=$(cat "$boot/qemu.status")
    if [ "$status" != 3 ] || ! grep -q ended "$boot/serial.log"; then
        echo "$name: QEMU ended with status $status, not by POWEROFF.COM after the batch file" >>"$boot/failures"
        sed "s/^/$name: QEMU: /" "$boot/qemu.log" >>"$boot/log"
    fi
    readBack "$boot/c.img@@32256" "$drive"
    [ "$(optionOf "$options" floppy "")" != readonly ] || readBack "$boot/b.img" "$drive.floppy"
    [ -z "$(optionOf "$options" second "")" ] || readBack "$boot/d.img@@32256" "$drive.second"
    rm -f "$boot"/*.img "$boot/monitor.in" "$boot/monitor.out"
}
