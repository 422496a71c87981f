#!/usr/bin/env python3
"""Plays the Windows program under Wine on the test run's X server, with real pointer and
key input only, and reads its windows through the probe program as UI-automation tools do.

Usage: e2e.py --wine-run WRAPPER --game EXE --probe EXE --display-file FILE --scenario NAME
"""
import argparse
import contextlib
import json
import os
import re
import subprocess
import sys
import threading
import time
import traceback

# The harness (tests/harness); no bytecode caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import contrast, design  # noqa: E402
from harness.screen import Screen  # noqa: E402
from harness.waiting import E2EFailure, step, wait_for  # noqa: E402

TITLE = design.TITLE
FACE_DOWN = design.FACE_DOWN
REVEAL = design.REVEAL
BOARD = design.BOARD
FIRST_CARD_ID = 1000
PITCH_TWIPS = tuple(design.VALUES["pitch"]["twips"])
# The grids of the two boards, in twips inside the picture box.
LAYOUTS = {
    20: {"columns": 5, "rows": 4, "origin": (600, 900), "pitch": PITCH_TWIPS},
    36: {"columns": 6, "rows": 6, "origin": (120, 120), "pitch": PITCH_TWIPS},
}
CLIENT_TWIPS = design.CLIENT_TWIPS
BOARD_TWIPS = design.BOARD_TWIPS
CARD_TWIPS = design.CARD_TWIPS
SECONDS_TEXT = re.compile(r"^(\d+) Seconds$")
COMPLETE_TEXT = re.compile(r"^You have completed the game in (\d+) Seconds and (\d+) Attempts\.$")
WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_THICKFRAME = 0x00010000, 0x00020000, 0x00040000
WS_SYSMENU, WS_CAPTION = 0x00080000, 0x00C00000
WS_EX_CLIENTEDGE = 0x200
# Answers of a COM call, as the probe prints them.
S_OK, S_FALSE, DISP_E_MEMBERNOTFOUND = "00000000", "00000001", "80020003"


pixels = design.pixels

# The system colours of Windows' two high-contrast themes, by their GetSysColor numbers: the
# window's, the buttons', the selection's, the 3-D edges' and the inactive caption's text.
HIGH_CONTRAST_THEMES = {
    "black": {5: "000000", 8: "FFFFFF", 15: "000000", 18: "FFFFFF", 13: "1AEBFF", 14: "000000",
              21: "FFFFFF", 22: "FFFFFF", 16: "FFFFFF", 20: "FFFFFF", 19: "00FF00"},
    "white": {5: "FFFFFF", 8: "000000", 15: "FFFFFF", 18: "000000", 13: "37006E", 14: "FFFFFF",
              21: "000000", 22: "000000", 16: "000000", 20: "000000", 19: "600000"},
}
# The scenarios that answer, in place of the system, whether high contrast is on (Wine answers
# off whatever its settings): the answer at start, in the file that the game's
# LUMEN_TEST_HIGH_CONTRAST names, which the scenario may change while the game runs.
HIGH_CONTRAST_ANSWER = {"contrast_system": "1", "contrast_own": "1", "contrast_switch": "0"}
# The scenarios whose game starts with a high-contrast theme's colours set: Wine's GetSysColor
# gives a program the colours as they stood when it started.
THEME_AT_START = {"contrast_system": "black", "contrast_switch": "black"}


class Pixels:
    """A capture of the screen as the harness's contrast measures read it."""

    def __init__(self, image):
        self.image = image

    def getpixel(self, point):
        return self.image.pixel(*point)


def scaled(pair, dpi=96):
    return (pixels(pair[0], dpi), pixels(pair[1], dpi))


def expected_cells(cards, dpi=96):
    """Corners of the cards in the picture box's interior, in pixels at `dpi`."""
    layout = LAYOUTS[cards]
    (left, top), (step_x, step_y) = layout["origin"], layout["pitch"]
    return [scaled((left + step_x * column, top + step_y * row), dpi)
            for row in range(layout["rows"]) for column in range(layout["columns"])]


def arrangement(snapshot):
    """Which card shows where: card index to its window's top-left corner."""
    return {i: (c.left, c.top) for i, c in snapshot.shown_cards().items()}


class Window:
    """One window of a probe snapshot."""

    def __init__(self, data):
        self.__dict__.update(data)
        self.left, self.top, self.right, self.bottom = data["rect"]
        self.inner = data["client"]

    def centre(self):
        return ((self.left + self.right) // 2, (self.top + self.bottom) // 2)


class Snapshot:
    def __init__(self, data, received):
        self.time = data["t"]
        self.received = received
        self.windows = [Window(w) for w in data["windows"]]
        self.focus = data.get("focus", "0")

    def main(self):
        return self.windows[0] if self.windows else None

    def of_class(self, name):
        return [w for w in self.windows if w.__dict__["class"] == name]

    def child(self, ident, parent_class):
        parents = {w.hwnd for w in self.of_class(parent_class)}
        return next((w for w in self.windows if w.id == ident and w.parent in parents), None)

    def picture(self):
        return next(iter(self.of_class("LumenPictureBox")), None)

    def complete_label(self):
        return self.child(2, "LumenMemoryGame")

    def seconds_label(self):
        return self.child(3, "LumenMemoryGame")

    def cards(self):
        """The cards 1..N by index, template left out."""
        picture = self.picture()
        return {w.id - FIRST_CARD_ID: w for w in self.windows
                if picture and w.parent == picture.hwnd and w.id > FIRST_CARD_ID}

    def shown_cards(self):
        return {i: c for i, c in self.cards().items() if c.visible}

    def popups(self):
        return [w for w in self.of_class("#32768") if w.visible]

    def box(self):
        return next((w for w in self.of_class("#32770") if w.visible), None)


class ProbeProcess:
    """A probe command running beside the game, its JSON lines read on a thread of their own."""

    def __init__(self, wine_run, exe, command, log, env=None):
        self.process = subprocess.Popen([wine_run, exe, command], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, encoding="utf-8",
                                        env=env)
        self.lock = threading.Lock()
        self.log = log
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.log.write(line)
            self.take(json.loads(line))

    def take(self, data):
        raise NotImplementedError

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)


class Probe(ProbeProcess):
    """The probe program, running beside the game and printing the window tree."""

    def __init__(self, wine_run, exe, log):
        self.history = []
        self.header = None
        super().__init__(wine_run, exe, "watch", log)

    def take(self, data):
        if "work" in data:
            self.header = data
        if "windows" in data:
            with self.lock:
                self.history.append(Snapshot(data, time.monotonic()))

    def latest(self):
        with self.lock:
            return self.history[-1] if self.history else None

    def since(self, count):
        with self.lock:
            return list(self.history[count:])

    def count(self):
        with self.lock:
            return len(self.history)

    def wait(self, predicate, timeout, message):
        """Waits for a snapshot of which `predicate` gives a true value; returns that value."""
        def check():
            snapshot = self.latest()
            return predicate(snapshot) if snapshot and snapshot.windows else None
        return wait_for(check, timeout, message, interval=0.01)


class Listener(ProbeProcess):
    """The probe's `listen`: the game's accessibility events as a screen reader receives them."""

    def __init__(self, wine_run, exe, log, env):
        self.events = []
        self.listening = False
        super().__init__(wine_run, exe, "listen", log, env)

    def take(self, data):
        with self.lock:
            if data.get("listening"):
                self.listening = True
            else:
                self.events.append(data)

    def heard(self):
        with self.lock:
            return list(self.events)


ROLE_PUSHBUTTON, ROLE_ALERT, ROLE_STATICTEXT = 0x2B, 0x08, 0x29
OBJID_CLIENT = -4
CO_E_OBJNOTCONNECTED, E_FAIL = "800401fd", "80004005"


def check(condition, message):
    if not condition:
        raise E2EFailure(message)


