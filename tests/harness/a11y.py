"""The accessibility side of a run: the game's AT-SPI tree, read live.

Import only once the desktop's buses run: libatspi finds the accessibility bus when it is
first used.
"""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

from . import waiting  # noqa: E402
from .waiting import E2EFailure, wait_for  # noqa: E402

FACE_DOWN = "Face-down card"

# Calls may wait long: many clicks queued behind judgement pauses keep the game's thread busy.
Atspi.set_timeout(20000, 60000)


def vanished(error):
    """Whether a read failed because its object left the tree while it was read."""
    return isinstance(error, GLib.GError) and ("No such object path" in str(error)
                                               or "UnknownObject" in str(error))


waiting.VANISHED.append(vanished)


class Node:
    """One accessible object; every read asks the game anew."""

    def __init__(self, accessible):
        self.accessible = accessible

    def __eq__(self, other):
        return isinstance(other, Node) and self.accessible.path == other.accessible.path

    def __hash__(self):
        return hash(self.accessible.path)

    @property
    def name(self):
        return self.accessible.name

    @property
    def role(self):
        return self.accessible.getRoleName()

    def has_state(self, state):
        return self.accessible.getState().contains(state)

    @property
    def showing(self):
        return self.has_state(pyatspi.STATE_SHOWING)

    @property
    def focused(self):
        return self.has_state(pyatspi.STATE_FOCUSED)

    def states(self):
        return sorted(pyatspi.stateToString(state) for state in self.accessible.getState().getStates())

    def extents(self):
        """(left, top, width, height) on the screen."""
        box = self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    def centre(self):
        left, top, width, height = self.extents()
        return (left + width // 2, top + height // 2)

    def children(self):
        return [Node(self.accessible.getChildAtIndex(i)) for i in range(self.accessible.childCount)]

    def descendants(self):
        for child in self.children():
            yield child
            yield from child.descendants()

    def find_all(self, role=None, name=None):
        return [node for node in self.descendants()
                if (role is None or node.role == role) and (name is None or node.name == name)]

    def find(self, role=None, name=None):
        found = self.find_all(role, name)
        if len(found) != 1:
            raise E2EFailure(f"expected one {role or 'object'} named {name!r} in the accessibility tree, "
                             f"found {len(found)}")
        return found[0]

    def __repr__(self):
        return f"<{self.role} {self.name!r}>"


def application(pid, timeout=30):
    """The game's application object, once the game has joined the accessibility bus."""

    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(i)
            try:
                if candidate is not None and candidate.get_process_id() == pid:
                    return candidate
            except GLib.Error:
                continue
        return None

    app = wait_for(find, timeout, f"the game (process {pid}) did not appear on the accessibility bus",
                   interval=0.1)
    # Read names and states live instead of from libatspi's cache of past events.
    Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
    return Node(app)


class GameTree:
    """The parts of the game's tree that the tests look at."""

    def __init__(self, app):
        self.app = app
        self.frame = wait_for(lambda: next(iter(app.find_all(role="frame")), None), 30,
                              "the game's window has no frame in the accessibility tree")
        self.client = self.frame.children()[0]
        self.menu_bar = self.frame.find(role="menu bar")

    def menu_item(self, caption):
        return self.menu_bar.find(role="menu item", name=caption)

    def cards(self):
        """The push buttons on the board that a player can see."""
        return [node for node in self.client.find_all(role="push button") if node.showing]

    def all_cards(self):
        return self.client.find_all(role="push button")

    def labels(self):
        return self.client.find_all(role="label")

    def label_at(self, client_left, client_top):
        """The label whose top left corner is at this point of the client area."""
        origin = self.client.extents()
        for label in self.labels():
            left, top, _, _ = label.extents()
            if label.showing and (left - origin[0], top - origin[1]) == (client_left, client_top):
                return label
        return None

    def focused_card(self):
        focused = [card for card in self.cards() if card.focused]
        if len(focused) > 1:
            raise E2EFailure(f"{len(focused)} cards claim the keyboard focus at once")
        return focused[0] if focused else None
