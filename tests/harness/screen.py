"""The X side of a run: real pointer input through XTEST, pixels, PNG files, window properties."""

import struct
import subprocess
import time
import zlib

from Xlib import X, display as xdisplay, error as xerror
from Xlib.ext import xtest

from . import waiting
from .waiting import E2EFailure, wait_for

# A window read after it was destroyed (a box that closed, a window that a start replaced) is
# not an answer: the wait reads again.
waiting.VANISHED.append(lambda error: isinstance(error, (xerror.BadWindow, xerror.BadDrawable)))

# _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
MWM_HINTS_FUNCTIONS = 1 << 0
MWM_HINTS_DECORATIONS = 1 << 1
MWM_FUNC_ALL = 1 << 0
MWM_FUNC_RESIZE = 1 << 1
MWM_FUNC_MINIMIZE = 1 << 3
MWM_FUNC_MAXIMIZE = 1 << 4
MWM_FUNC_CLOSE = 1 << 5
MWM_DECOR_ALL = 1 << 0
MWM_DECOR_MINIMIZE = 1 << 5
MWM_DECOR_MAXIMIZE = 1 << 6


def _exit_status(game):
    """The exit status of a process (a `Popen`) that has ended; None while it runs or for a pid."""
    return game.poll() if hasattr(game, "poll") else None


class Image:
    """A block of the screen as RGB rows, in screen coordinates."""

    def __init__(self, left, top, width, height, rgb):
        self.left, self.top, self.width, self.height = left, top, width, height
        self.rgb = rgb

    def pixel(self, x, y):
        """The colour at screen point (x, y)."""
        if not (self.left <= x < self.left + self.width and self.top <= y < self.top + self.height):
            raise ValueError(f"({x}, {y}) lies outside the captured block")
        offset = 3 * ((y - self.top) * self.width + (x - self.left))
        return tuple(self.rgb[offset:offset + 3])

    def colours(self, left, top, width, height):
        """How often each colour occurs in a rectangle of the screen."""
        counts = {}
        for y in range(top, top + height):
            for x in range(left, left + width):
                colour = self.pixel(x, y)
                counts[colour] = counts.get(colour, 0) + 1
        return counts

    def save_png(self, path):
        rows = bytearray()
        stride = 3 * self.width
        for row in range(self.height):
            rows.append(0)
            rows += self.rgb[row * stride:(row + 1) * stride]

        def chunk(kind, payload):
            body = kind + payload
            return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


