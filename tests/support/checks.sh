# Shared by the shell checks: fail counts a failed check and goes on; die stops at an error
# that leaves nothing more to check.
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

die() {
    echo "error: $*" >&2
    exit 1
}
