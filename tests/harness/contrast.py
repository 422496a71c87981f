"""Contrast read from screenshots, as a person with low vision meets it: WCAG 2's relative
luminance of the sRGB pixels, and the ratios that the high-contrast schemes must reach.

Every measure takes a Pillow RGB image and boxes (left, top, right, bottom) in its pixels. The
front ends' tests gather their measures in a `Ratios`, which checks each against its floor and
writes them to a JSON file beside the screenshots (the table in docs/accessibility.md is made
from those files)."""

import collections
import json
import os

from . import design
from .waiting import E2EFailure

TEXT = design.CONTRAST["text_ratio"]  # a text against its background
EDGE = 3.0  # an edge, a state's colour or the focus against what surrounds it


def luminance(colour):
    def linear(channel):
        value = channel / 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4

    red, green, blue = (linear(c) for c in colour[:3])
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def ratio(first, second):
    a, b = luminance(first), luminance(second)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def colours(image, box):
    left, top, right, bottom = (int(round(v)) for v in box)
    return [image.getpixel((x, y)) for y in range(top, bottom) for x in range(left, right)]


def dominant(image, box):
    """The colour that most pixels of the box have: a surface's fill."""
    return collections.Counter(colours(image, box)).most_common(1)[0][0]


def text_against_fill(image, box):
    """(ratio, fill, text): the box's fill and the pixel that stands out of it most, which in a
    box that holds a text is the text's own colour (its smoothed edges stand out less)."""
    pixels = colours(image, box)
    fill = collections.Counter(pixels).most_common(1)[0][0]
    text = max(pixels, key=lambda p: ratio(p, fill))
    return ratio(text, fill), fill, text


def changed_against_before(before, after, box):
    """(ratio, was, now): what a change within the box (a focus indicator drawn) looks like
    against what it covered: the commonest colour of the changed pixels before and after."""
    left, top, right, bottom = (int(round(v)) for v in box)
    was, now = collections.Counter(), collections.Counter()
    for y in range(top, bottom):
        for x in range(left, right):
            a, b = before.getpixel((x, y)), after.getpixel((x, y))
            if a != b:
                was[a] += 1
                now[b] += 1
    if not now:
        raise E2EFailure(f"nothing changed within {box}")
    first_was, first_now = was.most_common(1)[0][0], now.most_common(1)[0][0]
    return ratio(first_was, first_now), first_was, first_now


class Ratios:
    """The measures of one scheme on one front end, each checked against its floor."""

    def __init__(self, front_end, scheme):
        self.front_end, self.scheme = front_end, scheme
        self.measures = []  # (what, ratio, floor, colours)

    def add(self, what, floor, measured, *seen):
        self.measures.append((what, round(measured, 2), floor, [list(c[:3]) for c in seen]))

    def failures(self):
        return [f"{what}: {value} : 1 (colours {seen}), at least {floor} : 1 wanted"
                for what, value, floor, seen in self.measures if value < floor]

    def save(self, folder):
        path = os.path.join(folder, f"contrast-{self.front_end}-{self.scheme}.json")
        with open(path, "w", encoding="utf-8") as out:
            json.dump({"front_end": self.front_end, "scheme": self.scheme,
                       "measures": [{"what": w, "ratio": r, "floor": f, "colours": c}
                                    for w, r, f, c in self.measures]}, out, indent=1)
        return path

    def check(self, folder):
        """Saves the measures, then fails with every measure under its floor."""
        path = self.save(folder)
        failures = self.failures()
        if failures:
            raise E2EFailure(f"{self.front_end}, {self.scheme}: " + "; ".join(failures) +
                             f" ({path})")
        return path

    def __str__(self):
        return f"{self.front_end} {self.scheme}: " + ", ".join(
            f"{what} {value}" for what, value, _, _ in self.measures)
