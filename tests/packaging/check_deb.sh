#!/usr/bin/env bash
# Builds the Debian package twice, from two independent builds, and checks it.
#
#   check_deb.sh SOURCE_DIR WORK_DIR GENERATOR BUILD_TYPE CXX_COMPILER [EXCLUDED_DIR]
#
# Each build is made from its own copy of the source, in the folder "build" inside it, as
# in two checkouts of the same commit: copy "a" keeps the times of the source files and is
# built with umask 022; copy "b" lies at another, longer path, its files have other times,
# and it is built with umask 002. Neither build sees SOURCE_DATE_EPOCH: the program must not
# depend on the path of the checkout, file times or the umask. Both packages are made with
# umask 022, as dpkg-buildpackage does: CPack gives the members of the .deb the permissions
# of the files it writes for them. Package "a" is made without
# SOURCE_DATE_EPOCH (so the release date is used), package "b" with SOURCE_DATE_EPOCH set to
# that date; the two .deb must be the same bytes. Package "a" is then checked: lintian
# reports no error, the control fields, the owner, permissions and time of every file, and
# a stripped program that holds no build path.
# EXCLUDED_DIR (the calling build folder) is left out of the copy of the source.
#
# Needs cmake, cpack, dpkg-deb, dpkg-shlibdeps (dpkg-dev), lintian, readelf (binutils),
# python3 and, outside a git work tree, tar.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"

need() {
    command -v "$1" >/dev/null 2>&1 || die "$1 not found; install the Debian package $2"
}

