"""Headless Chromium through WebDriver, and a local static web server, for the page's tests."""

import functools
import http.server
import io
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class PageFailure(AssertionError):
    """A check of the page failed; the message says what was expected and what was seen."""


def expect(condition, message):
    if not condition:
        raise PageFailure(message)


def wait_for(condition, timeout, message, interval=0.02):
    """Polls `condition` until it returns a true value or `timeout` seconds have passed.

    `message` may be a function: it is called when the wait gives up, so that it can tell
    what the page showed then rather than before the wait."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            text = message() if callable(message) else message
            raise PageFailure(f"{text} (waited {timeout} s)")
        time.sleep(interval)


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise PageFailure("no Chromium found on PATH")


def start_browser(width=800, height=700, scale=1):
    """A fresh headless Chromium with an empty profile; the caller quits it."""
    profile = tempfile.mkdtemp(prefix="lmw-")
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("LUMEN_CHROMIUM", find_chromium())
    for argument in (
        "--headless=new",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        f"--user-data-dir={profile}",
        f"--window-size={width},{height}",
        f"--force-device-scale-factor={scale}",
    ):
        options.add_argument(argument)
    # Chromium will not start as root with its sandbox; users who are not root keep it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver_path = os.environ.get("LUMEN_CHROMEDRIVER", shutil.which("chromedriver") or
                                 "/usr/bin/chromedriver")
    # Chromium keeps a certificate store and caches in the home folder: a private one, inside
    # the profile, so that a test run writes nothing into the user's.
    env = dict(os.environ)
    env.update({"HOME": profile, "XDG_CONFIG_HOME": os.path.join(profile, "config"),
                "XDG_CACHE_HOME": os.path.join(profile, "cache"),
                "XDG_DATA_HOME": os.path.join(profile, "data")})
    driver = webdriver.Chrome(service=Service(driver_path, env=env), options=options)
    driver.set_script_timeout(30)
    driver.set_page_load_timeout(30)
    driver.lumen_profile = profile
    return driver


def quit_browser(driver):
    try:
        driver.quit()
    finally:
        shutil.rmtree(driver.lumen_profile, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


class StaticServer:
    """Serves one folder on 127.0.0.1 at a free port, from a thread of this process."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def url(self, name):
        return f"http://127.0.0.1:{self.server.server_address[1]}/{name}"

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def screenshot_pixels(driver):
    """The viewport as an RGB image (Pillow)."""
    from PIL import Image

    return Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
