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
import os
import re
import sys
import time
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from browser import (PageFailure, StaticServer, expect, quit_browser, screenshot_pixels,  # noqa: E402
                     start_browser, wait_for)

TITLE = "Lumen Memory Game - Game created by www.LumenGames.example.org "
CLIENT_SIZE = (421, 396)
FACE_DOWN = (216, 228, 248)
REVEALED = (80, 138, 226)
BOARD = (255, 255, 192)
CARD_SIZE = (57, 49)
# The picture box during a game, in the client area, and the grids of the two boards inside
# its interior: (cards, per row, first left, first top), pitch 64 x 56 pixels.
PICTURE_BOX = (8, 33, 400, 353)
GRIDS = {20: (20, 5, 40, 60), 36: (36, 6, 8, 8)}
PITCH = (64, 56)
MENU = {"Game": "game1", "New Game": "newgame1", "20 Twins": "twin20", "36 Twins": "twin36",
        "Exit": "exit1"}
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
            width: r.width, height: r.height, colour: getComputedStyle(b).backgroundColor};
  });
"""


def rgb(css):
    return tuple(int(v) for v in re.findall(r"\d+", css)[:3])


class Run:
    def __init__(self, driver, artifacts, name):
        self.driver = driver
        self.artifacts = artifacts
        self.name = name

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
        self.driver.get(url)
        wait_for(lambda: self.shown("frmmain"), 20, "the window did not appear")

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
        self.choose("Game", "New Game", f"{size} Twins")
        wait_for(lambda: len(self.cards()) == size, 10, f"the {size}-card board did not appear")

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


def by_keyboard(run):
    """Turns a card with Tab / Shift+Tab to reach it, then Space or Enter, in turn."""
    presses = {"count": 0}

    def turn(card_id):
        for _ in range(100):
            order = [c["id"] for c in sorted(run.cards(), key=lambda c: (c["top"], c["left"]))]
            at = run.focused()
            if at == card_id:
                break
            if at in order and order.index(at) > order.index(card_id):
                run.back_tab()
            else:
                run.keys(Keys.TAB)
        else:
            raise PageFailure(f"Tab never reached {card_id}")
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
    expect(colour == FACE_DOWN, f"completion message on {colour}")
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
    run.shot("start")
    # The menu opens by pointer and names its items for a screen reader.
    run.choose("Game", "New Game")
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
    gap = run.pixel(image, inner_left + first_left - 3, inner_top + first_top + 20)
    expect(gap == BOARD, f"board colour {gap} beside the first card")
    expect(run.pixel(image, 2, 380) == FACE_DOWN, "the window lost the face-down colour")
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
    started = time.monotonic()
    # The page itself records every text the label takes, so that a busy machine, which may
    # read the label only now and then, still sees each step.
    run.driver.execute_script("""
        const label = document.getElementById('lblsecond');
        window.lumenClockSeen = [label.textContent];
        new MutationObserver(() => window.lumenClockSeen.push(label.textContent))
            .observe(label, {childList: true, characterData: true, subtree: true});""")
    run.deal(20)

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
    colour = rgb(run.driver.execute_script(
        "return getComputedStyle(document.getElementById('lblsecond')).backgroundColor"))
    expect(colour == FACE_DOWN, f"seconds label on {colour}")
    run.shot("clock")


def scenario_keyboard(run):
    """The menu from the keyboard, Tab order in reading order, a whole game by keys alone."""
    wait_for(lambda: run.focused() == "game1", 5, "the menu heading has no focus at start")
    run.keys(Keys.ENTER)
    wait_for(lambda: run.focused() == "newgame1", 5, "Enter did not open the Game menu")
    run.keys(Keys.ARROW_RIGHT)
    wait_for(lambda: run.focused() == "twin20", 5, "Right did not open the New Game menu")
    run.keys(Keys.ARROW_DOWN)
    wait_for(lambda: run.focused() == "twin36", 5, "Down did not reach 36 Twins")
    run.keys(Keys.ARROW_UP)
    wait_for(lambda: run.focused() == "twin20", 5, "Up did not reach 20 Twins")
    started = time.monotonic()
    run.keys(Keys.ENTER)
    wait_for(lambda: len(run.cards()) == 20, 10, "Enter on 20 Twins dealt no board")
    expect(run.focused() == "game1", f"after the deal the focus is on {run.focused()!r}")
    # Tab visits every card once, row by row; Shift+Tab goes back.
    reading = [c["id"] for c in sorted(run.cards(), key=lambda c: (c["top"], c["left"]))]
    visited = []
    for _ in reading:
        run.keys(Keys.TAB)
        visited.append(run.focused())
    expect(visited == reading, f"Tab visits {visited}, reading order is {reading}")
    run.back_tab()
    expect(run.focused() == reading[-2], f"Shift+Tab went to {run.focused()}")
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


def scenario_exit(run):
    """Exit ends the game with a board in play; only a reload starts afresh."""
    run.deal(20)
    run.click(run.cards()[0]["id"])
    run.choose("Game", "Exit")
    wait_for(lambda: run.shown("ended"), 5, "the page did not show that the game has ended")
    expect(not run.shown("frmmain") and not run.shown("menubar"), "the window is still shown")
    expect(run.cards() == [], "cards are left after Exit")
    expect(run.driver.find_elements(By.ID, "lblsecond") == [], "the seconds label is left")
    ended = run.text("ended")
    run.shot("ended")
    run.driver.refresh()
    wait_for(lambda: run.shown("frmmain"), 20, "a reload did not start the game afresh")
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
    expect(caption == "Lumen Memory Game", f"the box's caption is {caption!r}")
    run.shot("box")
    # The box is modal: a click on a card does not reach the game while it shows.
    ActionChains(run.driver, duration=MOVE_MS).move_to_element_with_offset(run.element("frmmain"), 5, 5).click().perform()
    close_box(run)
    # Nothing is undone: both picks stay face up; the next click is a first pick again.
    shown = {c["id"]: c["text"] for c in run.cards() if c["text"]}
    expect(set(shown) == {first, second}, f"after the fault {shown} show numbers")
    run.click(third)
    run.revealed_number(third)
    expect(run.shown("frmmain"), "the window went after a trapped fault")
    expect(len(run.cards()) == 20, "the board changed after a trapped fault")


def scenario_untrapped(run):
    """A fault in a clock tick, which has no trap, shows its box and then ends the game."""
    run.open("file://" + run.fault_page + "#untrapped")
    run.choose("Game", "New Game", "20 Twins")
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


# Scenarios that need the browser started otherwise: its device pixel ratio.
SCALES = {"hidpi": 2}

SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items()
             if name.startswith("scenario_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page")
    parser.add_argument("artifacts")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--fault-page", help="the page with an injected fault")
    arguments = parser.parse_args()
    os.makedirs(arguments.artifacts, exist_ok=True)
    page = os.path.abspath(arguments.page)
    if not os.path.isfile(page):
        print(f"no page at {page}", file=sys.stderr)
        return 2
    driver = start_browser(scale=SCALES.get(arguments.scenario, 1))
    run = Run(driver, arguments.artifacts, arguments.scenario)
    run.page = page
    run.fault_page = os.path.abspath(arguments.fault_page or "")
    try:
        if arguments.scenario not in ("served", "trapped", "untrapped"):
            run.open("file://" + page)
        SCENARIOS[arguments.scenario](run)
        errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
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
    print(f"{arguments.scenario}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
