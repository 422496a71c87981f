#!/usr/bin/env bash
# tools/dev test on a tiny project (tests/scripts/fixture) instead of this one: each stage's
# result, its tests passed and failed in the summary, every stage run even after one failed,
# the exit status, the private home folder that the tests ran with, and the build folders: the
# ones that the presets name.
#
#   check_dev.sh TOOLS_DEV FIXTURE_SOURCE WORK_FOLDER
set -uo pipefail
dev="$1" fixture="$2" work="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
checkout="$(cd "$(dirname "$dev")/.." && pwd)"

# The web stage configures with Emscripten's toolchain, which its preset names, even for a
# project with nothing to compile.
if [ ! -f /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake ]; then
    echo "skipped: Emscripten's toolchain is missing (Debian package emscripten), which the web stage uses"
    exit 77
fi

# Runs tools/dev test on a fresh copy of the fixture, whose presets are the checkout's own (so
# its stages build in the copy's folders that they name), with a fresh home; sets out and
# status.
run_dev() { # case name, front ends whose third test fails
    local name="$1"
    rm -rf "$work/$name"
    mkdir -p "$work/$name/home" "$work/$name/project"
    cp -R "$fixture/." "$work/$name/project"
    printf '{\n    "version": 6,\n    "include": ["%s/CMakePresets.json"]\n}\n' "$checkout" \
        >"$work/$name/project/CMakePresets.json"
    out="$(env -u LUMEN_JOBS HOME="$work/$name/home" LUMEN_SOURCE_DIR="$work/$name/project" \
        LUMEN_NO_INSTALL=1 LUMEN_JOBS=2 LUMEN_FIXTURE_FAILS="$2" "$dev" test 2>&1)"
    status=$?
    printf '%s\n' "$out" >"$work/$name/output.txt"
}

# The folder that a preset names for the fixture's copy (tools/preset-folder.cmake, as
# tools/dev finds it); the fixture's tests write home.txt into the folder that cmake built in.
preset_folder() { # case name, preset
    cmake -DSOURCE_DIR="$work/$1/project" -DPRESET="$2" -P "$checkout/tools/preset-folder.cmake"
}

# The summary's row of one stage: result, tests.
summary_row() {
    printf '%s\n' "$out" | sed -n '/^==== Summary ====$/,$p' |
        sed -n "s/^$1  *\(passed\|FAILED ([0-9]*)\)  *\([-0-9]* passed, [-0-9]* failed\)  *[0-9]* s\$/\1|\2/p"
}

check_home() { # case name, stage's preset
    local folder recorded
    folder="$(preset_folder "$1" "$2")"
    [[ $folder == "$(cd "$work/$1/project" && pwd -P)/"* ]] ||
        fail "$1: the $2 preset's folder $folder is not in the project's copy $work/$1/project"
    recorded="$(cat "$folder/home.txt" 2>/dev/null)"
    if [[ -z $recorded ]]; then
        fail "$1: the $2 stage's tests did not run in its preset's folder (no $folder/home.txt)"
        return
    fi
    [[ $recorded != "$work/$1/home" ]] || fail "$1: the $2 stage's tests ran in the caller's home $recorded"
    [[ ! -e $recorded ]] || fail "$1: the private home $recorded of the $2 stage is still there after the run"
    [[ -z "$(ls -A "$work/$1/home")" ]] || fail "$1: the run wrote into the caller's home: $(ls -A "$work/$1/home")"
}

# The middle stage fails: the others still run and pass, the summary tells which, status 1.
run_dev one-failed win32
expect_equal "one-failed: the status of tools/dev test" "$status" 1
expect_equal "one-failed: the Qt row of the summary" "$(summary_row Qt)" "passed|3 passed, 0 failed"
expect_equal "one-failed: the Windows row of the summary" "$(summary_row Windows)" "FAILED (8)|2 passed, 1 failed"
expect_equal "one-failed: the web row of the summary" "$(summary_row web)" "passed|3 passed, 0 failed"
printf '%s\n' "$out" | grep -qx '==== Windows: FAILED (8) ====' ||
    fail "one-failed: no banner says that the Windows stage failed"
for stage in qt win32 web; do
    check_home one-failed "$stage"
done

# Every stage passes: status 0.
run_dev all-passed ""
expect_equal "all-passed: the status of tools/dev test" "$status" 0
for stage in Qt Windows web; do
    expect_equal "all-passed: the $stage row of the summary" "$(summary_row "$stage")" "passed|3 passed, 0 failed"
done

# Two stages fail.
run_dev two-failed "qt web"
expect_equal "two-failed: the status of tools/dev test" "$status" 1
expect_equal "two-failed: the Qt row of the summary" "$(summary_row Qt)" "FAILED (8)|2 passed, 1 failed"
expect_equal "two-failed: the Windows row of the summary" "$(summary_row Windows)" "passed|3 passed, 0 failed"
expect_equal "two-failed: the web row of the summary" "$(summary_row web)" "FAILED (8)|2 passed, 1 failed"

if ((failures > 0)); then
    echo "$failures checks of tools/dev failed; its output in each case: $work/*/output.txt" >&2
    exit 1
fi
echo "tools/dev test: stages, summary and status as expected in 3 cases"
