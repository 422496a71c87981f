#!/usr/bin/python3
"""End-to-end checks of Lumen Memory Game on a Wayland desktop: a headless Weston of its own.

    run_weston.py GAME_BINARY ARTIFACT_DIR SCENARIO [--a11y-dump TOOL] [--desktop-entry FILE]

The game is started as a Wayland desktop starts it: WAYLAND_DISPLAY and, where XWayland runs,
DISPLAY set. Asked for X (QT_QPA_PLATFORM=xcb) it runs through XWayland and takes real X
input. As a native Wayland client (unasked) it is driven through its accessibility actions,
as assistive technology does, and read from the compositor's screenshots and from the
requests it sent to the compositor. Screenshots and logs go to ARTIFACT_DIR.
"""

import configparser
import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
# The harness, and the X11 scenarios that run here as well.
sys.path[:0] = [os.path.join(HERE, ".."), os.path.join(HERE, "..", "e2e")]

from harness import weston  # noqa: E402
from harness.desktop import E2EFailure, prepare, report, scenario_parser, wait_for  # noqa: E402
import run_e2e  # noqa: E402

TITLE = run_e2e.TITLE
CLIENT_SIZE = run_e2e.CLIENT_SIZE
DEAL_20 = run_e2e.DEAL_20
expect = run_e2e.expect


