"""Playing the game from outside: the menu, the board's layout, and a player with a memory.

The player sees only what any player sees: the numbers of cards it has turned up, read from
their accessible names, and whether a card is still on the board.
"""

import re
import time

from . import design
from .a11y import FACE_DOWN
from .screen import wait_pixels
from .waiting import E2EFailure, step, wait_for

REVEAL_COLOUR = design.REVEAL
FACE_DOWN_COLOUR = design.FACE_DOWN
BOARD_COLOUR = design.BOARD

CARD_SIZE = design.CARD_SIZE
PICTURE_AT = design.BOARD_AT  # in the client area, while a board is dealt
PICTURE_BORDER = 2
SECONDS_LABEL_AT = design.SECONDS_LABEL_AT
SECONDS_LABEL_SIZE = design.SECONDS_LABEL_SIZE
COMPLETE_LABEL_AT = design.COMPLETE_LABEL_AT

# Card grids inside the picture box: columns, rows, first card's corner, pitch.
LAYOUTS = {
    20: {"columns": 5, "rows": 4, "origin": (40, 60), "pitch": design.PITCH},
    36: {"columns": 6, "rows": 6, "origin": (8, 8), "pitch": design.PITCH},
}

SECONDS_TEXT = re.compile(r"^(\d+) Seconds$")
COMPLETE_TEXT = re.compile(r"^You have completed the game in (\d+) Seconds and (\d+) Attempts\.$")


def expected_cells(cards):
    """Corners of the cards of a board, in the picture box's interior, in reading order."""
    layout = LAYOUTS[cards]
    (left, top), (step_x, step_y) = layout["origin"], layout["pitch"]
    return [(left + step_x * column, top + step_y * row)
            for row in range(layout["rows"]) for column in range(layout["columns"])]


def choose_menu(tree, screen, path):
    """Clicks the menu bar's item and then each item of `path` in its opened submenu, each once
    it shows; after each click, waits for what it opens (the next item shows) or, after the
    last, for the menu to close. A click that opened nothing is made once more."""

    def shows(node):
        return node.showing and node.extents()[2] > 0

    for depth, caption in enumerate(path):
        item = tree.menu_item(caption)
        after = " > ".join(path[:depth]) or "start"
        wait_for(lambda: shows(item), 30, f"menu item {caption!r} did not show after {after}")
        if depth + 1 < len(path):
            following = tree.menu_item(path[depth + 1])
            step(lambda: screen.click(*item.centre()), lambda: shows(following),
                 f"menu item {path[depth + 1]!r} did not show after {caption}",
                 lost=lambda: shows(item) and not shows(following))
        else:
            step(lambda: screen.click(*item.centre()), lambda: not item.showing,
                 f"the menu did not close after {' > '.join(path)}", lost=lambda: shows(item))


def reading_order(cards):
    """Cards sorted by row, then column, from their places on the screen."""
    return sorted(cards, key=lambda card: (card.extents()[1], card.extents()[0]))


class Board:
    """The dealt board as the tests see it: its cards, their places and their pixels."""

    def __init__(self, tree, screen, size):
        self.tree = tree
        self.screen = screen
        self.size = size
        self.cards = wait_for(lambda: self._dealt(), 30, f"the board did not show {size} cards")
        self.picture = self.tree.client.find(role="frame")
        self.interior = self.picture.children()[0]
        names = {card.name for card in self.cards}
        if names != {FACE_DOWN}:
            raise E2EFailure(f"a fresh deal should name every card {FACE_DOWN!r}; the names are {sorted(names)}")

    def _dealt(self):
        # A card of the board before may be destroyed by the deal while the tree is read: the
        # wait reads again.
        cards = self.tree.cards()
        return reading_order(cards) if len(cards) == self.size else None

    def showing(self):
        return [card for card in self.cards if card.showing]

    # --- layout ------------------------------------------------------------------------------

    def check_layout(self):
        client_left, client_top, _, _ = self.tree.client.extents()
        left, top, _, _ = self.picture.extents()
        if (left - client_left, top - client_top) != PICTURE_AT:
            raise E2EFailure(f"the board stands at {(left - client_left, top - client_top)} of the client "
                             f"area, expected {PICTURE_AT}")
        inner_left, inner_top, _, _ = self.interior.extents()
        if (inner_left - left, inner_top - top) != (PICTURE_BORDER, PICTURE_BORDER):
            raise E2EFailure(f"the board's border is {(inner_left - left, inner_top - top)} px wide, "
                             f"expected {PICTURE_BORDER}")
        seen = []
        for card in self.cards:
            card_left, card_top, width, height = card.extents()
            if (width, height) != CARD_SIZE:
                raise E2EFailure(f"a card measures {width}x{height}, expected {CARD_SIZE[0]}x{CARD_SIZE[1]}")
            seen.append((card_left - inner_left, card_top - inner_top))
        if seen != expected_cells(self.size):
            raise E2EFailure(f"the {self.size} cards lie at {seen}, expected {expected_cells(self.size)}")

    # --- pixels ------------------------------------------------------------------------------

    @staticmethod
    def look(image, extents):
        """(fill colour, has dark text pixels) of a card in a captured image."""
        left, top, width, height = extents
        # Inside the raised edge and the focus rectangle.
        counts = image.colours(left + 6, top + 6, width - 12, height - 12)
        fill = max(counts, key=counts.get)
        dark = sum(n for colour, n in counts.items() if sum(colour) < 200)
        return fill, dark > 0

    def card_looks(self, card, image=None):
        extents = card.extents()
        image = image or self.screen.capture(*extents)
        return self.look(image, extents)

    def wait_looks(self, card, fill, text, what):
        """Waits until the card is painted with this fill and with or without a caption."""
        seen = []

        def painted():
            seen[:] = [self.card_looks(card)]
            return seen[0] == (fill, text)

        try:
            wait_for(painted, 20, what)
        except E2EFailure:
            raise E2EFailure(f"{what}: expected fill {fill} and caption pixels {text}, "
                             f"the screen shows fill {seen[0][0]} and caption pixels {seen[0][1]}") from None

    def check_face_down(self, cards):
        for card in cards:
            if card.name != FACE_DOWN:
                raise E2EFailure(f"a face-down card is named {card.name!r}, expected {FACE_DOWN!r}")
            self.wait_looks(card, FACE_DOWN_COLOUR, False, "a card turned face down")