[[ $# -ge 5 ]] || die "usage: check_deb.sh SOURCE_DIR WORK_DIR GENERATOR BUILD_TYPE CXX_COMPILER [EXCLUDED_DIR]"
source_dir="$(cd "$1" && pwd)" || die "no source folder $1"
work="$2"
generator="$3"
build_type="$4"
cxx="$5"
excluded="${6:-}"

need cmake cmake
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need lintian lintian
need readelf binutils
need python3 python3

# The date of the release, which the package takes when SOURCE_DATE_EPOCH is not set.
release_epoch="$(sed -n 's/^set(LUMEN_RELEASE_EPOCH \([0-9]*\))$/\1/p' "$source_dir/packaging/CMakeLists.txt")"
[[ -n $release_epoch ]] || die "LUMEN_RELEASE_EPOCH not found in packaging/CMakeLists.txt"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION \(.*\))$/\1/p' "$source_dir/packaging/CMakeLists.txt")"
architecture="$(dpkg --print-architecture)"

rm -rf "$work"
mkdir -p "$work/a" "$work/b"
work="$(cd "$work" && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Copies the source tree to $1: the files git knows of (tracked or not ignored), or
# without git every file outside build folders.
copy_source() {
    local target="$1"
    mkdir -p "$target"
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do
                [[ -e $file ]] && printf '%s\0' "$file"
            done | tar --null -T - -cf -) | tar -xf - -C "$target"
    else
        local excludes=(--exclude=./.git --exclude='./build*')
        if [[ -n $excluded && $excluded == "$source_dir"/* ]]; then
            excludes+=("--exclude=./${excluded#"$source_dir"/}")
        fi
        if [[ $work == "$source_dir"/* ]]; then
            excludes+=("--exclude=./${work#"$source_dir"/}")
        fi
        (cd "$source_dir" && tar "${excludes[@]}" -cf - .) | tar -xf - -C "$target"
    fi
}

# build NAME SOURCE BUILD UMASK: configures and builds the program alone.
build() {
    local name="$1" source="$2" build="$3" mask="$4"
    echo "== build $name: $source -> $build (umask $mask)"
    (
        umask "$mask"
        unset SOURCE_DATE_EPOCH
        cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE="$build_type" \
            -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF -DLUMEN_GAME_ONLY=OFF >"$build.configure.log" 2>&1 ||
            { cat "$build.configure.log"; exit 1; }
        cmake --build "$build" --parallel "$jobs" >"$build.build.log" 2>&1 ||
            { tail -n 50 "$build.build.log"; exit 1; }
    ) || die "build $name failed"
}

# package NAME BUILD OUT UMASK [SOURCE_DATE_EPOCH]: makes the .deb into OUT.
package() {
    local name="$1" build="$2" out="$3" mask="$4" epoch="${5:-}"
    echo "== package $name${epoch:+ with SOURCE_DATE_EPOCH=$epoch}"
    (
        umask "$mask"
        if [[ -n $epoch ]]; then
            export SOURCE_DATE_EPOCH="$epoch"
        else
            unset SOURCE_DATE_EPOCH
        fi
        cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 ||
            { cat "$out.log"; exit 1; }
    ) || die "cpack $name failed"
}

source_a="$work/a/src"
source_b="$work/b/another/checkout/of/lumen-memory-game"
(umask 022 && copy_source "$source_a") || die "cannot copy the source"
(umask 002 && copy_source "$source_b") || die "cannot copy the source"
find "$source_b" -exec touch -h -d '2001-02-03 04:05:06' {} +

build a "$source_a" "$source_a/build" 022
build b "$source_b" "$source_b/build" 002
package a "$source_a/build" "$work/a/out" 022
package b "$source_b/build" "$work/b/out" 022 "$release_epoch"

deb_name="lumen-memory-game_${version}_${architecture}.deb"
deb_a="$work/a/out/$deb_name"
deb_b="$work/b/out/$deb_name"
[[ -f $deb_a ]] || die "no $deb_name from package a: $(ls "$work/a/out")"
[[ -f $deb_b ]] || die "no $deb_name from package b: $(ls "$work/b/out")"

echo "== the two packages"
if cmp "$deb_a" "$deb_b"; then
    echo "same bytes: $(sha256sum "$deb_a" | cut -d' ' -f1)"
else
    fail "the two packages differ"
    for side in a b; do
        dpkg-deb -R "$work/$side/out/$deb_name" "$work/$side/unpacked"
        dpkg-deb --fsys-tarfile "$work/$side/out/$deb_name" | python3 "$here/deb_contents.py" \
            >"$work/$side/listing"
    done
    diff -r "$work/a/unpacked" "$work/b/unpacked" >&2
    diff "$work/a/listing" "$work/b/listing" >&2
    if cmp -s "$work/a/unpacked/usr/games/lumen-memory-game" "$work/b/unpacked/usr/games/lumen-memory-game"; then
        echo "the programs are the same: the package itself differs" >&2
    else
        echo "the programs differ; usual causes: build paths in the debug information" \
            "(-ffile-prefix-map), file times in the Qt resources (rcc --format-version 1)" >&2
    fi
fi

echo "== lintian"
lintian_report="$(lintian --display-info --pedantic --tag-display-limit 0 "$deb_a" 2>&1)"
lintian_status=$?
echo "$lintian_report"
if grep -q '^E: ' <<<"$lintian_report"; then
    fail "lintian reports errors"
elif ((lintian_status != 0 && lintian_status != 2)); then
    fail "lintian did not run (status $lintian_status)"
fi
# A game's program lies in /usr/games, so the package needs no lintian override for it.
for tag in package-section-games-but-contains-no-game; do
    if grep -q ": $tag" <<<"$lintian_report"; then
        fail "lintian reports $tag"
    fi
done

echo "== control fields"
field() {
    dpkg-deb -f "$deb_a" "$1"
}
while IFS='|' read -r name expected; do
    expect_equal "field $name" "$(field "$name")" "$expected"
done <<EOF
Package|lumen-memory-game
Version|$version
Architecture|$architecture
Section|games
Priority|optional
Maintainer|Lumen Games <maintainers@lumengames.example.org>
Homepage|https://www.lumengames.example.org/
Recommends|qt6-wayland
EOF
expect_equal "description synopsis" "$(field Description | head -n 1)" \
    "memory game of pairs for one player"
(($(field Description | wc -l) > 1)) || fail "the description has no long text"
depends="$(field Depends)"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends has no $library: $depends"
done

echo "== files"
listing="$(dpkg-deb --fsys-tarfile "$deb_a" | python3 "$here/deb_contents.py")" ||
    die "cannot read the files of $deb_a"
# The package holds the installed files, with the program in /usr/games (Debian policy 11.11).
expected_files="$(grep -v '^#' "$here/installed-files.txt" | sed 's| | usr/|; s| usr/bin/| usr/games/|' | sort -k2)"
actual_files="$(awk '$1 == "f" { print $2, $8 }' <<<"$listing" | sort -k2)"
if [[ "$actual_files" != "$expected_files" ]]; then
    fail "the files of the package differ from installed-files.txt (< expected, > packaged):"
    diff <(echo "$expected_files") <(echo "$actual_files") | grep '^[<>]' >&2
fi
odd="$(awk '$1 != "f" && $1 != "d"' <<<"$listing")"
[[ -z $odd ]] || fail "entries that are neither files nor folders: $odd"
odd="$(awk '$1 == "d" && $2 != "0755"' <<<"$listing")"
[[ -z $odd ]] || fail "folders whose permissions are not 0755: $odd"
odd="$(awk '$3 != 0 || $4 != 0 || $5 != "root" || $6 != "root"' <<<"$listing")"
[[ -z $odd ]] || fail "entries not owned by root:root: $odd"
odd="$(awk -v epoch="$release_epoch" '$7 != epoch' <<<"$listing")"
[[ -z $odd ]] || fail "entries whose time is not the release date ($release_epoch): $odd"

echo "== the program in the package"
dpkg-deb -x "$deb_a" "$work/a/root" || die "cannot unpack $deb_a"
program="$work/a/root/usr/games/lumen-memory-game"
sections="$(readelf -S -W "$program")" || die "readelf cannot read the packaged program"
grep -qE '\.(symtab|debug_[a-z]+) ' <<<"$sections" && fail "the packaged program is not stripped"
for path in "$source_dir" "$work"; do
    if grep -aqF "$path" "$program"; then
        fail "the packaged program holds the build path $path"
    fi
done

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
