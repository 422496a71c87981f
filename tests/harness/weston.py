"""A private Wayland desktop for one run: a headless Weston, optionally with XWayland, and the buses.

The X side of the desktop (desktop.py, screen.py) is reused: the same process marking and teardown,
the same buses, the same X input and window properties where XWayland serves the game.
"""

import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from . import screen as xscreen
from .desktop import (Desktop, E2EFailure, check_socket_path, missing_requirements, sanitizer_settings,
                      wait_for)

SCREEN_SIZE = (1280, 1024)
# The least time from a button's release to the next press through XWayland (see click).
CLICK_SPACING = 0.25

REQUIRED_PROGRAMS = [
    ("weston", "weston"),
    ("weston-screenshooter", "weston"),
    ("Xwayland", "xwayland"),
    ("convert", "imagemagick"),
    ("xdotool", "xdotool"),
    ("dbus-daemon", "dbus"),
    ("dbus-send", "dbus"),
]
REQUIRED_FILES = [
    ("/usr/libexec/at-spi-bus-launcher", "at-spi2-core"),
    ("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so", "qt6-wayland"),
]
REQUIRED_MODULES = [
    ("pyatspi", "python3-pyatspi"),
    ("gi", "python3-gi"),
    ("Xlib.ext.xtest", "python3-xlib"),
]

# No screen blanking or locking during a run, and a plain background for screenshots.
WESTON_INI = """[core]
idle-time=0
[shell]
locking=false
background-color=0xff5a6470
panel-position=top
"""


class WestonDesktop(Desktop):
    """Weston on its own socket in a private XDG_RUNTIME_DIR; with XWayland when asked."""

    def __init__(self, artifacts, name, xwayland, scale=1):
        super().__init__(artifacts, name)
        self.xwayland = xwayland
        self.scale = scale
        self.socket = None

    def __enter__(self):
        super().__enter__()
        if not self.xwayland:
            self.env.pop("DISPLAY", None)
            os.environ.pop("DISPLAY", None)
        return self

    def _missing_requirements(self):
        return missing_requirements(REQUIRED_PROGRAMS, REQUIRED_FILES, REQUIRED_MODULES)

    def _session_variables(self):
        return {"XDG_SESSION_TYPE": "wayland"}

    def _start_display(self):
        self._start_weston()

    def _start_weston(self):
        config = os.path.join(self.home, "weston.ini")
        # Checked before Weston starts, which would end with "File name too long".
        check_socket_path(os.path.join(self.env["XDG_RUNTIME_DIR"], f"lumen-{self.marker[:12]}.lock"), "weston")
        with open(config, "w", encoding="utf-8") as out:
            out.write(WESTON_INI)
        self.socket = f"lumen-{self.marker[:12]}"
        argv = ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--use-pixman",
                f"--width={SCREEN_SIZE[0]}", f"--height={SCREEN_SIZE[1]}", f"--scale={self.scale}",
                f"--config={config}", "--idle-time=0", "--debug"]
        if self.xwayland:
            argv.append("--xwayland")
        self._spawn("weston", argv)
        socket_path = check_socket_path(os.path.join(self.env["XDG_RUNTIME_DIR"], self.socket), "weston")
        log_path = self.log_path("weston")
        weston = self.processes[-1][1]

        def ready():
            if weston.poll() is not None:
                raise E2EFailure(f"weston ended with status {weston.returncode}; see {log_path}")
            if not os.path.exists(socket_path):
                return None
            with open(log_path, encoding="utf-8", errors="replace") as log:
                text = log.read()
            if "launching '" not in text or "desktop-shell" not in text:
                return None
            if not self.xwayland:
                return True
            found = re.search(r"xserver listening on display (:\d+)", text)
            return found.group(1) if found else None

        found = wait_for(ready, 30, f"weston did not open its socket {self.socket}"
                         + (" and an X display" if self.xwayland else ""), interval=0.05)
        self.env["WAYLAND_DISPLAY"] = self.socket
        os.environ["WAYLAND_DISPLAY"] = self.socket
        # The buses of the base class are told of a display; without XWayland there is none.
        self.display = found if self.xwayland else ""
        self.env["DISPLAY"] = self.display
        # The shell's panel is drawn once its client has started.
        wait_for(self._shell_drawn, 30, "weston's shell drew no panel")

    def _shell_drawn(self):
        try:
            image = self.screenshot()
        except E2EFailure:
            return False
        return image.pixel(image.width - 1, image.height - 1) != (0, 0, 0)

    # --- the game ----------------------------------------------------------------------------

    def start_game(self, binary, extra_env=None, arguments=()):
        """Starts the game as a Wayland desktop would, with accessibility on.

        The protocol log on standard error tells what the game asked of the compositor."""
        env = dict(self.env)
        env.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1", "WAYLAND_DEBUG": "client"})
        for name, value in (extra_env or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        # A sanitizer build's checks apply to the game too, leaks included: the memory that Qt's
        # Wayland platform leaves in libwayland-client to the end is suppressed by library
        # (tests/leaks/lsan.supp). Part of it is allocated through a module unloaded before
        # the exit, which the fast unwinder cannot step over: the full unwinder reaches the
        # Wayland libraries that called it.
        env.update(sanitizer_settings())
        x_client = self.xwayland and "xcb" in (env.get("QT_QPA_PLATFORM"), *arguments)
        if "ASAN_OPTIONS" in env and not x_client:
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        self.game = self._spawn("game", [binary, *arguments], env=env)
        return self.game

    def requests(self, interface_request):
        """Arguments of every `interface.request(...)` that the game sent to the compositor."""
        pattern = re.compile(r"-> " + re.escape(interface_request.split(".")[0]) + r"@\d+\."
                             + re.escape(interface_request.split(".")[1]) + r"\((.*)\)$")
        found = []
        with open(self.log_path("game"), encoding="utf-8", errors="replace") as log:
            for line in log:
                match = pattern.search(line.rstrip("\n"))
                if match:
                    found.append(match.group(1))
        return found

    # --- the screen --------------------------------------------------------------------------

    def screenshot(self, path=None):
        """The composited screen, taken by weston-screenshooter; saved at `path` if given."""
        folder = tempfile.mkdtemp(prefix="shot-", dir=self.home)
        try:
            taken = subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env, capture_output=True,
                                   timeout=30)
            files = [name for name in os.listdir(folder) if name.endswith(".png")]
            if taken.returncode != 0 or len(files) != 1:
                raise E2EFailure(f"weston-screenshooter took no screenshot (status {taken.returncode}): "
                                 f"{taken.stderr.decode(errors='replace').strip()}")
            source = os.path.join(folder, files[0])
            image = decode_png(source)
            if path:
                shutil.move(source, path)
            return image
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def screenshots_during(self, action):
        """The screenshots taken one after another while `action` runs."""
        folder = tempfile.mkdtemp(prefix="shots-", dir=self.home)
        done = threading.Event()

        def shoot():
            while not done.is_set():
                subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env, capture_output=True, timeout=30)

        shooter = threading.Thread(target=shoot, daemon=True)
        shooter.start()
        try:
            action()
        finally:
            done.set()
            shooter.join(60)
        try:
            return [decode_png(os.path.join(folder, name)) for name in sorted(os.listdir(folder))
                    if name.endswith(".png")]
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def decode_png(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "-format", "%w %h\n", "-write", "info:-", "rgb:-"],
                         capture_output=True, timeout=30, check=True).stdout
    header, rgb = raw.split(b"\n", 1)
    width, height = (int(value) for value in header.split())
    return xscreen.Image(0, 0, width, height, bytearray(rgb))