class Player:
    """Turns cards up one at a time and remembers every number it has read.

    `turn(card)` is how a card gets turned: a mouse click or keys. Every turn is one attempt.
    """

    def __init__(self, board, turn, pause_shot=None):
        self.board = board
        self.turn = turn
        self.known = {}  # card -> number
        self.clicks = 0
        self.matches = 0
        self.mismatches = 0
        self.pause_shot = pause_shot  # path for a screenshot of a revealed pair, taken once
        self.pause_shot_misses = 0
        self.last_turn_started = None

    def first_pick(self, card):
        self.last_turn_started = time.monotonic()
        self.turn(card)
        self.clicks += 1
        wait_for(lambda: card.name != FACE_DOWN, 30,
                 f"the first card of a pick did not stay up with its number as its name after {self.clicks} "
                 f"clicks on this board (was it judged as the second of a pair?)")
        name = card.name
        if not name.isdigit() or not 1 <= int(name) <= self.board.size // 2:
            raise E2EFailure(f"a revealed card is named {name!r}, expected a number 1..{self.board.size // 2}")
        self.board.wait_looks(card, REVEAL_COLOUR, True, f"a card turned up to read {name}")
        self.known[card] = int(name)
        return int(name)

    def second_pick(self, first, second):
        """Turns the second card; returns True for a pair, once the judgement is over."""
        # Read before the turn, so that the screenshot of the pause needs no read of its own. The
        # game answers the accessibility tree during the pause too; only actions wait for it.
        places = [first.extents(), second.extents()]
        self.last_turn_started = time.monotonic()
        self.turn(second)
        self.clicks += 1
        if self.pause_shot:
            self._shoot_pause(places)
        # The first card changes when the judgement ends: it leaves the board or turns down.
        number = str(self.known[first])
        wait_for(lambda: not first.showing or first.name != number, 30,
                 f"the judgement of a pair did not end: the first card still shows {number} "
                 f"(was the second card turned?)")
        if not first.showing:
            if second.showing:
                raise E2EFailure("after a pair only one of its cards left the board")
            # Where the pair lay the board shows through, unless that was the last pair.
            for place in places if self.board.showing() else []:
                wait_pixels(self.board.screen, place, lambda image, box=place: self.board.look(image, box) ==
                            (BOARD_COLOUR, False), 20, f"the board does not show where a pair was, at {place}")
            self.matches += 1
            return True
        if not second.showing:
            raise E2EFailure("after a mismatch one of its cards left the board")
        self.board.check_face_down([first, second])
        self.mismatches += 1
        return False

    def _shoot_pause(self, extents):
        # The game paints the reveal and then blocks; capture while both cards are up.
        try:
            wait_pixels(self.board.screen, extents[1],
                        lambda image: self.board.look(image, extents[1])[0] == REVEAL_COLOUR, 2,
                        "the second card did not turn up")
        except E2EFailure:
            self.pause_shot_misses += 1
            return
        image = self.board.screen.capture()
        looks = [self.board.look(image, box) for box in extents]
        if all(fill == REVEAL_COLOUR and text for fill, text in looks):
            image.save_png(self.pause_shot)
            self.pause_shot = None
        else:
            self.pause_shot_misses += 1

    def play(self, on_turn_done=None):
        """Plays until no card is left on the board."""
        while True:
            remaining = self.board.showing()
            if not remaining:
                return
            unknown = [card for card in remaining if card not in self.known]
            if not unknown:
                raise E2EFailure(f"every card left on the board is known, yet no pair was taken: "
                                 f"{[self.known[c] for c in remaining]}")
            first = unknown[0]
            number = self.first_pick(first)
            partner = [card for card in remaining if card != first and self.known.get(card) == number]
            if len(partner) > 1:
                raise E2EFailure(f"number {number} appeared on more than two cards")
            if partner:
                second = partner[0]
            else:
                others = [card for card in unknown if card != first]
                if not others:
                    raise E2EFailure(f"card number {number} has no partner left on the board")
                second = others[0]
            paired = self.second_pick(first, second)
            if partner and not paired:
                raise E2EFailure(f"two cards that both read {number} were not taken as a pair")
            if paired:
                self.known[second] = number
            if on_turn_done:
                on_turn_done(first, second, paired)
