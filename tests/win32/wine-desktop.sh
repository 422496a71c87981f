#!/usr/bin/env bash
# Starts or ends the desktop that the Windows tests run in: a private X server with a window
# manager, and a fresh Wine prefix with a home folder of its own, both in a short private
# folder of the system's temporary folder (named in <state dir>/private); logs stay in
# <state dir>.
#
# Usage: wine-desktop.sh start|stop <state dir>
set -euo pipefail

action="$1"
state="$2"
private=""
if [[ -f "$state/private" ]]; then
    private="$(cat "$state/private")"
fi
use_private() {
    export WINEPREFIX="$private/prefix" HOME="$private/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
}
# Without the menu builder, Wine puts no menu entries or icons into the home folder.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wait_for() { # seconds, description, command...
    local limit=$(($1 * 10)) what="$2"
    shift 2
    for ((i = 0; i < limit; i++)); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    echo "error: $what did not happen within $((limit / 10)) s" >&2
    return 1
}

stop() {
    if [[ -n $private && -d $private/prefix ]]; then
        use_private
        wineserver -k 2>/dev/null || true
        timeout 30 wineserver -w 2>/dev/null || true
    fi
    for name in openbox xvfb; do
        if [[ -f "$state/$name.pid" ]]; then
            kill "$(cat "$state/$name.pid")" 2>/dev/null || true
            rm -f "$state/$name.pid"
        fi
    done
    rm -f "$state/display"
    if [[ -n $private ]]; then
        rm -rf "$private"
        rm -f "$state/private"
        private=""
    fi
}

case "$action" in
start)
    mkdir -p "$state"
    stop
    # The X server, the window manager and Wine all see the private home folder.
    private="$(mktemp -d "${TMPDIR:-/tmp}/lmx-XXXXXX")"
    echo "$private" >"$state/private"
    use_private
    mkdir -p "$HOME"
    display=""
    for ((n = 90; n < 190; n++)); do
        if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
            display=":$n"
            break
        fi
    done
    [[ -n $display ]] || { echo "error: no free X display number" >&2; exit 1; }
    setsid Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 \
        >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    wait_for 20 "the X server on $display starting" xdpyinfo -display "$display"
    # A window manager that could not take the screen is started once more.
    for attempt in 1 2; do
        DISPLAY="$display" setsid openbox --sm-disable >>"$state/openbox.log" 2>&1 </dev/null &
        echo $! >"$state/openbox.pid"
        if wait_for 20 "the window manager starting" \
            sh -c "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"; then
            break
        fi
        kill "$(cat "$state/openbox.pid")" 2>/dev/null || true
        ((attempt < 2)) || exit 1
    done
    echo "$display" >"$state/display"
    # A prefix that a first try left half made is made afresh once.
    for attempt in 1 2; do
        rm -rf "$WINEPREFIX"
        if DISPLAY="$display" timeout 120 wineboot -i >"$state/wineboot.log" 2>&1 &&
            DISPLAY="$display" timeout 60 wineserver -w; then
            exit 0
        fi
        echo "wineboot failed (try $attempt):" >&2
        tail -n 20 "$state/wineboot.log" >&2
        wineserver -k 2>/dev/null || true
        timeout 30 wineserver -w 2>/dev/null || true
    done
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop <state dir>" >&2
    exit 64
    ;;
esac
