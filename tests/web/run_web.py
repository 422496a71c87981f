#!/usr/bin/python3
"""End-to-end checks of the Lumen Memory Game page in headless Chromium, from a player's side.

    run_web.py PAGE ARTIFACT_DIR SCENARIO

Each run starts its own browser with an empty profile, opens the page from its file (or, for
the "served" scenario, from a static server on 127.0.0.1), drives it with real pointer and key
input only and reads only what a player sees or a screen reader hears: the elements' text,
place, colour, accessible name and the screen's pixels. The hidden numbers are learnt as a
player learns them, by turning cards. Screenshots go to ARTIFACT_DIR; a failing check says
what it expected and saves a screenshot.
"""

import argparse
import json
import os
import re
import shutil
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from harness import contrast, design  # noqa: E402
from harness.browser import (ENGINES, PageFailure, StaticServer, expect, quit_browser,  # noqa: E402
                             screenshot_pixels, start_engine, wait_for)

TITLE = design.TITLE
CLIENT_SIZE = design.CLIENT_SIZE
FACE_DOWN = design.FACE_DOWN
REVEALED = design.REVEAL
BOARD = design.BOARD
CARD_SIZE = design.CARD_SIZE
# The picture box during a game, in the client area, and the grids of the two boards inside
# its interior: (cards, per row, first left, first top), at the design's pitch.
PICTURE_BOX = tuple(design.VALUES["board"]["pixels"])
MENU_BAR = (240, 240, 240)
MENU_HIGHLIGHT = (48, 120, 208)
GRIDS = {20: (20, 5, 40, 60), 36: (36, 6, 8, 8)}
# The design's colours of the 3-D edges (Windows' default scheme) and of the seconds' text.
EDGE = {"dark shadow": design.SYSTEM_COLOURS["edge_dark_shadow"], "shadow": design.SYSTEM_COLOURS["edge_shadow"],
        "light": design.SYSTEM_COLOURS["edge_light"], "highlight": design.SYSTEM_COLOURS["edge_highlight"]}
BUTTON_TEXT = "rgb({}, {}, {})".format(*design.SYSTEM_COLOURS["button_text"])
PITCH = design.PITCH
GAME, NEW_GAME, TWIN20, TWIN36, EXIT = (design.MENU[key] for key in ("game", "new_game", "twin20", "twin36", "exit"))
TWINS = {20: TWIN20, 36: TWIN36}
MENU = {GAME: "game1", NEW_GAME: "newgame1", TWIN20: "twin20", TWIN36: "twin36",
        EXIT: "exit1"}
COMPLETION = re.compile(r"^You have completed the game in (\d+) Seconds and (\d+) Attempts\.$")
PAUSE_LIMIT = 5  # seconds that a judgement may take at most before a check gives up
# Seconds that a wait for the page to show a change gives up after: a busy machine may take
# long, and a wait that is met returns at once.
CHANGE_LIMIT = 20
# Milliseconds that each pointer move takes (WebDriver's default, 250, is longer than the pause).
MOVE_MS = 20

# What the page shows, read as a player would see it: the visible cards with their place in the
# client area, caption and colour.
READ_CARDS = """
const client = document.getElementById('frmmain');
if (!client) return [];
const origin = client.getBoundingClientRect();
return Array.from(document.querySelectorAll('#pictureofwin button'))
  .filter((b) => b.getClientRects().length > 0)
  .map((b) => {
    const r = b.getBoundingClientRect();
    return {id: b.id, text: b.textContent, left: r.left - origin.left, top: r.top - origin.top,
            width: r.width, height: r.height, colour: getComputedStyle(b).backgroundColor,
            surface: b.dataset.surface || ''};
  });
"""


def rgb(css):
    return tuple(int(v) for v in re.findall(r"\d+", css)[:3])


# Installed in the page after each load: every error it reports, for the engines whose driver
# gives no console log (WebKitWebDriver).
CATCH_ERRORS = """
if (!window.lumenErrors) {
  window.lumenErrors = [];
  window.addEventListener('error', (e) => window.lumenErrors.push(String(e.message)));
  window.addEventListener('unhandledrejection', (e) => window.lumenErrors.push(String(e.reason)));
}
"""


class Run:
    def __init__(self, driver, artifacts, name):
        self.driver = driver
        self.artifacts = artifacts
        self.name = name
        self.engine = getattr(driver, "lumen_engine", "chromium")
        self.errors = []

    def catch_errors(self):
        """Keeps the errors of the page before a new load, and watches the new one."""
        try:
            self.errors += self.driver.execute_script("return window.lumenErrors || []")
        except Exception:  # noqa: BLE001 - a page that is gone has told its errors
            pass

    def watch_errors(self):
        self.driver.execute_script(CATCH_ERRORS)

    def page_errors(self):
        self.catch_errors()
        errors = list(self.errors)
        if self.engine != "webkit":
            errors += [entry for entry in self.driver.get_log("browser")
                       if entry["level"] == "SEVERE"]
        return errors

    # --- looking ------------------------------------------------------------------------------
    def shot(self, label):
        path = os.path.join(self.artifacts, f"{self.name}-{label}.png")
        self.driver.save_screenshot(path)
        return path

    def cards(self):
        return self.driver.execute_script(READ_CARDS)

    def card(self, card_id):
        for card in self.cards():
            if card["id"] == card_id:
                return card
        return None

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def started(self):
        """The program has built its window: the markup's window is shown from the first
        paint, before the program's controls are in it."""
        return self.driver.execute_script(
            "const w = document.getElementById('frmmain');"
            "return !!w && w.getClientRects().length > 0 && !!document.getElementById('lblsecond');")

    def shown(self, element_id):
        return self.driver.execute_script(
            "const e = document.getElementById(arguments[0]);"
            "return !!e && e.getClientRects().length > 0;", element_id)

    def text(self, element_id):
        return self.driver.execute_script(
            "const e = document.getElementById(arguments[0]); return e ? e.textContent : null;",
            element_id)

    def client_origin(self):
        rect = self.element("frmmain").rect
        return rect["x"], rect["y"]

    def pixel(self, image, x, y):
        """The screen's colour at x, y of the client area, in CSS pixels."""
        ox, oy = self.client_origin()
        ratio = self.driver.execute_script("return window.devicePixelRatio")
        return image.getpixel((round((ox + x) * ratio), round((oy + y) * ratio)))

    # --- doing --------------------------------------------------------------------------------
    def open(self, url):
        self.catch_errors()
        self.driver.get(url)
        wait_for(lambda: self.started(), 20, "the window did not appear")
        self.watch_errors()

    def reload(self):
        self.catch_errors()
        self.driver.refresh()
        wait_for(lambda: self.started(), 20, "the window did not appear after a reload")
        self.watch_errors()

    def click(self, element_id):
        self.click_element(self.element(element_id))

    def click_element(self, element):
        ActionChains(self.driver, duration=MOVE_MS).move_to_element(element).click().perform()

    def choose(self, *captions):
        """Opens the menu and clicks through the items with these captions, by pointer."""
        for caption in captions:
            item = self.element(MENU[caption])
            wait_for(item.is_displayed, 5, f"the menu item {caption!r} did not show")
            ActionChains(self.driver, duration=MOVE_MS).move_to_element(item).click().perform()

    def deal(self, size):
        self.choose(GAME, NEW_GAME, TWINS[size])
        wait_for(lambda: len(self.cards()) == size, 10, f"the {size}-card board did not appear")

    # --- input through the browser's own input pipeline (DevTools), for taps and quick clicks --
    def cdp(self, command, parameters=None):
        return self.driver.execute_cdp_cmd(command, parameters or {})

    def centre(self, element_id):
        x, y = self.driver.execute_script(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", element_id)
        return x, y

    def tap(self, element_id):
        """A tap of one finger at the element's middle, as a touch screen sends it."""
        x, y = self.centre(element_id)
        self.cdp("Input.dispatchTouchEvent", {"type": "touchStart",
                                              "touchPoints": [{"x": x, "y": y}]})
        self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def quick_click(self, element_id):
        """A mouse click at the element's middle, without WebDriver's pointer moves."""
        if self.engine != "chromium":
            (ActionChains(self.driver, duration=0).move_to_element(self.element(element_id))
             .click().perform())
            return
        x, y = self.centre(element_id)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                  "clickCount": 0 if kind == "mouseMoved" else 1})

    def hold_key(self, key, code, key_code, text, repeats):
        """Presses a key and holds it: one press, `repeats` auto-repeats, one release."""
        press = {"key": key, "code": code, "windowsVirtualKeyCode": key_code,
                 "nativeVirtualKeyCode": key_code, "text": text, "unmodifiedText": text}
        self.cdp("Input.dispatchKeyEvent", dict(press, type="keyDown"))
        for _ in range(repeats):
            self.cdp("Input.dispatchKeyEvent", dict(press, type="keyDown", autoRepeat=True))
        self.cdp("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                            "windowsVirtualKeyCode": key_code,
                                            "nativeVirtualKeyCode": key_code})

    def keys(self, *keys):
        chain = ActionChains(self.driver, duration=MOVE_MS)
        for key in keys:
            chain.send_keys(key)
        chain.perform()

    def back_tab(self):
        ActionChains(self.driver, duration=MOVE_MS).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()

    def focused(self):
        return self.driver.execute_script("return document.activeElement.id")

    def wait_judged(self, first, second):
        """Waits until the pause after a second pick has ended: both cards face down or gone."""
        def judged():
            cards = {c["id"]: c for c in self.cards()}
            return all(i not in cards or cards[i]["text"] == "" for i in (first, second))
        wait_for(judged, CHANGE_LIMIT, lambda: f"the picks {first} and {second} were not judged: they show "
                 f"{self.card(first)} and {self.card(second)}")

    def revealed_number(self, card_id):
        card = wait_for(lambda: (c := self.card(card_id)) and c["text"] and c, CHANGE_LIMIT,
                        lambda: f"{card_id} did not turn face up: it shows {self.card(card_id)}")
        # In a high-contrast scheme the page draws a turned card in the system's highlight colours.
        if self.driver.execute_script(SCHEME_OF_PAGE) in ("system", "own"):
            expect(card["surface"] == "revealed", f"{card_id} turned up drawn as {card['surface']!r}")
        else:
            expect(rgb(card["colour"]) == REVEALED,
                   f"{card_id} turned up in {card['colour']}, not the reveal colour {REVEALED}")
        return int(card["text"])


# --- the player's memory ------------------------------------------------------------------------
class Player:
    """Plays a board to its end, learning the numbers only by turning cards."""

    def __init__(self, run, turn):
        self.run = run
        self.turn = turn  # turns the card with this id, by pointer or by key
        self.known = {}   # card id -> number seen on it
        self.clicks = 0

    def pick(self, card_id):
        self.turn(card_id)
        self.clicks += 1
        number = self.run.revealed_number(card_id)
        self.known[card_id] = number
        return number

    def play(self):
        while True:
            on_board = [c["id"] for c in self.run.cards()]
            if not on_board:
                return self.clicks
            for gone in set(self.known) - set(on_board):
                del self.known[gone]
            pair = self.known_pair()
            if pair:
                first, second = pair
                self.pick(first)
            else:
                unknown = [i for i in on_board if i not in self.known]
                first = unknown[0]
                number = self.pick(first)
                partner = [i for i, n in self.known.items() if n == number and i != first]
                second = partner[0] if partner else unknown[1]
            self.pick(second)
            self.run.wait_judged(first, second)
            if self.known[first] == self.known[second]:
                wait_for(lambda: self.run.card(first) is None and self.run.card(second) is None,
                         PAUSE_LIMIT, f"the pair {first}, {second} stayed on the board")

    def known_pair(self):
        seen = {}
        for card_id, number in self.known.items():
            if number in seen:
                return seen[number], card_id
            seen[number] = card_id
        return None


def by_pointer(run):
    return lambda card_id: run.click(card_id)


def tab_to(run, card_id):
    """Moves the focus to a card with Tab and Shift+Tab, as a player does."""
    for _ in range(100):
        order = [c["id"] for c in sorted(run.cards(), key=lambda c: (c["top"], c["left"]))]
        at = run.focused()
        if at == card_id:
            return
        if at in order and order.index(at) > order.index(card_id):
            run.back_tab()
        else:
            run.keys(Keys.TAB)
    raise PageFailure(f"Tab never reached {card_id}")


def by_keyboard(run):
    """Turns a card with Tab / Shift+Tab to reach it, then Space or Enter, in turn."""
    presses = {"count": 0}

    def turn(card_id):
        tab_to(run, card_id)
        presses["count"] += 1
        run.keys(Keys.SPACE if presses["count"] % 2 else Keys.ENTER)

    return turn


