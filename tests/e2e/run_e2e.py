#!/usr/bin/python3
"""End-to-end checks of Lumen Memory Game on a private X server, from a player's side.

    run_e2e.py GAME_BINARY ARTIFACT_DIR SCENARIO [--a11y-dump TOOL]

Each run starts its own X server, window manager and buses, starts the game as a desktop
would, drives it with real pointer and key input only, and reads it only from outside: the
accessibility tree, the window manager's properties and the screen's pixels. Screenshots
and logs go to ARTIFACT_DIR; a failing check says what it expected and saves a screenshot.
"""

import datetime
import glob
import math
import os
import subprocess
import sys
import time

# The harness (tests/harness); no bytecode caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from harness import design  # noqa: E402
from harness.desktop import E2EFailure, Desktop, prepare, report, scenario_parser, step, wait_for  # noqa: E402
from harness.screen import wait_pixels  # noqa: E402

TITLE = design.TITLE
FACE_DOWN = design.FACE_DOWN  # the window before a deal
CLIENT_SIZE = design.CLIENT_SIZE
GAME, NEW_GAME, TWIN20, TWIN36, EXIT = (design.MENU[key] for key in ("game", "new_game", "twin20", "twin36", "exit"))
MENU_CAPTIONS = [GAME, NEW_GAME, TWIN20, TWIN36, EXIT]
DEAL_20 = [GAME, NEW_GAME, TWIN20]
DEAL_36 = [GAME, NEW_GAME, TWIN36]
# A colour that the game never paints, for a window laid over it.
COVER_COLOUR = (255, 0, 255)


def expect(condition, message):
    if not condition:
        raise E2EFailure(message)


