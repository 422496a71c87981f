#!/usr/bin/env bash
# Builds the Windows distribution a second time, from the same sources into a fresh folder,
# and checks that the program, the portable zip and the setup program come out the same byte
# for byte as the first build's: no link time, file time or build path in any of them.
#
#   check_reproducible.sh SOURCE_DIR TOOLCHAIN WORK_DIR PROGRAM ZIP SETUP
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"

(($# == 6)) || die "usage: $0 SOURCE_DIR TOOLCHAIN WORK_DIR PROGRAM ZIP SETUP"
source_dir="$1" toolchain="$2" work="$3"
firsts=("$4" "$5" "$6")
for file in "${firsts[@]}"; do
    [[ -f $file ]] || die "missing output of the first build: $file"
done

rm -rf "$work"
generator=()
if command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
cmake -S "$source_dir" -B "$work" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DLUMEN_FRONTEND=win32 -DBUILD_TESTING=OFF -DLUMEN_WERROR=ON \
    >"$work.configure.log" 2>&1 || die "the second build did not configure; see $work.configure.log"
cmake --build "$work" --parallel 2 --target windows-dist >"$work.build.log" 2>&1 ||
    die "the second build failed; see $work.build.log"

for first in "${firsts[@]}"; do
    name="$(basename "$first")"
    second="$(find "$work" -name "$name" -type f -not -path '*/zip/*' | head -n 1)"
    if [[ -z $second ]]; then
        fail "the second build made no $name"
    elif ! cmp -s "$first" "$second"; then
        fail "$name differs between two builds: $(cmp -l "$first" "$second" | wc -l) bytes," \
            "first at $(cmp "$first" "$second" | sed 's/.*byte //')"
    else
        echo "same bytes: $name ($(stat -c %s "$first") bytes)"
    fi
done
rm -rf "$work" "$work.configure.log" "$work.build.log"
((failures == 0)) || exit 1
echo "the Windows program, zip and setup program are reproducible"