def finish(run, size, clicks, started):
    wait_for(lambda: run.shown("lblcompletemsg"), 10, "the completion message did not show")
    message = run.text("lblcompletemsg")
    match = COMPLETION.match(message)
    expect(match, f"completion message {message!r}")
    seconds, attempts = int(match.group(1)), int(match.group(2))
    expect(attempts == clicks, f"the message counts {attempts} attempts; the player made {clicks}")
    taken = time.monotonic() - started
    expect(0 <= seconds <= taken + 1, f"{seconds} seconds reported for a game of {taken:.1f} s")
    expect(not run.shown("pictureofwin"), "the board is still shown after the game")
    expect(run.cards() == [], "cards are left after the game")
    colour = rgb(run.driver.execute_script(
        "return getComputedStyle(document.getElementById('lblcompletemsg')).backgroundColor"))
    if run.driver.execute_script(SCHEME_OF_PAGE) in ("system", "own"):
        # In a high-contrast scheme the message is on the window's colour, as the board is.
        board = rgb(run.driver.execute_script(
            "return getComputedStyle(document.getElementById('frmmain')).backgroundColor"))
        expect(colour == board, f"completion message on {colour}, the window on {board}")
    else:
        expect(colour == FACE_DOWN, f"completion message on {colour}")
    # The cleared board leaves the message as the one thing to read: it has the focus.
    wait_for(lambda: run.focused() == "lblcompletemsg", 5,
             lambda: f"after the last pair the focus is on {run.focused()!r}, not on the message")
    return seconds


# --- scenarios ------------------------------------------------------------------------------------
def scenario_window(run):
    """The title, the empty window in the face-down colour, the menu, and its names."""
    title = run.driver.execute_script("return document.querySelector('title').textContent")
    expect(title == TITLE, f"title element {title!r}, expected {TITLE!r}")
    expect(run.driver.title == TITLE.strip(), f"document title {run.driver.title!r}")
    rect = run.element("frmmain").rect
    expect((rect["width"], rect["height"]) == CLIENT_SIZE, f"client area {rect}")
    image = screenshot_pixels(run.driver)
    for x, y in ((5, 5), (210, 200), (415, 390)):
        expect(run.pixel(image, x, y) == FACE_DOWN, f"client area at {x},{y} is "
               f"{run.pixel(image, x, y)}, not the face-down colour")
    expect(run.cards() == [], "cards before the first deal")
    for hidden in ("pictureofwin", "lblcompletemsg", "cmdnumber(0)"):
        expect(not run.shown(hidden), f"{hidden} shows at start")
    expect(run.text("lblsecond") == "", "the seconds label is not empty at start")
    time.sleep(1.2)
    expect(run.text("lblsecond") == "", "the clock ticked before the first deal")
    # The menu bar at start is drawn as an unused desktop menu bar: the Game heading in the
    # bar's own colour, with nothing of the highlight on it.
    heading = run.driver.execute_script(
        "const r = document.getElementById('game1').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")
    bar = image.getpixel((round(heading[0] + heading[2] - 2), round(heading[1] + 2)))
    colours = {image.getpixel((round(heading[0] + dx), round(heading[1] + dy)))
               for dx in range(int(heading[2])) for dy in range(int(heading[3]))}
    expect(MENU_HIGHLIGHT not in colours and bar == MENU_BAR,
           f"the Game heading is highlighted at start: {bar}, {sorted(colours)[:8]}")
    run.shot("start")
    # The menu opens by pointer and names its items for a screen reader.
    run.choose(GAME, NEW_GAME)
    for caption, element_id in MENU.items():
        element = run.element(element_id)
        expect(element.accessible_name == caption,
               f"menu item {element_id} is named {element.accessible_name!r}, not {caption!r}")
        expect(element.get_attribute("role") == "menuitem", f"{element_id} is no menu item")
    run.shot("menu")
    expect(run.cards() == [], "opening the menu dealt cards")
    run.keys(Keys.ESCAPE)
    wait_for(lambda: not run.shown("twin20"), 5, "Escape left the submenu open")


