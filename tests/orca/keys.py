"""Key input as a player's hand gives it, through XTEST: each key held for a moment."""

import time

from Xlib import XK
from Xlib.ext import xtest
from Xlib import X, display as xdisplay

HOLD = 0.08


class Keyboard:
    def __init__(self, display_name):
        self.connection = xdisplay.Display(display_name)

    def close(self):
        self.connection.close()

    def _code(self, name):
        keysym = XK.string_to_keysym(name)
        code = self.connection.keysym_to_keycode(keysym)
        if not code:
            raise ValueError(f"no key for {name}")
        return code

    def press(self, *names, hold=HOLD):
        """Presses the keys in order, holds them `hold` seconds, releases them in reverse."""
        codes = [self._code(name) for name in names]
        for code in codes:
            xtest.fake_input(self.connection, X.KeyPress, code)
            self.connection.sync()
        time.sleep(hold)
        for code in reversed(codes):
            xtest.fake_input(self.connection, X.KeyRelease, code)
        self.connection.sync()