class XWaylandScreen(xscreen.Screen):
    """The X side of XWayland: X input and window properties as on X11.

    XWayland's root window holds no picture: pixels come from the game's own window, and
    screenshots from the compositor."""

    def __init__(self, desktop):
        super().__init__(desktop.display, desktop.env)
        self.desktop = desktop
        self.window = None
        # Where the game believes its window is, as (left, top) on the screen: Weston's window
        # manager moves the window without telling it. Points from the game's accessibility
        # tree are in the game's belief; input and pixels go where the window really is.
        self.believed = None
        self.believed_origin = None
        self.released_at = None

    def _offset(self):
        if self.believed is not None:
            self.believed_origin = self.believed()
        if self.believed_origin is None:
            return (0, 0)
        real = self.geometry(self.window)
        return (real[0] - self.believed_origin[0], real[1] - self.believed_origin[1])

    def _in_popup(self, x, y):
        for child in self.root.query_tree().children:
            attributes = child.get_attributes()
            if attributes.override_redirect and attributes.map_state == xscreen.X.IsViewable:
                left, top, width, height = self.geometry(child)
                if left <= x < left + width and top <= y < top + height:
                    return True
        return False

    def click(self, x, y, button=1):
        """Clicks a point given in the game's coordinates: menus open where the game puts them,
        the window's contents lie where the window is."""
        if not self._in_popup(x, y):
            dx, dy = self._offset()
            x, y = x + dx, y + dy
            # A click meant for the window, made while a closed menu's client still holds the
            # pointer, would go to the menu's client and be lost.
            self.wait_pointer_free()
        # As a hand does: the pointer arrives with a motion, the button is held a moment, and
        # the next press comes a while after the last release. Through XWayland the game drops
        # a press made within about 0.1 s of the last release (4 ms after it, the second card
        # of a pick; 100 ms after it, the first card after a deal through the menu); a fast
        # machine drives the harness that quickly, a hand never does.
        self.move(x - 2, y - 2)
        self.move(x, y)
        if self.released_at is not None:
            rest = self.released_at + CLICK_SPACING - time.monotonic()
            if rest > 0:
                time.sleep(rest)
        xscreen.xtest.fake_input(self.connection, xscreen.X.ButtonPress, button)
        self.connection.sync()
        time.sleep(0.03)
        xscreen.xtest.fake_input(self.connection, xscreen.X.ButtonRelease, button)
        self.connection.sync()
        self.released_at = time.monotonic()

    def window_of_process(self, pid, timeout=30):
        pid_atom, state_atom = self.atom("_NET_WM_PID"), self.atom("WM_STATE")

        def walk(window):
            for child in window.query_tree().children:
                owner = child.get_full_property(pid_atom, xscreen.X.AnyPropertyType)
                if owner and owner.value[0] == pid and child.get_attributes().map_state == xscreen.X.IsViewable \
                        and child.get_full_property(state_atom, xscreen.X.AnyPropertyType):
                    return child
                found = walk(child)
                if found:
                    return found
            return None

        self.window = wait_for(lambda: walk(self.root), timeout, f"no X window of process {pid} was mapped")
        return self.window

    def capture(self, left=None, top=None, width=None, height=None):
        """A block of the game's window, in the game's coordinates (all of it by default)."""
        win_width, win_height = self.geometry(self.window)[2:]
        win_left, win_top = self.believed_origin or self.geometry(self.window)[:2]
        left = win_left if left is None else left
        top = win_top if top is None else top
        width = win_left + win_width - left if width is None else width
        height = win_top + win_height - top if height is None else height
        if left < win_left or top < win_top or left + width > win_left + win_width or \
                top + height > win_top + win_height:
            raise E2EFailure(f"({left}, {top}, {width}, {height}) lies outside the game's window "
                             f"{(win_left, win_top, win_width, win_height)}")
        raw = self.window.get_image(left - win_left, top - win_top, width, height, xscreen.X.ZPixmap,
                                    0xFFFFFFFF).data
        rgb = bytearray(3 * width * height)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return xscreen.Image(left, top, width, height, rgb)

    def screenshot(self, path):
        return self.desktop.screenshot(path)


