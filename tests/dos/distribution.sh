#!/bin/sh
# Checks the DOS distribution zentor-dos.zip: that it holds exactly its six files; that its
# ZENTOR.COM is the built one, its examples and HOURLY.BAT the sources' and its ZENTOR.MAP the
# built map without the build's directory; that every text file has CR LF throughout; that
# README.TXT and HOURLY.BAT are printable ASCII of at most 80 columns; and that README.TXT's
# figures are this build's: the smallest memory block from the map, the string space and the
# longest line, and in its table each step's return points as the map and the code give them.
#
# Usage: distribution.sh CMAKE ZIP ZENTOR.COM ZENTOR.MAP STRING_SPACE SOURCE_ROOT WORKDIR
set -eu
cmake="$1"
zip="$2"
com="$3"
map="$4"
stringSpace="$5"
root="$6"
work="$7"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../lib.sh"

rm -rf "$work"
mkdir -p "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip") || { echo "FAIL $zip cannot be unpacked"; exit 1; }
got="$(cd "$work/unpacked" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')"
[ "$got" = "HALYX.INI HOURLY.BAT README.TXT ZENTOR.COM ZENTOR.INI ZENTOR.MAP " ] ||
    fail "the archive holds '$got'"
cd "$work/unpacked"

# The same as the file $2 names, but for CR LF line ends.
withCrLf() { sed 's/$/\r/' "$1"; }
cmp -s ZENTOR.COM "$com" || fail "ZENTOR.COM is not the built $com"
cmp -s ZENTOR.INI "$root/examples/demo/ZENTOR.INI" || fail "ZENTOR.INI is not the example's"
cmp -s HALYX.INI "$root/examples/demo/HALYX.INI" || fail "HALYX.INI is not the example's"
withCrLf "$root/src/dos/HOURLY.BAT" | cmp -s - HOURLY.BAT || fail "HOURLY.BAT is not src/dos/HOURLY.BAT with CR LF"
sed "s|$(dirname "$com")/||g" "$map" | sed 's/$/\r/' | cmp -s - ZENTOR.MAP ||
    fail "ZENTOR.MAP is not the built map without the build's directory, with CR LF"

# CR LF throughout: every line ends in CR, no CR stands elsewhere, and the file ends with a line end.
for file in README.TXT ZENTOR.INI HALYX.INI HOURLY.BAT ZENTOR.MAP; do
    [ -f "$file" ] || continue
    bad=$(LC_ALL=C awk '!/\r$/ || /\r./ { print NR; exit }' "$file")
    [ -z "$bad" ] || fail "$file: line $bad does not end in CR LF, or holds a CR"
    [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$file does not end with CR LF"
done
for file in README.TXT HOURLY.BAT; do
    [ -f "$file" ] || continue
    bad=$(tr -d '\r' <"$file" | LC_ALL=C awk 'length > 80 { print NR; exit }')
    [ -z "$bad" ] || fail "$file: line $bad is longer than 80 columns"
    bad=$(tr -d '\r' <"$file" | LC_ALL=C grep -n -m 1 '[^ -~]' | cut -d : -f 1) || true
    [ -z "$bad" ] || fail "$file: line $bad holds a byte that is not printable ASCII"
done
readme="$(tr -d '\r' <README.TXT)"
case "$readme" in
*@*) fail "README.TXT has a placeholder left: $(printf '%s\n' "$readme" | grep -m 1 @)" ;;
esac

# The figures, from the map's string space and stack as the link assigned them.
symbol() { sed -n "s/^ *0x\([0-9a-f]*\) *$1 = .*/\1/p" "$map" | head -1; }
commas() { echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'; }
smallest=$((0x$(symbol zentorStringSpace) + 0x$(symbol zentorStackBytes)))
for figure in "at least $(commas "$smallest") bytes" "up to $(commas "$stringSpace") bytes" \
    "$(commas $((stringSpace / 2 - 2))) bytes with 64 KiB free"; do
    printf '%s\n' "$readme" | tr '\n' ' ' | grep -q -F "$figure" || fail "README.TXT does not say '$figure'"
done

# The table: where the template has a step's placeholder, the line begins with its return points.
points=$(sh "$root/src/dos/return_points.sh" "$map" "$com" "$root/src/app/run_sequence.cpp" "$root/src/app/run_sequence.h")
rows=0
while IFS=: read -r line step; do
    rows=$((rows + 1))
    want="$(printf '%s\n' "$points" | awk -v step="$step" '$1 == step { printf "%s ", $2 }')"
    row="$(printf '%s\n' "$readme" | sed -n "${line}p")"
    [ -n "$want" ] || { fail "README.TXT line $line: step $step has no return point in the run sequence"; continue; }
    case "$row" in
    "  $want"*) ;;
    *) fail "README.TXT line $line, step $step: '$row', not the return points $want" ;;
    esac
done <<ROWS
$(grep -n -o '@ZENTOR_AT_[0-9A-F]*@' "$root/src/dos/README.TXT.in" | sed 's/@ZENTOR_AT_\(.*\)@/\1/')
ROWS
listed=$(printf '%s\n' "$points" | awk '{ print $1 }' | sort -u | wc -l)
[ "$rows" = "$listed" ] || fail "README.TXT's table has $rows steps, the run sequence $listed"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "zentor-dos.zip holds the built ZENTOR.COM, its map, the examples, HOURLY.BAT and README.TXT as they should be"
