#!/bin/sh
# Writes an engine settings file of INI-like lines, CR LF ended, of at least the given number of
# bytes: sections of twenty lines, key=value settings with a comment now and then, and the two
# settings zentor rewrites in the first section. The same size always gives the same file.
set -eu
size="$1"
file="$2"
awk -v size="$size" 'BEGIN {
    srand(11)
    split("timeout retries buffer window speed port address callsign path beacon digipeat frack persist slottime txdelay maxframe paclen monitor level mode", words, " ")
    n = 20
    printf "; HALYX packet engine settings\r\n[Engine]\r\nName=halyx\r\nMaxMaxFrame=5\r\nMinMaxFrame=2\r\n\r\n"
    written = 64
    for (i = 1; written < size; i++) {
        if (i % 20 == 1) line = sprintf("[Port%d]", int(i / 20))
        else if (i % 20 == 0) line = ""
        else if (i % 6 == 0) line = sprintf("; %s and %s for this port", words[int(rand() * n) + 1], words[int(rand() * n) + 1])
        else {
            key = words[int(rand() * n) + 1]
            line = sprintf("%s%s%d=%s_%s,%d", toupper(substr(key, 1, 1)), substr(key, 2), int(rand() * 99) + 1,
                           words[int(rand() * n) + 1], words[int(rand() * n) + 1], int(rand() * 100000))
        }
        printf "%s\r\n", line
        written += length(line) + 2
    }
}' >"$file"
