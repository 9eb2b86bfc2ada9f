# What the shell tests share, for sourcing: a failure count and the line that names a failure.
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
