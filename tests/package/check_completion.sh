#!/bin/bash
# Checks zentor's bash completion as bash-completion loads it: each row of a table is a command
# line, with the cursor at its end, and the words offered for it; every option that zentor --help
# names must be offered for a lone -. Skipped where bash-completion is missing.
# $1: the completion file; $2: zentor; $3: a work directory, made anew and removed.
set -eu
completion="$(realpath "$1")"
zentor="$(realpath "$2")"
work="$3"
loader=/usr/share/bash-completion/bash_completion
[ -r "$loader" ] || { echo "skipped: bash-completion is not installed"; exit 0; }
. "$(dirname "$0")/../lib.sh"

rm -rf "$work"
mkdir -p "$work/engine one" "$work/engine2"
touch "$work/HALYX.INI"
trap 'rm -rf "$work"' EXIT
cd "$work"

# bash-completion's functions expect the shell's own settings, not this script's.
set +eu
. "$loader"
. "$completion"
# Without it, every row that expects nothing would pass.
declare -F _zentor >/dev/null || { echo "FAIL $completion defines no _zentor"; exit 1; }

# The words offered, sorted and one a line, for command line $1 with the cursor at its end; its
# words are split as readline splits them, at blanks and around each =, which is a word of its own.
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
offered() {
    local word
    COMP_LINE="$1"
    COMP_POINT=${#COMP_LINE}
    COMP_WORDS=()
    for word in $COMP_LINE; do
        while [[ $word == *=* ]]; do
            if [ -n "${word%%=*}" ]; then COMP_WORDS+=("${word%%=*}"); fi
            COMP_WORDS+=("=")
            word="${word#*=}"
        done
        if [ -n "$word" ]; then COMP_WORDS+=("$word"); fi
    done
    # A line that ends in a blank completes a new, empty word.
    if [[ $COMP_LINE == *" " ]]; then COMP_WORDS+=(""); fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zentor zentor "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    if [ ${#COMPREPLY[@]} -gt 0 ]; then printf '%s\n' "${COMPREPLY[@]}" | sort; fi
}

all='--,--at,--check,--directory,--dry-run,--help,--schedule,--version,-C,-V,-h,-n'
# Each row: a command line, |, and the words offered for it, apart by commas.
while IFS='|' read -r line expected; do
    got="$(offered "$line" | tr '\n' ',' | sed 's/,$//')"
    want="$(echo "$expected" | tr ',' '\n' | sed '/^$/d' | sort | tr '\n' ',' | sed 's/,$//')"
    if [ "$got" = "$want" ]; then echo "'$line' offers: ${got:-nothing}"
    else fail "'$line' offers '$got', not '$want'"
    fi
done <<EOF
zentor -|$all
zentor |$all
zentor --ch|--check
zentor --d|--directory,--dry-run
zentor -C |engine one,engine2
zentor --directory |engine one,engine2
zentor --directory=|engine one,engine2
zentor -C eng|engine one,engine2
zentor --at |
zentor --at=|
zentor --at 03|
zentor --check=|
zentor -- -|
zentor -n -- |
zentor --check --a|--at
EOF

# The options of --help: each word that begins with - in its lines that begin with blanks and -.
"$zentor" --help | grep -E '^ +-' | grep -o -E '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u >"$work/help"
offered "zentor -" >"$work/offered"
missing="$(comm -23 "$work/help" "$work/offered" | tr '\n' ' ')"
if [ ! -s "$work/help" ]; then fail "zentor --help names no option"
elif [ -n "$missing" ]; then fail "zentor --help names options that are not offered: $missing"
else echo "every option of zentor --help is offered: $(tr '\n' ' ' <"$work/help")"
fi

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