def desktop_entry_ids(path):
    """(application id, StartupWMClass) that a desktop finds the game's entry and icon by."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return os.path.basename(path)[:-len(".desktop")], entry["Desktop Entry"]["StartupWMClass"]


def unquote(argument):
    return argument.strip().strip('"')


class WaylandRun(run_e2e.Run):
    """One scenario against one game on the Weston desktop."""

    def __init__(self, desktop, arguments, screen, extra_env=None, game_arguments=()):
        from harness import a11y, play

        self.a11y, self.play, self.screen_module = a11y, play, weston.xscreen
        self.desktop = desktop
        self.arguments = arguments
        self.artifacts = arguments.artifacts
        self.name = arguments.scenario
        self.screen = screen
        self.game = desktop.start_game(arguments.binary, extra_env, game_arguments)
        if isinstance(screen, weston.XWaylandScreen):
            self.window = screen.window_of_process(self.game.pid)
        self.tree = a11y.GameTree(a11y.application(self.game.pid))
        self.shot("start")

    def key(self, name):
        # Weston's X window manager gives X windows the keyboard of the seat, not an X input
        # focus that could be waited for; the menu that a key acts on is waited for instead.
        self.screen.key(name)

    # --- the native side ---------------------------------------------------------------------

    def press_deal(self, path, size):
        before = time.monotonic()
        self.press(self.tree.menu_item(path[-1]), f"the menu item {path[-1]!r}")
        board = self.play.Board(self.tree, self.screen, size)
        return board, before, time.monotonic()

    def locate_window(self):
        """The client area on the screen, found by its face-down fill before any deal."""
        found, image = self.screen.locate(self.tree.client.extents(), self.play.FACE_DOWN_COLOUR)
        return found, image

    def check_native_requests(self):
        """What the game asked of the compositor: title, application id, one fixed size."""
        app_id, _ = desktop_entry_ids(self.arguments.desktop_entry)
        titles = [unquote(value) for value in self.desktop.requests("xdg_toplevel.set_title")]
        ids = [unquote(value) for value in self.desktop.requests("xdg_toplevel.set_app_id")]
        minimum = self.desktop.requests("xdg_toplevel.set_min_size")
        maximum = self.desktop.requests("xdg_toplevel.set_max_size")
        expect(titles and titles[-1] == TITLE, f"the game set the titles {titles}, expected {TITLE!r}")
        expect(ids == [app_id], f"the game set the application ids {ids}; the desktop entry is {app_id!r}")
        expect(minimum and maximum, f"the game set no minimum and maximum size ({minimum}, {maximum})")
        sizes = [tuple(int(n) for n in value.split(",")) for value in (minimum[-1], maximum[-1])]
        expect(sizes[0] == sizes[1], f"the minimum size {sizes[0]} and the maximum size {sizes[1]} differ: "
                                     "the compositor may resize the window")
        frame_left, frame_top, frame_width, frame_height = self.tree.frame.extents()
        client_left, client_top, client_width, client_height = self.tree.client.extents()
        menu_left, menu_top, menu_width, menu_height = self.tree.menu_bar.extents()
        expect(sizes[0] == (frame_width, frame_height),
               f"the fixed size {sizes[0]} is not the window's size {(frame_width, frame_height)}")
        expect((menu_left, menu_width) == (frame_left, frame_width) and menu_top > frame_top,
               f"the menu bar {self.tree.menu_bar.extents()} does not span the window "
               f"{self.tree.frame.extents()} below its title bar")
        expect((client_left, client_top, client_width) == (frame_left, menu_top + menu_height, frame_width) and
               client_top + client_height == frame_top + frame_height,
               f"the client area {self.tree.client.extents()} does not fill the window {self.tree.frame.extents()} "
               f"below the menu bar")

    def check_own_frame(self, image):
        """The title bar that the window draws: the whole title, and the close box its only button."""
        client = self.tree.client
        outside = [node for node in self.tree.frame.descendants()
                   if node.role in ("push button", "toggle button", "label") and node not in client.descendants()]
        buttons = [node for node in outside if node.role != "label"]
        expect([node.name for node in buttons] == ["Close"],
               f"the title bar offers the buttons {[node.name for node in buttons]}, expected the close box alone")
        titles = [node for node in outside if node.role == "label"]
        expect([node.name for node in titles] == [TITLE], f"the title bar reads {[node.name for node in titles]}")
        # A label cuts left-aligned text that does not fit at its right edge: the ink must end before it.
        left, top, width, height = titles[0].extents()
        dx, dy = self.screen.offset
        counts = image.colours(left + dx, top + dy, width, height)
        background = max(counts, key=counts.get)
        for column in (width - 2, width - 1):
            ink = [y for y in range(height) if image.pixel(left + dx + column, top + dy + y) != background]
            expect(not ink, f"the title's text reaches column {column} of its {width} px label: it is cut")
        ink_columns = [x for x in range(width)
                       if any(image.pixel(left + dx + x, top + dy + y) != background for y in range(height))]
        expect(ink_columns and ink_columns[-1] - ink_columns[0] > width // 2,
               f"the title bar shows no title text across its label (ink in columns {ink_columns[:3]}...)")
        return buttons[0]

    def check_client_size(self):
        _, _, width, height = self.tree.client.extents()
        expect((width, height) == CLIENT_SIZE, f"the client area measures {width}x{height}, expected {CLIENT_SIZE}")


# --- scenarios: the chosen mode, XWayland ------------------------------------------------------

def xwayland_run(desktop, arguments):
    """The game asked for X (QT_QPA_PLATFORM=xcb), as a user who prefers XWayland asks."""
    run = WaylandRun(desktop, arguments, weston.XWaylandScreen(desktop), {"QT_QPA_PLATFORM": "xcb"})
    run.screen.believed = lambda: run.tree.frame.extents()[:2]
    run.screen.believed_origin = run.screen.believed()
    believed, real = run.screen.believed_origin, run.screen.geometry(run.window)[:2]
    print(f"the window lies at {real} of the X screen; the game believes it lies at {believed}")
    return run


def scenario_xwayland_window(desktop, arguments):
    """Asked for X, the game goes to XWayland; its window and hints are those of the design."""
    run = xwayland_run(desktop, arguments)
    screen, window = run.screen, run.window
    expect(not desktop.requests("xdg_toplevel.set_app_id"),
           "asked for X, the game opened a native Wayland window")
    title = screen.title(window)
    expect(title == TITLE, f"the window title is {title!r}, expected {TITLE!r}")
    run.check_client_size()
    _, _, width, height = screen.geometry(window)
    hints = window.get_wm_normal_hints()
    expect(hints.flags & (1 << 4) and hints.flags & (1 << 5),
           f"WM_NORMAL_HINTS set no minimum and maximum size (flags {hints.flags:#x})")
    expect((hints.min_width, hints.min_height) == (hints.max_width, hints.max_height) == (width, height),
           f"WM_NORMAL_HINTS allow {hints.min_width}x{hints.min_height} to {hints.max_width}x{hints.max_height}; "
           f"the window is {width}x{height}")
    motif = screen.property(window, "_MOTIF_WM_HINTS")
    sc = weston.xscreen
    expect(motif and motif[0] & sc.MWM_HINTS_FUNCTIONS and not motif[1] & sc.MWM_FUNC_ALL,
           f"_MOTIF_WM_HINTS {motif} do not list the window's functions one by one")
    expect(motif[1] & sc.MWM_FUNC_CLOSE and not motif[1] & (sc.MWM_FUNC_MINIMIZE | sc.MWM_FUNC_MAXIMIZE),
           f"_MOTIF_WM_HINTS {motif} should offer closing but neither minimising nor maximising")
    expect(motif[0] & sc.MWM_HINTS_DECORATIONS and not motif[2] & (sc.MWM_DECOR_MINIMIZE | sc.MWM_DECOR_MAXIMIZE),
           f"_MOTIF_WM_HINTS {motif} ask for a minimise or maximise button")
    _, wm_class = desktop_entry_ids(arguments.desktop_entry)
    classes = window.get_wm_class()
    expect(classes and wm_class in classes,
           f"WM_CLASS {classes} does not name the desktop entry's StartupWMClass {wm_class!r}")
    # A player who drags the window's corner gets no other size.
    left, top, _, _ = screen.geometry(window)
    screen.drag((left + width + 3, top + height + 3), (left + width + 60, top + height + 50))
    time.sleep(0.3)
    expect(screen.geometry(window)[2:] == (width, height),
           f"dragging the corner resized the window to {screen.geometry(window)[2:]}")


def scenario_xwayland_deal(desktop, arguments):
    run_e2e.Run.scenario_deal(xwayland_run(desktop, arguments))


def scenario_xwayland_mismatch(desktop, arguments):
    run_e2e.Run.scenario_mismatch(xwayland_run(desktop, arguments))


def scenario_xwayland_game20(desktop, arguments):
    run_e2e.Run.scenario_game20(xwayland_run(desktop, arguments))


# --- scenarios: native Wayland ----------------------------------------------------------------

def native_run(desktop, arguments, extra_env=None):
    run = WaylandRun(desktop, arguments, weston.NativeScreen(desktop), extra_env)
    (left, top, width, height), image = run.locate_window()
    print(f"the client area shows at ({left}, {top}), {width}x{height}, on the {image.width}x{image.height} screen")
    return run, image


def scenario_native_window(desktop, arguments):
    """On a Wayland desktop without XWayland the game is a native Wayland client, sized, named
    and framed as designed; it plays a deal, and its close box ends it."""
    run, image = native_run(desktop, arguments)
    run.check_client_size()
    run.check_native_requests()
    close_box = run.check_own_frame(image)
    board, _, _ = run.press_deal(DEAL_20, 20)
    board.check_layout()
    board.check_face_down(board.cards)
    run.shot("dealt-20")
    player = run.play.Player(board, run.press_card)
    first = board.cards[0]
    player.first_pick(first)
    run.shot("revealed")
    player.second_pick(first, board.cards[1])
    # The close box ends the game as the frame's close box does elsewhere.
    run.press(close_box, "the close box")
    status = desktop.wait_game_exit(30)
    expect(status == 0, f"the close box ended the game with status {status}, expected 0")


def scenario_native_mismatch(desktop, arguments):
    """Unasked, natively: two different cards both show their numbers during the pause, then
    turn face down."""
    run, _ = native_run(desktop, arguments)
    board, _, _ = run.press_deal(DEAL_20, 20)
    frames = []
    look = run.play.Board.look
    reveal = run.play.REVEAL_COLOUR

    watched = {}

    def turn(card):
        if card is not watched.get("second"):
            run.press_card(card)
            return
        # The second card of a pick: watch the screen until the judgement has turned the first.
        first, number = watched["first"], str(watched["number"])

        def press_and_wait():
            run.press_card(card)
            wait_for(lambda: not first.showing or first.name != number, 30, "the judgement of a pair did not end")

        frames[:] = run.screen.captures_during(press_and_wait)

    player = run.play.Player(board, turn)
    # A paint that reaches the compositor only after the pause may still be caught by chance
    # now and then, as the window turns the cards back: a screenshot that shows the second card
    # up must show the first up too. A screenshot takes a while, on a busy machine longer than
    # the pause, so a mismatch may pass with no screenshot inside its pause: the game is
    # measured over several, and at least one must be caught with both cards up.
    wanted, mismatches, caught, tries = 3, 0, 0, 12
    for _ in range(tries):
        first, second = [card for card in board.showing() if card not in player.known][:2]
        places = [first.extents(), second.extents()]
        number = player.first_pick(first)
        watched.update(first=first, second=second, number=number)
        if player.second_pick(first, second):
            continue  # by chance a pair; try two other cards
        mismatches += 1
        second_up = [image for image in frames if look(image, places[1]) == (reveal, True)]
        both_up = [image for image in second_up if look(image, places[0]) == (reveal, True)]
        print(f"mismatch {mismatches}: {len(frames)} screenshots while the second card was turned, "
              f"{len(second_up)} with it up, {len(both_up)} with both cards up")
        expect(len(both_up) == len(second_up),
               f"in mismatch {mismatches} {len(second_up) - len(both_up)} screenshots showed the second card up "
               "without the first")
        expect(first.name == run.a11y.FACE_DOWN and second.name == run.a11y.FACE_DOWN,
               f"after the pause the cards are named {first.name!r} and {second.name!r}")
        if both_up:
            caught += 1
            if caught == 1:
                both_up[0].save_png(os.path.join(arguments.artifacts, f"{arguments.scenario}-revealed-pair.png"))
        if caught == wanted:
            break
    expect(caught, f"of {mismatches} mismatches in {tries} picks none was caught on the screen with both cards up "
                   "during its pause")
    print(f"both cards showed during the pause in {caught} of {mismatches} mismatches (the screenshots of the "
          "others came before or after their pause), and then turned face down")


def scenario_native_game20(desktop, arguments):
    """Unasked while XWayland runs too, the game is a native Wayland client: a whole 20-card
    game through the accessibility actions alone; the exact message."""
    run, _ = native_run(desktop, arguments)
    expect(desktop.requests("xdg_toplevel.set_app_id"), "unasked, the game opened no Wayland window")
    board, dealt_before, dealt_at = run.press_deal(DEAL_20, 20)
    player = run.play.Player(board, run.press_card)
    player.play()
    expect(player.mismatches > 0 or player.clicks == 20, "the game had no mismatch to check")
    run.finish(board, player, dealt_before, dealt_at)


def scenario_native_pause_actions(desktop, arguments):
    """Natively: a screen reader's actions during the judgement pause wait for it."""
    run, _ = native_run(desktop, arguments)
    run_e2e.Run.scenario_pause_actions(run)