class NativeScreen:
    """The screen of a native Wayland client: the compositor's screenshots, mapped onto the
    window's own coordinates (which are all that a Wayland client knows of its place).

    There is no input injection: turns go through the accessibility actions."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.offset = None

    def locate(self, client_extents, colour):
        """Finds the client area on the screen by its fill, `colour` across its whole size."""
        left, top, width, height = client_extents

        def find():
            image = self.desktop.screenshot()
            for y in range(0, image.height - height + 1):
                row = image.rgb[3 * y * image.width:3 * (y + 1) * image.width]
                run = bytes(colour) * width
                at = row.find(run)
                while at >= 0 and at % 3:
                    at = row.find(run, at + 1)
                if at >= 0:
                    x = at // 3
                    if image.pixel(x, y + height - 1) == colour and image.pixel(x + width - 1, y + height - 1) == \
                            colour and (x == 0 or image.pixel(x - 1, y) != colour) and \
                            (y + height == image.height or image.pixel(x, y + height) != colour):
                        return (x, y, image)
            return None

        x, y, image = wait_for(find, 15, f"no {width}x{height} area of the colour {colour} showed on the screen",
                               interval=0.2)
        self.offset = (x - left, y - top)
        return (x, y, width, height), image

    def capture(self, left=0, top=0, width=None, height=None):
        return self.mapped(self.desktop.screenshot(), left, top, width, height)

    def captures_during(self, action):
        """The whole screen, again and again until `action` returns, in the window's coordinates."""
        return [self.mapped(image) for image in self.desktop.screenshots_during(action)]

    def mapped(self, image, left=0, top=0, width=None, height=None):
        if self.offset is None:
            raise E2EFailure("the game's window was not found on the screen")
        dx, dy = self.offset
        width = image.width - left - dx if width is None else width
        height = image.height - top - dy if height is None else height
        rgb = bytearray()
        for y in range(top + dy, top + dy + height):
            start = 3 * (y * image.width + left + dx)
            rgb += image.rgb[start:start + 3 * width]
        return xscreen.Image(left, top, width, height, rgb)

    def screenshot(self, path):
        return self.desktop.screenshot(path)

    def close(self):
        pass
