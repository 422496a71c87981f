#!/usr/bin/env python3
"""Waits on the X display for a shown top-level window whose title is exactly TITLE,
prints its WM_CLASS as "INSTANCE CLASS", then asks it to close the way a window manager
does for the close box: a WM_DELETE_WINDOW message.

usage: x11_window.py TITLE SECONDS
Exits 0 once the message is sent, 1 when no such window was shown within SECONDS."""
import sys
import time

from Xlib import X, display, error
from Xlib.protocol import event


def title_of(window, net_wm_name, utf8_string):
    prop = window.get_full_property(net_wm_name, utf8_string)
    if prop is not None:
        return prop.value.decode("utf-8", "replace")
    name = window.get_wm_name()
    if isinstance(name, bytes):
        return name.decode("latin-1")
    return name or ""


def find_window(connection, title, seen):
    net_wm_name = connection.intern_atom("_NET_WM_NAME")
    utf8_string = connection.intern_atom("UTF8_STRING")
    for window in connection.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            shown = title_of(window, net_wm_name, utf8_string)
            seen.add(shown)
            if shown == title:
                return window
        except error.BadWindow:
            continue
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    title, seconds = sys.argv[1], float(sys.argv[2])
    connection = display.Display()
    deadline = time.monotonic() + seconds
    seen = set()
    window = find_window(connection, title, seen)
    while window is None and time.monotonic() < deadline:
        time.sleep(0.1)
        window = find_window(connection, title, seen)
    if window is None:
        print(f"no window titled {title!r} was shown; titles seen: {sorted(seen)!r}", file=sys.stderr)
        return 1

    wm_class = window.get_wm_class() or ("", "")
    print(f"{wm_class[0]} {wm_class[1]}")
    sys.stdout.flush()

    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete_window = connection.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete_window, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    connection.sync()
    return 0


if __name__ == "__main__":
    sys.exit(main())
