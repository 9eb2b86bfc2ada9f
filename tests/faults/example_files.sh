# The files of a rewriting run for the fault and concurrency tests, for sourcing: a schedule with
# the same entry for every hour, so that any clock time rewrites, and a settings file of more
# than one buffer, so that the swap file is written out more than once.

# Writes ZENTOR.INI and HALYX.INI into directory $1.
exampleFiles() {
    local h=0 i=100
    : >"$1/ZENTOR.INI"
    while [ "$h" -lt 24 ]; do
        printf '%02d41 all day\r\n' "$h" >>"$1/ZENTOR.INI"
        h=$((h + 1))
    done
    {
        printf '[Engine]\r\nmaxmaxframe=7\r\nNote=keep\r\nMINMAXFRAME=3\r\n\r\n'
        while [ "$i" -lt 140 ]; do printf 'Key%d=value\r\n' "$i"; i=$((i + 1)); done
    } >"$1/HALYX.INI"
}

# Writes what HALYX.INI must become to file $1.
rewrittenSettings() {
    local i=100
    {
        printf '[ENGINE]\r\nMAXMAXFRAME=4\r\nNOTE=KEEP\r\nMINMAXFRAME=1\r\n\r\n'
        while [ "$i" -lt 140 ]; do printf 'KEY%d=VALUE\r\n' "$i"; i=$((i + 1)); done
    } >"$1"
}

# True when file $1 holds nothing but complete failure reports.
onlyReports() {
    perl -0777 -ne 'exit(/\A(\r\n[^\r\n]+ in module ZENTOR   at address 0000:00[0-9A-F]{2}\r\n)+\z/ ? 0 : 1)' "$1"
}
