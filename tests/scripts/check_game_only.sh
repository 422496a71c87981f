#!/usr/bin/env bash
# The game-only preset on a fresh folder: it configures without Qt, builds the game logic, the
# shared event wiring and their test programs, and every one of those programs' tests passes.
#
#   check_game_only.sh SOURCE_DIR WORK_FOLDER
set -uo pipefail
source_dir="$1" work="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

rm -rf "$work"
mkdir -p "$work"
log="$work/output.txt"
cmake -S "$source_dir" --preset game-only -B "$work/build" >"$log" 2>&1 ||
    die "the game-only preset does not configure; $log"
cmake --build "$work/build" --parallel 2 >>"$log" 2>&1 || die "the game-only build fails; $log"

# No toolkit: Qt is neither looked for nor built against.
if grep -q '^Qt6_DIR:' "$work/build/CMakeCache.txt"; then
    fail "the game-only build looked for Qt ($(grep '^Qt6_DIR:' "$work/build/CMakeCache.txt"))"
fi
for program in game_tests window_tests contract/runtime_contract_tests model/model_tests; do
    [[ -x $work/build/tests/$program ]] || fail "the game-only build made no tests/$program"
done

ctest --test-dir "$work/build" --no-tests=error --output-on-failure --parallel 2 >>"$log" 2>&1
expect_equal "the status of the game-only build's tests" "$?" 0

if ((failures > 0)); then
    echo "$failures checks of the game-only preset failed; the output: $log" >&2
    exit 1
fi
echo "game-only preset: built without Qt, $(grep -c ' Passed ' "$log") tests passed"