def check_board(run, size):
    cards, per_row, first_left, first_top = GRIDS[size]
    shown = run.cards()
    expect(len(shown) == cards, f"{len(shown)} cards for a board of {cards}")
    box = run.element("pictureofwin")
    box_rect = run.driver.execute_script(
        "const b = document.getElementById('pictureofwin'), c = document.getElementById('frmmain');"
        "const r = b.getBoundingClientRect(), o = c.getBoundingClientRect();"
        "return [r.left - o.left, r.top - o.top, r.width, r.height, b.clientLeft, b.clientTop];")
    expect(tuple(box_rect[:4]) == PICTURE_BOX, f"picture box at {box_rect[:4]}")
    inner_left, inner_top = box_rect[0] + box_rect[4], box_rect[1] + box_rect[5]
    expected = {(inner_left + first_left + PITCH[0] * (p % per_row),
                 inner_top + first_top + PITCH[1] * (p // per_row)) for p in range(cards)}
    places = {(c["left"], c["top"]) for c in shown}
    expect(places == expected, f"cards at {sorted(places - expected)} instead of "
           f"{sorted(expected - places)}")
    for card in shown:
        expect((card["width"], card["height"]) == CARD_SIZE, f"{card['id']} is {card}")
        expect(card["text"] == "", f"{card['id']} shows {card['text']!r} face down")
    ids = sorted(int(c["id"][10:-1]) for c in shown)
    expect(ids == list(range(1, cards + 1)), f"card indices {ids}")
    # The colours on the screen: each card's middle, the board between the cards, the window.
    image = screenshot_pixels(run.driver)
    for card in shown:
        middle = run.pixel(image, card["left"] + 28, card["top"] + 40)
        expect(middle == FACE_DOWN, f"{card['id']} shows {middle} on the screen")
    # The 3-D edges in the design's colours, two lines a side: the board sunken, a card raised.
    left, top, width, height = box_rect[:4]
    for what, x, y, colour in (
            ("outer top", left + 20, top, EDGE["shadow"]),
            ("inner top", left + 20, top + 1, EDGE["dark shadow"]),
            ("outer left", left, top + 20, EDGE["shadow"]),
            ("inner left", left + 1, top + 20, EDGE["dark shadow"]),
            ("outer bottom", left + 20, top + height - 1, EDGE["highlight"]),
            ("inner bottom", left + 20, top + height - 2, EDGE["light"]),
            ("outer right", left + width - 1, top + 20, EDGE["highlight"]),
            ("inner right", left + width - 2, top + 20, EDGE["light"])):
        seen = run.pixel(image, x, y)
        expect(seen == colour, f"the board's {what} edge is {seen}, not {colour}")
    card = min(shown, key=lambda c: (c["top"], c["left"]))
    for what, dx, dy, colour in (
            ("outer top", 20, 0, EDGE["light"]), ("inner top", 20, 1, EDGE["highlight"]),
            ("outer left", 0, 20, EDGE["light"]), ("inner left", 1, 20, EDGE["highlight"]),
            ("outer bottom", 20, CARD_SIZE[1] - 1, EDGE["dark shadow"]),
            ("inner bottom", 20, CARD_SIZE[1] - 2, EDGE["shadow"]),
            ("outer right", CARD_SIZE[0] - 1, 20, EDGE["dark shadow"]),
            ("inner right", CARD_SIZE[0] - 2, 20, EDGE["shadow"])):
        seen = run.pixel(image, card["left"] + dx, card["top"] + dy)
        expect(seen == colour, f"{card['id']}'s {what} edge is {seen}, not {colour}")
    gap = run.pixel(image, inner_left + first_left - 3, inner_top + first_top + 20)
    expect(gap == BOARD, f"board colour {gap} beside the first card")
    expect(run.pixel(image, 2, 380) == FACE_DOWN, "the window lost the face-down colour")
    if run.engine == "chromium":  # the only driver here that gives accessible names
        expect(box.accessible_name == "Board", f"the board is named {box.accessible_name!r}")


def scenario_deal(run):
    """Each size deals its face-down cards at the designed places; a re-deal deals anew."""
    for size in (20, 36, 36, 20):
        run.deal(size)
        check_board(run, size)
        run.shot(f"twin{size}")


def scenario_mismatch(run):
    """A reveal; a mismatch keeps both numbers on screen through the pause, then both turn down."""
    run.deal(20)
    order = [c["id"] for c in run.cards()]
    first = order[0]
    run.click(first)
    number = run.revealed_number(first)
    expect(1 <= number <= 10, f"card number {number}")
    expect(run.element(first).accessible_name == str(number),
           f"the turned card is named {run.element(first).accessible_name!r}")
    run.shot("reveal")
    for second in order[1:]:
        # The pause, timed inside the page: from the second click's own time stamp until the
        # first card loses its number.
        run.driver.execute_script(
            "const second = arguments[0], card = document.getElementById(arguments[1]);"
            "window.lumenPause = {};"
            "document.addEventListener('click', (e) => { if (e.target.id === second)"
            " window.lumenPause.clicked = e.timeStamp; }, {capture: true, once: true});"
            "new MutationObserver((_, o) => { if (card.textContent === '' || card.hidden) {"
            " window.lumenPause.turned = performance.now(); o.disconnect(); } })"
            ".observe(card, {childList: true, characterData: true, subtree: true,"
            " attributes: true});", second, first)
        started = time.monotonic()
        run.click(second)
        seen = run.driver.execute_script(
            "return [document.getElementById(arguments[0]).textContent,"
            " document.getElementById(arguments[1]).textContent];", first, second)
        if seen[1] and int(seen[1]) != number:
            break
        # A pair by luck: it leaves the board; start again with a card still on it.
        run.wait_judged(first, second)
        order = [c["id"] for c in run.cards()]
        first = order[0]
        run.click(first)
        number = run.revealed_number(first)
    else:
        raise PageFailure("no mismatch found on the board")
    expect(seen[0] == str(number) and seen[1] != "",
           f"both numbers must show during the pause, saw {seen}")
    run.shot("pause")
    shown = [c for c in run.cards() if c["text"]]
    if time.monotonic() - started < 0.25:
        expect(len(shown) == 2, f"during the pause {len(shown)} cards show numbers")
    run.wait_judged(first, second)
    elapsed = time.monotonic() - started
    expect(elapsed >= 0.3, f"the cards turned back after {elapsed:.3f} s, before the pause ended")
    pause = run.driver.execute_script("return window.lumenPause")
    expect("clicked" in pause and "turned" in pause, f"the pause was not timed: {pause}")
    expect(pause["turned"] - pause["clicked"] >= 300,
           f"the cards turned back {pause['turned'] - pause['clicked']:.1f} ms after the click, "
           f"before the 300 ms pause ended")
    for card_id in (first, second):
        card = run.card(card_id)
        expect(card and card["text"] == "" and rgb(card["colour"]) == FACE_DOWN,
               f"{card_id} after the mismatch: {card}")
        name = run.element(card_id).accessible_name
        expect(name == "Face-down card", f"{card_id} is named {name!r} face down")
    run.shot("mismatch")


def scenario_queued(run):
    """A click made during the pause waits, and is then taken as the next first pick."""
    # Each click records, as it happens, whether the first pick still shows its number then.
    run.driver.execute_script(
        "window.lumenSeen = []; document.addEventListener('pointerdown', (e) => {"
        " const first = document.getElementById(window.lumenFirst || '');"
        " window.lumenSeen.push([e.target.id, first ? first.textContent : '']);"
        "}, true);")
    for attempt in range(5):
        # Each try on a fresh board: two picks and a third click at once.
        run.deal(36)
        order = [c["id"] for c in run.cards()]
        first, second, third = order[0], order[1], order[-1]
        run.driver.execute_script("window.lumenFirst = arguments[0]; window.lumenSeen = [];", first)
        (ActionChains(run.driver, duration=MOVE_MS)
         .move_to_element(run.element(first)).click()
         .move_to_element(run.element(second)).click()
         .move_to_element(run.element(third)).click()
         .perform())
        run.wait_judged(first, second)
        seen = run.driver.execute_script("return window.lumenSeen")
        mismatch = run.card(first) is not None
        if mismatch and len(seen) == 3 and seen[2][0] == third and seen[2][1] != "":
            break
        # A pair by luck, or the third click came only after the pause (a slow machine).
    else:
        raise PageFailure(f"no third click came during the pause of a mismatch in five tries: {seen}")
    card = wait_for(lambda: (c := run.card(third)) and c["text"] and c, CHANGE_LIMIT,
                    lambda: f"the click made during the pause was not handled: {third} shows {run.card(third)}")
    expect(rgb(card["colour"]) == REVEALED, f"the queued pick shows {card['colour']}")
    others = [c for c in run.cards() if c["text"] and c["id"] != third]
    expect(others == [], f"besides the queued pick, {others} show numbers")
    run.shot("queued")
    # The queued pick was a first pick: the next click is its second and is judged.
    fourth = [c["id"] for c in run.cards() if c["id"] != third][0]
    run.click(fourth)
    run.revealed_number(fourth)
    run.wait_judged(third, fourth)


def play_whole(run, size, turn_maker):
    started = time.monotonic()
    run.deal(size)
    player = Player(run, turn_maker(run))
    clicks = player.play()
    expect(clicks >= size, f"{clicks} clicks cleared {size} cards")
    finish(run, size, clicks, started)
    run.shot("complete")


def scenario_game20(run):
    play_whole(run, 20, by_pointer)


def scenario_game36(run):
    play_whole(run, 36, by_pointer)


def scenario_clock(run):
    """The seconds label counts whole seconds from the deal, one step at a time."""
    # Each change of the label, with how far into its whole second of the time of day it came.
    run.driver.execute_script(
        "window.lumenTicks = []; const l = document.getElementById('lblsecond');"
        "new MutationObserver(() => window.lumenTicks.push([l.textContent, Date.now() % 1000]))"
        ".observe(l, {childList: true, characterData: true, subtree: true});")
    started = time.monotonic()
    # The page itself records every text the label takes, so that a busy machine, which may
    # read the label only now and then, still sees each step.
    run.driver.execute_script("""
        const label = document.getElementById('lblsecond');
        window.lumenClockSeen = [label.textContent];
        new MutationObserver(() => window.lumenClockSeen.push(label.textContent))
            .observe(label, {childList: true, characterData: true, subtree: true});""")
    # The deal is made half-way through a second, so that a clock started out of step with the
    # time of day would change the label half a second late.
    run.choose(GAME, NEW_GAME)
    run.driver.execute_async_script(
        "const done = arguments[0]; const wait = () => {"
        " const ms = Date.now() % 1000; if (ms >= 400 && ms < 550) done(); else setTimeout(wait, 5); };"
        "wait();")
    run.choose(TWIN20)
    wait_for(lambda: len(run.cards()) == 20, CHANGE_LIMIT, "the 20-card board did not appear")

    def counted():
        texts = run.driver.execute_script("return window.lumenClockSeen")
        return list(dict.fromkeys(text for text in texts if re.match(r"^(\d+) Seconds$", text)))

    first = wait_for(counted, CHANGE_LIMIT, lambda: f"the label shows {run.text('lblsecond')!r} after the deal")
    # A deal just before a second turns may first show 1.
    count = int(first[0].split()[0])
    expect(count in (0, 1), f"the clock starts at {count}")
    wanted = [f"{n} Seconds" for n in range(count, count + 4)]
    def four():
        seen = counted()
        return seen[:4] if len(seen) >= 4 else None

    steps = wait_for(four, CHANGE_LIMIT,
                     lambda: f"the label counted only {counted()} (it shows {run.text('lblsecond')!r})")
    expect(steps == wanted, f"the label counted {steps}, expected {wanted}: one step at a time")
    taken = time.monotonic() - started
    expect(taken >= 2.0, f"three seconds counted in {taken:.2f} s")
    ticks = run.driver.execute_script("return window.lumenTicks")
    late = [t for t in ticks[1:] if t[1] >= 350]
    expect(len(ticks) >= 4 and late == [], f"the label changed late in its second: {ticks} "
           f"(text, ms into the second of the time of day)")
    colour = rgb(run.driver.execute_script(
        "return getComputedStyle(document.getElementById('lblsecond')).backgroundColor"))
    expect(colour == FACE_DOWN, f"seconds label on {colour}")
    run.shot("clock")


def scenario_keyboard(run):
    """The menu from the keyboard, Tab order in reading order, a whole game by keys alone."""
    wait_for(lambda: run.focused() == "game1", 5, "the menu heading has no focus at start")
    run.keys(Keys.ENTER)
    wait_for(lambda: run.focused() == "newgame1", 5, "Enter did not open the Game menu")
    # Up and Down go round each menu: Up on its first item goes to its last, Down on its last
    # to its first.
    for key, wanted, what in [(Keys.ARROW_UP, "exit1", "Up on New Game"),
                              (Keys.ARROW_DOWN, "newgame1", "Down on Exit"),
                              (Keys.ARROW_RIGHT, "twin20", "Right on New Game"),
                              (Keys.ARROW_UP, "twin36", "Up on 20 Twins"),
                              (Keys.ARROW_DOWN, "twin20", "Down on 36 Twins"),
                              (Keys.ARROW_DOWN, "twin36", "Down on 20 Twins"),
                              (Keys.ARROW_UP, "twin20", "Up on 36 Twins")]:
        run.keys(key)
        wait_for(lambda: run.focused() == wanted, 5,
                 lambda: f"{what} focused {run.focused()!r}, not {wanted!r}")
    started = time.monotonic()
    run.keys(Keys.ENTER)
    wait_for(lambda: len(run.cards()) == 20, 10, "Enter on 20 Twins dealt no board")
    # A deal puts the focus on the first card; Tab visits every other card once, row by row,
    # then goes round the window to the menu bar and the first card again, never off the page;
    # Shift+Tab goes back, round the window too.
    reading = [c["id"] for c in sorted(run.cards(), key=lambda c: (c["top"], c["left"]))]
    wait_for(lambda: run.focused() == reading[0], 5, f"after the deal the focus is on {run.focused()!r}")
    visited = []
    for _ in range(len(reading) + 1):
        run.keys(Keys.TAB)
        visited.append(run.focused())
    expected = reading[1:] + ["game1", reading[0]]
    expect(visited == expected, f"Tab visits {visited}, expected {expected}")
    run.back_tab()
    expect(run.focused() == "game1", f"Shift+Tab from the first card went to {run.focused()}")
    run.back_tab()
    expect(run.focused() == reading[-1], f"Shift+Tab from the menu bar went to {run.focused()}")
    run.back_tab()
    expect(run.focused() == reading[-2], f"Shift+Tab went to {run.focused()}")
    if run.engine == "chromium":  # the only driver here that gives accessible names
        for card_id in reading:
            name = run.element(card_id).accessible_name
            expect(name == "Face-down card", f"{card_id} is named {name!r} face down")
    player = Player(run, by_keyboard(run))
    clicks = player.play()
    finish(run, 20, clicks, started)
    run.shot("complete")


def scenario_names(run):
    """What a screen reader hears: never a face-down card's number, a turned card's number."""
    run.deal(36)
    order = [c["id"] for c in run.cards()]
    hidden_text = run.driver.execute_script(
        "return Array.from(document.querySelectorAll('#pictureofwin button'),"
        " (b) => b.outerHTML).join('')")
    expect(not re.search(r">\s*\d+\s*<|aria-label=\"\d", hidden_text),
           "a face-down card carries a number in the page")
    for card_id in order:
        element = run.element(card_id)
        expect(element.accessible_name == "Face-down card",
               f"{card_id} is named {element.accessible_name!r}")
        expect(element.get_attribute("role") in (None, "button") and element.tag_name == "button",
               f"{card_id} is no button")
    run.click(order[0])
    number = run.revealed_number(order[0])
    expect(run.element(order[0]).accessible_name == str(number), "the turned card's name")
    for card_id in order[1:]:
        expect(run.element(card_id).accessible_name == "Face-down card",
               f"{card_id} changed its name when another card turned")


# Records each line added to the page's live region, with the caption that the watched card
# shows at that moment.
WATCH_SPOKEN = """
window.lumenSpoken = [];
window.lumenWatched = null;
new MutationObserver((changes) => {
  for (const change of changes) {
    if (!change.target.closest || !change.target.closest('#announcer')) continue;
    for (const node of change.addedNodes) {
      const watched = window.lumenWatched && document.getElementById(window.lumenWatched);
      window.lumenSpoken.push({said: node.textContent,
                               text: node.textContent.replace(/\u200b/g, ''),
                               watched: watched && !watched.hidden ? watched.textContent : ''});
    }
  }
}).observe(document.body, {childList: true, subtree: true});
"""


def scenario_spoken(run):
    """What the live region says: each number while its card shows it, then the judgement; the
    focus after a deal and after a pair, a card's place, the arrow keys."""
    run.driver.execute_script(WATCH_SPOKEN)
    run.deal(20)
    order = [c["id"] for c in sorted(run.cards(), key=lambda c: (c["top"], c["left"]))]
    wait_for(lambda: run.focused() == order[0], 5, f"after the deal the focus is on {run.focused()!r}")
    place = lambda card_id: run.element(card_id).get_attribute("aria-description")
    for position, card_id in enumerate(order):
        wanted = f"row {position // 5 + 1}, column {position % 5 + 1}"
        expect(place(card_id) == wanted, f"{card_id} gives its place as {place(card_id)!r}, not {wanted!r}")
    # Arrow keys: right, down, left, up, and nothing past the edge.
    for key, position in [(Keys.ARROW_LEFT, 0), (Keys.ARROW_RIGHT, 1), (Keys.ARROW_DOWN, 6),
                          (Keys.ARROW_LEFT, 5), (Keys.ARROW_UP, 0), (Keys.ARROW_UP, 0)]:
        run.keys(key)
        expect(run.focused() == order[position], f"{key!r} focused {run.focused()}, not {order[position]}")

    def spoken():
        return run.driver.execute_script("return window.lumenSpoken")

    def judge(first, second):
        """Turns two cards; checks what was told; True for a pair."""
        run.driver.execute_script("window.lumenSpoken = []; window.lumenWatched = arguments[0];", second)
        run.click(first)
        run.click(second)
        run.wait_judged(first, second)
        lines = wait_for(lambda: len(spoken()) >= 3 and spoken(), 5, f"the live region said {spoken()}")
        a, b = lines[0]["text"], lines[1]["text"]
        expect(a.isdigit() and b.isdigit(), f"the picks were told as {lines}")
        verdict = f"Pair, {a} and {b}" if a == b else f"No pair, {a} and {b}"
        expect([line["text"] for line in lines] == [a, b, verdict], f"the live region said {lines}")
        # As said, each line differs from the one before it, so that a screen reader that drops
        # a repeated text still says both numbers of a pair (the repeat carries a zero-width
        # space, which no voice says).
        said = [line["said"] for line in lines[:3]]
        expect(all(x != y for x, y in zip(said, said[1:])),
               f"the live region said the same text twice in a row, as said: {said!r}")
        expect(lines[1]["watched"] == b, f"the second number was told after its card showed it: {lines}")
        expect(lines[2]["watched"] == "", f"the judgement was told before the pause ended: {lines}")
        return a == b

    def showing():
        ids = [c["id"] for c in run.cards()]
        return [c for c in order if c in ids]

    # The first card against each next one until its twin: mismatches, then a pair; the focus
    # then goes on to the card after the second pick.
    mismatches = 0
    for second in order[1:]:
        if judge(order[0], second):
            later = [c for c in showing() if order.index(c) > order.index(second)]
            expected = later[0] if later else showing()[0]
            wait_for(lambda: run.focused() == expected, 5,
                     f"after a pair the focus is on {run.focused()}, not on {expected}")
            break
        mismatches += 1
    else:
        raise PageFailure(f"{order[0]} found no twin")
    if mismatches == 0:
        left = showing()
        expect(any(not judge(left[0], other) for other in left[1:3]), "no mismatch was told")

ARROWS = {Keys.ARROW_UP: (-1, 0), Keys.ARROW_DOWN: (1, 0), Keys.ARROW_LEFT: (0, -1),
          Keys.ARROW_RIGHT: (0, 1)}


def scenario_arrows(run):
    """Once pairs have left the board, an arrow key next to a gap goes past it to the nearest
    card that shows, a row or a column away; at the edge it stays."""
    run.deal(20)
    player = Player(run, by_pointer(run))
    # Each card's place as it tells it ("row 2, column 3"), from 0.
    places = run.driver.execute_script(
        "return Array.from(document.querySelectorAll('#pictureofwin button'))"
        ".filter((b) => b.getClientRects().length > 0)"
        ".map((b) => [b.id, b.getAttribute('aria-description')]);")
    grid = {}
    for card_id, place in places:
        row, column = re.fullmatch(r"row (\d), column (\d)", place).groups()
        grid[card_id] = (int(row) - 1, int(column) - 1)
    expect(sorted(grid.values()) == [(r, c) for r in range(4) for c in range(5)],
           f"the cards tell the places {sorted(grid.values())}")
    order = [c["id"] for c in run.cards()]
    # Pairs leave until there is a gap with a card on each side of it in a row or column.
    tried = 0
    while True:
        showing = {c["id"] for c in run.cards()}
        places = {grid[i]: i for i in showing}
        moves = []
        for key, (dr, dc) in ARROWS.items():
            for card_id in showing:
                row, column = grid[card_id]
                beyond = [(row + dr * n, column + dc * n) for n in range(1, 6)]
                ahead = [places.get(place) for place in beyond
                         if 0 <= place[0] < 4 and 0 <= place[1] < 5]
                if ahead and ahead[0] is None and any(ahead):
                    moves.append((key, card_id, next(a for a in ahead if a)))
        if moves:
            break
        tried += 1
        expect(tried < 20 and len(showing) > 2, "no pair left a gap between two cards")
        unknown = [i for i in order if i in showing and i not in player.known]
        pair = player.known_pair()
        first, second = pair if pair else (unknown[0], None)
        player.pick(first)
        if second is None:
            number = player.known[first]
            partner = [i for i, n in player.known.items() if n == number and i != first]
            second = partner[0] if partner else [i for i in unknown if i != first][0]
        player.pick(second)
        run.wait_judged(first, second)
        for gone in set(player.known) - {c["id"] for c in run.cards()}:
            del player.known[gone]
    key, start, expected = moves[0]
    tab_to(run, start)
    run.keys(key)
    wait_for(lambda: run.focused() == expected, 5,
             lambda: f"{key!r} from {start} at {grid[start]} focused {run.focused()} (at "
             f"{grid.get(run.focused())}), not {expected} at {grid[expected]} past the gap")
    # Past the edge of the board the focus stays where it is.
    row, column = grid[expected]
    edge = {(-1, 0): row == 0, (1, 0): row == 3, (0, -1): column == 0, (0, 1): column == 4}
    for other, step in ARROWS.items():
        if edge[step]:
            run.keys(other)
            expect(run.focused() == expected, f"{other!r} at the edge moved the focus to "
                   f"{run.focused()}")
            break


def scenario_exit(run):
    """Exit ends the game with a board in play; only a reload starts afresh."""
    run.deal(20)
    run.click(run.cards()[0]["id"])
    run.choose(GAME, EXIT)
    wait_for(lambda: run.shown("ended"), 5, "the page did not show that the game has ended")
    expect(not run.shown("frmmain") and not run.shown("menubar"), "the window is still shown")
    expect(run.cards() == [], "cards are left after Exit")
    expect(run.driver.find_elements(By.ID, "lblsecond") == [], "the seconds label is left")
    ended = run.text("ended")
    run.shot("ended")
    run.driver.refresh()
    wait_for(lambda: run.started(), 20, "a reload did not start the game afresh")
    expect(run.cards() == [] and run.text("lblsecond") == "", "a reload did not start empty")
    expect("ended" in ended.lower(), f"the note after Exit says {ended!r}")


def scenario_served(run):
    """The same page from a static web server on this machine: a deal and a reveal."""
    folder, name = os.path.split(os.path.abspath(run.page))
    with StaticServer(folder) as server:
        run.open(server.url(name))
        title = run.driver.execute_script("return document.querySelector('title').textContent")
        expect(title == TITLE, f"title {title!r} when served")
        run.deal(36)
        check_board(run, 36)
        first = run.cards()[0]["id"]
        run.click(first)
        run.revealed_number(first)
        run.shot("served")


def message_box(run):
    """Waits for the modal message box; returns its caption and text."""
    wait_for(lambda: run.driver.execute_script(
        "return document.getElementById('messagebox').open"), 5, "no message box showed")
    caption, text = run.driver.execute_script(
        "const b = document.getElementById('messagebox');"
        "return [b.querySelector('.caption').textContent, b.querySelector('.text').textContent];")
    buttons = run.driver.find_elements(By.CSS_SELECTOR, "#messagebox button")
    expect([b.text for b in buttons] == ["OK"], f"the box has the buttons {[b.text for b in buttons]}")
    return caption, text


def close_box(run):
    run.click_element(run.driver.find_element(By.CSS_SELECTOR, "#messagebox button"))
    wait_for(lambda: not run.driver.execute_script(
        "return document.getElementById('messagebox').open"), 5, "OK did not close the box")


def scenario_trapped(run):
    """A fault inside a card click shows its box; after OK the game goes on from where it was."""
    run.open("file://" + run.fault_page + "#trapped")
    run.deal(20)
    first, second, third = [c["id"] for c in run.cards()][:3]
    run.click(first)
    run.revealed_number(first)
    run.click(second)
    caption, text = message_box(run)
    expect(text == "Injected fault in the pause", f"the box says {text!r}")
    expect(caption == design.APPLICATION_NAME, f"the box's caption is {caption!r}")
    run.shot("box")
    # The box is modal: a click on the client area, a card or the menu does not reach the
    # game while it shows, nor afterwards.
    ActionChains(run.driver, duration=MOVE_MS).move_to_element_with_offset(run.element("frmmain"), 5, 5).click().perform()
    run.click(third)
    run.click("game1")
    expect(run.driver.execute_script("return document.getElementById('messagebox').open"),
           "a click behind the box closed it")
    expect(not run.shown("game1-menu"), "a click on Game behind the box opened the menu")
    close_box(run)
    # Nothing is undone: both picks stay face up; the next click is a first pick again.
    shown = {c["id"]: c["text"] for c in run.cards() if c["text"]}
    expect(set(shown) == {first, second}, f"after the fault {shown} show numbers")
    expect(not run.shown("game1-menu"), "a click on Game behind the box opened the menu")
    run.click(third)
    run.revealed_number(third)
    expect(run.shown("frmmain"), "the window went after a trapped fault")
    expect(len(run.cards()) == 20, "the board changed after a trapped fault")


def scenario_judged(run):
    """The box of a fault trapped in the judgement holds the game: a click made during the pause
    waits until OK, then runs as a first pick."""
    run.open("file://" + run.fault_page + "#judged")
    run.deal(20)
    first, later = [c["id"] for c in run.cards()][:2]
    # A pick, the same card as its second, and a click during the pause, all in one task.
    run.driver.execute_script(
        "for (const id of arguments) document.getElementById(id).click();", first, first, later)
    caption, text = message_box(run)
    expect(text == "Injected fault in the judgement", f"the box says {text!r}")
    expect(run.text(later) == "", f"the click made during the pause turned {later} behind the box")
    run.shot("box")
    close_box(run)
    number = run.revealed_number(later)
    expect(1 <= number <= 10, f"{later} shows {number}")
    shown = [c["id"] for c in run.cards() if c["text"] and c["id"] != first]
    expect(shown == [later], f"after OK {shown} show numbers besides the faulted pick")


def scenario_untrapped(run):
    """A fault in a clock tick, which has no trap, shows its box and then ends the game."""
    run.open("file://" + run.fault_page + "#untrapped")
    run.choose(GAME, NEW_GAME, TWIN20)
    caption, text = message_box(run)
    expect(text == "Injected fault in the clock", f"the box says {text!r}")
    run.shot("box")
    close_box(run)
    wait_for(lambda: run.shown("ended"), 5, "the page did not show that the game has ended")
    expect(not run.shown("frmmain") and run.cards() == [], "the window is still shown")
    run.shot("ended")


def scenario_hidpi(run):
    """At a device pixel ratio of 2 the window keeps its size in CSS pixels and its layout, and
    every CSS pixel of a card's face is two by two screen pixels of its colour."""
    expect(run.driver.execute_script("return window.devicePixelRatio") == 2, "no ratio of 2")
    rect = run.element("frmmain").rect
    expect((rect["width"], rect["height"]) == CLIENT_SIZE, f"client area {rect} at ratio 2")
    run.deal(36)
    check_board(run, 36)
    image = screenshot_pixels(run.driver)
    ox, oy = run.client_origin()
    card = run.cards()[0]
    # One CSS pixel inside the card's face: two by two screen pixels, all of the card's colour.
    x = round((ox + card["left"] + 10) * 2)
    y = round((oy + card["top"] + 10) * 2)
    block = {image.getpixel((x + dx, y + dy)) for dx in range(2) for dy in range(2)}
    expect(block == {FACE_DOWN}, f"a card's face at ratio 2 shows {block}")
    run.shot("twin36")


# --- held keys ------------------------------------------------------------------------------------
ENTER = ("Enter", "Enter", 13, "\r")
SPACE = (" ", "Space", 32, " ")

# Counts the clicks that reach each element of the window, as they happen.
COUNT_CLICKS = """
window.lumenClicks = {};
document.addEventListener('click', (e) => {
  window.lumenClicks[e.target.id] = (window.lumenClicks[e.target.id] || 0) + 1;
}, true);
"""


def scenario_held(run):
    """A held Enter or Space is one press: on the Game heading it opens the menu only, on the
    New Game item its submenu only, on a card it turns that card only, and the next press is
    handled at once."""
    run.driver.execute_script(COUNT_CLICKS)
    wait_for(lambda: run.focused() == "game1", 5, "the menu heading has no focus at start")
    for name, key in [("Enter", ENTER), ("Space", SPACE)]:
        # On Game: the menu opens on New Game, and no repeat goes on into it; on the New Game
        # item: its submenu opens on 20 Twins, and nothing is dealt.
        for where, opened, focus in [(GAME, "newgame1", "newgame1"),
                                     (NEW_GAME, "twin20", "twin20")]:
            run.hold_key(*key, repeats=25)
            wait_for(lambda: run.shown(opened) or run.cards(), 5,
                     f"a held {name} on {where} opened nothing")
            time.sleep(0.3)  # what a repeat that went on would do has been done by now
            state = (f"{len(run.cards())} cards, Game menu "
                     f"{'open' if run.shown('newgame1') else 'closed'}, New Game menu "
                     f"{'open' if run.shown('twin20') else 'closed'}, focus on {run.focused()!r}")
            expect(run.cards() == [] and run.shown(opened) and run.focused() == focus and
                   (opened == "twin20" or not run.shown("twin20")),
                   f"a held {name} on {where} pressed more than once: {state}")
        run.keys(Keys.ESCAPE, Keys.ESCAPE)
        wait_for(lambda: run.focused() == "game1" and not run.shown("newgame1"), 5,
                 lambda: f"Escape left the focus on {run.focused()!r}")
    run.deal(20)
    run.keys(Keys.TAB)
    first = run.focused()
    expect(first.startswith("cmdnumber("), f"Tab went to {first!r}, not a card")
    run.driver.execute_script("window.lumenClicks = {};")
    run.hold_key(*ENTER, repeats=25)
    run.revealed_number(first)
    clicks = run.driver.execute_script("return window.lumenClicks")
    expect(clicks == {first: 1}, f"a held Enter on a card made the clicks {clicks}")
    # A held Space is one click as well, and is handled at once, as the second pick.
    run.keys(Keys.TAB)
    second = run.focused()
    run.driver.execute_script("window.lumenClicks = {};")
    run.hold_key(*SPACE, repeats=25)
    expect(run.text(second) != "", f"the next press on {second} was not handled at once")
    clicks = run.driver.execute_script("return window.lumenClicks")
    expect(clicks == {second: 1}, f"a held Space on a card made the clicks {clicks}")
    run.wait_judged(first, second)
    run.shot("held")


# --- the page on any screen, by mouse and by touch ----------------------------------------------
# Viewports in CSS pixels, their device pixel ratio, whether the screen is a touch screen, and a
# zoom applied after the page has loaded (a zoom of the page shrinks the viewport in CSS pixels
# by its factor and raises the device pixel ratio by it, which is how the page sees it).
FITS = {
    "fit_320x480": dict(width=320, height=480, scale=1, touch=True),
    "fit_phone": dict(width=360, height=640, scale=3, touch=True),
    "fit_800x600": dict(width=800, height=600, scale=1, touch=False),
    "fit_4k": dict(width=3840, height=2160, scale=1, touch=False),
    "fit_zoom50": dict(width=800, height=600, scale=1, touch=False, zoom=0.5),
    "fit_zoom300": dict(width=800, height=600, scale=1, touch=False, zoom=3),
    # The two sizes that every engine plays at: a phone's and a small desktop's.
    "fit_360x640": dict(width=360, height=640, scale=1, touch=False),
    "fit_1024x768": dict(width=1024, height=768, scale=1, touch=False),
}

# Where each element is and whether a press at its middle reaches it.
PLACES = """
const root = document.documentElement;
const width = Math.min(root.clientWidth, window.innerWidth);
const height = Math.min(root.clientHeight, window.innerHeight);
const places = arguments[0].map((id) => {
  const e = document.getElementById(id), r = e.getBoundingClientRect();
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return {id, left: r.left, top: r.top, right: r.right, bottom: r.bottom,
          reached: !!hit && (hit === e || e.contains(hit))};
});
return {width, height, places, scrolled: [window.scrollX, window.scrollY],
        extent: [root.scrollWidth, root.scrollHeight]};
"""


def emulate(run, width, height, scale, touch):
    run.cdp("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                   "deviceScaleFactor": scale, "mobile": touch})
    run.cdp("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})
    # The page fits its window to the viewport when the browser tells it of the change; a tap
    # aimed before then lands where the window no longer is. Wait until it stands still.
    # (Before the page has loaded there is nothing to wait for: it lays out as it loads.)
    place = ("const w = document.getElementById('frmmain');"
             "if (!w) { return [window.innerWidth, window.innerHeight]; }"
             "const r = w.getBoundingClientRect();"
             "return [window.innerWidth, window.innerHeight, r.left, r.top, r.width, r.height];")

    def settled():
        first = run.driver.execute_script(place)
        time.sleep(0.1)  # a few frames: the resize and the fit that it brings
        return run.driver.execute_script(place) == first

    wait_for(settled, 10, f"the page did not settle in a {width} x {height} viewport")


def check_inside(run, ids, what):
    seen = run.driver.execute_script(PLACES, ids)
    width, height = seen["width"], seen["height"]
    for place in seen["places"]:
        inside = (place["left"] >= -0.5 and place["top"] >= -0.5 and
                  place["right"] <= width + 0.5 and place["bottom"] <= height + 0.5)
        expect(inside, f"{what}: {place['id']} at {place} lies outside the viewport "
               f"{width} x {height}")
        expect(place["reached"], f"{what}: a press at the middle of {place['id']} does not reach it")
    expect(seen["scrolled"] == [0, 0], f"{what}: the page is scrolled to {seen['scrolled']}")
    expect(seen["extent"][0] <= width + 0.5 and seen["extent"][1] <= height + 0.5,
           f"{what}: the page extends to {seen['extent']} beyond the viewport {width} x {height}")


def check_fit(run, what):
    """The whole window is in the viewport: at its designed size where it fits, else scaled
    down as a whole to the viewport's width or height; centred either way."""
    width, height, frame, client = run.driver.execute_script(
        "const root = document.documentElement;"
        "const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height]; };"
        "return [root.clientWidth, root.clientHeight, box('window'), box('frmmain')];")
    natural = run.driver.execute_script(
        "const w = document.getElementById('window'); return [w.offsetWidth, w.offsetHeight];")
    if natural[0] <= width and natural[1] <= height:
        expect((client[2], client[3]) == CLIENT_SIZE, f"{what}: client area {client} in a viewport "
               f"of {width} x {height}, which holds the window at its designed size")
    else:
        fills = abs(frame[2] - width) < 1 or abs(frame[3] - height) < 1
        expect(fills, f"{what}: the window {frame} is not scaled to fit {width} x {height}")
        ratio = client[2] / client[3]
        expect(abs(ratio - CLIENT_SIZE[0] / CLIENT_SIZE[1]) < 0.01,
               f"{what}: the client area {client} lost the design's proportions")
    for axis, extent in ((0, width), (1, height)):
        margin = (frame[axis], extent - frame[axis] - frame[axis + 2])
        expect(abs(margin[0] - margin[1]) <= 1,
               f"{what}: the window {frame} is not centred in {width} x {height}")
    check_inside(run, ["window", "menubar", "game1", "frmmain"], what)


def play_fitted(run, touch):
    press = run.tap if touch else run.quick_click
    for item in ("game1", "newgame1"):
        press(item)
        wait_for(lambda: run.shown({"game1": "newgame1", "newgame1": "twin20"}[item]), 5,
                 f"a {'tap' if touch else 'click'} on {item} did not open its menu")
    check_inside(run, ["game1", "newgame1", "twin20", "twin36", "exit1"], "the open menu")
    press("twin36")
    wait_for(lambda: len(run.cards()) == 36, 10, "the 36-card board did not appear")
    check_inside(run, [c["id"] for c in run.cards()], "the 36-card board")
    run.shot("twin36")
    press("game1")
    wait_for(lambda: run.shown("newgame1"), 5, "the Game menu did not open again")
    press("game1")
    wait_for(lambda: not run.shown("newgame1"), 5, "a second press on Game did not close its menu")
    started = time.monotonic()
    for item in ("game1", "newgame1", "twin20"):
        press(item)
    wait_for(lambda: len(run.cards()) == 20, 10, "the 20-card board did not appear")
    check_inside(run, [c["id"] for c in run.cards()], "the 20-card board")
    check_inside(run, ["lblsecond"], "the seconds label")
    player = Player(run, press)
    clicks = player.play()
    finish(run, 20, clicks, started)
    check_inside(run, ["lblcompletemsg"], "the completion message")
    run.shot("complete")


def scenario_fit(run):
    fit = FITS[run.scenario]
    if "zoom" in fit:
        check_fit(run, "before the zoom")
        emulate(run, round(fit["width"] / fit["zoom"]), round(fit["height"] / fit["zoom"]),
                fit["zoom"], False)
        # The page fits itself again on the resize that the zoom sends: wait until the window
        # is placed as it must be in the new viewport (inside it and centred), not merely inside.
        seen = {}

        def refitted():
            try:
                check_fit(run, run.scenario)
            except PageFailure as failure:
                seen["failure"] = str(failure)
                return False
            return True
        wait_for(refitted, 5, lambda: f"the window was not fitted again after the zoom: {seen.get('failure')}")
    check_fit(run, run.scenario)
    run.shot("start")
    if fit["touch"]:
        # A tap is a click; on the window a long press opens no menu and selects no text.
        styles = run.driver.execute_script(
            "return ['game1', 'frmmain'].map((id) => { const s = getComputedStyle("
            "document.getElementById(id)); return [s.touchAction, s.userSelect]; })")
        expect(all(t in ("manipulation", "auto") and u == "none" for t, u in styles),
               f"touch action and text selection on the window: {styles}")
        expect(run.driver.execute_script(
            "return getComputedStyle(document.documentElement).touchAction") == "manipulation",
            "a double tap on the page zooms it")
        refused = run.driver.execute_script(
            "const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
            "return !document.getElementById('frmmain').dispatchEvent(e);")
        expect(refused, "a long press on the window opens the browser's menu")
    play_fitted(run, fit["touch"])


def scenario_tapqueue(run):
    """On a touch screen: a tap made during the pause waits, and is then the next first pick."""
    emulate(run, 360, 640, 3, True)

    def deal():
        for item in ("game1", "newgame1", "twin36"):
            wait_for(lambda: run.shown(item), 5, f"{item} did not show")
            run.tap(item)
        wait_for(lambda: len(run.cards()) == 36 and not any(c["text"] for c in run.cards()), 10,
                 "the 36-card board did not appear")

    queued_in_pause(run, run.tap, 3, deal)
    run.shot("queued")


# --- the input queue ----------------------------------------------------------------------------
# Records which cards turn face up, in order, and for each press whether the first pick of the
# pair being judged still shows its number at that moment (the press came during the pause).
QUEUE_PROBE = """
window.lumenReveals = []; window.lumenSeen = [];
const board = document.getElementById('pictureofwin');
new MutationObserver((records) => {
  for (const r of records) {
    const card = r.target.nodeType === 1 ? r.target : r.target.parentNode;
    if (card.matches('#pictureofwin button') && card.textContent !== '' &&
        window.lumenReveals[window.lumenReveals.length - 1] !== card.id) {
      window.lumenReveals.push(card.id);
    }
  }
}).observe(board, {childList: true, characterData: true, subtree: true});
document.addEventListener('pointerdown', (e) => {
  const first = document.getElementById(window.lumenFirst || '');
  window.lumenSeen.push([e.target.id, first ? first.textContent : '']);
}, true);
"""


def queued_in_pause(run, press, extra, deal, press_all=None):
    """Two picks, then `extra` presses during the judgement's pause: once the pause is over the
    queued presses are handled in the order they were made, as picks of their own.

    The order and the timing are the page's own: which presses it received, in which order, and
    whether the first pick still showed its number at each (the pause was on). The presses go
    out together (`press_all`, one input sequence where the driver has one); a board where none
    of them came during the pause (a machine too busy to send them within 300 ms) is dealt
    again, until a time limit."""
    run.driver.execute_script(QUEUE_PROBE)
    deadline = time.monotonic() + 6 * CHANGE_LIMIT
    while True:
        deal()
        order = [c["id"] for c in run.cards()]
        first, second, later = order[0], order[1], order[-extra:]
        run.driver.execute_script(
            "window.lumenFirst = arguments[0]; window.lumenReveals = []; window.lumenSeen = [];",
            first)
        if press_all:
            press_all([first, second] + later)
        else:
            for card_id in [first, second] + later:
                press(card_id)
        seen = wait_for(lambda: (v := run.driver.execute_script("return window.lumenSeen")) and
                        len(v) == 2 + extra and v, CHANGE_LIMIT,
                        lambda: "the page received the presses "
                        f"{run.driver.execute_script('return window.lumenSeen')}")
        pressed = [card_id for card_id, _ in seen]
        # The presses that came while the pause was on: those the queue holds.
        during = [card_id for card_id, number in seen[2:] if number != ""]
        reveals = wait_for(lambda: (r := run.driver.execute_script("return window.lumenReveals"))
                           and len(r) >= len(pressed) and r, 2 * PAUSE_LIMIT,
                           lambda: f"of the presses {pressed}, only "
                           f"{run.driver.execute_script('return window.lumenReveals')} turned up")
        expect(pressed == [first, second] + later,
               f"the page received the presses in the order {pressed}, made {[first, second] + later}")
        expect(reveals == pressed, f"the cards turned up in the order {reveals}, pressed {pressed}")
        # Queued presses pair up as picks of their own: the last of an odd number stays face up.
        for a, b in zip(later[0::2], later[1::2]):
            run.wait_judged(a, b)
        if extra % 2:
            shown = [c["id"] for c in run.cards() if c["text"]]
            expect(shown == [later[-1]], f"after the queued presses {shown} show numbers")
        if during:
            return during
        expect(time.monotonic() < deadline,
               f"no press came during the pause on any board in {6 * CHANGE_LIMIT} s: {seen}")


def scenario_queue_order(run):
    """Three clicks made during the pause are handled after it, first come first served."""
    def click_all(ids):
        chain = ActionChains(run.driver, duration=0)
        for card_id in ids:
            chain.move_to_element(run.element(card_id)).click()
        chain.perform()

    queued_in_pause(run, run.quick_click, 3, lambda: run.deal(36), click_all)
    run.shot("queue-order")


def scenario_pairgone(run):
    """A click made during the pause on a card that then leaves as a pair is dropped: it is no
    pick, and the next click is a first pick again."""
    run.deal(20)
    run.driver.execute_script(QUEUE_PROBE)
    player = Player(run, run.quick_click)
    while not player.known_pair():
        on_board = [c["id"] for c in run.cards()]
        for gone in set(player.known) - set(on_board):
            del player.known[gone]
        unknown = [i for i in on_board if i not in player.known]
        expect(len(unknown) >= 2, "the board ran out before a pair was known")
        player.pick(unknown[0])
        player.pick(unknown[1])
        run.wait_judged(unknown[0], unknown[1])
        for gone in set(player.known) - {c["id"] for c in run.cards()}:
            del player.known[gone]
    first, second = player.known_pair()
    run.driver.execute_script("window.lumenFirst = arguments[0]; window.lumenSeen = [];", first)
    run.quick_click(first)
    run.quick_click(second)
    run.quick_click(first)
    seen = run.driver.execute_script("return window.lumenSeen")
    expect(len(seen) == 3 and seen[2] == [first, str(player.known[first])],
           f"the second click on {first} did not come during the pause: {seen}")
    wait_for(lambda: run.card(first) is None and run.card(second) is None, PAUSE_LIMIT,
             f"the pair {first}, {second} stayed on the board")
    # Two more clicks: the first of them is a first pick, the second is judged against it, and
    # both turn down (or leave) together.
    third, fourth = [c["id"] for c in run.cards()][:2]
    run.quick_click(third)
    run.quick_click(fourth)
    cards = wait_for(lambda: (c := {x["id"]: x for x in run.cards()}) and
                     (third not in c or c[third]["text"] == "") and c, 2 * PAUSE_LIMIT,
                     f"{third} never turned back")
    expect(fourth not in cards or cards[fourth]["text"] == "",
           f"{fourth} stays face up once {third} turned back: {third} was judged against the "
           f"card {first} that had left")
    shown = [c["id"] for c in run.cards() if c["text"]]
    expect(shown == [], f"{shown} show numbers after the picks were judged")


# Counts, for each card, how often it turned face up and how often it turned back (face down
# or gone), from the changes of the board as they were made.
FLOOD_PROBE = """
window.lumenUp = {}; window.lumenBack = {};
const count = (table, id) => { table[id] = (table[id] || 0) + 1; };
new MutationObserver((records) => {
  for (const r of records) {
    const card = r.target.nodeType === 1 ? r.target : r.target.parentNode;
    if (!card.matches('#pictureofwin button')) continue;
    if (r.type === 'attributes') {
      if (card.hidden) count(window.lumenBack, card.id);
    } else if (Array.from(r.addedNodes).some((n) => n.textContent !== '')) {
      count(window.lumenUp, card.id);
    } else if (r.removedNodes.length > 0) {
      count(window.lumenBack, card.id);
    }
  }
}).observe(document.getElementById('pictureofwin'),
           {childList: true, subtree: true, attributes: true, attributeFilter: ['hidden']});
"""

# Clicks by script, all in one task, then Exit where asked: the first of them ends a pick with
# its second, so that the rest come during the judgement's pause. Returns whether the first
# pick (the card of the third argument) still showed its number after the last click: the
# pause was on throughout.
FLOOD = """
arguments[0].forEach((id) => document.getElementById(id).click());
if (arguments[1]) document.getElementById('exit1').click();
const first = document.getElementById(arguments[2]);
return !!first && first.textContent !== '';
"""


def scenario_flood(run):
    """200 clicks in one pause: 32 wait and run after it, the rest are dropped; 200 more and
    then Exit in the next pause: Exit goes ahead of them, and the game ends once that pause's
    judgement has run, not after 200 more."""
    run.deal(20)
    run.driver.execute_script(FLOOD_PROBE)
    first, second, flooded, last, other = [c["id"] for c in run.cards()][:5]
    limit = 32  # window::EventWiring::kMaxWaiting
    during = run.driver.execute_script(FLOOD, [first, second] + [flooded] * 200 + [last], False,
                                       first)
    expect(during, "the flood of clicks did not come during the pause")
    # The kept clicks on one card make a pick and its second (the same card) at a time.
    wait_for(lambda: run.driver.execute_script(
        "return [window.lumenUp[arguments[0]] || 0, document.getElementById(arguments[0]).textContent]",
        flooded) == [limit // 2, ""], 2 * CHANGE_LIMIT,
        lambda: f"{flooded} turned up {run.driver.execute_script('return window.lumenUp')} times "
        f"and shows {run.text(flooded)!r}; {limit} kept clicks make {limit // 2} turns")
    # The click after the flood was beyond the limit: a click now is a first pick, at once.
    run.click(last)
    run.revealed_number(last)
    up = run.driver.execute_script("return window.lumenUp")
    expect(up.get(flooded) == limit // 2 and up.get(last) == 1,
           f"turns after the flood: {up}; expected {flooded} {limit // 2} times and {last} once")
    shown = [c["id"] for c in run.cards() if c["text"]]
    expect(shown == [last], f"after the flood {shown} show numbers, expected {last} alone")

    # The next pause: its second pick, 200 clicks, then Exit.
    during = run.driver.execute_script(FLOOD, [other] + [flooded] * 200, True, last)
    expect(during, "the second flood did not come during the pause")
    wait_for(lambda: run.shown("ended"), CHANGE_LIMIT,
             lambda: f"the game did not end after Exit; {flooded} turned up "
             f"{run.driver.execute_script('return window.lumenUp')[flooded]} times")
    expect(not run.shown("frmmain") and run.cards() == [], "the window is still shown after Exit")
    up, back = run.driver.execute_script("return [window.lumenUp, window.lumenBack]")
    expect(up.get(flooded) == limit // 2,
           f"{flooded} turned up {up.get(flooded)} times: clicks that waited ran before Exit")
    expect(back.get(last) and back.get(other),
           f"the pause's judgement did not run before the game ended: turned back {back}")
    run.shot("flood-ended")


# --- what the design says of texts ----------------------------------------------------------------
# The design's fonts (points at 96 dots per inch: 12 pt is 16 px, 15.75 pt 21 px, 9.75 pt 13 px)
# and alignments.
FONTS = {
    "cmdnumber(1)": ("16px", "700", "Arial", None),
    "lblcompletemsg": ("21px", "700", "Arial", "center"),
    "lblsecond": ("13px", "700", "Verdana", "left"),
}


def scenario_fonts(run):
    """Each text in its design font, size and alignment; the seconds start at the label's left."""
    run.deal(20)
    wait_for(lambda: run.text("lblsecond"), 5, "the seconds label stays empty after a deal")
    for element_id, (size, weight, family, align) in FONTS.items():
        style = run.driver.execute_script(
            "const s = getComputedStyle(document.getElementById(arguments[0]));"
            "return [s.fontSize, s.fontWeight, s.fontFamily, s.textAlign];", element_id)
        expect(style[0] == size and style[1] == weight and
               style[2].strip('"').startswith(family) and (align is None or style[3] == align),
               f"{element_id} is set in {style}, the design says {size} {weight} {family} "
               f"{align or ''}")
    # The seconds in the design's text colour, exactly (not a system colour keyword, which an
    # engine may draw in a shade of its own).
    colour = run.driver.execute_script(
        "return getComputedStyle(document.getElementById('lblsecond')).color")
    expect(colour == BUTTON_TEXT, f"the seconds are drawn in {colour}, not {BUTTON_TEXT}")
    # The text of the seconds label begins at its left edge.
    left, text_left = run.driver.execute_script(
        "const l = document.getElementById('lblsecond'), range = document.createRange();"
        "range.selectNodeContents(l);"
        "return [l.getBoundingClientRect().left, range.getBoundingClientRect().left];")
    expect(text_left - left < 2, f"the seconds start {text_left - left:.1f} px into their label")


# --- the Content-Security-Policy ------------------------------------------------------------------
# Installed before the page's own scripts run: every violation of the policy, as reported.
VIOLATIONS = """
window.lumenViolations = [];
document.addEventListener('securitypolicyviolation', (e) => {
  window.lumenViolations.push([e.effectiveDirective, e.blockedURI, e.sample]);
});
"""


def scenario_csp(run):
    """The page carries its policy, plays under it with no violation, and refuses an injected
    inline script."""
    run.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": VIOLATIONS})
    run.open("file://" + run.page)
    policy = run.driver.execute_script(
        "const m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]');"
        "return m ? m.content : '';")
    directives = dict((d.strip().split(" ", 1) + [""])[:2] for d in policy.split(";") if d.strip())
    expect(directives.get("default-src") == "'none'", f"the page's policy is {policy!r}")
    expect(re.fullmatch(r"('sha256-[A-Za-z0-9+/=]{44}' )+'wasm-unsafe-eval'",
                        directives.get("script-src", "")), f"script-src in {policy!r}")
    expect(re.fullmatch(r"'sha256-[A-Za-z0-9+/=]{44}'", directives.get("style-src", "")),
           f"style-src in {policy!r}")
    run.deal(20)
    check_board(run, 20)
    order = [c["id"] for c in run.cards()]
    run.click(order[0])
    run.revealed_number(order[0])
    run.click(order[1])
    run.wait_judged(order[0], order[1])
    violations = run.driver.execute_script("return window.lumenViolations")
    expect(violations == [], f"the page broke its own policy: {violations}")
    ran = run.driver.execute_script(
        "const s = document.createElement('script');"
        "s.textContent = 'window.lumenInjected = true;';"
        "document.body.appendChild(s); return window.lumenInjected === true;")
    expect(not ran, "an injected inline script ran")
    violations = wait_for(lambda: run.driver.execute_script("return window.lumenViolations"), 5,
                          "the refused script was not reported")
    expect([v[0] for v in violations] == ["script-src-elem"],
           f"the injected script was refused as {violations}")
    refused = [e for e in run.driver.get_log("browser") if e["level"] == "SEVERE"]
    expect(refused and all("Content Security Policy" in e["message"] for e in refused),
           f"the browser reported {refused}")
    run.shot("csp")


# --- installed and offline ----------------------------------------------------------------------
def play_one_pick(run, shot):
    """Deals 20 cards and judges the first two, as a player who has just come back offline."""
    run.deal(20)
    check_board(run, 20)
    first, second = [c["id"] for c in run.cards()][:2]
    run.click(first)
    run.revealed_number(first)
    run.click(second)
    run.revealed_number(second)
    run.wait_judged(first, second)
    run.shot(shot)


def scenario_installable(run):
    """The installable folder from a web server: the manifest is found and installs, a service
    worker takes the page; with the server gone and the network off, a reload still plays."""
    app = os.path.join(os.path.dirname(run.page), "app")
    server = StaticServer(app).__enter__()
    try:
        run.open(server.url(""))
        wait_for(lambda: run.driver.execute_script(
            "return !!navigator.serviceWorker.controller"), 20,
            "no service worker took control of the page")
        manifest = run.cdp("Page.getAppManifest", {})
        expect(manifest.get("errors") == [] and manifest.get("url", "").endswith(
            "/manifest.webmanifest"), f"the manifest was not found or not parsed: {manifest}")
        data = json.loads(manifest["data"])
        expect(data["name"] == design.APPLICATION_NAME and data["display"] == "standalone" and
               data["short_name"] and data["start_url"] and data["theme_color"] and
               data["background_color"], f"the manifest says {data}")
        sizes = {icon["sizes"] for icon in data["icons"]}
        expect({"192x192", "512x512"} <= sizes, f"the manifest's icons are {sizes}")
        errors = run.cdp("Page.getInstallabilityErrors", {}).get("installabilityErrors")
        expect(errors == [], f"the page does not install: {errors}")
    finally:
        server.__exit__(None, None, None)
    run.cdp("Network.enable", {})
    run.cdp("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                 "downloadThroughput": -1, "uploadThroughput": -1})
    run.driver.refresh()
    wait_for(lambda: run.started(), 20, "the page did not start offline")
    title = run.driver.execute_script("return document.querySelector('title').textContent")
    expect(title == TITLE, f"title {title!r} offline")
    play_one_pick(run, "offline")


# --- the installed copy: updates, two copies on one site, any address inside the folder -------
WEB_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "window", "web")
# The files of each build as a static host may serve them, with times well in the past (an
# unpacked archive, a copy that keeps the times): a browser's own HTTP cache then takes a page
# it has fetched as fresh for hours.
BUILT_HOURS_AGO = 24


def app_version(run, folder, tag, built):
    """Makes in `folder` the installable copy of the page as the build makes it, with `tag`
    after its title, its files dated `built` hours after a day ago; returns (the title, the
    worker's cache version)."""
    sys.path.insert(0, WEB_SOURCES)
    import finish_page  # noqa: E402 - from the page's sources
    app = os.path.join(os.path.dirname(run.page), "app")
    with open(os.path.join(app, "index.html"), encoding="utf-8") as source:
        html = source.read()
    with open(os.path.join(app, "manifest.webmanifest"), encoding="utf-8") as source:
        theme = json.load(source)["theme_color"]
    # Back to the page as linked, then the title changed as a new build would change it.
    head = finish_page.APP_HEAD.format(theme=theme)
    policy = re.search(r'<meta http-equiv="Content-Security-Policy" content="[^"]*">\n', html)
    expect(html.count(finish_page.PROGRAM_OPEN) == 1 and html.count(finish_page.LOADER) == 1,
           "the installed page does not hold its program as the build defers it")
    linked = (html.replace(policy.group(0) + head, finish_page.HEAD_MARK, 1)
              .replace(finish_page.LOADER, "", 1).replace(finish_page.PROGRAM_OPEN, "<script>", 1)
              .replace(finish_page.APP_SCRIPT, finish_page.BODY_MARK, 1))
    expect(linked.count("textContent=title;") == 1, "the page sets its title otherwise")
    linked = linked.replace("textContent=title;", f"textContent=title+{json.dumps(tag)};", 1)
    with open(os.path.join(app, finish_page.WASM_NAME), "rb") as source:
        wasm = source.read()
    icons = [f"{name[5:-4]}={os.path.join(app, 'icons', name)}"
             for name in sorted(os.listdir(os.path.join(app, "icons")))]
    version = finish_page.make_app(folder, linked, os.path.join(WEB_SOURCES, "manifest.webmanifest"),
                                   os.path.join(WEB_SOURCES, "sw.js"), icons, wasm)
    when = time.time() - (BUILT_HOURS_AGO - built) * 3600
    for place, _, names in os.walk(folder):
        for name in names:
            os.utime(os.path.join(place, name), (when, when))
    return TITLE + tag, version


def serve_copy(source, target):
    """Puts the copy `source` at `target`, as a new version is copied over the old."""
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source, target)


def title_of(run):
    return run.driver.execute_script("return document.querySelector('title').textContent")


def cache_names(run):
    return run.driver.execute_async_script(
        "const done = arguments[0]; caches.keys().then(done, (e) => done(String(e)));")


def go_offline(run):
    run.cdp("Network.enable", {})
    run.cdp("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                 "downloadThroughput": -1, "uploadThroughput": -1})


def installed(run, version, gone=()):
    """Waits until a worker controls the page and a cache of build `version` is kept, and none
    of the builds `gone`."""
    wait_for(lambda: run.driver.execute_script("return !!navigator.serviceWorker.controller"),
             CHANGE_LIMIT, "no service worker took control of the page")
    def kept():
        names = cache_names(run)
        return (any(name.endswith(version) for name in names) and
                not any(name.endswith(old) for name in names for old in gone))
    wait_for(kept, CHANGE_LIMIT,
             lambda: f"the caches are {cache_names(run)}: not build {version} alone")


def scenario_app_update(run):
    """Three builds served in turn at one address by a server that sends no Cache-Control: each
    visit after a new build's worker has installed shows the new build, whole; the third, served
    first with a file missing, installs nothing and leaves the second in charge."""
    work = tempfile.mkdtemp(prefix="lmw-app-")
    try:
        versions = [app_version(run, os.path.join(work, f"v{n}"), f" (build {n})", n)
                    for n in (1, 2, 3)]
        names = [version for _, version in versions]
        expect(len(set(names)) == 3, f"three builds share cache versions: {names}")
        root = os.path.join(work, "site")
        os.makedirs(root)
        with StaticServer(root) as server:
            for n, (title, version) in enumerate(versions, 1):
                if n == 3:
                    failed_update(run, os.path.join(work, "v3"), os.path.join(root, "game"),
                                  versions[1], names)
                serve_copy(os.path.join(work, f"v{n}"), os.path.join(root, "game"))
                if n == 1:
                    run.open(server.url("game/"))
                else:
                    # The visit that finds the new worker still shows the build before it.
                    run.driver.refresh()
                    wait_for(lambda: run.started(), CHANGE_LIMIT, "the page did not load")
                installed(run, version, names[:n - 1])
                run.driver.refresh()
                wait_for(lambda: run.started() and title_of(run) == title, CHANGE_LIMIT,
                         lambda: f"build {n} installed, but the next visit shows {title_of(run)!r}")
                run.deal(20)
                check_board(run, 20)
        go_offline(run)
        run.driver.refresh()
        wait_for(lambda: run.started() and title_of(run) == versions[2][0], CHANGE_LIMIT,
                 lambda: f"offline the page shows {title_of(run)!r}")
        run.shot("updated")
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Asks the registration for an update and waits for the new worker's install to end: its state
# then, "redundant" for an install that failed.
UPDATE_ENDED = """
const done = arguments[0];
navigator.serviceWorker.getRegistration().then((registration) => {
  if (!registration) return done('no registration');
  registration.addEventListener('updatefound', () => {
    const worker = registration.installing;
    const ended = () => {
      if (worker.state !== 'installing') done(worker.state);
    };
    worker.addEventListener('statechange', ended);
    ended();
  });
  registration.update().catch(() => undefined);
}, (failure) => done(String(failure)));
"""


def failed_update(run, build, site, before, names):
    """Serves the new build `build` at `site` with one of its files missing: its install fails
    whole, and the page keeps the build `before` (title, version) and its cache alone."""
    serve_copy(build, site)
    os.remove(os.path.join(site, "icons", sorted(os.listdir(os.path.join(site, "icons")))[-1]))
    state = run.driver.execute_async_script(UPDATE_ENDED)
    expect(state == "redundant", f"the new build's worker with a file missing ended {state!r}")
    ours = [name for name in cache_names(run) if name.startswith("lumen-memory-game ")]
    expect(len(ours) == 1 and ours[0].endswith(before[1]),
           f"after an install with a file missing the caches are {ours}, not build "
           f"{names.index(before[1]) + 1}'s ({before[1]}) alone")
    run.driver.refresh()
    wait_for(lambda: run.started() and title_of(run) == before[0], CHANGE_LIMIT,
             lambda: f"after a failed install the page shows {title_of(run)!r}")


def scenario_app_two(run):
    """Two copies on one site, /a/ and /b/, each installed: both start offline, each its own."""
    work = tempfile.mkdtemp(prefix="lmw-app-")
    try:
        root = os.path.join(work, "site")
        copies = {}
        for folder in ("a", "b"):
            copies[folder] = app_version(run, os.path.join(root, folder), f" ({folder})", 1)
        with StaticServer(root) as server:
            for folder, (title, version) in copies.items():
                run.open(server.url(f"{folder}/"))
                installed(run, version)
            urls = {folder: server.url(f"{folder}/") for folder in copies}
        names = cache_names(run)
        for folder, (_, version) in copies.items():
            expect(any(name.endswith(version) for name in names),
                   f"the copy at /{folder}/ lost its cache: {names}")
        go_offline(run)
        for folder in ("a", "b", "a"):
            run.driver.get(urls[folder])
            wait_for(lambda: run.started() and title_of(run) == copies[folder][0],
                     CHANGE_LIMIT, lambda: f"/{folder}/ offline shows {title_of(run)!r}")
            run.deal(20)
            check_board(run, 20)
        run.shot("two-copies")
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Addresses inside the folder that are no file of it: the page answers them all.
ODD_ADDRESSES = ("?x=1", "index.html?utm=a", "manifest.webmanifest?v=2", "start", "deep/er/path?q")


def scenario_app_addresses(run):
    """Any query, and any path inside the folder that is no file, gets the page, online and
    offline (and a file with a query is that file)."""
    app = os.path.join(os.path.dirname(run.page), "app")
    server = StaticServer(app).__enter__()
    try:
        run.open(server.url(""))
        wait_for(lambda: run.driver.execute_script("return !!navigator.serviceWorker.controller"),
                 CHANGE_LIMIT, "no service worker took control of the page")
        base = server.url("")
        visit_odd_addresses(run, base, "online")
    finally:
        server.__exit__(None, None, None)
    go_offline(run)
    visit_odd_addresses(run, base, "offline")
    run.shot("addresses")


def visit_odd_addresses(run, base, how):
    for address in ODD_ADDRESSES:
        run.driver.get(base + address)
        if address.startswith("manifest"):
            text = run.driver.execute_script("return document.body.textContent")
            expect('"standalone"' in text, f"{how}, {address} gave {text[:80]!r}, not the manifest")
            continue
        wait_for(lambda: run.started() and title_of(run) == TITLE, CHANGE_LIMIT,
                 lambda: f"{how}, {address} shows {title_of(run)!r}, not the page")
        run.deal(20)
        check_board(run, 20)


# --- in every engine ------------------------------------------------------------------------------
def scenario_clock_watch(run):
    """The seconds label watched for 30 s: it shows every second once, in order, none skipped
    and none repeated."""
    run.driver.execute_script("""
        const label = document.getElementById('lblsecond');
        window.lumenClockSeen = [];
        new MutationObserver(() => window.lumenClockSeen.push(label.textContent))
            .observe(label, {childList: true, characterData: true, subtree: true});""")
    run.deal(20)

    def counted():
        texts = run.driver.execute_script("return window.lumenClockSeen")
        return [text for text in texts if re.match(r"^\d+ Seconds$", text)]

    seen = wait_for(lambda: len(counted()) >= 31 and counted(), 60,
                    lambda: f"in 60 s the label counted only {counted()}")
    numbers = [int(text.split()[0]) for text in seen]
    expect(numbers[0] in (0, 1), f"the clock starts at {numbers[0]}")
    expected = list(range(numbers[0], numbers[0] + len(numbers)))
    skipped = sorted(set(range(numbers[0], numbers[-1] + 1)) - set(numbers))
    expect(numbers == expected, f"the label counted {numbers}: skipped {skipped}, or a second "
           f"shown twice")
    run.shot("clock-watch")


def scenario_offline(run):
    """The installed copy from a web server: once a service worker keeps it, a reload with the
    server gone starts the game, which plays."""
    app = os.path.join(os.path.dirname(run.page), "app")
    server = StaticServer(app).__enter__()
    try:
        run.open(server.url(""))
        wait_for(lambda: run.driver.execute_script(
            "return !!navigator.serviceWorker && !!navigator.serviceWorker.controller"),
            CHANGE_LIMIT, "no service worker took control of the page")
    finally:
        server.__exit__(None, None, None)
    run.reload()
    expect(title_of(run) == TITLE, f"title {title_of(run)!r} offline")
    play_one_pick(run, "offline")


# The part of the client area that every engine must paint alike: the board with its edges
# and cards and a margin of the client area around it (the texts, which each engine renders
# with its own font rasteriser, lie outside).
PIXELS_MARGIN = 4


def scenario_pixels(run):
    """The dealt 20-card window as this engine paints it, for compare_pixels.py."""
    run.deal(20)
    check_board(run, 20)
    # The focus indicator of the first card is left out: the board as it stands.
    run.driver.execute_script("document.activeElement.blur();")
    wait_for(lambda: run.focused() in ("", None) or run.focused() == "", 5, "the focus stayed")
    image = screenshot_pixels(run.driver)
    ox, oy = run.client_origin()
    left, top, width, height = PICTURE_BOX
    ratio = run.driver.execute_script("return window.devicePixelRatio")
    expect(ratio == 1, f"the page is drawn at a ratio of {ratio}")
    box = (round(ox + left - PIXELS_MARGIN), round(oy + top - PIXELS_MARGIN),
           round(ox + left + width + PIXELS_MARGIN), round(oy + top + height + PIXELS_MARGIN))
    image.crop(box).save(os.path.join(run.artifacts, f"pixels-{run.engine}.png"))
    run.shot("dealt")


# --- the window before the program arrives ------------------------------------------------------
# How far a repaint of the window's shadow may differ, in levels of each colour.
SHADOW_REPAINT = 2
FRAME_RECT = """const r = document.getElementById('window').getBoundingClientRect();
return [r.left, r.top, r.right, r.bottom];"""


def without_scripts(html):
    """The page as the browser can paint it before any of its scripts has been read."""
    stripped = re.sub(r"<script\b[^>]*>.*?</script>", "", html, flags=re.S)
    expect("<script" not in stripped, "a script is left in the page")
    return stripped


def painted(run):
    """The screen once the window is on it: its client area in the face-down colour (an engine
    may hand over a screenshot taken before the page's first frame)."""
    def window_on_screen():
        image = screenshot_pixels(run.driver)
        return image if run.pixel(image, 20, 200) == FACE_DOWN else None

    return wait_for(window_on_screen, 10, "the window is not on the screen")


def scenario_first_paint(run):
    """What a person sees before the program's script has arrived (the page with every script
    taken out) is the window as the program then shows it: the menu bar with Game, the client
    area in its face-down colour at its place, and the document's title."""
    with open(run.page, encoding="utf-8") as source:
        html = source.read()
    folder = tempfile.mkdtemp(prefix="lmw-paint-")
    try:
        bare = os.path.join(folder, "before.html")
        with open(bare, "w", encoding="utf-8") as out:
            out.write(without_scripts(html))
        run.driver.get("file://" + bare)
        wait_for(lambda: run.shown("frmmain"), 20,
                 "the window is not painted before the program arrives")
        seen = run.driver.execute_script(
            "return [document.querySelector('title').textContent,"
            " document.getElementById('game1').textContent,"
            " !!document.getElementById('lblsecond')]")
        expect(seen == [TITLE, GAME, False], f"before the program the page has {seen}")
        rect = run.element("frmmain").rect
        expect((round(rect["width"]), round(rect["height"])) == CLIENT_SIZE,
               f"before the program the client area is {rect}")
        before = painted(run)
        before_path = os.path.join(run.artifacts, f"first-paint-{run.engine}-before.png")
        before.save(before_path)
        frames = [run.driver.execute_script(FRAME_RECT)]
        run.open("file://" + run.page)
        after = painted(run)
        after_path = os.path.join(run.artifacts, f"first-paint-{run.engine}-after.png")
        after.save(after_path)
        frames.append(run.driver.execute_script(FRAME_RECT))
        expect(title_of(run) == TITLE, f"the program's title is {title_of(run)!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    expect(before.size == after.size, f"the screenshots are {before.size} and {after.size}")
    expect(frames[0] == frames[1], f"the window stands at {frames[0]}, then at {frames[1]}")
    from PIL import ImageChops

    # The window itself, pixel for pixel; around it its soft shadow, which WebKit repaints a
    # level of grey lighter or darker where the page has changed (no eye can tell).
    left, top, right, bottom = frames[0]
    difference = ImageChops.difference(before, after)
    differing = [(x, y) for y in range(before.size[1]) for x in range(before.size[0])
                 if max(difference.getpixel((x, y))) > (0 if left <= x < right and top <= y < bottom
                                                         else SHADOW_REPAINT)]
    if differing:
        difference.point(lambda v: 255 if v else 0).save(
            os.path.join(run.artifacts, f"first-paint-{run.engine}-differs.png"))
        x, y = differing[0]
        raise PageFailure(f"the window changes when the program arrives, in {len(differing)} "
                          f"pixels: at {x},{y} {after.getpixel((x, y))} for "
                          f"{before.getpixel((x, y))} ({before_path}, {after_path})")


# Records, from before the page's own scripts, how the page compiles its WebAssembly.
COMPILES = """
window.lumenCompiles = [];
const streaming = WebAssembly.instantiateStreaming, fromBytes = WebAssembly.instantiate;
WebAssembly.instantiateStreaming = function (source, imports) {
  const entry = {how: 'streaming'};
  window.lumenCompiles.push(entry);
  return Promise.resolve(source).then((response) => {
    entry.url = response.url;
    entry.type = response.headers.get('Content-Type');
    return streaming.call(WebAssembly, response, imports);
  }).then((result) => { entry.compiled = true; return result; });
};
WebAssembly.instantiate = function (bytes, imports) {
  window.lumenCompiles.push({how: 'bytes'});
  return fromBytes.call(WebAssembly, bytes, imports);
};
"""


def scenario_wasm_stream(run):
    """The installed copy's WebAssembly is a file of its own, compiled while it streams in, from
    the server and then from the worker's cache, with no breach of the page's policy; the page
    that is one file compiles the WebAssembly that it holds, from disk."""
    app = os.path.join(os.path.dirname(run.page), "app")
    with open(os.path.join(app, "index.html"), encoding="utf-8") as source:
        index = source.read()
    expect("base64,AGFzbQ" not in index, "the installed page still embeds its WebAssembly")
    run.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": VIOLATIONS + COMPILES})

    def compiled(where):
        compiles = wait_for(lambda: run.driver.execute_script(
            "const c = window.lumenCompiles; return c.length && c.every((e) => e.compiled ||"
            " e.how === 'bytes') ? c : null;"), 10, f"no WebAssembly compiled {where}")
        expect(len(compiles) == 1 and compiles[0]["how"] == "streaming" and
               compiles[0]["url"].endswith("/lumen-memory-game.wasm") and
               compiles[0]["type"] == "application/wasm",
               f"{where} the WebAssembly was compiled as {compiles}")

    with StaticServer(app) as server:
        run.open(server.url(""))
        compiled("from the server")
        wait_for(lambda: run.driver.execute_script("return !!navigator.serviceWorker.controller"),
                 CHANGE_LIMIT, "no service worker took control of the page")
    run.reload()
    compiled("from the worker's cache")
    run.deal(20)
    check_board(run, 20)
    violations = run.driver.execute_script("return window.lumenViolations")
    expect(violations == [], f"the installed page broke its own policy: {violations}")
    run.open("file://" + run.page)
    compiles = run.driver.execute_script("return window.lumenCompiles")
    expect([entry["how"] for entry in compiles] == ["bytes"],
           f"the page that is one file compiled its WebAssembly as {compiles}")
    violations = run.driver.execute_script("return window.lumenViolations")
    expect(violations == [], f"the page broke its own policy: {violations}")


# --- the system's high contrast -------------------------------------------------------------------
SCHEME_OF_PAGE = "return document.documentElement.dataset.scheme || null"
# A card's fill is read this far inside its edge and focus indicator.
CARD_INSET = 9


def page_box(run, left, top, width, height, inset=0):
    """A box of the client area (CSS pixels) in the screenshot's pixels."""
    ox, oy = run.client_origin()
    return (ox + left + inset, oy + top + inset, ox + left + width - inset, oy + top + height - inset)


def wait_scheme(run, scheme):
    wait_for(lambda: run.driver.execute_script(SCHEME_OF_PAGE) == scheme, CHANGE_LIMIT,
             lambda: f"the page did not take the {scheme} scheme: it names "
             f"{run.driver.execute_script(SCHEME_OF_PAGE)!r}")


def board_shot(run):
    """The board, every card face down and none focused, as it stands on the screen."""
    run.driver.execute_script("document.activeElement.blur();")
    wait_for(lambda: run.focused() in ("", None), 5, "the focus stayed")
    ox, oy = run.client_origin()
    left, top, width, height = PICTURE_BOX
    return screenshot_pixels(run.driver).crop((round(ox + left), round(oy + top),
                                               round(ox + left + width), round(oy + top + height)))


def face_down_edge(image, card):
    """(ratio, edge, board): a face-down card's outermost line against the board beside it,
    in a crop of the board (board_shot); each read in the middle of the card's left side."""
    left, top, width, height = PICTURE_BOX
    x, y = round(card["left"] - left), round(card["top"] - top + card["height"] / 2)
    edge, board = image.getpixel((x, y)), image.getpixel((x - 3, y))
    return contrast.ratio(edge, board), edge, board


def measure_look(run, scheme):
    """Deals 20 cards, turns one, moves the focus to its neighbour by key, and measures from the
    screen every ratio that a high-contrast scheme must reach."""
    ratios = contrast.Ratios(f"web-{run.engine}", scheme)
    run.deal(20)
    cards = sorted(run.cards(), key=lambda c: (c["top"], c["left"]))
    turned, beside = cards[0], cards[1]
    board = board_shot(run)
    ratios.add("face-down edge against the board", contrast.EDGE, *face_down_edge(board, beside))
    run.click(turned["id"])
    wait_for(lambda: run.text(turned["id"]) != "", CHANGE_LIMIT, "the card did not turn up")
    run.driver.execute_script("document.activeElement.blur();")
    wait_for(lambda: run.focused() in ("", None), 5, "the focus stayed")
    before = screenshot_pixels(run.driver)
    up_box = page_box(run, *(turned[k] for k in ("left", "top", "width", "height")), 2)
    down_box = page_box(run, *(beside[k] for k in ("left", "top", "width", "height")))
    fill_up = contrast.dominant(before, page_box(
        run, *(turned[k] for k in ("left", "top", "width", "height")), CARD_INSET))
    fill_down = contrast.dominant(before, page_box(
        run, *(beside[k] for k in ("left", "top", "width", "height")), CARD_INSET))
    ratios.add("turned card against a face-down one", contrast.EDGE,
               contrast.ratio(fill_up, fill_down), fill_up, fill_down)
    ratios.add("the turned card's number", contrast.TEXT,
               *contrast.text_against_fill(before, up_box))
    ratios.add("the seconds label", contrast.TEXT, *contrast.text_against_fill(before, page_box(
        run, *design.SECONDS_LABEL_AT, *design.SECONDS_LABEL_SIZE)))
    # The focus, moved by key from the turned card to the face-down one beside it.
    run.driver.execute_script("document.getElementById(arguments[0]).focus();", turned["id"])
    run.keys(Keys.ARROW_RIGHT)
    wait_for(lambda: run.focused() == beside["id"], CHANGE_LIMIT,
             lambda: f"the arrow key moved the focus to {run.focused()!r}")
    after = wait_for(lambda: (image := screenshot_pixels(run.driver)) and
                     colours_differ(before, image, down_box) and image, CHANGE_LIMIT,
                     "no focus indicator showed on the focused card")
    ratios.add("the focus indicator against the card", contrast.EDGE,
               *contrast.changed_against_before(before, after, down_box))
    run.shot(f"contrast-{scheme}")
    print(ratios)
    ratios.check(run.artifacts)
    return ratios


def colours_differ(before, after, box):
    return contrast.colours(before, box) != contrast.colours(after, box)


def emulate_media(run, **features):
    run.cdp("Emulation.setEmulatedMedia", {"features": [
        {"name": name.replace("_", "-"), "value": value} for name, value in features.items()]})


def scenario_contrast(run):
    """The browser's forced colours, asked for by DevTools and taken back while the page runs:
    the page repaints in the system's colours at once, and in the design's again, the very
    pixels it had; in forced colours dark on light and light on dark, every text, edge, state
    and the focus reaches its ratio; more contrast alone keeps the design's fills and edges the
    face-down cards."""
    wait_scheme(run, "design")
    run.deal(20)
    design_board = board_shot(run)
    card = sorted(run.cards(), key=lambda c: (c["top"], c["left"]))[1]
    seen = face_down_edge(design_board, card)
    expect(seen[0] < contrast.EDGE, f"the design's face-down edge is {seen}")
    emulate_media(run, forced_colors="active", prefers_color_scheme="dark")
    forced = wait_for(lambda: (image := board_shot(run)) and
                      face_down_edge(image, card)[0] >= contrast.EDGE and image, CHANGE_LIMIT,
                      lambda: f"the board was not repainted in forced colours: the face-down edge "
                      f"is {face_down_edge(board_shot(run), card)}")
    forced.save(os.path.join(run.artifacts, "contrast-forced-board.png"))
    wait_scheme(run, "system")
    emulate_media(run)
    wait_for(lambda: board_shot(run).tobytes() == design_board.tobytes(), CHANGE_LIMIT,
             "with forced colours taken back the board differs from the design's")
    wait_scheme(run, "design")
    for scheme in ("dark", "light"):  # light on dark, dark on light
        emulate_media(run, forced_colors="active", prefers_color_scheme=scheme)
        wait_for(lambda: run.driver.execute_script("return matchMedia('(forced-colors: active)')"
                                                   ".matches"), CHANGE_LIMIT,
                 "the browser did not force its colours")
        measure_look(run, f"forced-{scheme}")
        wait_scheme(run, "system")
    emulate_media(run, prefers_contrast="more")
    run.deal(20)
    board = wait_for(lambda: (image := board_shot(run)) and
                     face_down_edge(image, card)[0] >= contrast.EDGE and image, CHANGE_LIMIT,
                     lambda: f"with more contrast the face-down edge is "
                     f"{face_down_edge(board_shot(run), card)}")
    board.save(os.path.join(run.artifacts, "contrast-more-board.png"))
    ratios = contrast.Ratios("web-chromium", "more-contrast")
    ratios.add("face-down edge against the board", contrast.EDGE, *face_down_edge(board, card))
    ratios.check(run.artifacts)
    left, top = PICTURE_BOX[:2]
    fill = board.getpixel((round(card["left"] - left + 28), round(card["top"] - top + 40)))
    between = board.getpixel((round(card["left"] - left - 3), round(card["top"] - top + 40)))
    expect((fill, between) == (FACE_DOWN, BOARD),
           f"with more contrast a card is {fill} on {between}, not the design's {FACE_DOWN} on {BOARD}")
    wait_scheme(run, "more")


def scenario_forced_colours(run):
    """In an engine started with forced colours (Firefox's preferences), every text, edge, state
    and the focus reaches its ratio: in the system's colours, or in the design's own where the
    browser's are no high-contrast set (Firefox's own button and selection colours are not)."""
    expect(run.driver.execute_script("return matchMedia('(forced-colors: active)').matches"),
           "the browser does not force its colours")
    measure_look(run, run.scenario.replace("_", "-"))
    scheme = run.driver.execute_script(SCHEME_OF_PAGE)
    expect(scheme in ("system", "own"), f"the page took no high-contrast scheme: it names {scheme!r}")


# Firefox's forced colours, in a fresh profile: the page's colours replaced by the browser's
# (document_color_use 2) in its accessibility theme, with the text and background of each scheme.
FORCED_PREFERENCES = {
    scheme: {"browser.display.document_color_use": "2", "ui.useAccessibilityTheme": "1",
             "browser.display.foreground_color": f'"{text}"',
             "browser.display.background_color": f'"{background}"'}
    for scheme, text, background in (("forced_light", "#000000", "#ffffff"),
                                     ("forced_dark", "#ffffff", "#000000"))}


# Scenarios that need the browser started otherwise: its device pixel ratio.
SCALES = {"hidpi": 2}

SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items()
             if name.startswith("scenario_") and name not in ("scenario_fit",
                                                               "scenario_forced_colours")}
SCENARIOS.update({name: scenario_fit for name in FITS})
SCENARIOS.update({name: scenario_forced_colours for name in FORCED_PREFERENCES})
# Scenarios that open their page themselves.
OWN_PAGE = ("served", "trapped", "judged", "untrapped", "csp", "installable", "app_update", "app_two",
            "app_addresses", "offline", "first_paint", "wasm_stream")
# What every engine runs; the other scenarios need Chromium's DevTools or accessible names.
EVERY_ENGINE = ("game20", "keyboard", "clock", "clock_watch", "queued", "queue_order", "flood",
                "fit_360x640", "fit_1024x768", "offline", "pixels", "arrows", "first_paint")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page")
    parser.add_argument("artifacts")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--fault-page", help="the page with an injected fault")
    parser.add_argument("--engine", choices=ENGINES, default="chromium")
    parser.add_argument("--forced-colours", action="store_true",
                        help="play in Chromium's forced colours (DevTools' emulation)")
    arguments = parser.parse_args()
    os.makedirs(arguments.artifacts, exist_ok=True)
    page = os.path.abspath(arguments.page)
    if not os.path.isfile(page):
        print(f"no page at {page}", file=sys.stderr)
        return 2
    engine, scenario = arguments.engine, arguments.scenario
    if scenario in FORCED_PREFERENCES and engine != "firefox":
        print(f"{scenario} runs in Firefox only (Chromium's forced colours: contrast)",
              file=sys.stderr)
        return 2
    if engine != "chromium" and scenario not in EVERY_ENGINE + tuple(FORCED_PREFERENCES):
        print(f"{scenario} runs in Chromium only", file=sys.stderr)
        return 2
    fit = FITS.get(scenario)
    if engine == "chromium":
        driver = start_engine(engine, scale=SCALES.get(scenario, 1))
    else:
        # The other engines get their viewport's size when they start.
        driver = start_engine(engine, *((fit["width"], fit["height"]) if fit else (800, 700)),
                              preferences=FORCED_PREFERENCES.get(scenario))
    run = Run(driver, arguments.artifacts, scenario if engine == "chromium" else f"{engine}-{scenario}")
    run.scenario = scenario
    run.page = page
    run.fault_page = os.path.abspath(arguments.fault_page or "")
    try:
        if fit and engine == "chromium":
            emulate(run, fit["width"], fit["height"], fit["scale"], fit["touch"])
        if arguments.forced_colours:
            emulate_media(run, forced_colors="active")
        if scenario not in OWN_PAGE:
            run.open("file://" + page)
        if arguments.forced_colours:
            wait_scheme(run, "system")
        SCENARIOS[scenario](run)
        errors = run.page_errors()
        expect(errors == [], f"the page reported errors: {errors}")
    except Exception:
        traceback.print_exc()
        try:
            print("screenshot:", run.shot("failure"), file=sys.stderr)
        except Exception:  # noqa: BLE001 - the browser may be gone
            pass
        return 1
    finally:
        quit_browser(driver)
    print(f"{engine} {scenario}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
