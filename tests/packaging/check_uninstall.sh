#!/usr/bin/env bash
# The README's install and uninstall commands for `cmake --install`, where /usr/local holds
# Debian's empty folders (as base-files makes them: group staff, mode 2775, man a link to
# share/man): the uninstall removes every file and folder that the install made and nothing
# else. It runs in a private mount namespace with a tmpfs on /usr/local, so that the machine's
# own /usr/local is never touched; without root or namespaces it is skipped (status 77).
#
#   check_uninstall.sh README BUILD_DIR
set -uo pipefail
readme="$1" build="$2"

if [[ ${LUMEN_IN_NAMESPACE:-0} != 1 ]]; then
    if [[ $(id -u) -ne 0 ]] || ! unshare -m --propagation private true 2>/dev/null; then
        echo "skipped: needs root and a private mount namespace (unshare -m)"
        exit 77
    fi
    # The build's own records of an install, which the check's install rewrites: kept aside.
    saved="$(mktemp -d "${TMPDIR:-/tmp}/lun-XXXXXX")"
    for record in install_manifest.txt install_folders.txt; do
        [[ ! -e $build/$record ]] || mv "$build/$record" "$saved/"
    done
    LUMEN_IN_NAMESPACE=1 unshare -m --propagation private bash "${BASH_SOURCE[0]}" "$readme" "$build"
    status=$?
    rm -f "$build/install_manifest.txt" "$build/install_folders.txt"
    for record in install_manifest.txt install_folders.txt; do
        [[ ! -e $saved/$record ]] || mv "$saved/$record" "$build/"
    done
    rm -rf "$saved"
    exit "$status"
fi

# In the namespace: Debian's empty /usr/local.
mount -t tmpfs -o mode=0755 lumen-usr-local /usr/local || exit 1
for folder in /usr/local /usr/local/share /usr/local/share/man /usr/local/bin /usr/local/games \
    /usr/local/lib /usr/local/include /usr/local/sbin /usr/local/src /usr/local/etc; do
    mkdir -p "$folder"
    chown root:staff "$folder" 2>/dev/null || true
    chmod 2775 "$folder"
done
ln -s share/man /usr/local/man
listing() { find /usr/local -printf '%p %y %m %g %l\n' | sort; }
before="$(listing)"

# The README's commands, run as root (sudo left out), on this build folder.
mapfile -t install < <(grep -E '^\s*(sudo )?cmake --install build-play\s*$' "$readme")
mapfile -t uninstall < <(grep -E '^\s*(sudo )?cmake -P build-play/uninstall\.cmake\s*$' "$readme")
if ((${#install[@]} == 0 || ${#uninstall[@]} == 0)); then
    echo "FAIL: the README gives no 'cmake --install build-play' and 'cmake -P build-play/uninstall.cmake'" >&2
    exit 1
fi
run_readme() { # the command as the README gives it
    local command="${1#"${1%%[![:space:]]*}"}"
    command="${command#sudo }"
    command="${command//build-play/$build}"
    echo "+ $command"
    bash -c "$command" >/dev/null
}
run_readme "${install[0]}" || { echo "FAIL: the install failed" >&2; exit 1; }
[[ -x /usr/local/bin/lumen-memory-game && -f /usr/local/share/man/man6/lumen-memory-game.6.gz ]] || {
    echo "FAIL: the install put no program or manual page below /usr/local" >&2
    listing >&2
    exit 1
}
installed="$(find /usr/local -type f | wc -l)"
run_readme "${uninstall[0]}" || { echo "FAIL: the uninstall failed" >&2; exit 1; }
after="$(listing)"
if [[ $before != "$after" ]]; then
    echo "FAIL: after the install and the README's uninstall, /usr/local differs from before:" >&2
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2
    exit 1
fi
echo "the install put $installed files below /usr/local; the uninstall left it as it was"