class Screen:
    """One connection to the run's X server."""

    def __init__(self, display_name, env):
        self.env = env
        self.connection = xdisplay.Display(display_name)
        self.root = self.connection.screen().root
        self.width = self.connection.screen().width_in_pixels
        self.height = self.connection.screen().height_in_pixels

    def close(self):
        self.connection.close()

    def atom(self, name):
        return self.connection.intern_atom(name)

    # --- input -------------------------------------------------------------------------------

    def move(self, x, y):
        xtest.fake_input(self.connection, X.MotionNotify, x=int(x), y=int(y))
        self.connection.sync()

    def wait_pointer_free(self, timeout=5.0):
        """Waits until no client holds the pointer, as a menu does while it is open and for a
        moment after it has gone (until its client has sent its release on); true when free."""
        deadline = time.monotonic() + timeout
        while True:
            status = self.root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync,
                                            X.NONE, X.NONE, X.CurrentTime)
            if status == X.GrabSuccess:
                self.connection.ungrab_pointer(X.CurrentTime)
                self.connection.sync()
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.01)

    def click(self, x, y, button=1):
        """Moves the pointer to (x, y) and presses and releases a mouse button there."""
        self.move(x, y)
        xtest.fake_input(self.connection, X.ButtonPress, button)
        self.connection.sync()
        xtest.fake_input(self.connection, X.ButtonRelease, button)
        self.connection.sync()

    def drag(self, start, end, steps=10):
        """Presses the first button at `start`, moves to `end` in steps, and releases it there."""
        self.move(*start)
        xtest.fake_input(self.connection, X.ButtonPress, 1)
        self.connection.sync()
        for step in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * step // steps, start[1] + (end[1] - start[1]) * step // steps)
            time.sleep(0.01)
        xtest.fake_input(self.connection, X.ButtonRelease, 1)
        self.connection.sync()

    def key(self, name):
        """Types one key through xdotool, to the window that has the keyboard focus."""
        subprocess.run(["xdotool", "key", name], env=self.env, check=True, timeout=30)

    def has_focus(self, window):
        """Whether the keyboard focus is in `window` or one of its child windows."""
        focus = self.connection.get_input_focus().focus
        while isinstance(focus, type(window)) and focus.id not in (0, self.root.id):
            if focus.id == window.id:
                return True
            focus = focus.query_tree().parent
        return False

    def key_to(self, window, name, timeout=30):
        """Types one key once `window` has the keyboard focus (a key typed before the window
        manager has given it the focus goes elsewhere)."""
        wait_for(lambda: self.has_focus(window), timeout,
                 f"the window {window.id:#x} did not get the keyboard focus for the key {name}")
        self.key(name)

    # --- pixels ------------------------------------------------------------------------------

    def capture(self, left=0, top=0, width=None, height=None):
        width = self.width - left if width is None else width
        height = self.height - top if height is None else height
        raw = self.root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data
        rgb = bytearray(3 * width * height)
        # 32-bit pixels in the server's order: blue, green, red, unused.
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return Image(left, top, width, height, rgb)

    def screenshot(self, path):
        image = self.capture()
        image.save_png(path)
        return image

    # --- windows -----------------------------------------------------------------------------

    def client_windows(self):
        managed = self.root.get_full_property(self.atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
        return [self.connection.create_resource_object("window", wid) for wid in (managed.value if managed else [])]

    def window_of_process(self, game, timeout=30):
        """The managed top-level window of a process (a `Popen` or a pid), once the window
        manager has framed it. A process that ends first fails the wait at once."""
        pid = getattr(game, "pid", game)
        pid_atom = self.atom("_NET_WM_PID")
        extents_atom = self.atom("_NET_FRAME_EXTENTS")

        def seen():
            windows = []
            for window in self.client_windows():
                try:
                    owner = window.get_full_property(pid_atom, X.AnyPropertyType)
                    viewable = window.get_attributes().map_state == X.IsViewable
                    framed = window.get_full_property(extents_atom, X.AnyPropertyType) is not None
                except (xerror.BadWindow, xerror.BadDrawable):
                    windows.append(f"{window.id:#x} (gone)")
                    continue
                windows.append(f"{window.id:#x} (process {owner.value[0] if owner else '?'}, "
                               f"{'viewable' if viewable else 'not viewable'}, {'framed' if framed else 'no frame'})")
            status = _exit_status(game)
            running = "still running" if status is None else f"ended with status {status}"
            return (f"no window of process {pid} appeared on the screen; the process is {running}; "
                    f"the window manager lists {', '.join(windows) or 'no windows'}")

        return self._window_owned_by(game, self.client_windows, extents_atom, timeout, seen)

    def mapped_window_of_process(self, game, timeout=30):
        """The mapped top-level window of a process on a screen without a window manager."""
        return self._window_owned_by(game, lambda: self.root.query_tree().children, None, timeout,
                                     f"no window of process {getattr(game, 'pid', game)} was mapped")

    def _window_owned_by(self, game, candidates, needed_atom, timeout, message):
        """The first of `candidates()` that the process owns (_NET_WM_PID), shows, and carries
        the property `needed_atom` (unless None); a process that ends first fails at once."""
        pid = getattr(game, "pid", game)
        pid_atom = self.atom("_NET_WM_PID")

        def find():
            status = _exit_status(game)
            if status is not None:
                raise E2EFailure(f"process {pid} ended with status {status} before its window showed")
            for window in candidates():
                owner = window.get_full_property(pid_atom, X.AnyPropertyType)
                if owner and owner.value[0] == pid and window.get_attributes().map_state == X.IsViewable \
                        and (needed_atom is None or window.get_full_property(needed_atom, X.AnyPropertyType)):
                    return window
            return None

        return wait_for(find, timeout, message)

    def property(self, window, name):
        value = window.get_full_property(self.atom(name), X.AnyPropertyType)
        return None if value is None else list(value.value) if not isinstance(value.value, (str, bytes)) \
            else value.value

    def title(self, window):
        value = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        if value is None:
            return None
        raw = value.value
        return raw.decode("utf-8") if isinstance(raw, bytes) else raw

    def geometry(self, window):
        """(left, top, width, height) of the window's inside, in screen coordinates."""
        size = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, size.width, size.height)

    def frame(self, window):
        """(left, top, width, height) of the window with the frame the window manager drew."""
        left, top, width, height = self.geometry(window)
        extents = self.property(window, "_NET_FRAME_EXTENTS")
        if not extents or len(extents) != 4:
            raise E2EFailure("the window manager gave the window no _NET_FRAME_EXTENTS")
        e_left, e_right, e_top, e_bottom = extents
        return (left - e_left, top - e_top, width + e_left + e_right, height + e_top + e_bottom)


def wait_pixels(screen, region, predicate, timeout, message):
    """Captures `region` until `predicate(image)` holds; returns that image."""
    holder = {}

    def check():
        image = screen.capture(*region)
        if predicate(image):
            holder["image"] = image
            return True
        return False

    wait_for(check, timeout, message, interval=0.005)
    return holder["image"]