class Run:
    def __init__(self, args):
        self.args = args
        with open(args.display_file) as display_file:
            display = display_file.read().strip()
        self.env = dict(os.environ, DISPLAY=display)
        self.answer_file = os.path.join(os.path.abspath(args.artifacts), f"{args.scenario}.high-contrast")
        if args.scenario in HIGH_CONTRAST_ANSWER:
            self.answer_high_contrast(HIGH_CONTRAST_ANSWER[args.scenario])
            self.env["LUMEN_TEST_HIGH_CONTRAST"] = "Z:" + self.answer_file.replace("/", "\\")
        self.screen = Screen(display, self.env)
        os.makedirs(args.artifacts, exist_ok=True)
        self.log = open(os.path.join(args.artifacts, f"{args.scenario}.probe.jsonl"), "w")
        self.clicks = 0
        # Wine's own colours again when the scenario ends: the prefix's Wine server outlives it.
        self.saved_colours = None
        if args.scenario in THEME_AT_START:
            self.saved_colours = self.sys_colours()
            self.sys_colours(HIGH_CONTRAST_THEMES[THEME_AT_START[args.scenario]])
        # The first Wine programs of a fresh prefix sometimes never come up; the game and the
        # probe are then started once more. What was started is ended on every failure.
        for attempt in (1, 2):
            self.game = subprocess.Popen([args.wine_run, args.game], env=self.env)
            self.probe = Probe(args.wine_run, args.probe, self.log)
            try:
                self.main = self.probe.wait(lambda s: s.main() if s.main().visible else None, 45,
                                            "the game's window did not show")
                break
            except E2EFailure:
                self._stop_programs()
                if attempt == 2:
                    self.screen.close()
                    self.log.close()
                    raise
        time.sleep(0.3)

    def _stop_programs(self):
        if self.game.poll() is None:
            self.game.kill()
        self.game.wait(timeout=10)
        self.probe.stop()

    def close(self):
        self._stop_programs()
        if self.saved_colours:
            self.sys_colours(self.saved_colours)
        self.screen.close()
        self.log.close()

    # --- input ---------------------------------------------------------------------------

    def menu(self, *rows):
        """Opens the Game menu by mouse and clicks the given row (0, 1) of each menu."""
        main = self.probe.latest().main()
        self.screen.click(main.inner[0] + 18, main.inner[1] - 10)
        for depth, row in enumerate(rows):
            popup = self.probe.wait(lambda s: sorted(s.popups(), key=lambda p: p.left)[depth]
                                    if len(s.popups()) > depth else None, 10,
                                    f"menu level {depth + 1} did not open")
            height = popup.bottom - popup.top
            self.screen.click((popup.left + popup.right) // 2, popup.top + height * (2 * row + 1) // 4)
        wait_for(lambda: not self.probe.latest().popups(), 30, "the menu did not close")

    def open_game_menu_by_keys(self):
        """F10, Down: the Game menu opens. Keys that came before the window took them leave no
        menu open: the menu bar is left (Escape) and both keys are pressed once more."""

        def press():
            self.keyboard_focus_in_game()
            self.screen.key("F10")
            self.screen.key("Down")

        def again():
            self.screen.key("Escape")
            self.screen.key("Escape")
            press()

        opened = lambda: len(self.probe.latest().popups()) == 1  # noqa: E731
        press()
        try:
            wait_for(opened, 30, "")
        except E2EFailure:
            if self.probe.latest().popups():
                raise E2EFailure(f"F10, Down opened {len(self.probe.latest().popups())} menus, expected the "
                                 "Game menu alone") from None
            again()
            wait_for(opened, 20, "F10, Down did not open the Game menu, also after the keys were pressed once "
                                 "more (no menu had opened in 10 s)")

    def deal(self, cards, keyboard=False, dpi=96):
        # A deal shuffles the cards to new places: the old board's order must be gone, or a
        # re-deal of the same size would look dealt before its handler has even run. (The same
        # order again has a chance of one in 20 factorial.)
        before = self.probe.latest()
        old = arrangement(before) if before else {}
        if keyboard:
            self.open_game_menu_by_keys()
            step(lambda: self.screen.key("Right"), lambda: len(self.probe.latest().popups()) == 2,
                 "Right did not open New Game", lost=lambda: len(self.probe.latest().popups()) == 1)
            if cards == 36:
                self.screen.key("Down")
            self.screen.key("Return")
        else:
            self.menu(0, 0 if cards == 20 else 1)
        def dealt(s):
            # Every card shown, face down, at its grid place, on the board shown at its place: the
            # deal handler has finished and its layout is applied. (Another process can see a
            # window shown a moment before it stands at its new place; and the probe reads one
            # window after another, so that it can read the board while the handler holds it,
            # hidden, and its cards once the handler is done.)
            shown, picture, main = s.shown_cards(), s.picture(), s.main()
            if not picture.visible or \
                    (picture.left - main.inner[0], picture.top - main.inner[1]) != scaled(BOARD_TWIPS, dpi):
                return None
            corners = sorted((c.left - picture.inner[0], c.top - picture.inner[1]) for c in shown.values())
            done = len(shown) == cards and corners == sorted(expected_cells(cards, dpi)) and \
                all(not c.text for c in shown.values()) and arrangement(s) != old
            return shown if done else None
        shown = self.probe.wait(dealt, 30, f"the board did not show {cards} face-down cards in their grid "
                                "at its place")
        self.clicks = 0
        return shown

    def click_card(self, index):
        card = self.probe.latest().cards()[index]
        self.screen.click(card.left + 12, card.top + 10)
        self.clicks += 1

    def card_text(self, index, timeout=30, since=None):
        """The number that card `index` shows, from snapshot `since` (or the one before this
        call) onwards: on a busy machine a mismatch's second card may have turned face down
        again before the wait looks, and only the snapshots in between saw its number."""
        mark = max(self.probe.count() - 1, 0) if since is None else since

        def shown_number():
            for snapshot in self.probe.since(mark):
                card = snapshot.cards().get(index)
                if card is not None and card.text:
                    return card.text
            return None

        return wait_for(shown_number, timeout, f"card {index} showed no number after its click", interval=0.01)

    def wait_judged(self, first, second):
        """Waits until the pair is gone or turned face down again."""
        def judged(s):
            cards = s.cards()
            a, b = cards.get(first), cards.get(second)
            if a is None and b is None:
                return True  # the last pair: the board is gone
            if a is None or b is None:
                return None
            return (not a.visible and not b.visible) or (a.visible and b.visible and not a.text and not b.text)
        self.probe.wait(judged, 30, f"cards {first} and {second} were not judged")

    def play(self, pick):
        """Plays the dealt board to its end with `pick(index)` as the way to turn a card."""
        known = {}   # number -> indices seen face up and still on the board
        seen = {}
        while True:
            shown = self.probe.latest().shown_cards()
            if not shown:
                return
            for number in list(known):
                known[number] = [i for i in known[number] if i in shown]
            pair = next((ids for ids in known.values() if len(ids) == 2), None)
            if pair:
                first, second = pair
                pick(first)
                self.card_text(first)
                pick(second)
                self.card_text(second)
            else:
                unknown = [i for i in sorted(shown) if i not in seen]
                first = unknown[0]
                pick(first)
                number = self.card_text(first)
                seen[first] = number
                partner = next((i for i in known.get(number, []) if i != first), None)
                second = partner if partner is not None else unknown[1]
                pick(second)
                seen[second] = self.card_text(second)
                for index in (first, second):
                    known.setdefault(seen[index], [])
                    if index not in known[seen[index]]:
                        known[seen[index]].append(index)
            self.wait_judged(first, second)

    def check_completion(self):
        def completed(s):
            # The message shows, the board is hidden and its cards are gone: the handler is done.
            label, picture = s.complete_label(), s.picture()
            return s if label and label.visible and not picture.visible and not s.cards() else None
        snapshot = self.probe.wait(completed, 30, "the completion message did not show on a cleared board")
        text = snapshot.complete_label().text
        match = COMPLETE_TEXT.match(text)
        check(match, f"the completion message reads {text!r}")
        check(int(match.group(2)) == self.clicks,
              f"the message counts {match.group(2)} attempts; the cards were turned {self.clicks} times")
        seconds = SECONDS_TEXT.match(snapshot.seconds_label().text)
        check(seconds and abs(int(seconds.group(1)) - int(match.group(1))) <= 1,
              f"the message says {match.group(1)} s; the clock shows {snapshot.seconds_label().text!r}")
        label = snapshot.complete_label()
        region = (label.left, label.top, label.right - label.left, label.bottom - label.top)

        def painted():
            colours = self.screen.capture(*region).colours(*region)
            dark = sum(n for (r, g, b), n in colours.items() if r + g + b < 150)
            return colours.get(FACE_DOWN, 0) > region[2] * region[3] // 2 and dark > 100
        wait_for(painted, 30, "the completion message is not dark text on the face-down colour")
        self.screen.screenshot(os.path.join(self.args.artifacts, f"{self.args.scenario}-complete.png"))
        main = snapshot.main()
        check((label.left - main.inner[0], label.top - main.inner[1]) == (8, 133),
              f"the message stands at {(label.left - main.inner[0], label.top - main.inner[1])}, not (8, 133)")

    def exit_status(self, expected, timeout=20):
        try:
            status = self.game.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2EFailure(f"the game did not end within {timeout} s")
        check(status == expected, f"the game ended with status {status}, not {expected}")

    def pixel(self, x, y):
        return self.screen.capture(x, y, 1, 1).pixel(x, y)

    def x_window(self):
        def find():
            for window in self.screen.client_windows():
                if self.screen.title(window) == TITLE:
                    return window
            return None
        return wait_for(find, 30, "no X window carries the exact title")

    # --- scenarios -----------------------------------------------------------------------

    def scenario_window(self):
        """Size, title, frame, centring and the empty client area at start; Exit ends with 0."""
        s = self.probe.latest()
        main = s.main()
        check(main.text == TITLE, f"the title is {main.text!r}")
        width, height = main.inner[2] - main.inner[0], main.inner[3] - main.inner[1]
        client = scaled(CLIENT_TWIPS)
        check((width, height) == client, f"the client area is {width}x{height}, not {client}")
        check(main.style & WS_CAPTION == WS_CAPTION and main.style & WS_SYSMENU,
              "the window lacks its caption or system menu")
        check(not main.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
              f"the window can be minimised, maximised or resized (style {main.style:#x})")
        work = self.probe.header["work"]
        centre = ((main.left + main.right) / 2, (main.top + main.bottom) / 2)
        wanted = ((work[0] + work[2]) / 2, (work[1] + work[3]) / 2)
        check(abs(centre[0] - wanted[0]) <= 1 and abs(centre[1] - wanted[1]) <= 1,
              f"the window's centre is {centre}, the screen's {wanted}")
        check(self.screen.title(self.x_window()) == TITLE, "the X window's title differs")
        check(not s.picture().visible and not s.complete_label().visible,
              "the board or the message shows at start")
        check(s.seconds_label().visible and s.seconds_label().text == "", "the seconds label is not empty")
        check(s.picture().exstyle & WS_EX_CLIENTEDGE, "the picture box has no sunken edge")
        x, y = main.inner[0], main.inner[1]
        image = self.screen.capture(x, y, *client)
        colours = image.colours(x, y, *client)
        check(colours == {FACE_DOWN: client[0] * client[1]},
              f"the client area is not all face-down colour at start: {sorted(colours.items())[:4]}")
        self.menu(1)
        self.exit_status(0)

    def scenario_deal(self):
        """A deal of each size: face-down cards at the right pixels; a re-deal of each size."""
        for cards in (20, 36, 36):
            shown = self.deal(cards)
            s = self.probe.latest()
            picture = s.picture()
            check(picture.visible, "the picture box is hidden after a deal")
            main = s.main()
            check((picture.left - main.inner[0], picture.top - main.inner[1]) == (8, 33),
                  "the board is not at (8, 33) of the client area")
            check(all((c.right - c.left, c.bottom - c.top) == scaled(CARD_TWIPS) and c.text == ""
                      for c in shown.values()), "a card has the wrong size or shows a number")
            check(sorted(shown) == list(range(1, cards + 1)), f"the cards' indices are {sorted(shown)}")
            template = s.child(FIRST_CARD_ID, "LumenPictureBox")
            check(template is not None and not template.visible, "the card template shows")
            region = (picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top)

            def painted():
                image = self.screen.capture(*region)
                return all(image.pixel(c.left + 6, c.top + 6) == FACE_DOWN for c in shown.values()) and \
                    image.pixel(shown[1].right + 3, shown[1].top + 10) == BOARD
            wait_for(painted, 30, f"the {cards} cards do not show face-down blue on the board colour")
        self.menu(1)
        self.exit_status(0)

    # --- the system's high contrast ---------------------------------------------------------

    def sys_colours(self, theme=None):
        """The system colours that the schemes read, as {number: "RRGGBB"}; with `theme`, sets
        them first (every window gets WM_SYSCOLORCHANGE)."""
        arguments = [f"{index}={value}" for index, value in (theme or {}).items()]
        done = subprocess.run([self.args.wine_run, self.args.probe, "syscolors", *arguments],
                              env=self.env, capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, f"the probe could not read or set the system colours: {done.stderr}")
        if theme:
            return theme
        return {int(k): v for k, v in (entry.split("=") for entry in done.stdout.split())}

    def board_capture(self):
        picture = self.probe.latest().picture()
        return self.screen.capture(picture.left, picture.top, picture.right - picture.left,
                                   picture.bottom - picture.top)

    def measure_contrast(self, scheme, fill):
        """Turns a card, moves the focus by key to the face-down card beside it, and measures
        every ratio of a high-contrast scheme from the screen, once the face-down cards show
        `fill`. Both cards are face down again at the end."""
        shown = self.probe.latest().shown_cards()
        order = sorted(shown, key=lambda i: (shown[i].top, shown[i].left))
        turned, beside = order[0], order[1]
        down = shown[beside]
        middle = ((down.left + down.right) // 2, (down.top + down.bottom) // 2)
        wait_for(lambda: self.board_capture().pixel(*middle) == fill, 30,
                 lambda: f"the face-down cards show {self.board_capture().pixel(*middle)}, not the "
                         f"{scheme} scheme's {fill}")
        ratios = contrast.Ratios("win32", scheme)
        board = Pixels(self.board_capture())
        edge, between = board.getpixel((down.left, middle[1])), board.getpixel((down.left - 3, middle[1]))
        ratios.add("face-down edge against the board", contrast.EDGE, contrast.ratio(edge, between),
                   edge, between)
        self.click_card(turned)
        self.card_text(turned)
        up = self.probe.latest().cards()[turned]
        label = self.probe.latest().seconds_label()
        wait_for(lambda: SECONDS_TEXT.match(self.probe.latest().seconds_label().text), 30,
                 "the seconds label shows no seconds")
        main = self.probe.latest().main()
        image = self.screen.capture(main.inner[0], main.inner[1], main.inner[2] - main.inner[0],
                                    main.inner[3] - main.inner[1])
        before = Pixels(image)
        inset = 9
        box = lambda w, i=0: (w.left + i, w.top + i, w.right - i, w.bottom - i)  # noqa: E731
        fill_up, fill_down = contrast.dominant(before, box(up, inset)), contrast.dominant(before, box(down, inset))
        ratios.add("turned card against a face-down one", contrast.EDGE,
                   contrast.ratio(fill_up, fill_down), fill_up, fill_down)
        ratios.add("the turned card's number", contrast.TEXT, *contrast.text_against_fill(before, box(up, 4)))
        ratios.add("the seconds label", contrast.TEXT, *contrast.text_against_fill(before, box(label)))
        self.focus_card(beside)
        after = wait_for(lambda: (shot := Pixels(self.screen.capture(
            main.inner[0], main.inner[1], main.inner[2] - main.inner[0], main.inner[3] - main.inner[1]))) and
            contrast.colours(shot, box(down)) != contrast.colours(before, box(down)) and shot, 30,
            "no focus indicator showed on the focused card")
        ratios.add("the focus indicator against the card", contrast.EDGE,
                   *contrast.changed_against_before(before, after, box(down)))
        self.screen.screenshot(os.path.join(self.args.artifacts, f"contrast-{scheme}.png"))
        print(ratios)
        ratios.check(self.args.artifacts)
        # The same card twice: both face down again.
        self.click_card(turned)
        self.wait_judged(turned, turned)

    def answer_high_contrast(self, answer):
        with open(self.answer_file, "w", encoding="ascii") as out:
            out.write(answer)

    def tell_changed(self, what):
        """Tells the game that a setting ("setting": WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST) or
        the system's colours ("colours": WM_SYSCOLORCHANGE) changed, as Windows does."""
        done = subprocess.run([self.args.wine_run, self.args.probe, "changed", what], env=self.env,
                              capture_output=True, timeout=60)
        check(done.returncode == 0, f"the probe could not tell the game of the change ({what})")

    def scenario_contrast_system(self):
        """High contrast on (the test's answer) with Windows' High Contrast Black: every surface
        in the system's colours, light on dark, every ratio read from the screen."""
        self.deal(20)
        theme = HIGH_CONTRAST_THEMES["black"]
        self.measure_contrast("system-black", tuple(int(theme[15][i:i + 2], 16) for i in (0, 2, 4)))
        self.menu(1)
        self.exit_status(0)

    def scenario_contrast_own(self):
        """High contrast on while the system's colours are Wine's plain ones, no high-contrast
        set: the design's own high-contrast colours, dark on light, every ratio read from the
        screen."""
        self.deal(20)
        self.measure_contrast("own", tuple(design.OWN_HIGH_CONTRAST["button"]))
        self.menu(1)
        self.exit_status(0)

    def scenario_contrast_switch(self):
        """With High Contrast Black's colours but the setting off, the window is the design's:
        cards, edges, board and seconds in the design's colours. The setting turned on while the
        game runs (WM_SETTINGCHANGE) draws everything in the system's colours at once; turned
        off again (then WM_SYSCOLORCHANGE), the board is the design's again, pixel for pixel."""
        self.deal(20)
        shown = self.probe.latest().shown_cards()
        image = self.board_capture()
        card = shown[1]
        edges = [image.pixel(card.left, card.top + 10), image.pixel(card.left + 1, card.top + 10),
                 image.pixel(card.right - 1, card.top + 10), image.pixel(card.right - 2, card.top + 10)]
        wanted = [tuple(design.SYSTEM_COLOURS[name]) for name in
                  ("edge_light", "edge_highlight", "edge_dark_shadow", "edge_shadow")]
        check(edges == wanted, f"a card's edges are {edges}, not the design's {wanted}")
        check(image.pixel(card.left + 6, card.top + 6) == FACE_DOWN and
              image.pixel(card.right + 3, card.top + 10) == BOARD,
              "a face-down card or the board is not in the design's colour")
        picture = self.probe.latest().picture()
        outer = [image.pixel(picture.left + 20, picture.top), image.pixel(picture.left + 20, picture.top + 1)]
        wanted = [tuple(design.SYSTEM_COLOURS[name]) for name in ("edge_shadow", "edge_dark_shadow")]
        check(outer == wanted, f"the board's sunken edge is {outer}, not the design's {wanted}")
        wait_for(lambda: SECONDS_TEXT.match(self.probe.latest().seconds_label().text), 30,
                 "the seconds label shows no seconds")
        label = self.probe.latest().seconds_label()
        pixels = Pixels(self.screen.capture(label.left, label.top, label.right - label.left,
                                            label.bottom - label.top))
        _, fill, text = contrast.text_against_fill(pixels, (label.left, label.top, label.right, label.bottom))
        check((fill, text) == (FACE_DOWN, tuple(design.SYSTEM_COLOURS["button_text"])),
              f"the seconds are {text} on {fill}, not the design's")
        self.screen.screenshot(os.path.join(self.args.artifacts, "contrast-switch-design.png"))

        middle = ((card.left + card.right) // 2, (card.top + card.bottom) // 2)
        self.answer_high_contrast("1")
        self.tell_changed("setting")
        wait_for(lambda: self.board_capture().pixel(*middle) == (0, 0, 0) and
                 self.board_capture().pixel(card.left, middle[1]) == (255, 255, 255), 30,
                 lambda: f"with the setting turned on a face-down card shows "
                         f"{self.board_capture().pixel(*middle)}, not High Contrast Black's button")
        self.screen.screenshot(os.path.join(self.args.artifacts, "contrast-switch-system.png"))
        self.answer_high_contrast("0")
        self.tell_changed("colours")
        wait_for(lambda: self.board_capture().rgb == image.rgb, 30,
                 "with the setting turned off again the board is not the design's, pixel for pixel")
        self.menu(1)
        self.exit_status(0)

    @contextlib.contextmanager
    def listening(self, scenario):
        """A listener hooked to the game's events for the time of the block, its events logged
        to the artifacts as `<scenario>.events.jsonl`."""
        with open(os.path.join(self.args.artifacts, f"{scenario}.events.jsonl"), "w") as log:
            listener = Listener(self.args.wine_run, self.args.probe, log, self.env)
            try:
                wait_for(lambda: listener.listening, 30, "the listener did not hook the game's events")
                yield listener
            finally:
                listener.stop()

    def scenario_mismatch(self):
        """A reveal and a mismatch on screen: numbers and colours stay through the pause."""
        with self.listening("mismatch") as listener:
            self._mismatch_on_screen(listener)
        self.screen.click(*self.x_close_box())
        self.exit_status(0)

    def _mismatch_on_screen(self, listener):
        self.deal(20)
        numbers = {}
        shown = sorted(self.probe.latest().shown_cards())
        # Turn cards two by two until a mismatch, watching the second pick's pause.
        for first, second in zip(shown[0::2], shown[1::2]):
            self.click_card(first)
            numbers[first] = self.card_text(first)
            cards = self.probe.latest().cards()
            hwnd = {i: cards[i].hwnd for i in (first, second)}
            corners = [(cards[i].left + 5, cards[i].top + 5) for i in (first, second)]
            mark, heard = self.probe.count(), len(listener.heard())
            self.click_card(second)
            # The screen is looked at as soon as the click is sent, not after the probe has
            # caught up: on a busy machine its reading may come late in the pause.
            wait_for(lambda: [self.pixel(*corner) for corner in corners] == [REVEAL, REVEAL], 30,
                     lambda: "during the pause the cards did not both show the reveal colour; they "
                     f"show {[self.pixel(*corner) for corner in corners]}", interval=0.01)
            numbers[second] = self.card_text(second, since=mark)
            self.wait_judged(first, second)
            after = self.probe.since(mark)
            check(any(s.cards()[first].text and s.cards()[second].text for s in after),
                  "the two numbers were never on screen together")
            if numbers[first] != numbers[second]:
                # How long both showed is read from the game's own events, stamped when it
                # raised them: the second card's name changing to its number, then the first
                # change of either card back to face down.
                def changes():
                    names = [e for e in listener.heard()[heard:]
                             if e["event"] == "name" and e["hwnd"] in hwnd.values()]
                    up = next((n for n, e in enumerate(names) if e["hwnd"] == hwnd[second]), None)
                    return (names[up], names[up + 1]) if up is not None and len(names) > up + 1 else None
                up, down = wait_for(changes, 30, "the game raised no name changes for the turn and the "
                                    f"mismatch of cards {first} and {second}")
                span = (down["time"] - up["time"]) / 1000
                check(span >= 0.2, f"the numbers showed together for only {span:.3f} s")
                print(f"the mismatched numbers showed together for {span:.3f} s")
                cards = self.probe.latest().cards()
                check(cards[first].visible and cards[second].visible, "a mismatched card left the board")
                colours = [self.pixel(*corner) for corner in corners]
                check(colours == [FACE_DOWN, FACE_DOWN], f"after the mismatch the cards show {colours}")
                return
        raise E2EFailure("ten pairs in a row matched; no mismatch was seen")

    def scenario_uncovered(self):
        """A window mapped over the board and taken away during the pause: the board is painted
        again at once, with both numbers still showing, not only once the pair is judged."""
        self.deal(20)
        shown = sorted(self.probe.latest().shown_cards())
        screen = self.screen.connection.screen()
        tries = []
        for first, second in zip(shown[0::2], shown[1::2]):
            self.click_card(first)
            self.card_text(first)
            snapshot = self.probe.latest()
            cards, picture = snapshot.cards(), snapshot.picture()
            corners = [(cards[i].left + 5, cards[i].top + 5) for i in (first, second)]
            cover = self.screen.root.create_window(
                picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top, 0,
                screen.root_depth, background_pixel=screen.black_pixel, override_redirect=True)
            try:
                self.click_card(second)
                wait_for(lambda: [self.pixel(*corner) for corner in corners] == [REVEAL, REVEAL], 30,
                         "the second pick did not show the reveal colour", interval=0.005)
                cover.map()
                self.screen.connection.sync()
                wait_for(lambda: self.pixel(*corners[0]) == (0, 0, 0), 10, "the cover did not show",
                         interval=0.002)
            finally:
                cover.destroy()
                self.screen.connection.sync()

            def painted_again():
                colours = [self.pixel(*corner) for corner in corners]
                return colours if (0, 0, 0) not in colours else None
            colours = wait_for(painted_again, 30, "the board was never painted again after the cover left",
                               interval=0.002)
            self.wait_judged(first, second)
            if colours == [REVEAL, REVEAL]:
                self.menu(1)
                self.exit_status(0)
                return
            # Painted only by the judgement (face down, or gone as a pair): a busy machine may
            # have let the pause end before the cover went; the next two cards try again.
            tries.append(colours)
        raise E2EFailure(f"the board was painted again only after each pause: {tries}")

    def x_close_box(self):
        left, top, width, _ = self.screen.frame(self.x_window())
        inside_left, inside_top, _, _ = self.screen.geometry(self.x_window())
        title_height = inside_top - top
        return (left + width - title_height // 2 - 1, top + title_height // 2)

    def scenario_mouse20(self):
        """A whole 20-card game by mouse to the completion message; the close box ends with 0."""
        self.deal(20)
        self.play(self.click_card)
        self.check_completion()
        self.screen.click(*self.x_close_box())
        self.exit_status(0)

    def scenario_mouse36(self):
        """A whole 36-card game by mouse; Exit ends with 0."""
        self.deal(36)
        self.play(self.click_card)
        self.check_completion()
        self.menu(1)
        self.exit_status(0)

    def keyboard_focus_in_game(self):
        """Waits until the keyboard focus is in the game's window, where its keys go. A window
        that lost it (to nothing: another program of the prefix starting, on a busy machine) is
        activated through the window manager, as a player clicks its title bar."""
        # Wine keeps the thread's focus window when the X server's focus has gone elsewhere, so
        # both are looked at: the keys go where the X server sends them.
        window = self.x_window()

        def in_game():
            s = self.probe.latest()
            return s is not None and s.focus != "0" and self.screen.has_focus(window)

        try:
            wait_for(in_game, 5, "")
            return
        except E2EFailure:
            pass
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window.id)],
                       env=self.env, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(in_game, 30, "the game's window had no keyboard focus, and did not get it back when it was "
                              "activated")

    def focus_card(self, index):
        """Moves the focus to card `index` with Tab or Shift+Tab, one card of reading order a press."""
        def on_a_card(s):
            return any(card.hwnd == s.focus for card in s.shown_cards().values())

        for _ in range(80):
            self.keyboard_focus_in_game()
            # After a pair the game moves the focus on to the next card once the judgement is
            # over: a Tab reckoned from the card that left would be reckoned from the wrong place.
            try:
                self.probe.wait(on_a_card, 5, "")
            except E2EFailure:
                pass  # the focus is on no card: Tab starts from the first
            s = self.probe.latest()
            shown = s.shown_cards()
            order = sorted(shown, key=lambda i: (shown[i].top, shown[i].left))
            focused = next((i for i in order if shown[i].hwnd == s.focus), None)
            if focused == index:
                return
            if focused is None:
                key, expected = "Tab", order[0]
            else:
                at, goal = order.index(focused), order.index(index)
                forward = (goal - at) % len(order) <= len(order) // 2
                key = "Tab" if forward else "shift+Tab"
                expected = order[(at + (1 if forward else -1)) % len(order)]
            before = s.focus
            step(lambda: self.screen.key(key),
                 lambda: (self.probe.latest() or s).focus == shown[expected].hwnd,
                 f"{key} did not move the focus to card {expected}, the next in reading order",
                 lost=lambda: (self.probe.latest() or s).focus == before)
        raise E2EFailure(f"the focus never reached card {index}")

    def scenario_keyboard(self):
        """A keyboard-only game: the menu by F10, Tab between cards, Space and Enter turn them."""
        self.deal(20, keyboard=True)
        turn = iter(["space", "Return"] * 100)

        def pick(index):
            self.focus_card(index)
            self.screen.key(next(turn))
            self.clicks += 1
        self.play(pick)
        self.check_completion()
        self.open_game_menu_by_keys()
        self.screen.key("Down")
        self.screen.key("Return")
        self.exit_status(0)

    def scenario_queued(self):
        """Clicks made during the pause are handled afterwards, in their order."""
        self.deal(20)
        a, b, c, d, e = 1, 2, 3, 4, 5
        cards = self.probe.latest().cards()
        self.click_card(a)
        self.card_text(a)
        mark = self.probe.count()
        # The second pick starts the pause; the next three clicks, at a quick player's pace,
        # fall inside it.
        self.click_card(b)
        self.card_text(b)
        for index in (c, d, e):
            self.screen.click(cards[index].left + 12, cards[index].top + 10)
            self.clicks += 1
            time.sleep(0.04)
        now = self.probe.latest().cards()
        check(now[a].text and now[b].text and not now[c].text,
              "the clicks were not all made during the pause of the first pair")

        def settled(s):
            now = s.cards()
            return now[e].visible and now[e].text and all(
                not card.text for i, card in now.items() if i != e and card.visible)
        self.probe.wait(settled, 30, "after the queued clicks the last card alone should show its number")
        history = self.probe.since(mark)
        pairs = [s for s in history if s.cards()[c].text and s.cards()[d].text]
        check(pairs, "the third and fourth clicks were never judged as one pair")
        first_e = next(i for i, s in enumerate(history) if s.cards()[e].text)
        check(first_e > history.index(pairs[0]), "the fifth click was handled before the third and fourth")
        time.sleep(0.5)
        s = self.probe.latest()
        check([i for i, card in s.cards().items() if card.text] == [e], "more than one card stays turned")
        self.menu(1)
        self.exit_status(0)

    def scenario_dpi(self):
        """At a higher DPI the window, the board and the cards grow by the same factor."""
        dpi = self.args.dpi
        check(self.probe.header["dpi"] == dpi, f"the system runs at {self.probe.header['dpi']} DPI, not {dpi}")
        main = self.probe.latest().main()
        size = (main.inner[2] - main.inner[0], main.inner[3] - main.inner[1])
        check(size == scaled(CLIENT_TWIPS, dpi), f"the client area is {size} at {dpi} DPI")
        for cards in (20, 36):
            shown = self.deal(cards, dpi=dpi)
            picture = self.probe.latest().picture()
            place = (picture.left - main.inner[0], picture.top - main.inner[1])
            check(place == scaled(BOARD_TWIPS, dpi), f"the board stands at {place} at {dpi} DPI")
            sizes = {(c.right - c.left, c.bottom - c.top) for c in shown.values()}
            check(sizes == {scaled(CARD_TWIPS, dpi)}, f"the cards measure {sizes} at {dpi} DPI")
        self.screen.screenshot(os.path.join(self.args.artifacts, f"dpi{dpi}.png"))
        self.menu(1)
        self.exit_status(0)

    def scenario_fault(self):
        """A card closed from outside makes the re-deal fault outside any trap: box, then status 1."""
        shown = self.deal(20)
        victim = shown[5]
        subprocess.run([self.args.wine_run, self.args.probe, "close", victim.hwnd], check=True, timeout=60,
                       env=self.env)
        self.probe.wait(lambda s: 5 not in s.cards() or not s.cards()[5].visible, 30,
                        "the closed card is still there")
        self.menu(0, 0)  # 20 Twins again: the re-deal
        box = self.probe.wait(lambda s: s.box(), 30, "no message box showed")
        check(box.text == design.APPLICATION_NAME, f"the box's caption is {box.text!r}, not the application's name")
        texts = [w.text for w in self.probe.latest().windows if w.parent == box.hwnd and w.text]
        check("Card 5 cannot be destroyed" in texts, f"the box reads {texts}")
        buttons = [w.text for w in self.probe.latest().windows
                   if w.parent == box.hwnd and w.__dict__["class"] == "Button" and w.visible]
        check(buttons == ["OK"], f"the box's buttons are {buttons}, not OK alone")
        check(self.game.poll() is None, "the game ended before its box was answered")
        self.screen.key("Return")
        self.exit_status(1)

    def scenario_closebox(self):
        """The window closed from outside while a trapped fault's box is open ends with 0."""
        shown = self.deal(20)
        subprocess.run([self.args.wine_run, self.args.probe, "close", shown[5].hwnd], check=True, timeout=60,
                       env=self.env)
        self.probe.wait(lambda s: 5 not in s.cards() or not s.cards()[5].visible, 30,
                        "the closed card is still there")
        self.menu(0, 1)  # 36 Twins: its fresh deal, inside its trap, destroys the 20 cards
        box = self.probe.wait(lambda s: s.box(), 30, "no message box showed")
        texts = [w.text for w in self.probe.latest().windows if w.parent == box.hwnd and w.text]
        check("Card 5 cannot be destroyed" in texts, f"the box reads {texts}")
        buttons = [w.text for w in self.probe.latest().windows
                   if w.parent == box.hwnd and w.__dict__["class"] == "Button" and w.visible]
        check(buttons == ["OK"], f"the box's buttons are {buttons}, not OK alone")
        subprocess.run([self.args.wine_run, self.args.probe, "close", self.probe.latest().main().hwnd],
                       check=True, timeout=60, env=self.env)
        self.exit_status(0)

    def grid_places(self, shown):
        """Card index to (row, column), 1-based, from where the cards stand."""
        rows = sorted({c.top for c in shown.values()})
        columns = sorted({c.left for c in shown.values()})
        return {i: (rows.index(c.top) + 1, columns.index(c.left) + 1) for i, c in shown.items()}

    def names(self):
        out = subprocess.run([self.args.wine_run, self.args.probe, "names"], check=True, timeout=60,
                             env=self.env, capture_output=True, text=True).stdout
        return {entry["id"] - FIRST_CARD_ID: entry for entry in json.loads(out)}

    def scenario_reader(self):
        """A keyboard game as a screen reader follows it from another process, through oleacc and
        WinEvents: every card's name, role and place; the focus after a deal, an arrow key and a
        pair; each turned number, each judgement and the completion message as alerts."""
        with self.listening("reader") as listener:
            self._play_by_reader(listener)
        print("skipped: UI Automation notifications. Wine 8.0's uiautomationcore has no "
              "UiaRaiseNotificationEvent, so only the MSAA path (alerts, names, focus) is checked here")

    def _focus_events(self, listener, since):
        return [e for e in listener.heard()[since:] if e["event"] == "focus"]

    def _play_by_reader(self, listener):
        shown = self.deal(20, keyboard=True)
        # Events name windows; the listener reads ids late, when a card may be gone already.
        hwnd = {index: card.hwnd for index, card in shown.items()}
        places = self.grid_places(shown)
        by_place = {place: index for index, place in places.items()}
        # Every card's object, read from outside: face down, a push button, its place.
        names = self.names()
        check(sorted(names) == list(range(1, 21)), f"the cards' objects are {sorted(names)}")
        for index, entry in names.items():
            row, column = places[index]
            wanted = ("Face-down card", ROLE_PUSHBUTTON, f"row {row}, column {column}")
            got = (entry["name"], entry["role"], entry["description"])
            check(got == wanted, f"card {index} reads {got}, not {wanted}")
        # The focus is on the first card of the new board, and says so.
        first = by_place[(1, 1)]

        def focused_on(index, since):
            def found():
                return next((e for e in self._focus_events(listener, since)
                             if e["hwnd"] == hwnd[index]), None)
            return wait_for(found, 30, f"no focus event on card {index} (heard "
                            f"{[(e['id'], e['name']) for e in self._focus_events(listener, since)]})")
        event = focused_on(first, 0)
        check((event["name"], event["role"], event["description"]) ==
              ("Face-down card", ROLE_PUSHBUTTON, "row 1, column 1"),
              f"the first card's focus event reads {event}")
        # The arrow keys move by row and column.
        for key, place in (("Right", (1, 2)), ("Down", (2, 2)), ("Left", (2, 1)), ("Up", (1, 1))):
            mark = len(listener.heard())
            self.screen.key(key)
            event = focused_on(by_place[place], mark)
            check(event["description"] == f"row {place[0]}, column {place[1]}",
                  f"{key} gave the focus to {event['description']!r}")
        # The moves from here are reckoned from the probe's reading of the focus, which on a busy
        # machine comes later than the reader's event: wait until it shows the same card.
        self.probe.wait(lambda s: s.focus == hwnd[first], 30,
                        f"the probe did not see the focus back on card {first} after the arrow keys")

        picks = []
        turn = iter(["Return", "space"] * 100)

        def pick(index):
            self.focus_card(index)
            mark = len(listener.heard())
            self.screen.key(next(turn))
            self.clicks += 1
            picks.append((index, mark))
        numbers = {}
        watched = self.probe.count()
        self.play(pick)
        for snapshot in self.probe.since(watched):
            for index, card in snapshot.cards().items():
                if card.text:
                    numbers[index] = card.text
        complete = self.probe.latest().complete_label().text
        self.check_completion()
        wait_for(lambda: any(e["event"] == "alert" and e["name"] == complete for e in listener.heard()), 5,
                 "the completion message was not announced")
        heard = listener.heard()

        # What was said, in order: each number as it turned, each judgement, the message.
        wanted = []
        for (a, _), (b, _) in zip(picks[0::2], picks[1::2]):
            x, y = numbers[a], numbers[b]
            wanted += [x, y, f"Pair, {x} and {y}" if x == y else f"No pair, {x} and {y}"]
        wanted.append(complete)
        alerts = [e for e in heard if e["event"] == "alert"]
        said = [e["name"] for e in alerts]
        check(said == wanted, f"the announcements were {said}, not {wanted}")
        check(all(e["role"] == ROLE_ALERT for e in alerts), "an announcement is not an alert")
        # The second number is announced before the pause: its alert comes a pause before the
        # judgement's.
        gaps = [alerts[3 * i + 2]["time"] - alerts[3 * i + 1]["time"] for i in range(len(picks) // 2)]
        check(min(gaps) >= 250, f"a second number was announced only {min(gaps)} ms before its judgement")
        print(f"second number to judgement: {min(gaps)}..{max(gaps)} ms over {len(gaps)} picks")
        # Each turned card's name changed to its number.
        for index, mark in picks:
            names_after = [e for e in heard[mark:] if e["event"] == "name" and e["object"] == OBJID_CLIENT
                           and e["hwnd"] == hwnd[index]]
            check(names_after, f"no name change of card {index} after it was turned")
        # After a pair the focus is on the next card; after the last, on the completion message.
        judged = [(alerts[3 * i + 2], picks[2 * i + 1][0], picks[2 * i][0]) for i in range(len(picks) // 2)]
        order = sorted(places, key=lambda i: places[i])  # reading order of the board
        left = set()
        for judgement, second, first_pick in judged:
            if not judgement["name"].startswith("Pair"):
                continue
            left |= {first_pick, second}
            at = order.index(second)
            expected = next((i for i in order[at + 1:] + order[:at] if i not in left), None)
            at = heard.index(judgement)
            before = [e for e in heard[:at] if e["event"] == "focus"]
            check(before, f"no focus event before {judgement['name']!r}")
            moved = before[-1]
            check(moved["hwnd"] != hwnd[second], f"the focus stayed on the pair's card {second}")
            if judgement is judged[-1][0]:
                check((moved["class"], moved["name"]) == ("Static", complete),
                      f"after the last pair the focus is on {moved['class']} {moved['name']!r}")
            else:
                # The event names the window; its object is read when the listener gets to it,
                # which on a busy machine may be after the game has ended and its cards have
                # left the board (id 0): the role is checked while the card was still there.
                read_in_play = moved["id"] != 0
                check(moved["hwnd"] == hwnd[expected] and (not read_in_play or moved["role"] == ROLE_PUSHBUTTON),
                      f"after {judgement['name']!r} the focus is on window {moved['hwnd']} "
                      f"({moved['description']!r}, role {moved['role']}), not on card {expected} at "
                      f"row {places[expected][0]}, column {places[expected][1]}")
        self.menu(1)
        self.exit_status(0)

    def scenario_heldenter(self):
        """Enter held on a card for a second and a half, long past the keyboard's auto-repeat,
        turns it once: one number is announced and no judgement of the same card twice."""
        log = open(os.path.join(self.args.artifacts, "heldenter.events.jsonl"), "w")
        listener = Listener(self.args.wine_run, self.args.probe, log, self.env)
        try:
            wait_for(lambda: listener.listening, 30, "the listener did not hook the game's events")
            shown = self.deal(20, keyboard=True)
            first = self.probe.wait(lambda s: next((i for i, c in s.shown_cards().items() if c.hwnd == s.focus),
                                                   None), 5, "no card has the focus after the deal")
            mark = len(listener.heard())
            subprocess.run(["xdotool", "keydown", "Return"], env=self.env, check=True, timeout=30)
            time.sleep(1.5)  # the key held: the input itself, not a wait
            subprocess.run(["xdotool", "keyup", "Return"], env=self.env, check=True, timeout=30)
            number = self.card_text(first)
            # Keys are handled in order: once the Tab after the release has moved the focus,
            # every repeat of Enter has been handled.
            self.screen.key("Tab")
            wait_for(lambda: any(e["event"] == "focus" and e["hwnd"] != shown[first].hwnd
                                 for e in listener.heard()[mark:]), 10, "Tab after the held Enter moved no focus")
            said = [e["name"] for e in listener.heard()[mark:] if e["event"] == "alert"]
            check(said == [number], f"a held Enter made {said} be said, not one number {number!r}")
            cards = self.probe.latest().cards()
            check([i for i, c in cards.items() if c.text] == [first], "more than the held card is turned")
        finally:
            listener.stop()
            log.close()
        self.menu(1)
        self.exit_status(0)

    # --- an object kept across a deal; a flood of input and a close during the pause ----------

    def scenario_keep(self):
        """A card's object, kept by a screen reader across a deal that reuses its window, answers
        nothing once its card has gone; its press does nothing to the new board; a new object of
        the window is the new card's."""
        shown = self.deal(20)
        places = self.grid_places(shown)
        index = next(i for i, place in places.items() if place == (4, 2))
        window = shown[index].hwnd
        keeper = subprocess.Popen([self.args.wine_run, self.args.probe, "keep", window], env=self.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, encoding="utf-8")
        with ended_on_leaving(keeper):
            held = json.loads(keeper.stdout.readline() or "null")
            check(held is not None, "the probe took no object of the card")
            got = (held["name"], held["role"], held["description"])
            wanted = ("Face-down card", ROLE_PUSHBUTTON, "row 4, column 2")
            check(got == wanted, f"card {index}'s object reads {got}, not {wanted}")
            new_board = self.deal(36)
            now = self.probe.latest().cards()
            reused = next((i for i, card in now.items() if card.hwnd == window), None)
            check(reused is not None, f"card {index}'s window serves no card of the new board")
            keeper.stdin.write("again\n")
            keeper.stdin.flush()
            after = json.loads(keeper.stdout.readline() or "null")
            check(after is not None, "the probe read nothing after the deal")
            keeper.wait(timeout=30)
        self.log.write(json.dumps({"kept": held, "after": after}) + "\n")
        answers = {call: answer["hr"] for call, answer in after["calls"].items()}
        wrong = {call: hr for call, hr in answers.items() if hr not in (CO_E_OBJNOTCONNECTED, E_FAIL)}
        check(not wrong, f"the object of card {index}, whose window is card {reused}'s now, answers "
              f"{wrong} ({ {c: a.get('text') for c, a in after['calls'].items() if a.get('text')} })")
        texts = {call: answer["text"] for call, answer in after["calls"].items() if answer.get("text")}
        check(not texts, f"the object of a card gone reads {texts}")
        row, column = self.grid_places(new_board)[reused]
        fresh = after["fresh"]
        check((fresh["id"] - FIRST_CARD_ID, fresh["name"], fresh["description"]) ==
              (reused, "Face-down card", f"row {row}, column {column}"),
              f"a new object of the window reads {fresh}, not card {reused} at row {row}, column {column}")
        check(held["defaultAction"] == "Press",
              f"while its card was there, the object offered {held['defaultAction']!r}, not a press")
        # The press of the object kept took nothing on the new board: once a click has turned a
        # card (the press, posted before it, would have been handled first), that card alone shows.
        target = next(i for i in sorted(new_board) if i != reused)
        self.click_card(target)
        self.card_text(target)
        turned = [i for i, card in self.probe.latest().cards().items() if card.text]
        check(turned == [target], f"after one click the cards {turned} show a number, not card {target} alone")
        self.menu(1)
        self.exit_status(0)

    # --- a card that has left the board; hostile messages ------------------------------------

    def take_pair(self):
        """Turns cards by mouse until a pair has left the board; returns its two cards."""
        seen = {}  # index -> number, of the cards seen face up
        while True:
            shown = self.probe.latest().shown_cards()
            by_number = {}
            for index, number in seen.items():
                if index in shown:
                    by_number.setdefault(number, []).append(index)
            pair = next((cards for cards in by_number.values() if len(cards) == 2), None)
            if pair:
                first, second = pair
                self.click_card(first)
                self.card_text(first)
                self.click_card(second)
                self.card_text(second)
            else:
                unknown = [i for i in sorted(shown) if i not in seen]
                first = unknown[0]
                self.click_card(first)
                seen[first] = self.card_text(first)
                second = next((i for i in by_number.get(seen[first], []) if i != first), unknown[1])
                self.click_card(second)
                seen[second] = self.card_text(second)
            self.wait_judged(first, second)
            if seen.get(first) == seen.get(second):
                return first, second

    def keep_object(self, hwnd):
        """What a card's object reads, and then what each of its calls answers (its press
        included), from the probe's `keep`."""
        keeper = subprocess.Popen([self.args.wine_run, self.args.probe, "keep", hwnd], env=self.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, encoding="utf-8")
        with ended_on_leaving(keeper):
            held = json.loads(keeper.stdout.readline() or "null")
            check(held is not None, f"the probe took no object of window {hwnd}")
            keeper.stdin.write("again\n")
            keeper.stdin.flush()
            after = json.loads(keeper.stdout.readline() or "null")
            check(after is not None, f"the probe read nothing of window {hwnd}'s calls")
            keeper.wait(timeout=30)
        self.log.write(json.dumps({"object": hwnd, "held": held, "after": after}) + "\n")
        return held, after["calls"]

    def scenario_leftcard(self):
        """A card that has left the board (a pair taken) answers through MSAA with no number and
        no default action, and its press fails and turns nothing; a card on the board offers
        its press, which turns it."""
        self.deal(20)
        first, second = self.take_pair()
        cards = self.probe.latest().cards()
        check(not cards[first].visible and not cards[second].visible, "the pair is still on the board")
        check(cards[first].text, f"card {first} that left no longer holds its caption")
        for index in (first, second):
            held, calls = self.keep_object(cards[index].hwnd)
            check(held["name"] == "" and held["defaultAction"] == "",
                  f"card {index}, which has left the board, reads {held['name']!r} and offers "
                  f"{held['defaultAction']!r}")
            answers = {call: (calls[call]["hr"], calls[call].get("text")) for call in ("name", "defaultAction")}
            check(answers == {"name": (S_FALSE, ""), "defaultAction": (S_FALSE, "")},
                  f"card {index}, which has left the board, answers {answers}, not S_FALSE and no text")
            press = calls["doDefaultAction"]["hr"]
            check(press == DISP_E_MEMBERNOTFOUND,
                  f"the press of card {index}, which has left the board, answered {press}")
        time.sleep(0.5)  # a press posted would have turned a card by now
        turned = [i for i, card in self.probe.latest().cards().items() if card.visible and card.text]
        check(turned == [], f"after the presses of a pair that left, the cards {turned} show a number")
        on_board = sorted(self.probe.latest().shown_cards())[0]
        held, calls = self.keep_object(self.probe.latest().cards()[on_board].hwnd)
        check((held["name"], held["defaultAction"]) == ("Face-down card", "Press"),
              f"card {on_board} on the board reads {held['name']!r} and offers {held['defaultAction']!r}")
        check(calls["doDefaultAction"]["hr"] == S_OK, f"the press of card {on_board} answered "
              f"{calls['doDefaultAction']['hr']}")
        self.card_text(on_board)
        self.menu(1)
        self.exit_status(0)

    def scenario_hostile(self):
        """Messages that carry pointers and handles, posted and sent by another program with null
        and garbage in them, before a deal and on a dealt board: the program lives on, its window
        stays where and as it was, and a whole game is then played to its end."""
        before = self.probe.latest().main()
        reports = []
        for when in ("before a deal", "on a dealt board"):
            if reports:
                self.deal(20)
            out = subprocess.run([self.args.wine_run, self.args.probe, "hostile"], env=self.env,
                                 capture_output=True, text=True, encoding="utf-8", timeout=120)
            report = json.loads(out.stdout.splitlines()[-1]) if out.stdout.strip() else None
            self.log.write(json.dumps({"hostile": report, "when": when}) + "\n")
            check(self.game.poll() is None, f"the game ended ({self.game.poll()}) under the messages "
                  f"posted {when}: {report}")
            check(report is not None and report["answers"],
                  f"the game did not answer after the messages posted {when}: {report}, {out.stderr[-500:]}")
            check(report["posted"] > 0, f"no message could be posted {when}: {report}")
            reports.append(report)
        print(f"messages posted: {reports[-1]['postedMessages']}; "
              f"{reports[-1]['posted']} posted, {reports[-1]['refused']} refused, {reports[-1]['sent']} sent")
        after = self.probe.latest().main()
        check((after.left, after.top, after.right, after.bottom, after.text) ==
              (before.left, before.top, before.right, before.bottom, before.text),
              f"the window moved or changed: {before} then {after}")
        # Still playable: the board as dealt, then the whole game.
        self.deal(20)
        self.play(lambda index: self.click_card(index))
        self.check_completion()
        self.menu(1)
        self.exit_status(0)

    def scenario_flood(self):
        """10,000 clicks and key presses posted on six cards during one judgement pause, then a
        WM_CLOSE: the program ends soon after the pause with status 0, and the pair was judged."""
        self.deal(20)
        flooder = subprocess.Popen([self.args.wine_run, self.args.probe, "flood"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                   encoding="utf-8")
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(flooder.stdout), daemon=True)
        reader.start()
        with ended_on_leaving(flooder):
            wait_for(lambda: lines or flooder.poll() is not None, 60, "the flooding probe did not start")
            check(lines and json.loads(lines[0]).get("ready"), "the flooding probe found no game window")
            mark = self.probe.count()
            # The probe floods once it sees a pause; one that a busy machine kept it from seeing
            # is followed by the next pick of two cards on the board.
            for _ in range(8):
                shown = sorted(self.probe.latest().shown_cards())
                first, second = shown[0], shown[1]
                self.click_card(first)
                self.card_text(first)
                self.click_card(second)
                try:
                    wait_for(lambda: len(lines) > 1 or flooder.poll() is not None, 5, "")
                    break
                except E2EFailure:
                    self.wait_judged(first, second)
            check(len(lines) > 1, "the probe saw no pause in 8 picks")
            # Posting takes about a second, more on a busy machine.
            wait_for(lambda: len(lines) > 2 or flooder.poll() is not None, 60, "the flood was not posted")
            report = json.loads(lines[2]) if len(lines) > 2 else None
            posted_at = time.monotonic()
            check(report is not None, "the flood was not posted")
            flooder.wait(timeout=30)
        self.log.write(json.dumps({"flood": report}) + "\n")
        check(report["posted"] == 10000 and report["close"], f"the probe posted {report}")
        ceiling = 30
        try:
            status = self.game.wait(timeout=ceiling)
        except subprocess.TimeoutExpired:
            raise E2EFailure(f"the game did not end within {ceiling} s of a WM_CLOSE behind 10,000 posted messages")
        ended = time.monotonic() - posted_at
        check(status == 0, f"the game ended with status {status}, not 0")
        # The board as it last stood still (its cards unchanged for 100 ms or more: in a pause or
        # between clicks, not half laid out; the posted keys move the focus all the while):
        # every card that left the board left with its partner of the same number, at most the
        # two cards of a pause show a number, and no fault box ever showed.
        wait_for(lambda: self.probe.latest() is not None and not self.probe.latest().windows, 10,
                 "the probe still sees the game's window")
        history = self.probe.since(mark)
        check(not any(s.box() for s in history if s.windows), "a message box showed during the flood")

        def board(snapshot):
            return sorted((i, card.text, card.visible) for i, card in snapshot.cards().items())

        steady = []
        for n, s in enumerate(history):
            changed = next((later for later in history[n + 1:]
                            if not later.windows or board(later) != board(s)), None)
            if s.windows and len(s.cards()) == 20 and changed and changed.time - s.time >= 100:
                steady.append(s)
        check(steady, "the probe saw no board standing still after the second pick")
        last = steady[-1].cards()
        left = sorted(card.text for card in last.values() if not card.visible)
        check(left[0::2] == left[1::2], f"the cards that left the board do not pair up: {left}")
        turned = sorted(i for i, card in last.items() if card.visible and card.text)
        check(len(turned) <= 2, f"the cards {turned} show a number at once")
        print(f"posting took {report['postingMs']} ms (all in the pause: {report['inPause']}); "
              f"the game ended {ended:.2f} s after the close was posted")


@contextlib.contextmanager
def ended_on_leaving(process):
    """Ends a probe that still runs when the block is left, however it is left."""
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
        process.wait(timeout=10)


def set_dpi(args, dpi):
    """The DPI that Wine gives programs started from now on in the prefix."""
    subprocess.run([args.wine_run, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"], check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--display-file", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--dpi", type=int, default=96, help="the screen's DPI for the game's run")
    args = parser.parse_args()
    set_dpi(args, args.dpi)
    try:
        run = Run(args)
    except E2EFailure as failure:
        set_dpi(args, 96)
        print(f"FAIL ({args.scenario}): {failure}; artifacts: {args.artifacts}", file=sys.stderr)
        return 1
    except BaseException:
        set_dpi(args, 96)
        print(f"FAIL ({args.scenario}): the game did not start; artifacts: {args.artifacts}", file=sys.stderr)
        raise
    try:
        getattr(run, f"scenario_{args.scenario}")()
    except E2EFailure as failure:
        shot = os.path.join(args.artifacts, f"{args.scenario}-failure.png")
        run.screen.screenshot(shot)
        print(f"FAIL ({args.scenario}): {failure}; artifacts: {args.artifacts} (screenshot {shot})",
              file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        print(f"FAIL ({args.scenario}): unexpected error; artifacts: {args.artifacts}", file=sys.stderr)
        return 1
    finally:
        run.close()
        set_dpi(args, 96)
    print(f"ok ({args.scenario})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
