"""The harness of the tests and benchmarks that drive the built program from outside.

    waiting   wait_for and step: wait for the state a person would look for, act, wait again
    design    the window's design (title, sizes, colours, menu) as the C++ design defines it
    desktop   a private desktop: Xvfb, a window manager, the session and accessibility buses
    screen    the X side: screenshots, pixels, real pointer and key input, window properties
    a11y      the program's accessibility tree over AT-SPI, read live
    play      a player of the Qt program: the menu, the board's layout, a memory for numbers
    weston    the desktop as a headless Weston, with XWayland
    wine      the desktop of the Windows program's tests: Xvfb, a window manager, a Wine prefix
    browser   the browsers that drive the web page, and a local static web server
    reader    the desktop with a screen reader (Orca and speech-dispatcher) of its own

Runners put the folder above this one (tests/) on sys.path and import `harness`.
"""

from .waiting import E2EFailure, step, wait_for  # noqa: F401
