#!/usr/bin/env bash
# Starts or ends the desktop that the Windows tests run in: a private X server with a window
# manager, and a fresh Wine prefix.
#
# Usage: wine-desktop.sh start|stop <state dir> <wine prefix>
set -euo pipefail

action="$1"
state="$2"
prefix="$3"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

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
    if [[ -d $prefix ]]; then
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
}

case "$action" in
start)
    mkdir -p "$state"
    stop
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
        rm -rf "$prefix"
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
    echo "usage: $0 start|stop <state dir> <wine prefix>" >&2
    exit 64
    ;;
esac
