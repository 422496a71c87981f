# Shared by the shell checks: fail counts a failed check and goes on, expect_equal fails on a
# difference, die stops at an error that leaves nothing more to check, wait_for_end waits for a
# process with a bound.
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_equal WHAT ACTUAL EXPECTED
expect_equal() {
    if [[ "$2" != "$3" ]]; then
        fail "$1: '$2', expected '$3'"
    fi
}

die() {
    echo "error: $*" >&2
    exit 1
}

# Waits until process $1 has ended, for at most $2 seconds, and sets end_status to its
# exit status, or to "running" when it has not ended.
wait_for_end() {
    local pid="$1" seconds="$2" tick
    for ((tick = 0; tick < seconds * 10; tick++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            end_status=$?
            return
        fi
        sleep 0.1
    done
    end_status=running
}
