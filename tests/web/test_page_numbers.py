#!/usr/bin/python3
"""The page's numbers are the program's (platform/web/pagenumbers.h): the events that the page
raises into the program and the elements by which the program names the window's controls to
the page; and the page's names for the enumerators that
the program hands it by number (the edges of a box, a card's surface, the colour scheme) are
as many as the enumerators, in their order, and those that the style sheet uses.

    test_page_numbers.py PAGE_NUMBERS

PAGE_NUMBERS is the script that the build writes from the C++ ahead of dom.js
(<build>/platform/web/page_numbers.js, from platform/web/page_numbers.cpp). Its numbers must be
those that the headers give, and the page's scripts (dom.js, page.js) must take every such
number from it, with none of their own."""

import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PAGE_SCRIPTS = ("platform/web/dom.js", "window/web/page.js")
# The page names an event in capitals, its words joined by "_" (PauseEnd: PAUSE_END), but for
# these.
PAGE_NAMES = {"CardClick": "CARD"}
NUMBERS_FILE = None


def capitals(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).upper()


def page_name(event):
    return PAGE_NAMES.get(event, capitals(event))


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as source:
        return source.read()


def program_events(header=None):
    """page::Event's enumerators, numbered from 0 in their order (none has a value of its own);
    `header` is the text of pagenumbers.h as it stands, unless given."""
    names = enumerators("platform/web/pagenumbers.h", "Event", header)
    return {name: number for number, name in enumerate(names)}


def program_elements():
    """The numbers of platform/web/pagenumbers.h: kPictureBox = 1 as PICTURE_BOX: 1."""
    found = re.findall(r"inline constexpr int k(\w+) = (\d+);", read("platform/web/pagenumbers.h"))
    return {capitals(name): int(number) for name, number in found}


def generated_text():
    """LumenNumbers as the build wrote it."""
    with open(NUMBERS_FILE, encoding="utf-8") as script:
        return script.read()


def generated():
    """LumenNumbers' numbers: NAME: number."""
    text = generated_text()
    body = re.search(r"var LumenNumbers = \{(.*)\};", text, re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    return {name: int(number) for name, number in re.findall(r"\b([A-Z][A-Z0-9_]*): (\d+),", body)}


# The lists of names that the build writes: the header that holds the enumeration, its name, and
# the attribute by which the style sheet uses the names (None: the names are CSS properties).
LISTS = {
    "BOX_EDGES": ("platform/web/pagenumbers.h", "BoxEdge", None),
    "SURFACES": ("platform/contrast.h", "Surface", "data-surface"),
    "SCHEMES": ("platform/contrast.h", "Scheme", "data-scheme"),
}


def enumerators(header, enum, text=None):
    """The enumerators of `enum` in `header` (or in `text`, the header as given), in their order
    (none has a value of its own)."""
    source = read(header) if text is None else text
    body = re.search(rf"enum class {enum}\b[^{{]*\{{([^}}]*)\}}", source).group(1)
    names = [name.strip() for name in re.sub(r"//[^\n]*", "", body).split(",")]
    names = [name for name in names if name]
    if any("=" in name for name in names):
        raise AssertionError(f"{enum} gives values of its own: {names}")
    return names


def generated_lists():
    """The lists of names in LumenNumbers, as the build wrote them: NAME: [names]."""
    text = generated_text()
    return {name: re.findall(r"'([^']*)'", items)
            for name, items in re.findall(r"\b([A-Z][A-Z0-9_]*): \[([^\]]*)\],", text)}


def page_events(program):
    return {page_name(name): number for name, number in program.items()}


class PageNumbers(unittest.TestCase):
    def test_the_build_numbers_every_event_as_the_program(self):
        program, numbers = program_events(), generated()
        self.assertIn("PauseEnd", program)
        events = page_events(program)
        self.assertEqual(events, {name: numbers[name] for name in events if name in numbers})
        self.assertLessEqual(events.keys(), numbers.keys())

    def test_the_build_numbers_every_element_as_the_program(self):
        elements, numbers = program_elements(), generated()
        self.assertEqual(set(elements), {"CLIENT_AREA", "PICTURE_BOX", "COMPLETE_LABEL",
                                         "SECONDS_LABEL", "CARDS"})
        self.assertEqual(elements, {name: numbers[name] for name in elements if name in numbers})
        self.assertEqual(set(numbers), set(elements) | set(page_events(program_events())),
                         "the build writes a number that neither header gives")

    def test_a_reordered_enum_would_not_match(self):
        # What the first test compares, on a header with two events swapped.
        header = read("platform/web/pagenumbers.h").replace("Twin20, Twin36", "Twin36, Twin20")
        self.assertNotEqual(header, read("platform/web/pagenumbers.h"),
                            "the enum's text has changed: update")
        self.assertNotEqual(page_events(program_events(header)),
                            {k: v for k, v in generated().items() if k in page_events(program_events())})

    def test_the_build_names_every_enumerator_as_the_style_sheet_does(self):
        lists = generated_lists()
        self.assertEqual(set(lists), set(LISTS))
        shell = read("window/web/shell.html")
        for name, (header, enum, attribute) in LISTS.items():
            with self.subTest(list=name):
                self.assertEqual(len(lists[name]), len(enumerators(header, enum)),
                                 f"{name} does not name every {enum}")
                self.assertEqual(len(set(lists[name])), len(lists[name]))
                if attribute:
                    used = set(re.findall(rf'{attribute}="([^"]+)"', shell))
                    self.assertTrue(used, f"the style sheet uses no {attribute}")
                    self.assertLessEqual(used, set(lists[name]),
                                         f"the style sheet uses a {attribute} that is no {enum}")

    def test_the_page_takes_its_numbers_from_the_build(self):
        numbers = dict(generated(), **generated_lists())
        dom = read("platform/web/dom.js")
        self.assertRegex(dom, r"var LumenDom = Object\.assign\(\{", "dom.js builds LumenDom otherwise")
        self.assertRegex(dom, r"\}, LumenNumbers\);\s*$", "LumenDom does not take LumenNumbers")
        own = re.compile(r"\b(" + "|".join(numbers) + r")\s*:")
        by_number = re.compile(r"(elements\.(get|has|set|delete)|register|raise|focus)\(\s*\d"
                               r"|\bcode\s*(===|!==|==|!=|>=|<=|>|<)\s*\d")
        for path in PAGE_SCRIPTS:
            text = re.sub(r"//[^\n]*", "", read(path))
            with self.subTest(path=path):
                self.assertIsNone(own.search(text), f"{path} numbers an event or element itself")
                self.assertIsNone(by_number.search(text), f"{path} names an element or event by number")

    def test_every_number_that_the_page_names_is_given(self):
        # A misspelt name would be undefined in the page, and raise or name nothing.
        numbers = dict(generated(), **generated_lists())
        dom = read("platform/web/dom.js")
        own = set(re.findall(r"^  ([A-Z][A-Z0-9_]*):", dom, re.M))
        for path in PAGE_SCRIPTS:
            used = set(re.findall(r"\b(?:this|LumenDom)\.([A-Z][A-Z0-9_]*)\b", read(path)))
            page_own = set(re.findall(r"^  ([A-Z][A-Z0-9_]*):", read(path), re.M))
            with self.subTest(path=path):
                self.assertEqual(used - set(numbers) - own - page_own, set())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    NUMBERS_FILE = sys.argv.pop(1)
    sys.exit(unittest.main())
