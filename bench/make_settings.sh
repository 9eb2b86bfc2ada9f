#!/bin/sh
# Writes an engine settings file of INI-like lines, CR LF ended, of at least the given number of
# bytes. The same size and kind always give the same file.
#
#   bench/make_settings.sh SIZE FILE [mixed|limits]
#
# mixed (the default): sections of twenty lines, key=value settings with a comment now and then,
# and the two settings zentor rewrites in the first section only.
# limits: sections of five lines, two of which set a limit, so that two lines in five take the
# path a limit line takes rather than the one for lines that set nothing.
set -eu
size="$1"
file="$2"
kind="${3:-mixed}"
case "$kind" in
mixed)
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
    ;;
limits)
    # Whole sections only, so that the share of limit lines is exactly two in five; the keys are
    # in lower and mixed case because zentor must match them in any case.
    awk -v size="$size" 'BEGIN {
        written = 0
        for (n = 1; written < size; n++) {
            section = sprintf("[Port%d]\r\nmaxmaxframe=7\r\nMinMaxFrame=3\r\nCallSign=hx%d-%d\r\nPaclen=128\r\n", n, n, n % 16)
            printf "%s", section
            written += length(section)
        }
    }' >"$file"
    ;;
*)
    echo "make_settings.sh: the kind is mixed or limits, not $kind" >&2
    exit 2
    ;;
esac
