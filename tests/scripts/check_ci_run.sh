#!/usr/bin/env bash
# .ci/run with a stand-in for tools/dev (fake_dev.sh): every command runs whatever the one
# before did, any one's failure fails the run, and so does a file that the run leaves in its home;
# the run's home is a fresh folder of its own, so another program writing into the user's
# home meanwhile does not fail it.
#
#   check_ci_run.sh CI_RUN FAKE_DEV WORK_FOLDER
set -uo pipefail
ci_run="$1" fake_dev="$2" work="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# Runs .ci/run with a fresh home of the test's own, in a tree of its own whose tools/dev is the
# stand-in; sets out, status and commands (what the stand-in was asked to do, one line each).
run_ci() { # case name, then VARIABLE=value... for the stand-in
    local name="$1"
    shift
    rm -rf "$work/$name"
    mkdir -p "$work/$name/home" "$work/$name/tree/.ci" "$work/$name/tree/tools"
    cp "$ci_run" "$work/$name/tree/.ci/run"
    cp "$fake_dev" "$work/$name/tree/tools/dev"
    chmod +x "$work/$name/tree/tools/dev"
    out="$(env HOME="$work/$name/home" FAKE_DEV_LOG="$work/$name/log" "$@" \
        bash "$work/$name/tree/.ci/run" 2>&1)"
    status=$?
    printf '%s\n' "$out" >"$work/$name/output.txt"
    commands="$(cut -d' ' -f1 "$work/$name/log" 2>/dev/null | paste -sd' ')"
}

run_ci clean
expect_equal "clean: the status of .ci/run" "$status" 0
expect_equal "clean: the commands run" "$commands" "format test sanitize"
run_home="$(head -n 1 "$work/clean/log" | cut -d' ' -f2-)"
[[ $run_home != "$work/clean/home" ]] || fail "clean: the commands ran in the user's home $run_home"
[[ ! -e $run_home ]] || fail "clean: the run's home $run_home is still there after the run"

# Another program of the user writes into the user's home during the run.
run_ci other-program FAKE_DEV_OUTSIDE="$work/other-program/home"
expect_equal "other-program: the status of .ci/run" "$status" 0
[[ -s $work/other-program/home/written-by-another-program ]] ||
    fail "other-program: the stand-in wrote nothing into the user's home"

run_ci sanitize-fails FAKE_DEV_FAILS=sanitize
expect_equal "sanitize-fails: the status of .ci/run" "$status" 1
expect_equal "sanitize-fails: the commands run" "$commands" "format test sanitize"

run_ci format-fails FAKE_DEV_FAILS=format
expect_equal "format-fails: the status of .ci/run" "$status" 1
expect_equal "format-fails: the commands run" "$commands" "format test sanitize"

run_ci test-fails FAKE_DEV_FAILS=test
expect_equal "test-fails: the status of .ci/run" "$status" 1
expect_equal "test-fails: the commands run" "$commands" "format test sanitize"

# A file left in the home by the last command, after the first listing of the home.
run_ci writes-home FAKE_DEV_WRITES=sanitize
expect_equal "writes-home: the status of .ci/run" "$status" 1
expect_equal "writes-home: the commands run" "$commands" "format test sanitize"
printf '%s\n' "$out" | grep -q 'written-by-sanitize' ||
    fail "writes-home: .ci/run did not name the file that the run wrote into the home"

# A file written straight into the home, not below a folder of it.
run_ci writes-home-top FAKE_DEV_WRITES=test FAKE_DEV_WRITES_TOP=1
expect_equal "writes-home-top: the status of .ci/run" "$status" 1
printf '%s\n' "$out" | grep -q '^  written-by-test$' ||
    fail "writes-home-top: .ci/run did not name the file that the run wrote into the home"

if ((failures > 0)); then
    echo "$failures checks of .ci/run failed; its output in each case: $work/*/output.txt" >&2
    exit 1
fi
echo ".ci/run: commands, status and home check as expected in 7 cases"