class Run:
    """One scenario against one started game."""

    def __init__(self, desktop, arguments):
        from harness import a11y, play, screen

        self.a11y, self.play, self.screen_module = a11y, play, screen
        self.desktop = desktop
        self.arguments = arguments
        self.artifacts = arguments.artifacts
        self.name = arguments.scenario
        self.screen = screen.Screen(desktop.display, desktop.env)
        self.faked_clock = FakedClock(self.artifacts, self.name) if self.name in FAKED_CLOCK_SCENARIOS else None
        self.game = self.window = self.tree = None

    def start(self):
        """Starts the game and waits for its window and its accessible application."""
        self.game = self.desktop.start_game(self.arguments.binary, self.faked_clock.env if self.faked_clock else None)
        self.window = self.screen.window_of_process(self.game)
        self.tree = self.a11y.GameTree(self.a11y.application(self.game.pid))
        self.shot("start")

    def shot(self, label):
        path = os.path.join(self.artifacts, f"{self.name}-{label}.png")
        self.screen.screenshot(path)
        return path

    # --- common steps --------------------------------------------------------------------------

    def deal(self, path, size):
        """Deals a board through the menu; returns (board, time before the click, time dealt)."""
        before = time.monotonic()
        self.play.choose_menu(self.tree, self.screen, path)
        board = self.play.Board(self.tree, self.screen, size)
        return board, before, time.monotonic()

    def key(self, name):
        self.screen.key_to(self.window, name)

    def click_card(self, card):
        x, y = card.centre()
        self.screen.click(x, y)

    def actions(self, node):
        """The names of the accessible object's actions."""
        action = node.accessible.queryAction()
        return action, [action.getName(i) for i in range(action.nActions)]

    def press(self, node, what):
        """Runs the accessible object's "Press" action, as a screen reader's user would."""
        action, names = self.actions(node)
        if "Press" not in names:
            raise E2EFailure(f"{what} offers no 'Press' action, only {names}")
        if not action.doAction(names.index("Press")):
            raise E2EFailure(f"the 'Press' action of {what} failed")

    def press_card(self, card):
        self.press(card, f"the card at {card.extents()}")

    def seconds_label(self):
        label = wait_for(lambda: self.tree.label_at(*self.play.SECONDS_LABEL_AT), 30,
                         f"no label shows at {self.play.SECONDS_LABEL_AT} of the client area")
        _, _, width, height = label.extents()
        expect((width, height) == self.play.SECONDS_LABEL_SIZE,
               f"the seconds label measures {width}x{height}, expected {self.play.SECONDS_LABEL_SIZE}")
        return label

    def check_seconds_label(self):
        label = self.seconds_label()
        try:
            text = wait_for(lambda: label.name if self.play.SECONDS_TEXT.match(label.name) else None, 30, "")
        except E2EFailure:
            raise E2EFailure(f"the seconds label should read '<n> Seconds', it reads {label.name!r}") from None
        return int(self.play.SECONDS_TEXT.match(text).group(1))

    def finish(self, board, player, dealt_before, dealt_at):
        """Checks the completion message against what the test did and saw."""
        done_before = player.last_turn_started
        label = wait_for(lambda: self.tree.label_at(*self.play.COMPLETE_LABEL_AT), 30,
                         f"no completion message showed at {self.play.COMPLETE_LABEL_AT} of the client area")
        done_at = time.monotonic()
        text = label.name
        match = self.play.COMPLETE_TEXT.match(text)
        expect(match, f"the completion message reads {text!r}")
        expect(label.role == "label", f"the completion message is a {label.role}, expected a label")
        self.shot(f"complete-{board.size}")
        seconds, attempts = int(match.group(1)), int(match.group(2))
        expect(attempts == player.clicks,
               f"the message counts {attempts} attempts; the test clicked {player.clicks} cards on this board")
        shortest, longest = done_before - dealt_at, done_at - dealt_before
        expect(math.floor(shortest) - 1 <= seconds <= math.ceil(longest) + 1,
               f"the message says {seconds} seconds; the test measured between {shortest:.2f} and "
               f"{longest:.2f} s from the deal to the last pair")
        stopped = self.check_seconds_label()
        expect(stopped == seconds, f"the seconds label reads {stopped}, the message {seconds}")
        expect(not self.tree.cards(), "cards still show after the board was cleared")
        expect(not board.picture.showing, "the board still shows after it was cleared")
        # The cards leave the tree once the game has deleted them; only the hidden template stays.
        wait_for(lambda: len(self.tree.all_cards()) <= 1 and not self.tree.cards(), 10,
                 "the cleared cards are still in the accessibility tree")
        print(f"{board.size} cards: {player.clicks} attempts ({player.matches} pairs, {player.mismatches} "
              f"mismatches) in {seconds} s; measured {shortest:.2f}..{longest:.2f} s")

    def pointer_player(self, board, pause_shot=None):
        return self.play.Player(board, self.click_card, pause_shot=pause_shot)

    def choose_exit(self):
        self.play.choose_menu(self.tree, self.screen, [GAME, EXIT])

    def check_exit_status(self):
        status = self.desktop.wait_game_exit(15)
        expect(status == 0, f"the game ended with status {status}, expected 0")
        windows = [w.id for w in self.screen.client_windows()]
        expect(self.window.id not in windows, "the game's window is still managed after it ended")

    def watch_seconds(self, label, dealt_before, dealt_at, duration, readings):
        """Reads the seconds label for `duration` s: it shows the real seconds since the deal."""
        end = time.monotonic() + duration
        while time.monotonic() < end:
            before = time.monotonic()
            name = label.name
            after = time.monotonic()
            match = self.play.SECONDS_TEXT.match(name)
            expect(match, f"the seconds label reads {name!r}")
            shown = int(match.group(1))
            shortest, longest = before - dealt_at, after - dealt_before
            expect(math.floor(shortest) - 1 <= shown <= math.ceil(longest) + 1,
                   f"the seconds label reads {shown} at {shortest:.2f}..{longest:.2f} s of real time after "
                   f"the deal (the time of day had been set to {self.faked_clock.shown()})")
            if readings:
                expect(shown >= readings[-1], f"the seconds label went back from {readings[-1]} to {shown}")
            readings.append(shown)
            time.sleep(0.1)

    def wait_centred(self, window, timeout=30):
        """The window's frame once it stands in the middle of the screen."""
        screen = self.screen
        seen = []

        def centred():
            # Doubled offsets of the frame's centre from the screen's: an odd size leaves half a pixel.
            frame = screen.frame(window)
            seen[:] = frame, 2 * frame[0] + frame[2] - screen.width, 2 * frame[1] + frame[3] - screen.height
            return abs(seen[1]) <= 2 and abs(seen[2]) <= 2

        wait_for(centred, timeout,
                 lambda: f"the framed window {seen[0]} is not centred on the {screen.width}x{screen.height} screen: "
                         f"its centre is off by ({seen[1] / 2:+.1f}, {seen[2] / 2:+.1f}) px" if seen else
                         "the window was never framed")
        return seen[0]

    # --- scenarios -----------------------------------------------------------------------------

    def scenario_late_frame(self):
        """The window manager frames the window only after the game has shown it, as a busy
        machine's may: the game centres itself again, frame and all."""
        self.game = self.desktop.start_game(self.arguments.binary)
        unmanaged = self.screen.mapped_window_of_process(self.game)
        left, top, width, height = self.screen.geometry(unmanaged)
        wait_pixels(self.screen, (left + width // 2, top + height // 2, 1, 1),
                    lambda image: image.pixel(image.left, image.top) == FACE_DOWN, 30,
                    "the game did not paint its window before the window manager came")
        self.shot("before-window-manager")
        self.desktop.start_window_manager()
        self.window = self.screen.window_of_process(self.game)
        self.wait_centred(self.window)
        self.shot("framed")

    def scenario_scaled3(self):
        """At QT_SCALE_FACTOR=3 the window is taller than the 1280x1024 screen: its frame stands
        centred across the screen, clamped to the screen's top-left, so that the title bar and
        the menu bar stay on it."""
        self.game = self.desktop.start_game(self.arguments.binary, {"QT_SCALE_FACTOR": "3"})
        self.window = self.screen.window_of_process(self.game)
        self.tree = self.a11y.GameTree(self.a11y.application(self.game.pid))
        screen = self.screen
        seen = []

        def placed():
            # Once the window manager has framed it and the game has placed it, frame and all.
            frame = screen.frame(self.window)
            seen[:] = [frame]
            return frame[2] > screen.width // 2 and frame[3] > screen.height
        wait_for(placed, 30, lambda: f"the scaled window's frame is {seen[0] if seen else 'not there'}, "
                 f"not taller than the {screen.width}x{screen.height} screen")
        time.sleep(1)  # a second placing, once the frame is known, has come by now
        left, top, width, height = screen.frame(self.window)
        self.shot("scaled")
        # (To a device pixel of Qt's units, which are 3 of them.)
        expect(0 <= top <= 2, f"the frame stands at y = {top}, not at the screen's top edge: the title "
               f"bar is {'off' if top < 0 else 'below'} the top")
        expect(abs(2 * left + width - screen.width) <= 6 if width <= screen.width else 0 <= left <= 2,
               f"the frame ({left}, {top}, {width}x{height}) is not centred across the "
               f"{screen.width}-pixel screen")
        menu_left, menu_top, menu_width, menu_height = self.tree.menu_bar.extents()
        expect(menu_top >= 0 and menu_top + menu_height <= screen.height and menu_left >= 0,
               f"the menu bar at {(menu_left, menu_top, menu_width, menu_height)} is not on the screen")

    def scenario_window(self):
        """Title, size, place, window manager hints, and the accessible menu."""
        screen, window = self.screen, self.window
        title = screen.title(window)
        expect(title == TITLE, f"the window title is {title!r}, expected {TITLE!r}")
        expect(self.tree.frame.name == TITLE, f"the accessible window is named {self.tree.frame.name!r}")

        left, top, width, height = screen.geometry(window)
        menu_left, menu_top, menu_width, menu_height = self.tree.menu_bar.extents()
        client_left, client_top, client_width, client_height = self.tree.client.extents()
        expect((client_width, client_height) == CLIENT_SIZE,
               f"the client area measures {client_width}x{client_height}, expected {CLIENT_SIZE}")
        expect((menu_left, menu_top, menu_width) == (left, top, width),
               f"the menu bar lies at {(menu_left, menu_top, menu_width)}, the window at {(left, top, width)}")
        expect((client_left, client_top) == (left, top + menu_height),
               f"the client area starts at {(client_left, client_top)}, not right below the menu bar "
               f"at {(left, top + menu_height)}")
        expect((width, height) == (CLIENT_SIZE[0], CLIENT_SIZE[1] + menu_height),
               f"the window measures {width}x{height}; client area and menu bar make "
               f"{CLIENT_SIZE[0]}x{CLIENT_SIZE[1] + menu_height}")

        # The game may place itself once more when the frame is known.
        frame = self.wait_centred(window)

        hints = window.get_wm_normal_hints()
        p_min_size, p_max_size = 1 << 4, 1 << 5
        expect(hints.flags & p_min_size and hints.flags & p_max_size,
               f"WM_NORMAL_HINTS set no minimum and maximum size (flags {hints.flags:#x})")
        expect((hints.min_width, hints.min_height) == (hints.max_width, hints.max_height) == (width, height),
               f"WM_NORMAL_HINTS allow sizes from {hints.min_width}x{hints.min_height} to "
               f"{hints.max_width}x{hints.max_height}; a fixed {width}x{height} window needs both equal")

        motif = screen.property(window, "_MOTIF_WM_HINTS")
        expect(motif and len(motif) >= 3, "the window sets no _MOTIF_WM_HINTS")
        flags, functions, decorations = motif[0], motif[1], motif[2]
        sc = self.screen_module

        def offered(word, flag_bit, all_bit, bit):
            if not flags & flag_bit:
                return True  # no hint: the window manager offers everything
            return not word & bit if word & all_bit else bool(word & bit)

        for what, bit in (("minimise", sc.MWM_FUNC_MINIMIZE), ("maximise", sc.MWM_FUNC_MAXIMIZE)):
            expect(not offered(functions, sc.MWM_HINTS_FUNCTIONS, sc.MWM_FUNC_ALL, bit),
                   f"_MOTIF_WM_HINTS {motif} offer the {what} function")
        for what, bit in (("minimise", sc.MWM_DECOR_MINIMIZE), ("maximise", sc.MWM_DECOR_MAXIMIZE)):
            expect(not offered(decorations, sc.MWM_HINTS_DECORATIONS, sc.MWM_DECOR_ALL, bit),
                   f"_MOTIF_WM_HINTS {motif} ask for a {what} button")
        expect(offered(functions, sc.MWM_HINTS_FUNCTIONS, sc.MWM_FUNC_ALL, sc.MWM_FUNC_CLOSE),
               f"_MOTIF_WM_HINTS {motif} withhold the close function")

        # A player who drags the frame's corner gets no other size.
        corner = (frame[0] + frame[2] - 1, frame[1] + frame[3] - 1)
        screen.drag(corner, (corner[0] + 60, corner[1] + 50))
        time.sleep(0.3)
        after = screen.geometry(window)[2:]
        expect(after == (width, height), f"dragging the frame's corner resized the window to {after}")

        for caption in MENU_CAPTIONS:
            item = self.tree.menu_item(caption)
            expect(item.role == "menu item", f"{caption!r} is a {item.role}, expected a menu item")
        games = self.tree.menu_item(GAME).children()
        expect(games and games[0].role == "popup menu" and
               [child.name for child in games[0].children()] == [NEW_GAME, EXIT],
               "the Game menu does not hold 'New Game' then 'Exit'")
        label = self.tree.label_at(*self.play.SECONDS_LABEL_AT)
        expect(label is not None and label.role == "label", "the seconds label is missing from the tree")
        expect(not self.tree.cards(), "cards show before any deal")

    def scenario_deal(self):
        """The menu opens and deals both boards, each face down on its grid."""
        game_item = self.tree.menu_item(GAME)
        popup = game_item.children()[0]
        step(lambda: self.screen.click(*game_item.centre()), lambda: popup.showing, "clicking 'Game' opened no menu",
             lost=lambda: not popup.showing)
        self.shot("menu-open")
        self.key("Escape")
        wait_for(lambda: not popup.showing, 30, "Escape did not close the Game menu")

        board20, dealt_before, _ = self.deal(DEAL_20, 20)
        board20.check_layout()
        board20.check_face_down(board20.cards)
        seconds = self.check_seconds_label()
        # No more seconds than have passed since the deal was chosen (the checks above take
        # their time on a busy machine), give or take the one being counted.
        passed = time.monotonic() - dealt_before
        expect(seconds <= math.ceil(passed) + 1,
               f"a fresh deal shows {seconds} seconds, {passed:.1f} s after it was chosen")

        board36, _, _ = self.deal(DEAL_36, 36)
        board36.check_layout()
        board36.check_face_down(board36.cards)
        self.shot("dealt-36")
        expect(len(self.tree.cards()) == 36, f"{len(self.tree.cards())} cards show after dealing 36")
        wait_for(lambda: len(self.tree.all_cards()) == 37, 10,
                 f"the 20 cards of the first board are still in the tree: {len(self.tree.all_cards())} "
                 f"buttons besides the 36")

        # Dealing the same size again lays a fresh board.
        board36b, _, _ = self.deal(DEAL_36, 36)
        board36b.check_layout()
        wait_for(lambda: len(self.tree.all_cards()) == 37, 10, "a second deal of 36 left old cards behind")

    def scenario_mismatch(self):
        """Two different cards show during the pause and turn face down after it."""
        board, _, _ = self.deal(DEAL_20, 20)
        shot = os.path.join(self.artifacts, f"{self.name}-revealed-pair.png")
        player = self.play.Player(board, self.click_card, pause_shot=shot)
        tries = 6
        for _ in range(tries):
            # Two cards never turned before; by chance they may make a pair, then try again.
            first, second = [card for card in board.showing() if card not in player.known][:2]
            number = player.first_pick(first)
            if not player.second_pick(first, second) and player.pause_shot is None:
                break
        else:
            raise E2EFailure(f"no mismatch was caught on the screen during its pause in {tries} tries "
                             f"({player.pause_shot_misses} screenshots came after the pause)")
        expect(first.showing and second.showing, "the mismatched cards left the board")
        expect(first.name == self.a11y.FACE_DOWN and second.name == self.a11y.FACE_DOWN,
               f"after the pause the cards are named {first.name!r} and {second.name!r}")
        print(f"mismatch: a {number} and another card turned face down after the pause; "
              f"{player.pause_shot_misses} screenshots came too late")

        # A card clicked twice is no pair: it turns face down again.
        lone = next(card for card in board.showing() if card != first)
        player.first_pick(lone)
        expect(player.second_pick(lone, lone) is False, "one card clicked twice was taken as a pair")

    def scenario_game20(self):
        """A whole 20-card game; the attempts count only the clicks on this board."""
        board36, _, _ = self.deal(DEAL_36, 36)
        warm_up = self.pointer_player(board36)
        first = board36.cards[0]
        warm_up.first_pick(first)
        warm_up.second_pick(first, board36.cards[1])
        warm_up.first_pick(board36.cards[2])  # left pending when the next board comes

        board, dealt_before, dealt_at = self.deal(DEAL_20, 20)
        board.check_face_down(board.cards)
        dump = os.path.join(self.artifacts, f"{self.name}-a11y-20.txt")
        subprocess.run([sys.executable, self.arguments.a11y_dump, "--pid", str(self.game.pid), "--output", dump],
                       check=True, timeout=60, env=os.environ)
        with open(dump, encoding="utf-8") as listing:
            lines = listing.read().splitlines()
        face_down = [line for line in lines if line.strip().startswith("push button 'Face-down card'")
                     and "showing" in line]
        expect(len(face_down) == 20, f"the accessibility dump lists {len(face_down)} showing face-down cards, "
                                     f"expected 20 (see {dump})")

        player = self.pointer_player(board, pause_shot=os.path.join(self.artifacts, f"{self.name}-revealed-pair.png"))

        def after_turn(first_card, second_card, paired):
            if paired:
                expect(not first_card.showing and not second_card.showing, "a pair is still on the board")
            self.check_seconds_label()

        player.play(after_turn)
        self.finish(board, player, dealt_before, dealt_at)

    def scenario_game36(self):
        board, dealt_before, dealt_at = self.deal(DEAL_36, 36)
        self.shot("dealt-36")
        player = self.pointer_player(board, pause_shot=os.path.join(self.artifacts, f"{self.name}-revealed-pair.png"))
        player.play()
        self.finish(board, player, dealt_before, dealt_at)

    def scenario_keyboard(self):
        """A whole 20-card game with Tab, Shift+Tab, Space and Enter."""
        board, dealt_before, dealt_at = self.deal(DEAL_20, 20)
        first = wait_for(self.tree.focused_card, 30, "no card has the focus after the deal")
        expect(first == board.showing()[0], f"after the deal the focus is on the card at {first.extents()}, "
                                            f"not on the first in reading order at {board.showing()[0].extents()}")
        presses = {"count": 0}

        def focus_moved_from(card, key):
            def moved():
                now = self.tree.focused_card()
                return now if now is not None and now != card else None

            return wait_for(moved, 30, f"{key} did not move the focus from the card at {card.extents()}")

        def focus_on(target):
            order = board.showing()
            current = self.tree.focused_card()
            if current is None:
                self.key("Tab")
                current = wait_for(self.tree.focused_card, 30, "Tab gave no card the focus")
                expect(current == order[0], f"the first Tab focused the card at {current.extents()}, "
                                            f"expected the first in reading order at {order[0].extents()}")
            while current != target:
                here, there = order.index(current), order.index(target)
                key, step = ("Tab", 1) if there > here else ("shift+Tab", -1)
                expected = order[here + step]
                self.key(key)
                moved = focus_moved_from(current, key)
                expect(moved == expected, f"{key} moved the focus from {current.extents()} to {moved.extents()}, "
                                          f"expected the next card in reading order at {expected.extents()}")
                current = moved

        def turn(card):
            focus_on(card)
            presses["count"] += 1
            self.key("space" if presses["count"] % 4 < 2 else "Return")

        def after_turn(first_card, second_card, paired):
            if paired and board.showing():
                focused = wait_for(self.tree.focused_card, 30, "no card has the focus after a pair left")
                expect(focused.showing, "the focus stays on a card that has left the board")

        player = self.play.Player(board, turn)
        # Tab from the last card goes round to the first.
        focus_on(board.cards[-1])
        self.key("Tab")
        wrapped = focus_moved_from(board.cards[-1], "Tab")
        expect(wrapped == board.cards[0], "Tab on the last card did not go round to the first")
        player.play(after_turn)
        self.finish(board, player, dealt_before, dealt_at)

    def scenario_clock_changes(self):
        """The computer's clock passes midnight, is set back and forward: the game counts on."""
        clock = self.faked_clock
        # The time of day goes to 3 s before midnight just before the deal.
        clock.set_to_before_midnight(3)
        board, dealt_before, dealt_at = self.deal(DEAL_20, 20)
        label = self.seconds_label()
        readings = []
        self.watch_seconds(label, dealt_before, dealt_at, 4.5, readings)
        for change, seconds in (("set back by 5 s", -5), ("set back by 2 h", -7200), ("set forward by 1 h", 3600)):
            clock.shift(seconds)
            print(f"{change}: the time of day now reads {clock.shown()}")
            self.watch_seconds(label, dealt_before, dealt_at, 2.5, readings)
        print(f"the seconds label read {readings[0]}..{readings[-1]} over {len(readings)} readings")
        player = self.pointer_player(board)
        player.play()
        self.finish(board, player, dealt_before, dealt_at)

    def click_during_pause(self, second, during):
        """Clicks `second`, then, once its number is painted (the pause has begun), clicks at
        `during`. True when the screen still showed both picks after that click was sent."""
        board, play = self.board, self.play
        places = [self.pick_place, second.extents()]
        x, y = second.centre()
        self.screen.click(x, y)
        try:
            wait_pixels(self.screen, places[1], lambda image: board.look(image, places[1])[0] == play.REVEAL_COLOUR,
                        5, "")
        except E2EFailure:
            return False
        self.screen.click(*during)
        image = self.screen.capture()
        return all(board.look(image, place) == (play.REVEAL_COLOUR, True) for place in places)

    def check_no_box(self):
        """No window besides the game's main window, and no dialog in its tree."""
        if hasattr(self.screen, "client_windows"):  # an X screen, where windows can be listed
            windows = [w.id for w in self.screen.client_windows()]
            expect(windows == [self.window.id], f"{len(windows)} windows are open, expected only the game's")
        dialogs = self.tree.app.find_all(role="dialog") + self.tree.app.find_all(role="alert")
        expect(not dialogs, f"a box is open: {[d.name for d in dialogs]}")

    def scenario_pause_clicks(self):
        """Clicks made during the judgement pause are handled after it, in order."""
        self.board, _, _ = self.deal(DEAL_20, 20)
        board = self.board
        player = self.pointer_player(board)
        face_down = self.a11y.FACE_DOWN

        # A mismatch, and a third card clicked inside the pause.
        for _ in range(8):
            first, second, third = [card for card in board.showing() if card not in player.known][:3]
            player.first_pick(first)
            self.pick_place = first.extents()
            caught = self.click_during_pause(second, third.centre())
            player.clicks += 2
            wait_for(lambda: first.name == face_down or not first.showing, 30, "the judgement did not end")
            if first.showing and caught:
                break
            # A pair by chance, or the third click came too late: the third card is the pending pick.
            wait_for(lambda: third.name != face_down, 30, "the card clicked last did not turn up")
            number = int(third.name)
            player.known[third] = number
            partner = [c for c in board.showing() if c != third and player.known.get(c) == number]
            other = partner[0] if partner else next(c for c in board.showing() if c not in player.known)
            player.second_pick(third, other)
        else:
            raise E2EFailure("no mismatch with a click inside its pause in 8 tries")
        self.shot("third-pick")
        board.check_face_down([first, second])
        wait_for(lambda: third.name != face_down, 30,
                 f"the card clicked during the pause is named {third.name!r} after the judgement, "
                 f"expected its number")
        expect(third.name.isdigit(), f"the card clicked during the pause is named {third.name!r}")
        board.wait_looks(third, self.play.REVEAL_COLOUR, True, "the card clicked during the pause turned up")
        check = [card for card in board.showing() if card.name != face_down]
        expect(check == [third], f"{len(check)} cards are face up after the judgement, expected the third only")
        # It is the first pick of the next pair: the next card is judged against it.
        number = int(third.name)
        player.known[third] = number
        partner = [c for c in board.showing() if c != third and player.known.get(c) == number]
        fourth = partner[0] if partner else next(c for c in board.showing() if c not in player.known)
        player.second_pick(third, fourth)
        print(f"mismatch with a third card clicked in the pause: it turned up as the next first pick ({number})")

        # A pair, and its second card clicked again during the pause: that card leaves the board in
        # the judgement, and the click on where it was is dropped.
        for _ in range(20):
            unknown = [card for card in board.showing() if card not in player.known]
            expect(unknown, "no card left to turn")
            first = unknown[0]
            number = player.first_pick(first)
            partner = [c for c in board.showing() if c != first and player.known.get(c) == number]
            if not partner:
                player.second_pick(first, unknown[1])
                continue
            self.pick_place = first.extents()
            caught = self.click_during_pause(partner[0], partner[0].centre())
            player.clicks += 2
            wait_for(lambda: not first.showing, 30, "the pair did not leave the board")
            if caught:
                break
        else:
            raise E2EFailure("no pair with a click inside its pause in 20 turns")
        expect(not partner[0].showing, "the second card of the pair is still on the board")
        # Nothing may come of the dropped click: no box, and no card turned up.
        time.sleep(1)
        self.check_no_box()
        up = [card.name for card in board.showing() if card.name != face_down]
        expect(not up, f"cards turned up after a click on a card that had left the board: {up}")
        # And the next card turned is a first pick that stays up.
        player.first_pick(next(card for card in board.showing() if card not in player.known))
        self.check_no_box()
        print("a click during a pair's pause on a card that then left the board was dropped")

    def scenario_pause_actions(self):
        """A screen reader's actions during the judgement pause wait for it, as clicks do: a
        deal chosen then judges the pick on the old board and deals a whole new one; a card
        pressed then is the next first pick; a card that has left the board takes no press."""
        face_down = self.a11y.FACE_DOWN

        def press_deal(caption, size):
            self.press(self.tree.menu_item(caption), f"the menu item {caption!r}")
            return self.play.Board(self.tree, self.screen, size)

        def known_pair(player, board):
            """Turns cards until the next pick is a known pair; returns its first card turned up
            and its partner."""
            while True:
                unknown = [card for card in board.showing() if card not in player.known]
                first = unknown[0]
                number = player.first_pick(first)
                partner = [c for c in board.showing() if c != first and player.known.get(c) == number]
                if partner:
                    return first, partner[0]
                player.second_pick(first, unknown[1])

        def second_pick_then(player, first, second, during):
            """Presses `second`; once it shows its number (the pause has begun), runs `during`."""
            player.turn(second)
            player.clicks += 1
            wait_for(lambda: second.name.isdigit(), 10, "the second card of a pick did not turn up")
            during()

        def stale_read(read):
            try:
                return read()
            except self.play.GLib.GError:
                return None  # the object has left the tree

        board = press_deal(TWIN20, 20)
        for caption, size in ((TWIN36, 36), (TWIN20, 20), (TWIN20, 20)):
            player = self.play.Player(board, self.press_card)
            first, partner = known_pair(player, board)
            old_cards = board.cards
            second_pick_then(player, first, partner,
                             lambda caption=caption: self.press(self.tree.menu_item(caption),
                                                                f"the menu item {caption!r}"))
            # The pair is judged on its own board before the deal replaces it: none of the old
            # cards is left, and the new board has every card, face down.
            wait_for(lambda: not [c for c in old_cards if stale_read(lambda c=c: c.showing)], 15,
                     f"cards of the board before {caption!r} still show")
            board = self.play.Board(self.tree, self.screen, size)
            # Once everything that the pick and the deal set off has run, the focus is on the
            # new board's first card (in a window that has the keyboard: a headless Wayland
            # desktop gives it none); the board is still whole then.
            if self.tree.frame.has_state(self.a11y.pyatspi.STATE_ACTIVE):
                wait_for(lambda: stale_read(self.tree.focused_card) == board.cards[0], 15,
                         "the focus did not go to the first card of the new board")
            showing = len(board.showing())
            expect(showing == size, f"{showing} of the {size} cards dealt still show; the pick judged the new board")
            self.check_no_box()
            print(f"a {caption!r} chosen during a pair's pause dealt {size} whole cards after it")

        player = self.play.Player(board, self.press_card)
        # A pair leaves the board; a press on one of its cards then does nothing.
        first, partner = known_pair(player, board)
        player.second_pick(first, partner)
        player.known[partner] = player.known[first]
        action, names = self.actions(first)
        if "Press" in names:
            expect(not action.doAction(names.index("Press")), "a card that has left the board took a press")
        # A mismatch, and a third card pressed during its pause: the third card is the next
        # first pick once the pause is over.
        for _ in range(8):
            unknown = [card for card in board.showing() if card not in player.known]
            one, two, third = unknown[:3]
            player.first_pick(one)
            second_pick_then(player, one, two, lambda third=third: self.press_card(third))
            player.clicks += 1
            wait_for(lambda: one.name == face_down or not one.showing, 15, "the judgement did not end")
            wait_for(lambda: third.name.isdigit(), 10, "the card pressed during the pause did not turn up")
            number = int(third.name)
            player.known[third] = number
            partner = [c for c in board.showing() if c != third and player.known.get(c) == number]
            if one.showing:
                expect([c for c in board.showing() if c.name != face_down] == [third],
                       "after the mismatch, the card pressed during its pause should be the only card up")
                player.second_pick(third, partner[0] if partner else
                                   next(c for c in board.showing() if c not in player.known))
                break
            player.second_pick(third, partner[0] if partner else
                               next(c for c in board.showing() if c not in player.known))
        else:
            raise E2EFailure("no mismatch in 8 picks")
        print("a card pressed during a mismatch's pause turned up after it as the next first pick")
        # The pairs already known go first; the player then plays the rest.
        while True:
            numbers = {}
            for card in board.showing():
                if card in player.known:
                    numbers.setdefault(player.known[card], []).append(card)
            pair = next((cards for cards in numbers.values() if len(cards) == 2), None)
            if pair is None:
                break
            player.first_pick(pair[0])
            expect(player.second_pick(pair[0], pair[1]), "two cards of one number were not taken as a pair")
        player.play()
        # Each board counts its own attempts: every press on this board that turned a card.
        attempts = player.clicks
        label = wait_for(lambda: self.tree.label_at(*self.play.COMPLETE_LABEL_AT), 10, "no completion message")
        match = self.play.COMPLETE_TEXT.match(label.name)
        expect(match, f"the completion message reads {label.name!r}")
        expect(int(match.group(2)) == attempts,
               f"the message counts {match.group(2)} attempts; the test turned {attempts} cards")
        stopped = self.check_seconds_label()
        expect(stopped == int(match.group(1)), f"the seconds label reads {stopped}, the message {match.group(1)}")
        print(f"the last board was cleared: {label.name}")

        # Exit chosen during a pause ends the program once the pick has been judged.
        board = press_deal(TWIN20, 20)
        player = self.play.Player(board, self.press_card)
        one, two = board.cards[:2]
        player.first_pick(one)
        second_pick_then(player, one, two, lambda: self.press(self.tree.menu_item(EXIT), "the menu item 'Exit'"))
        status = self.desktop.wait_game_exit(30)
        expect(status == 0, f"Exit chosen during the pause ended the game with status {status}, expected 0")
        print("Exit chosen during a pause ended the game with status 0")

    def cover_briefly(self, place):
        """Maps a plain window of COVER_COLOUR over `place`, waits until the screen shows it,
        and takes it away again, as another program's window or menu passing over it does."""
        from Xlib import X

        connection, screen = self.screen.connection, self.screen.connection.screen()
        left, top, width, height = place
        pixel = screen.default_colormap.alloc_color(*(c * 257 for c in COVER_COLOUR)).pixel
        cover = screen.root.create_window(left - 8, top - 8, width + 16, height + 16, 0, screen.root_depth,
                                          X.InputOutput, X.CopyFromParent, background_pixel=pixel,
                                          override_redirect=True)
        cover.map()
        connection.sync()
        try:
            wait_pixels(self.screen, place, lambda image: self.board.look(image, place)[0] == COVER_COLOUR, 5,
                        "the covering window did not show")
        finally:
            cover.unmap()
            cover.destroy()
            connection.sync()

    def scenario_pause_live(self):
        """The judgement pause is a state, not a blocked thread: a card uncovered during it is
        painted again at once, with its number; keys typed and a screen reader's action made
        during it run after the judgement, in the order they were made."""
        board, _, _ = self.deal(DEAL_20, 20)
        self.board = board
        player = self.play.Player(board, self.click_card)
        play = self.play

        # A card uncovered during the pause shows its number again before the pause is over,
        # and a screen reader's question then is answered at once.
        repainted = answered = False
        for attempt in range(1, 9):
            unknown = [card for card in board.showing() if card not in player.known]
            first, second = unknown[:2]
            number = player.first_pick(first)
            place = second.extents()
            self.click_card(second)
            player.clicks += 1
            wait_pixels(self.screen, place, lambda image: board.look(image, place)[0] == play.REVEAL_COLOUR, 10,
                        "the second card did not turn up")
            if not answered:
                name = second.name
                answered = name.isdigit() and board.look(self.screen.capture(*place), place)[0] == play.REVEAL_COLOUR
            self.cover_briefly(place)
            seen = wait_pixels(self.screen, place,
                               lambda image: board.look(image, place)[0] != COVER_COLOUR, 10,
                               "the card's place still shows the covering window after its pause")
            fill = board.look(seen, place)[0]
            wait_for(lambda: not first.showing or first.name != str(number), 30, "the judgement did not end")
            if second.showing and second.name.isdigit():
                raise E2EFailure("the second card still shows its number after the judgement")
            repainted = repainted or fill == play.REVEAL_COLOUR
            if repainted and answered:
                print(f"during a pause an uncovered card was painted again at once, and the card's name "
                      f"read its number (by try {attempt})")
                break
            if second.showing:
                player.known[second] = None  # turned, but its number is not needed
        else:
            expect(repainted, "in 8 pauses the uncovered card was never painted again before its judgement: "
                              "the window repaints only after the pause")
            raise E2EFailure("in 8 pauses a question about the second card was never answered while it still "
                             "showed its number")

        # Tab and Space typed during the pause, then 36 Twins chosen by a screen reader: the keys
        # turn a card of the board they were typed on, and the new board is whole.
        def stale_read(read):
            try:
                return read()
            except self.play.GLib.GError:
                return None  # the object has left the tree

        for attempt in range(1, 7):
            old_cards = board.cards
            self.press(self.tree.menu_item(TWIN20), f"the menu item {TWIN20!r}")
            wait_for(lambda: not [c for c in old_cards if stale_read(lambda c=c: c.showing)], 15,
                     "the cards of the board before still show")
            board = self.play.Board(self.tree, self.screen, 20)
            one, two = board.cards[:2]
            self.play.Player(board, self.click_card).first_pick(one)
            place = two.extents()
            self.click_card(two)
            wait_pixels(self.screen, place, lambda image: board.look(image, place)[0] == play.REVEAL_COLOUR, 10,
                        "the second card did not turn up")
            self.key("Tab")
            self.key("space")
            self.press(self.tree.menu_item(TWIN36), f"the menu item {TWIN36!r}")
            # A screen reader's question is answered at once: was the pause still on?
            in_pause = stale_read(lambda: two.name.isdigit())
            wait_for(lambda: not [c for c in board.cards if stale_read(lambda c=c: c.showing)], 15,
                     "the 20 cards still show after 36 Twins")
            board = self.play.Board(self.tree, self.screen, 36)
            if self.tree.frame.has_state(self.a11y.pyatspi.STATE_ACTIVE):
                wait_for(lambda: stale_read(self.tree.focused_card) == board.cards[0], 15,
                         "the focus did not go to the first card of the new board")
            turned = [card.name for card in board.cards if card.name != self.a11y.FACE_DOWN]
            expect(not turned, f"the keys typed during the pause turned cards of the new board: {turned}")
            if in_pause:
                print(f"Tab, Space and a screen reader's 36 Twins in one pause ran in their order (try {attempt})")
                return
        raise E2EFailure("in 6 tries the pause was over before the keys and the screen reader's action were made")

    def scenario_exit_menu(self):
        """Game > Exit ends a game in progress with status 0."""
        board, _, _ = self.deal(DEAL_20, 20)
        player = self.pointer_player(board)
        player.first_pick(board.cards[0])
        self.choose_exit()
        self.check_exit_status()

    def scenario_close_box(self):
        """A click on the frame's close button ends the game with status 0."""
        self.deal(DEAL_36, 36)
        frame = self.screen.frame(self.window)
        x, y = find_close_button(self.screen, frame)
        self.screen.click(x, y)
        self.check_exit_status()

    def scenario_planted_leak(self):
        """The sanitizer build's settings reach the program that a desktop test starts: a leak
        planted in that program's own code ends it with the sanitizers' status, 86, not with the
        1 of the sanitizers' defaults, which a fault of the game would give too."""
        self.game = self.desktop.start_game(self.arguments.binary)
        status = self.desktop.wait_game_exit(90)
        log = self.desktop.log_path("game")
        with open(log, encoding="utf-8", errors="replace") as report:
            text = report.read()
        expect(status == 86, f"the planted leak ended the program with status {status}, not the sanitizers' 86 "
                             f"(its log: {log})")
        expect("LeakSanitizer: detected memory leaks" in text and "plantLeak" in text,
               f"the program's log does not report the planted leak ({log})")
        print("the planted leak was reported with status 86")


class FakedClock:
    """The time of day that the game sees, read by libfaketime from a file that a run rewrites.

    Only the time of day is faked; the steady clock and the toolkit's timers run on real time.
    """

    def __init__(self, artifacts, name):
        libraries = sorted(glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1"))
        if not libraries:
            raise E2EFailure("libfaketime is not installed (Debian package faketime)")
        self.path = os.path.join(artifacts, f"{name}-faketime.rc")
        self.offset = 0
        self._write()
        self.env = {"LD_PRELOAD": libraries[0], "FAKETIME_TIMESTAMP_FILE": self.path,
                    "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
        # A program built with AddressSanitizer wants its runtime first among the libraries;
        # the preloaded clock comes before it, which is harmless here.
        asan_options = os.environ.get("ASAN_OPTIONS", "")
        self.env["ASAN_OPTIONS"] = (asan_options + ":" if asan_options else "") + "verify_asan_link_order=0"

    def _write(self):
        with open(self.path + ".new", "w", encoding="ascii") as rc:
            rc.write(f"{self.offset:+d}\n")
        os.replace(self.path + ".new", self.path)

    def set_to_before_midnight(self, seconds):
        now = datetime.datetime.now()
        midnight = datetime.datetime.combine(now.date() + datetime.timedelta(days=1), datetime.time())
        self.offset = round((midnight - now).total_seconds()) - seconds
        self._write()
        shown = self.shown()
        expect(shown.startswith("23:59:5"), f"the faked time of day reads {shown}, expected just before midnight")

    def shift(self, seconds):
        self.offset += seconds
        self._write()

    def shown(self):
        """The time of day as a program under the same faked clock reads it."""
        env = dict(os.environ, **self.env)
        return subprocess.run(["date", "+%H:%M:%S"], env=env, capture_output=True, text=True, check=True,
                              timeout=10).stdout.strip()


FAKED_CLOCK_SCENARIOS = {"clock-changes"}


def find_close_button(screen, frame):
    """The centre of the rightmost button glyph on the frame's title bar."""
    left, top, width, _ = frame
    strip = screen.capture(left + width - 60, top + 2, 58, 16)
    background = strip.pixel(strip.left + 2, strip.top + 1)
    glyph = [(x, y) for y in range(strip.top, strip.top + strip.height)
             for x in range(strip.left, strip.left + strip.width)
             if sum(strip.pixel(x, y)) > sum(background) + 120]
    if not glyph:
        raise E2EFailure(f"no button glyph on the title bar of the frame {frame}")
    right = max(x for x, _ in glyph)
    # The glyph's columns run on from the rightmost bright pixel until a gap of blank columns.
    columns = {x for x, _ in glyph}
    first = right
    while first - 1 in columns or first - 2 in columns:
        first -= 1
    rows = [y for x, y in glyph if first <= x <= right]
    return (first + right) // 2, (min(rows) + max(rows)) // 2


SCENARIOS = {
    "window": Run.scenario_window,
    "deal": Run.scenario_deal,
    "mismatch": Run.scenario_mismatch,
    "game20": Run.scenario_game20,
    "game36": Run.scenario_game36,
    "keyboard": Run.scenario_keyboard,
    "clock-changes": Run.scenario_clock_changes,
    "pause-clicks": Run.scenario_pause_clicks,
    "pause-actions": Run.scenario_pause_actions,
    "pause-live": Run.scenario_pause_live,
    "exit-menu": Run.scenario_exit_menu,
    "close-box": Run.scenario_close_box,
    "late-frame": Run.scenario_late_frame,
    "planted-leak": Run.scenario_planted_leak,
    "scaled3": Run.scenario_scaled3,
}

# Scenarios that start the program themselves; and those of them whose desktop gets its window
# manager only later.
STARTED_BY_SCENARIO = {"late-frame", "planted-leak", "scaled3"}
LATE_WINDOW_MANAGER = {"late-frame"}


def main():
    arguments = scenario_parser(__doc__.splitlines()[0], SCENARIOS).parse_args()
    if not prepare(arguments):
        return 1

    def play():
        run = None
        late = arguments.scenario in LATE_WINDOW_MANAGER
        with Desktop(arguments.artifacts, arguments.scenario, window_manager=not late) as desktop:
            try:
                run = Run(desktop, arguments)
                if arguments.scenario not in STARTED_BY_SCENARIO:
                    run.start()
                SCENARIOS[arguments.scenario](run)
            except BaseException:
                desktop.report_ended_processes()
                if run is not None:
                    try:
                        print("screenshot of the failure:", run.shot("failure"))
                    except Exception as shot_error:  # the X server may be the thing that failed
                        print(f"no screenshot of the failure: {shot_error}")
                raise
            finally:
                if run is not None:
                    run.screen.close()

    return report(arguments.scenario, arguments.artifacts, play)


if __name__ == "__main__":
    sys.exit(main())
