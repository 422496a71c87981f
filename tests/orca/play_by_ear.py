#!/usr/bin/python3
"""A whole 20-card game played from what Orca says, keys only.

    play_by_ear.py GAME_BINARY ARTIFACT_DIR qt|web|wayland

qt: the Qt program on Xvfb, keys only. web: the page (GAME_BINARY is its HTML file) in
Chromium with a window on Xvfb, keys only. wayland: the Qt program as a native client of a
headless Weston, cards turned with their accessible "Press" action (nothing can type into a
native Wayland client from outside), Orca on XWayland's display.

The player knows only what it hears in the speech that reached speech-dispatcher: the place
of the card with the focus ("row 2, column 3"), the number of each card it turns, each
judgement, and the completion message. It keeps a map of the numbers it has heard, takes a
pair when it knows one, and otherwise turns a card it has not heard yet. Every turned card
must be heard with its number, every second pick with a judgement that agrees with what was
heard, and the completion message with the number of cards the player turned.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..")]

import keys  # noqa: E402
from harness import design, reader  # noqa: E402
from harness.desktop import E2EFailure, report, step, wait_for  # noqa: E402

GAME, NEW_GAME, TWIN20, TWIN36 = (design.MENU[key] for key in ("game", "new_game", "twin20", "twin36"))

ROWS, COLUMNS = 4, 5
PLACE = re.compile(r"\brow (\d+), column (\d+)\b")
NUMBER = re.compile(r"^(?:notification )?(\d+)\.?$")
JUDGEMENT = re.compile(r"^(?:notification )?(Pair|No pair), (\d+) and (\d+)\.?$")
COMPLETE = re.compile(r"You have completed the game in (\d+) Seconds and (\d+) Attempts\.")


class Ear:
    """Reads the speech file from where it last stopped."""

    def __init__(self, orca_desktop):
        self.desktop = orca_desktop
        self.heard = 0
        self.skipped = []  # the utterances that the last wait passed over

    def wait(self, pattern, timeout, what):
        """The first match of `pattern` among the utterances not read yet; those before it
        are skipped."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.take(pattern)
            if found:
                return found
            if time.monotonic() > deadline:
                raise E2EFailure(f"Orca did not say {what} within {timeout} s; it said "
                                 f"{self.desktop.spoken()[self.heard:]!r} since")
            time.sleep(0.02)

    def take(self, pattern):
        """The first match of `pattern` among the utterances not read yet, or None at once."""
        spoken = self.desktop.spoken()
        for position in range(self.heard, len(spoken)):
            found = pattern.search(spoken[position])
            if found:
                self.skipped = spoken[self.heard:position]
                self.heard = position + 1
                return found
        return None

    def settled(self, quiet=1.0, timeout=20):
        """Waits until nothing new has been said for `quiet` seconds; returns what was said
        since the last wait, and reads on from there."""
        deadline = time.monotonic() + timeout
        count, since = len(self.desktop.spoken()), time.monotonic()
        while time.monotonic() - since < quiet:
            if time.monotonic() > deadline:
                raise E2EFailure(f"Orca did not fall silent within {timeout} s")
            time.sleep(0.05)
            now = len(self.desktop.spoken())
            if now != count:
                count, since = now, time.monotonic()
        spoken = self.desktop.spoken()
        said, self.heard = spoken[self.heard:], len(spoken)
        return said


