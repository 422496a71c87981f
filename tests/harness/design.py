"""The window's design as the program is built from it: title, sizes, colours, fonts, menu.

The values come from the C++ design (window/design.h and the headers it includes), printed at
configure time into <build>/lumen_design.json (cmake/LumenDesign.cmake); the environment
variable LUMEN_DESIGN names that file, and CTest sets it for every test that runs a script.
Sizes are given in twips and in pixels at 96 DPI; colours as (red, green, blue)."""

import json
import math
import os

VARIABLE = "LUMEN_DESIGN"


def _load():
    path = os.environ.get(VARIABLE)
    if not path or not os.path.isfile(path):
        raise RuntimeError(f"{VARIABLE} names no design file ({path!r}): set it to <build>/lumen_design.json, "
                           "which configuring the build writes")
    with open(path, encoding="utf-8") as source:
        return json.load(source)


VALUES = _load()


def _pair(name):
    return tuple(VALUES[name]["pixels"])


TITLE = VALUES["title"]
APPLICATION_NAME = VALUES["application_name"]
APPLICATION_ID = VALUES["application_id"]
VERSION = VALUES["version"]

TWIPS_PER_PIXEL = VALUES["twips_per_pixel"]
CLIENT_TWIPS = tuple(VALUES["client"]["twips"])
CLIENT_SIZE = _pair("client")
JUDGEMENT_PAUSE_MS = VALUES["judgement_pause_ms"]
TIMER_INTERVAL_MS = VALUES["timer_interval_ms"]

FACE_DOWN = tuple(VALUES["colours"]["face_down"])  # cards face down, the window and its labels
REVEAL = tuple(VALUES["colours"]["reveal"])  # a card turned up
BOARD = tuple(VALUES["colours"]["board"])  # the picture box between the cards
SYSTEM_COLOURS = {name: tuple(rgb) for name, rgb in VALUES["system_colours"].items()}
# The high-contrast schemes: the design's own palettes, dark on light and light on dark (window, window_text, button, button_text,
# highlight, highlight_text), the face-down edge where more contrast alone is asked for, and the
# width of a card's edge and focus indicator in pixels at 96 DPI.
CONTRAST = VALUES["contrast"]
OWN_HIGH_CONTRAST = {name: tuple(rgb) for name, rgb in CONTRAST["own_high_contrast"].items()}
OWN_HIGH_CONTRAST_DARK = {name: tuple(rgb) for name, rgb in CONTRAST["own_high_contrast_dark"].items()}
MORE_CONTRAST_EDGE = tuple(CONTRAST["more_contrast_edge"])
CONTRAST_EDGE_PIXELS = CONTRAST["edge_pixels"]

CARD_TWIPS = tuple(VALUES["card"]["twips"])
CARD_SIZE = _pair("card")
PITCH = _pair("pitch")
# Where a deal puts the picture box in the client area.
BOARD_TWIPS = tuple(VALUES["board"]["twips"][:2])
BOARD_AT = tuple(VALUES["board"]["pixels"][:2])
SECONDS_LABEL_AT = tuple(VALUES["seconds_label"]["pixels"][:2])
SECONDS_LABEL_SIZE = tuple(VALUES["seconds_label"]["pixels"][2:])
COMPLETE_LABEL_AT = tuple(VALUES["complete_message_at"]["pixels"])
FONTS = VALUES["fonts"]

# The menu's texts: "Game" > "New Game" > "20 Twins", "36 Twins"; "Game" > "Exit".
MENU = VALUES["menu"]


def pixels(twips, dpi=96):
    """Twips as whole pixels at `dpi`, rounded half up as the Windows program scales them."""
    return int(math.floor(twips / TWIPS_PER_PIXEL * dpi / 96 + 0.5))


def rgb_css(colour):
    return "rgb({},{},{})".format(*colour)
