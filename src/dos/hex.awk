# hex(s): the value of hexadecimal s, with or without 0x, in either case; for the scripts that
# read objdump's listings and ld's map, since awk itself reads no hexadecimal.
function hex(s,    i, v) {
    s = tolower(s)
    sub(/^0x/, "", s)
    v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
}