class Player:
    def __init__(self, orca_desktop, keyboard, web=False):
        self.web = web
        self.ear = Ear(orca_desktop)
        self.keyboard = keyboard
        self.known = {}  # (row, column) -> number heard
        self.gone = set()
        self.place = None
        self.clicks = 0
        self.turns = 0
        self.tabs_unheard = 0
        self.hears_places = True
        self.tree = None  # where the test looks at the program, never to choose a move
        self.mismatches = 0
        self.heard_while_shown = 0
        self.cards = {}  # (row, column) -> the card's accessible object, for the test's own look
        self.last_turned = None

    def hear_place(self, what):
        found = self.ear.wait(PLACE, 30, what)
        self.place = (int(found.group(1)), int(found.group(2)))
        return self.place

    def deal(self):
        if self.web:
            self.deal_on_page()
        else:
            self.deal_from_menu_bar()
        if self.hear_place("the first card's place after the deal") != (1, 1):
            raise E2EFailure(f"after the deal the focus is on {self.place}, not on row 1, column 1")
        if self.tree is not None:
            self.map_cards()

    def deal_on_page(self):
        """Enter, Right, Enter from the menu bar's Game, in focus mode. Orca reads a page in
        browse mode, where it keeps the arrow keys to itself: Orca+A hands them to the page.
        The page starts with the focus on the menu bar's "Game". Orca may fall back to browse
        mode on the way (a slow machine: it then says "Browse mode" where it would name the
        submenu's first item); the player turns focus mode on again and steps down and back up
        the submenu to hear where the focus is."""
        # Orca says "Finished loading" when it sees the page load; when the page was loaded
        # before Orca looked at it (a busy machine), it says only the page's summary.
        self.ear.wait(re.compile(r"^(Finished loading|Page has \d+ )"), 30, "that the page has loaded")
        self.focus_mode()
        self.keyboard.press("Return")
        self.ear.wait(re.compile(rf"^{re.escape(NEW_GAME)}\b"), 30, NEW_GAME)
        self.keyboard.press("Right")
        found = self.ear.wait(re.compile(rf"^({re.escape(TWIN20)}\b|Browse mode)"), 30, TWIN20)
        if found.group(1) == "Browse mode":
            # A slowed Orca took the focus's move into the submenu for a move out of the page's
            # controls and went to browse mode, leaving the focus unsaid: focus mode again, and
            # a step down and back up the submenu to hear it.
            print("Orca went to browse mode on the way into the New Game submenu: focus mode "
                  "again, and a step down and back up", flush=True)
            self.ear.heard -= 1
            self.focus_mode()
            self.keyboard.press("Down")
            self.ear.wait(re.compile(rf"^{re.escape(TWIN36)}\b"), 30, f"{TWIN36} after Down")
            self.keyboard.press("Up")
            self.ear.wait(re.compile(rf"^{re.escape(TWIN20)}\b"), 30, f"{TWIN20} after Up")
        self.keyboard.press("Return")

    def focus_mode(self):
        """Turns Orca's focus mode on, from what Orca said of its mode last (when it said none,
        Orca+A twice may be needed)."""
        for _ in range(4):
            said = self.ear.settled()
            modes = [text for text in said if re.match(r"^(Focus|Browse) mode", text)]
            if modes and modes[-1].startswith("Focus"):
                return
            self.keyboard.press("Insert", "a")
            self.ear.wait(re.compile(r"^(Focus|Browse) mode"), 10, "a mode after Orca+A")
            self.ear.heard -= 1
        raise E2EFailure("Orca+A did not turn focus mode on")

    def deal_from_menu_bar(self, tries=3):
        """Alt, Down, Right, Enter, each once what it acts on is there (heard, and in the tree:
        the menu bar's item selected, the menu shown); a key that came before the window took
        it is noticed, as nothing is heard and nothing has opened, and pressed once more. When
        the way through the menu is lost all the same (the menu bar no longer selected, as when
        the window was deactivated meanwhile), the player closes what is open and starts again
        from Alt, as a person does."""
        failures = []
        for attempt in range(tries):
            try:
                self.window_takes_keys()
                self.close_menus()
                self.menu_bar_to_deal(again=attempt > 0)
                return
            except E2EFailure as failure:
                failures.append(f"{failure} [{self.menu_state()}]")
                print(f"the deal from the menu bar is tried again: {failures[-1]}", flush=True)
        raise E2EFailure(f"the deal from the menu bar failed {tries} times: " + "; then ".join(failures))

    def menu_bar_to_deal(self, again=False):
        """`again`: Orca's focus is still on Game from the try before, and Orca says nothing when
        its focus comes back to the object it was on; Alt has done its part once the menu bar's
        Game is selected."""

        def showing(caption):
            return lambda: self.tree.menu_item(caption).showing

        def heard_or_selected(heard):
            return lambda: self.ear.take(heard) or (again and self.tree.menu_item(GAME).focused)

        steps = [("Alt_L", rf"^{re.escape(GAME)}\.?$", f"the {GAME} menu",
                  lambda: not self.tree.menu_item(GAME).focused),
                 ("Down", rf"^{re.escape(NEW_GAME)}\b", NEW_GAME, lambda: not showing(NEW_GAME)()),
                 ("Right", rf"^{re.escape(TWIN20)}\b", TWIN20, lambda: not showing(TWIN20)()),
                 ("Return", PLACE.pattern, "the first card's place after the deal", showing(TWIN20))]
        for key, pattern, what, lost in steps:
            heard = re.compile(pattern)
            result = heard_or_selected(heard) if key == "Alt_L" else lambda heard=heard: self.ear.take(heard)
            found = step(lambda key=key: self.keyboard.press(key), result,
                         lambda key=key, what=what: f"Orca did not say {what} after {key}; it said "
                                                    f"{self.ear.desktop.spoken()[self.ear.heard:]!r} since",
                         lost=lost)
            if heard.pattern == PLACE.pattern:
                self.ear.heard -= 1  # the place is read again below

    def close_menus(self):
        """Escape until no menu shows and the menu bar is not selected; what Orca said meanwhile
        is passed over."""
        if self.tree is None:
            return

        def open_menus():
            return [caption for caption in (NEW_GAME, TWIN20) if self.tree.menu_item(caption).showing] + \
                (["the menu bar"] if self.tree.menu_item(GAME).focused else [])

        for _ in range(3):
            if not open_menus():
                break
            self.keyboard.press("Escape")
            try:
                wait_for(lambda: not open_menus(), 5, "")
            except E2EFailure:
                pass
        wait_for(lambda: not open_menus(), 10, lambda: f"Escape did not close {', '.join(open_menus())}")
        self.ear.heard = len(self.ear.desktop.spoken())

    def menu_state(self):
        """What the window and its menus look like now, for a failure's message."""
        if self.tree is None:
            return "no tree"
        from harness import a11y
        try:
            return (f"window active: {self.tree.frame.has_state(a11y.pyatspi.STATE_ACTIVE)}, "
                    f"{GAME} selected: {self.tree.menu_item(GAME).focused}, "
                    f"{NEW_GAME} showing: {self.tree.menu_item(NEW_GAME).showing}, "
                    f"{TWIN20} showing: {self.tree.menu_item(TWIN20).showing}")
        except Exception as error:  # the tree may change while it is read
            return f"the tree could not be read: {error}"

    def window_takes_keys(self):
        """Waits until the game's window is the active one, where the keys go; a window that a
        busy machine's window manager has not yet activated is activated, as a player clicks
        its title bar."""
        if self.tree is None:
            return
        from harness import a11y

        def active():
            return self.tree.frame.has_state(a11y.pyatspi.STATE_ACTIVE)

        try:
            wait_for(active, 10, "")
            return
        except E2EFailure:
            pass
        # xdotool takes a POSIX regular expression.
        title = "^" + re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", design.APPLICATION_NAME)
        subprocess.run(["xdotool", "search", "--name", title, "windowactivate", "--sync"],
                       env=self.ear.desktop.env, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(active, 30, "the game's window was not active, and did not become so when it was activated")

    def showing(self, row, column):
        return 1 <= row <= ROWS and 1 <= column <= COLUMNS and (row, column) not in self.gone

    def landing(self, place, step):
        """Where an arrow key takes the focus from `place`: the nearest card that shows that way."""
        row, column = place[0] + step[0], place[1] + step[1]
        while 1 <= row <= ROWS and 1 <= column <= COLUMNS:
            if self.showing(row, column):
                return row, column
            row, column = row + step[0], column + step[1]
        return None

    def route(self, start, target):
        """The arrow keys from `start` to `target`, fewest first; None when arrows cannot get there."""
        arrows = {"Up": (-1, 0), "Down": (1, 0), "Left": (0, -1), "Right": (0, 1)}
        paths, frontier = {start: []}, [start]
        while frontier:
            place = frontier.pop(0)
            if place == target:
                return paths[place]
            for key, step in arrows.items():
                landing = self.landing(place, step)
                if landing and landing not in paths:
                    paths[landing] = paths[place] + [key]
                    frontier.append(landing)
        return None

    def step_to(self, target):
        """Moves the focus with the arrow keys, or Tab where they cannot reach, one heard place
        at a time."""
        for _ in range(60):
            if self.place == target:
                return
            keys_to_press = self.route(self.place, target)
            key = keys_to_press[0] if keys_to_press else "Tab"
            self.keyboard.press(key)
            if key != "Tab":
                self.hear_place(f"a place after {key} from {self.place} towards {target}")
                continue
            # Tab goes on in reading order, round the window's other controls on the way back,
            # which a page's screen reader may pass over in silence.
            try:
                found = self.ear.wait(PLACE, 3, f"a place after Tab from {self.place}")
                self.place = (int(found.group(1)), int(found.group(2)))
            except E2EFailure:
                self.tabs_unheard += 1
        raise E2EFailure(f"the focus did not reach {target}; it is on {self.place}")

    def turn(self, target):
        self.step_to(target)
        self.keyboard.press("Return")
        self.clicks += 1
        self.last_turned = target

    def map_cards(self):
        """Where each card lies, from the tree: for the test's own look at a card, never to
        choose a move."""
        board = wait_for(lambda: len(self.tree.cards()) == ROWS * COLUMNS and self.tree.cards(), 30,
                         "the 20-card board did not appear in the accessibility tree")
        ordered = sorted(board, key=lambda card: (card.extents()[1], card.extents()[0]))
        self.cards = {(i // COLUMNS + 1, i % COLUMNS + 1): card for i, card in enumerate(ordered)}

    def shown_now(self):
        """The name of the card turned last, read from the tree at once (one question, which
        the pause answers); None without a tree."""
        if self.tree is None or self.last_turned not in self.cards:
            return None
        return self.cards[self.last_turned].name

    def check_heard_while_shown(self):
        # The second card of a mismatch turns face down when the pause ends; its number must
        # be spoken before, while it shows (the pause answers the screen reader's questions).
        # Measured over the whole game: the speech reaches the file and the test's one question
        # reaches the game with delays of their own, which a busy machine makes longer.
        # Two witnesses: the test's own read of the card right after the number reached the
        # file, and Orca's log, where a number spoken before Orca had the card's turn face down
        # was spoken while it showed. On a slow machine the first comes late; the reader's own
        # order decides where it has every mismatch.
        if self.tree is None or not self.mismatches:
            return
        slack = mismatch_slack(self.ear.desktop.orca_text())
        by_log = sum(1 for ms in slack if ms > 0) if len(slack) == self.mismatches else 0
        heard = max(self.heard_while_shown, by_log)
        if heard * 2 <= self.mismatches:
            raise E2EFailure(f"of {self.mismatches} mismatches only {heard} had their second "
                             f"number spoken while the card still showed it; {self.slack_text()}")

    def slack_text(self):
        """How long before the cards turned face down each mismatch's second number was
        spoken, from Orca's own log: the time Orca handed the number to speech, and the time
        it got the game's event of the card's new name."""
        slack = mismatch_slack(self.ear.desktop.orca_text())
        if not slack:
            return "Orca's log shows no mismatch"
        return ("by Orca's log the second numbers were spoken " +
                ", ".join(f"{round(ms)}" for ms in slack) + " ms before the cards turned face down "
                "(negative: after)")

    def hear_number(self, target):
        number = int(self.ear.wait(NUMBER, 30, f"the number of the card at {target}").group(1))
        self.known[target] = number
        return number

    def hear_judgement(self, first, second):
        found = self.ear.wait(JUDGEMENT, 30, f"the judgement of {first} and {second}")
        paired = found.group(1) == "Pair"
        numbers = (int(found.group(2)), int(found.group(3)))
        if numbers != (self.known[first], self.known[second]) or paired != (numbers[0] == numbers[1]):
            raise E2EFailure(f"heard {found.group(0)!r} for the numbers {self.known[first]} and "
                             f"{self.known[second]} heard as they turned")
        if paired:
            self.gone.update((first, second))
            for place in (first, second):
                del self.known[place]
        return paired

    def unknown(self, other_than=None):
        for row in range(1, ROWS + 1):
            for column in range(1, COLUMNS + 1):
                place = (row, column)
                if self.showing(*place) and place not in self.known and place != other_than:
                    return place
        return None

    def known_pair(self):
        seen = {}
        for place, number in sorted(self.known.items()):
            if number in seen:
                return seen[number], place
            seen[number] = place
        return None

    def play(self):
        while len(self.gone) < ROWS * COLUMNS:
            self.turns += 1
            if self.turns > 60:
                raise E2EFailure("the game did not end in 60 turns")
            pair = self.known_pair()
            if pair:
                first, second = pair
                self.turn(first)
                self.hear_number(first)
            else:
                first = self.unknown()
                self.turn(first)
                number = self.hear_number(first)
                second = next((place for place, known in self.known.items()
                               if known == number and place != first), None) or self.unknown(first)
            self.turn(second)
            number = self.hear_number(second)
            # Not a move: whether the card still showed its number when it was heard.
            still_shown = self.shown_now() == str(number)
            paired = self.hear_judgement(first, second)
            if not paired:
                self.mismatches += 1
                self.heard_while_shown += still_shown
            if len(self.gone) == ROWS * COLUMNS:
                break
            if paired and self.hears_places:
                # The focus moved on as the pair left; a page's screen reader may tell the new
                # place before the judgement.
                told = [PLACE.search(text) for text in self.ear.skipped if PLACE.search(text)]
                if told:
                    self.place = (int(told[-1].group(1)), int(told[-1].group(2)))
                else:
                    self.hear_place(f"the next card's place after the pair {first}, {second}")
        # A page's screen reader may read the message, which takes the focus, before the
        # last judgement.
        early = [COMPLETE.search(text) for text in self.ear.skipped if COMPLETE.search(text)]
        found = early[0] if early else self.ear.wait(COMPLETE, 30, "the completion message")
        if int(found.group(2)) != self.clicks:
            raise E2EFailure(f"heard {found.group(0)!r} after {self.clicks} card clicks")
        self.check_message_has_focus(found.group(0))
        self.check_heard_while_shown()
        return found.group(0)

    def check_message_has_focus(self, message):
        # Orca's "where am I" reads what has the focus.
        self.keyboard.press("KP_Enter")
        again = self.ear.wait(COMPLETE, 30, "the completion message again on \"where am I\"")
        if again.group(0) != message:
            raise E2EFailure(f"\"where am I\" read {again.group(0)!r}, not {message!r}")


class PressingPlayer(Player):
    """On native Wayland no program can type for the player: it turns cards with their
    accessible "Press" action, as a screen reader's user may, knowing each card's place on the
    board from the tree; still every number and judgement is taken only from the speech."""

    def __init__(self, orca_desktop, tree):
        super().__init__(orca_desktop, None)
        self.tree = tree
        self.cards = {}
        # A window that the headless compositor never activates has no keyboard focus to tell.
        self.hears_places = False

    def deal(self):
        item = self.tree.menu_item(TWIN20)
        press(item, "the menu item '20 Twins'")
        self.map_cards()

    def turn(self, target):
        press(self.cards[target], f"the card at {target}")
        self.clicks += 1
        self.last_turned = target

    def check_message_has_focus(self, message):
        wait_for(lambda: next((node for node in self.tree.labels() if node.name == message), None), 10,
                 f"no label reads {message!r}")


ORCA_TIME = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - (.*)$")
SPEAKING = re.compile(r"SPEECH DISPATCHER: Speaking '(.*)'")
FACE_DOWN_EVENT = "EVENT MANAGER: object:property-change:accessible-name for [push button | Face-down card]"


def mismatch_slack(orca_log):
    """For each mismatch in Orca's debug log, the milliseconds from the speaking of its second
    number to the first event of a card turned face down that came after the first number."""
    entries = []  # (seconds of the day, "speak" or "down", text)
    for line in orca_log.splitlines():
        found = ORCA_TIME.match(line)
        if not found:
            continue
        seconds = int(found.group(1)) * 3600 + int(found.group(2)) * 60 + float(found.group(3))
        said = SPEAKING.search(found.group(4))
        if said:
            text = re.sub(r"<[^>]*>", "", said.group(1)).strip()
            entries.append((seconds, "speak", text))
        elif found.group(4).startswith(FACE_DOWN_EVENT):
            entries.append((seconds, "down", ""))
    slack, since = [], 0
    for position, (at, kind, text) in enumerate(entries):
        judged = JUDGEMENT.match(text) if kind == "speak" else None
        if not judged:
            continue
        window, since = entries[since:position], position + 1
        if judged.group(1) != "No pair":
            continue
        numbers = [(when, int(NUMBER.match(said).group(1))) for when, what, said in window
                   if what == "speak" and NUMBER.match(said)]
        if len(numbers) < 2:
            continue
        second = numbers[-1][0]
        downs = [when for when, what, _ in window if what == "down" and when > numbers[-2][0]]
        if downs:
            slack.append((downs[0] - second) * 1000)
    return slack


def press(node, what):
    action = node.accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names or not action.doAction(names.index("Press")):
        raise E2EFailure(f"{what} could not be pressed (actions {names})")


def start_chromium(orca_desktop, page):
    """Chromium with a window on the run's X server, its accessibility tree on for Orca."""
    browser = None
    for name in ("chromium", "chromium-browser"):
        browser = shutil.which(name)
        if browser:
            break
    if browser is None:
        raise E2EFailure("Chromium is missing (Debian package chromium)")
    profile = os.path.join(orca_desktop.root, "c")
    argv = [browser, "--force-renderer-accessibility", f"--user-data-dir={profile}", "--no-first-run",
            "--no-default-browser-check", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-extensions", "--password-store=basic",
            "--window-position=0,0", "--window-size=900,700", "file://" + page]
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")
    return orca_desktop._spawn("chromium", argv)


def play_wayland(arguments):
    from harness import a11y

    with reader.OrcaWestonDesktop(arguments.artifacts, "orca-wayland") as orca_desktop:
        game = orca_desktop.start_game(arguments.binary, {"DISPLAY": None, "QT_QPA_PLATFORM": "wayland"})
        Ear(orca_desktop).wait(re.compile(r"Screen reader on"), 30, "that Orca has started")
        player = PressingPlayer(orca_desktop, a11y.GameTree(a11y.application(game.pid)))
        player.ear.heard = len(orca_desktop.spoken())
        player.deal()
        message = player.play()
        print(f"heard {message!r} after {player.clicks} presses in {player.turns} turns; "
              f"{player.heard_while_shown} of {player.mismatches} mismatches heard while shown; "
              f"{player.slack_text()}")


def play(arguments):
    if arguments.front_end == "wayland":
        return play_wayland(arguments)
    with reader.OrcaDesktop(arguments.artifacts, f"orca-{arguments.front_end}") as orca_desktop:
        if arguments.front_end == "qt":
            if arguments.high_contrast:
                # The desktop asks for high contrast, as its portal tells: the game plays in the
                # high-contrast colours, and is heard as ever.
                orca_desktop.start_portal(1)
            game = orca_desktop.start_game(arguments.binary)
        else:
            start_chromium(orca_desktop, arguments.binary)
        ear = Ear(orca_desktop)
        ear.wait(re.compile(re.escape(design.APPLICATION_NAME)), 60, "the window's title at start")
        keyboard = keys.Keyboard(orca_desktop.display)
        try:
            player = Player(orca_desktop, keyboard, web=arguments.front_end == "web")
            if arguments.front_end == "qt":
                from harness import a11y

                player.tree = a11y.GameTree(a11y.application(game.pid))
            player.ear.heard = ear.heard
            player.deal()
            if arguments.high_contrast:
                check_high_contrast(orca_desktop, player.cards[(1, 1)])
            message = player.play()
            print(f"heard {message!r} after {player.clicks} clicks in {player.turns} turns; "
                  f"{player.heard_while_shown} of {player.mismatches} mismatches heard while shown; "
                  f"{player.slack_text()}")
        finally:
            keyboard.close()


def check_high_contrast(orca_desktop, card):
    """The face-down card is drawn in a button's colour of a high-contrast palette, not in the
    design's face-down colour."""
    from harness import play, screen

    shown = screen.Screen(orca_desktop.display, orca_desktop.env)
    extents = card.extents()

    def fill():
        colour = play.Board.look(shown.capture(*extents), extents)[0]
        return colour if colour != play.FACE_DOWN_COLOUR else None

    try:
        fill = wait_for(fill, 10, "")
    except E2EFailure:
        raise E2EFailure("with high contrast asked for, a face-down card shows the design's colour") from None
    finally:
        shown.close()
    palettes = (design.OWN_HIGH_CONTRAST, design.OWN_HIGH_CONTRAST_DARK)
    if fill not in [palette["button"] for palette in palettes]:
        raise E2EFailure(f"with high contrast asked for, a face-down card is filled {fill}, no button colour "
                         f"of the high-contrast palettes")
    print(f"high contrast: a face-down card is filled {fill}")


def main():
    import argparse

    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("binary")
    parser.add_argument("artifacts")
    parser.add_argument("front_end", choices=["qt", "web", "wayland"])
    parser.add_argument("--high-contrast", action="store_true",
                        help="the desktop's portal asks for high contrast (qt only)")
    arguments = parser.parse_args()
    arguments.binary = os.path.abspath(arguments.binary)
    arguments.artifacts = os.path.abspath(arguments.artifacts)
    name = f"orca_{arguments.front_end}" + ("_high_contrast" if arguments.high_contrast else "")
    return report(name, arguments.artifacts, lambda: play(arguments))


if __name__ == "__main__":
    sys.exit(main())