# --- scenario: who chooses the platform -------------------------------------------------------

# (what the user did, environment, arguments, the platform the window must end up on)
PLATFORM_CASES = [
    ("nothing", {}, (), "wayland"),
    ("QT_QPA_PLATFORM=wayland", {"QT_QPA_PLATFORM": "wayland"}, (), "wayland"),
    ("QT_QPA_PLATFORM=xcb", {"QT_QPA_PLATFORM": "xcb"}, (), "x11"),
    ("-platform xcb", {}, ("-platform", "xcb"), "x11"),
    ("--platform xcb", {}, ("--platform", "xcb"), "x11"),
    ("-platform wayland", {}, ("-platform", "wayland"), "wayland"),
    ("WAYLAND_DISPLAY naming no compositor", {"WAYLAND_DISPLAY": "no-such-compositor"}, (), "x11"),
    ("no WAYLAND_DISPLAY", {"WAYLAND_DISPLAY": None}, (), "x11"),
]


SETTLE_SECONDS = 1.0


def scenario_platform_choice(desktop, arguments):
    """Native Wayland unless the user names a platform; X when no compositor answers."""
    failures = []
    for what, env, game_arguments, expected in PLATFORM_CASES:
        game = desktop.start_game(arguments.binary, env, game_arguments)
        screen = weston.XWaylandScreen(desktop)
        try:
            def platform():
                if game.poll() is not None:
                    raise E2EFailure(f"with {what}, the game ended with status {game.returncode}")
                native = bool(desktop.requests("xdg_toplevel.set_app_id"))
                try:
                    x11 = screen.window_of_process(game.pid, timeout=0) is not None
                except E2EFailure:
                    x11 = False
                return "both" if native and x11 else "wayland" if native else "x11" if x11 else None

            # The platform once the window has settled: the same reading for a second on end,
            # so that a second window (on the other platform) would be seen, and a moment in
            # which a busy machine shows the window on neither is not taken for the answer.
            readings = []

            def settled():
                reading = platform()
                now = time.monotonic()
                if not readings or readings[-1][1] != reading:
                    readings.append((now, reading))
                since, value = readings[-1]
                return value if value is not None and now - since >= SETTLE_SECONDS else None

            seen = wait_for(settled, 30, lambda: f"with {what}, the game's window did not settle on a platform; "
                            f"it was on {[value for _, value in readings]}, in that order", interval=0.05)
            if seen != expected:
                failures.append(f"with {what} the window went to {seen}, expected {expected}")
            print(f"{what}: {seen}")
        finally:
            screen.close()
            game.terminate()
            game.wait(10)
            desktop.processes = [(label, p) for label, p in desktop.processes if p is not game]
    expect(not failures, "; ".join(failures))


