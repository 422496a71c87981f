#!/usr/bin/python3
"""The program's first frame, its menu and a fault's message box against Qt's own start-up.

    first_frame.py GAME ARTIFACT_DIR x11|wayland --probe LOOK_PROBE

The program starts with steps of its own (window/qt/startup.h). LOOK_PROBE builds the same
window with Qt's own start-up, as the program had it before those steps ("as-before"), or with
the program's steps ("tuned"). On X11 (Xvfb and openbox) and on a native Wayland desktop
(headless Weston) the screens must match pixel for pixel: the program's first frame against the
probe's as before; on X11 also the menu Game > New Game and the fault box of the probe tuned against as
before, and the window icon that the program sends. On X11 the same is checked as a GNOME
desktop starts the program (XDG_CURRENT_DESKTOP=GNOME): its window is the one of every other
desktop. Screenshots of each scene go to ARTIFACT_DIR.
"""

import argparse
import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

from harness import design  # noqa: E402
from harness import screen as xscreen  # noqa: E402
from harness.desktop import Desktop, E2EFailure, end_group, report, wait_for  # noqa: E402

FACE_DOWN = design.FACE_DOWN
CLIENT_SIZE = design.CLIENT_SIZE
GNOME = {"XDG_CURRENT_DESKTOP": "GNOME"}


def same_image(first, second):
    return (first.width, first.height, bytes(first.rgb)) == (second.width, second.height, bytes(second.rgb))


