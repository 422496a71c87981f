#!/usr/bin/env bash
# Checks the Windows distribution under Wine, as a Windows user would meet it:
#
#   check_installer.sh PROGRAM SETUP ZIP WORK_DIR
#
# The portable zip holds the program and its licence alone. In a fresh Wine prefix, a silent
# install puts the program, its Start-menu entry and its entry in the list of installed
# programs in place; the installed program starts and shows its window, and ends with status 0
# when asked to close; a silent uninstall then leaves nothing of it behind.
#
# Needs wine, wine64, xvfb-run (xvfb, xauth), xdotool and unzip; makes its own X display.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"

if (($# != 4)); then
    die "usage: $0 PROGRAM SETUP ZIP WORK_DIR"
fi
program="$1"
setup="$2"
zip="$3"
work="$4"

for tool in wine wineboot wineserver xvfb-run xdotool unzip; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool not found"
done
[[ -f "$program" && -f "$setup" && -f "$zip" ]] || die "missing input: $program $setup $zip"

# Everything below runs on a private X display: the installed program needs one.
if [[ -z "${LUMEN_INSTALLER_DISPLAY:-}" ]]; then
    LUMEN_INSTALLER_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        "$0" "$@"
fi

# --- the portable zip ------------------------------------------------------------------------
listing="$(unzip -Z1 "$zip" | sort)"
expect_equal "files in the zip" "$(tr '\n' ' ' <<<"$listing")" \
    "lumen-memory-game-1.00/ lumen-memory-game-1.00/LICENSE.txt lumen-memory-game-1.00/lumen-memory-game.exe "
if ! unzip -p "$zip" lumen-memory-game-1.00/lumen-memory-game.exe | cmp -s - "$program"; then
    fail "the program in the zip is not the program built"
fi

# --- a fresh Wine prefix -----------------------------------------------------------------------
# The prefix and the home folder that Wine writes into live in a short private folder; the
# menu builder, which would put the Start-menu entry into the home folder, is off.
rm -rf "$work"
mkdir -p "$work"
private="$(mktemp -d "${TMPDIR:-/tmp}/lmi-XXXXXX")"
export WINEPREFIX="$private/prefix"
export HOME="$private/home" XDG_CONFIG_HOME="$private/home/.config" XDG_DATA_HOME="$private/home/.local/share"
export XDG_CACHE_HOME="$private/home/.cache"
mkdir -p "$HOME"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    rm -rf "$private"
}
trap cleanup EXIT
timeout 180 wineboot -i >/dev/null 2>&1 || die "wineboot could not make a prefix in $WINEPREFIX"
timeout 60 wineserver -w

drive="$WINEPREFIX/drive_c"
folder="$drive/Program Files/Lumen Memory Game"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumen Memory Game.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\LumenMemoryGame'

# The trees that the setup program writes to, before it runs.
tree() {
    (cd "$drive" && find "Program Files" "ProgramData/Microsoft/Windows/Start Menu" | sort)
}
tree >"$work/before.txt"

# reg_value NAME: the value NAME of the uninstall entry, or nothing.
reg_value() {
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# --- install -----------------------------------------------------------------------------------
timeout 120 wine "$setup" /S
status=$?
timeout 60 wineserver -w
expect_equal "setup exit status" "$status" 0

[[ -d "$folder" ]] || die "nothing was installed in $folder"
if ! cmp -s "$folder/lumen-memory-game.exe" "$program"; then
    fail "the installed program is not the program built"
fi
[[ -f "$folder/LICENSE.txt" ]] || fail "LICENSE.txt was not installed"
[[ -f "$folder/uninstall.exe" ]] || fail "the uninstaller was not installed"
[[ -f "$shortcut" ]] || fail "no Start-menu entry at $shortcut"
# The Start-menu entry stays in the prefix: nothing of it reaches the home folder's menus.
menus="$(find "$HOME" \( -path '*/applications/*' -o -path '*/icons/*' -o -path '*/menus/*' \
    -o -name '*.directory' \) -print 2>/dev/null | head -n 5)"
[[ -z $menus ]] || fail "Wine put menu entries or icons into the home folder: $menus"
installed="$(cd "$folder" && ls | sort | tr '\n' ' ')"
expect_equal "installed files" "$installed" "LICENSE.txt lumen-memory-game.exe uninstall.exe "

expect_equal "DisplayName" "$(reg_value DisplayName)" "Lumen Memory Game"
expect_equal "DisplayVersion" "$(reg_value DisplayVersion)" "1.00"
expect_equal "Publisher" "$(reg_value Publisher)" "www.lumengames.example.org"
expect_equal "InstallLocation" "$(reg_value InstallLocation)" 'C:\Program Files\Lumen Memory Game'
expect_equal "UninstallString" "$(reg_value UninstallString)" \
    '"C:\Program Files\Lumen Memory Game\uninstall.exe"'
expect_equal "DisplayIcon" "$(reg_value DisplayIcon)" \
    'C:\Program Files\Lumen Memory Game\lumen-memory-game.exe,0'

# --- the installed program starts and closes ---------------------------------------------------
wine 'C:\Program Files\Lumen Memory Game\lumen-memory-game.exe' &
game=$!
title='^Lumen Memory Game - Game created by www\.LumenGames\.example\.org $'
shown=""
for _ in $(seq 1 150); do
    if shown="$(xdotool search --onlyvisible --name "$title" 2>/dev/null)" && [[ -n "$shown" ]]; then
        break
    fi
    if ! kill -0 "$game" 2>/dev/null; then
        break
    fi
    sleep 0.2
done
if [[ -z "$shown" ]]; then
    fail "the installed program showed no window titled as the game"
else
    # taskkill without /f asks the window to close, as the close box does.
    timeout 30 wine taskkill /im lumen-memory-game.exe >/dev/null 2>&1
fi
wait_for_end "$game" 30
status="$end_status"
if [[ $status == running ]]; then
    kill "$game" 2>/dev/null
fi
expect_equal "exit status of the installed program" "$status" 0

# --- uninstall ---------------------------------------------------------------------------------
# The uninstaller copies itself away and returns at once; wineserver -w waits for the copy.
timeout 120 wine 'C:\Program Files\Lumen Memory Game\uninstall.exe' /S
status=$?
timeout 120 wineserver -w
expect_equal "uninstaller exit status" "$status" 0

[[ ! -e "$folder" ]] || fail "the uninstall left $folder: $(ls "$folder" 2>&1 | tr '\n' ' ')"
[[ ! -e "$shortcut" ]] || fail "the uninstall left the Start-menu entry"
if wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall left the entry in the list of installed programs"
fi
tree >"$work/after.txt"
if ! diff -u "$work/before.txt" "$work/after.txt" >"$work/left.diff"; then
    fail "the uninstall left files behind: $(cat "$work/left.diff")"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