SCENARIOS = {
    "xwayland-window": (True, scenario_xwayland_window),
    "xwayland-deal": (True, scenario_xwayland_deal),
    "xwayland-mismatch": (True, scenario_xwayland_mismatch),
    "xwayland-game20": (True, scenario_xwayland_game20),
    "native-window": (False, scenario_native_window),
    "native-mismatch": (True, scenario_native_mismatch),
    "native-game20": (True, scenario_native_game20),
    "native-pause-actions": (False, scenario_native_pause_actions),
    "platform-choice": (True, scenario_platform_choice),
}


def main():
    parser = scenario_parser(__doc__.splitlines()[0], SCENARIOS)
    parser.add_argument("--desktop-entry", default=os.path.join(
        HERE, "..", "..", "packaging", "org.example.lumengames.MemoryGame.desktop"))
    arguments = parser.parse_args()
    if not prepare(arguments):
        return 1

    xwayland, scenario = SCENARIOS[arguments.scenario]

    def play():
        with weston.WestonDesktop(arguments.artifacts, arguments.scenario, xwayland) as desktop:
            try:
                scenario(desktop, arguments)
            except BaseException:
                desktop.report_ended_processes()
                try:
                    desktop.screenshot(os.path.join(arguments.artifacts, f"{arguments.scenario}-failure.png"))
                    print("screenshot of the failure:", f"{arguments.scenario}-failure.png")
                except Exception as shot_error:
                    print(f"no screenshot of the failure: {shot_error}")
                raise

    return report(arguments.scenario, arguments.artifacts, play)


if __name__ == "__main__":
    sys.exit(main())
