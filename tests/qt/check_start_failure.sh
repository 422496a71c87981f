#!/usr/bin/env bash
# Starts the game with a platform plugin that is not installed while a display works (a private
# Xvfb): it must name the plugin in one line on standard error and end with status 1, not say
# that no display could be opened.
#
#   check_start_failure.sh GAME
set -uo pipefail
game="$1"
runtime="$(mktemp -d "${TMPDIR:-/tmp}/lsf-XXXXXX")"
chmod 700 "$runtime"
Xvfb -displayfd 4 -nolisten tcp -screen 0 640x480x24 4>"$runtime/display" 2>"$runtime/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
    [[ -s $runtime/display ]] && break
    sleep 0.1
done
number="$(head -n 1 "$runtime/display")"
if [[ -z $number ]]; then
    echo "FAIL: Xvfb gave no display: $(cat "$runtime/xvfb.log")" >&2
    exit 1
fi
failures=0
# Each case: what names the plugin (an environment setting or an argument).
check() { # case name, then env settings and arguments
    local name="$1"
    shift
    local errors status lines
    errors="$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS HOME="$runtime" \
        XDG_CACHE_HOME="$runtime" XDG_CONFIG_HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
        DISPLAY=":$number" "$@" 2>&1 >/dev/null)"
    status=$?
    lines="$(printf '%s\n' "$errors" | wc -l)"
    if [[ $status -ne 1 || $lines -ne 1 || $errors != 'lumen-memory-game: the Qt platform plugin "bogus" is not installed'* ]]; then
        echo "FAIL ($name): status $status, $lines lines, expected 1 and one line naming the plugin \"bogus\":" >&2
        printf '%s\n' "$errors" >&2
        failures=$((failures + 1))
    else
        echo "$name: status 1, $errors"
    fi
}
check "QT_QPA_PLATFORM=bogus" QT_QPA_PLATFORM=bogus "$game"
check "-platform bogus" "$game" -platform bogus
check "QT_QPA_PLATFORM=bogus;xcb" "QT_QPA_PLATFORM=bogus;xcb" DISPLAY=:9999 "$game"
# The display itself works: the same game with the xcb plugin starts on it.
env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$runtime" XDG_CACHE_HOME="$runtime" \
    XDG_CONFIG_HOME="$runtime" XDG_RUNTIME_DIR="$runtime" DISPLAY=":$number" QT_QPA_PLATFORM=xcb \
    timeout 3 "$game" >/dev/null 2>&1
status=$?
if [[ $status -ne 124 ]]; then
    echo "FAIL: the game did not keep running on the working display (status $status)" >&2
    failures=$((failures + 1))
fi
exit $((failures > 0))
