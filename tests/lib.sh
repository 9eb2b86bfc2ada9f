# What the shell tests share, for sourcing: a failure count, kept by fail alone, the line that
# names a failure, and a count of lines for tallies kept in files.
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# The number of lines of file $2 that are exactly $1.
countLines() { grep -c -x -F -e "$1" "$2" || true; }