def difference(first, second):
    """Where two images of the same size differ: the bounding box and the number of pixels."""
    if (first.width, first.height) != (second.width, second.height):
        return f"sizes {first.width}x{first.height} and {second.width}x{second.height}"
    differing = [(i // 3 % first.width, i // 3 // first.width) for i in range(0, len(first.rgb), 3)
                 if first.rgb[i:i + 3] != second.rgb[i:i + 3]]
    xs, ys = [x for x, _ in differing], [y for _, y in differing]
    return f"{len(differing)} pixels differ, within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}"


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def settled(capture, what, quiet=1.0, timeout=30):
    """The image that `capture` returns once it has stayed the same for `quiet` seconds."""
    state = {"image": None, "since": time.monotonic()}

    def calm():
        image = capture()
        if image is None:
            return False
        if state["image"] is None or not same_image(image, state["image"]):
            state["image"], state["since"] = image, time.monotonic()
            return False
        return time.monotonic() - state["since"] >= quiet

    wait_for(calm, timeout, f"{what} never stopped changing", interval=0.1)
    return state["image"]


class Looks:
    """Starts one program at a time on the run's desktop and takes its settled screen."""

    def __init__(self, desktop, arguments, platform):
        self.desktop = desktop
        self.arguments = arguments
        self.platform = platform
        self.screen = xscreen.Screen(desktop.display, desktop.env) if platform == "x11" else None

    def close(self):
        if self.screen:
            self.screen.close()

    def show(self, label, argv, extra_env=None):
        """(screen image, window icon or None) of a program once its screen has settled."""
        env = dict(self.desktop.env, QT_QPA_PLATFORM="xcb" if self.platform == "x11" else "wayland",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", **(extra_env or {}))
        process = self.desktop._spawn(label, argv, env=env)
        try:
            if self.platform == "x11":
                window = self.screen.window_of_process(process)
                # The window places itself once more when its frame is known, which on a busy
                # machine may come after a quiet second: the screen is taken once it is centred.
                wait_for(lambda: self._centred(window), 30,
                         lambda: f"the window of {label} did not come to the centre of the screen; its frame is "
                                 f"at {self.screen.frame(window)}")
                if argv[-1] in ("menu", "fault"):
                    # The probe says when its menu or box is on the screen; the screen may hold
                    # still for a while before that on a busy machine.
                    log = os.path.join(self.arguments.artifacts, f"{self.desktop.name}-{label}.log")
                    wait_for(lambda: b"shown\n" in read_bytes(log), 30,
                             f"the probe did not show its {argv[-1]} ({label}; its output is in {log})")
                image = settled(self.screen.capture, f"the screen of {label}")
                icon = self.screen.property(window, "_NET_WM_ICON")
            else:
                image = settled(self._window_on_wayland, f"the window of {label}")
                icon = None
            image.save_png(os.path.join(self.arguments.artifacts, f"first-frame-{self.platform}-{label}.png"))
            if process.poll() is not None:
                raise E2EFailure(f"{label} ended with status {process.returncode}")
            return image, icon
        finally:
            end_group(process)
            if self.platform == "x11":
                wait_for(lambda: not self.screen.client_windows(), 30, f"the window of {label} stayed")

    def _centred(self, window):
        """Whether the framed window's centre is the screen's (to a pixel: an odd size leaves half)."""
        left, top, width, height = self.screen.frame(window)
        return abs(2 * left + width - self.screen.width) <= 2 and abs(2 * top + height - self.screen.height) <= 2

    def _window_on_wayland(self):
        """The block of the screen around the client area, where the compositor placed it."""
        image = self.desktop.screenshot()
        run = bytes(FACE_DOWN) * CLIENT_SIZE[0]
        for y in range(image.height - CLIENT_SIZE[1]):
            at = image.rgb.find(run, 3 * y * image.width, 3 * (y + 1) * image.width)
            while at >= 0 and at % 3:
                at = image.rgb.find(run, at + 1, 3 * (y + 1) * image.width)
            if at < 0:
                continue
            x = at // 3 - y * image.width
            # The window's own title bar and menu bar above the client area, its popups beside.
            left, top = max(0, x - 4), max(0, y - 90)
            width, height = min(image.width - left, 440), min(image.height - top, 500)
            rgb = bytearray()
            for row in range(top, top + height):
                start = 3 * (row * image.width + left)
                rgb += image.rgb[start:start + 3 * width]
            return xscreen.Image(0, 0, width, height, rgb)
        return None


def check(looks, arguments):
    game, probe = arguments.binary, arguments.probe
    platform = looks.platform

    def expect_same(first, second, what):
        if not same_image(first[0], second[0]):
            raise E2EFailure(f"{what}: {difference(first[0], second[0])} (screenshots first-frame-{platform}-* "
                             f"in {arguments.artifacts})")

    before = looks.show("window-as-before", [probe, "as-before", "window"])
    program = looks.show("window-program", [game])
    expect_same(program, before, "the program's first frame is not the one of Qt's own start-up")
    if platform == "x11":
        if not before[1] or sorted(chunks(program[1])) != sorted(chunks(before[1])):
            raise E2EFailure("the program's window icon (_NET_WM_ICON) is not the one decoded from its PNG files")
    # Weston places every new window at random and gives a menu opened without the player's
    # click no grab: the menu and the box are compared on X11.
    for scene in ("menu", "fault") if platform == "x11" else ():
        tuned = looks.show(f"{scene}-tuned", [probe, "tuned", scene])
        as_before = looks.show(f"{scene}-as-before", [probe, "as-before", scene])
        expect_same(tuned, as_before, f"the {scene} of the program's start-up is not the one of Qt's own")
        if same_image(tuned[0], program[0]):
            raise E2EFailure(f"the {scene} did not show (the screen is the bare first frame)")
    if platform == "x11":
        # As a GNOME desktop starts it: Qt's own start-up would load GTK's platform theme there
        # (when it is installed), which changes the menu's font; the program's window stays the
        # one of every other desktop.
        on_gnome = looks.show("window-program-gnome", [game], GNOME)
        expect_same(on_gnome, before, "on a GNOME desktop the program's first frame differs")
        for scene in ("menu", "fault"):
            tuned = looks.show(f"{scene}-tuned-gnome", [probe, "tuned", scene], GNOME)
            expect_same(tuned, looks.show(f"{scene}-as-before", [probe, "as-before", scene]),
                        f"on a GNOME desktop the {scene} differs from every other desktop's")
        # For the record: Qt's own start-up on GNOME, with the desktop's platform theme.
        looks.show("menu-as-before-gnome", [probe, "as-before", "menu"], GNOME)
        looks.show("fault-as-before-gnome", [probe, "as-before", "fault"], GNOME)


def chunks(icon):
    """The sizes of a _NET_WM_ICON value: (width, height, pixels) each, in any order."""
    found, at = [], 0
    while at + 2 <= len(icon):
        width, height = icon[at], icon[at + 1]
        found.append((width, height, tuple(icon[at + 2:at + 2 + width * height])))
        at += 2 + width * height
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("artifacts")
    parser.add_argument("platform", choices=["x11", "wayland"])
    parser.add_argument("--probe", required=True)
    arguments = parser.parse_args()
    arguments.binary = os.path.abspath(arguments.binary)
    arguments.probe = os.path.abspath(arguments.probe)
    arguments.artifacts = os.path.abspath(arguments.artifacts)
    scenario = f"first-frame-{arguments.platform}"

    def play():
        if arguments.platform == "x11":
            desktop = Desktop(arguments.artifacts, scenario)
        else:
            from harness import weston

            desktop = weston.WestonDesktop(arguments.artifacts, scenario, xwayland=False)
        with desktop:
            looks = Looks(desktop, arguments, arguments.platform)
            try:
                check(looks, arguments)
            finally:
                looks.close()

    return report(scenario, arguments.artifacts, play)


if __name__ == "__main__":
    sys.exit(main())
