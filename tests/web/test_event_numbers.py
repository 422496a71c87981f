#!/usr/bin/python3
"""The page's numbers of the window's events (platform/web/dom.js) are the program's
(window::Event in window/events.h): the page raises each event into the program by number."""

import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The page names an event in capitals, its words joined by "_" (PauseEnd: PAUSE_END), but for
# these; Load is the program's own, which the page never raises.
PAGE_NAMES = {"CardClick": "CARD"}


def page_name(event):
    return PAGE_NAMES.get(event, re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", event).upper())


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as source:
        return source.read()


def program_events():
    """window::Event's enumerators, numbered from 0 in their order (none has a value of its own)."""
    body = re.search(r"enum class Event\b[^{]*\{([^}]*)\}", read("window/events.h")).group(1)
    names = [name.strip() for name in body.split(",") if name.strip()]
    if any("=" in name for name in names):
        raise AssertionError(f"window::Event gives values of its own: {names}")
    return {name: number for number, name in enumerate(names)}


def page_events():
    """The numbers at the head of LumenDom: NAME: number."""
    head = read("platform/web/dom.js").split("FACE_DOWN_NAME", 1)[0]
    return {name: int(number) for name, number in re.findall(r"\b([A-Z][A-Z0-9_]*): (\d+)", head)}


class EventNumbers(unittest.TestCase):
    def test_the_page_numbers_every_event_as_the_program(self):
        program, page = program_events(), page_events()
        self.assertIn("Load", program)
        self.assertEqual({page_name(name): number for name, number in program.items() if name != "Load"},
                         page)


if __name__ == "__main__":
    sys.exit(unittest.main())
