"""The browsers that the page's tests drive (headless Chromium through WebDriver, Firefox over
WebDriver BiDi, WebKitGTK's MiniBrowser through WebKitWebDriver), and a local static web server."""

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
from selenium.webdriver.remote.webelement import WebElement

from . import desktop
from .waiting import E2EFailure, wait_for  # noqa: F401  (the page's tests take wait_for from here too)

# A check of the page failed; the message says what was expected and what was seen.
PageFailure = E2EFailure


def expect(condition, message):
    if not condition:
        raise PageFailure(message)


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
        display = getattr(driver, "lumen_display", None)
        if display:
            display.close()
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


# --- the other engines --------------------------------------------------------------------------
# The scenarios drive every engine through the same few calls of Selenium's WebDriver
# (execute_script, execute_async_script, get, refresh, find_element by id, ActionChains, save and
# get screenshots): Chromium and WebKitGTK through Selenium's own drivers, Firefox through
# `BidiDriver` below, which answers those calls over WebDriver BiDi. `driver.lumen_engine` names
# the engine; what only one engine offers (DevTools, console logs, accessible names) is asked
# for only there.
ENGINES = ("chromium", "firefox", "webkit")


def free_port():
    import socket

    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def private_env(home):
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "XDG_DATA_HOME": os.path.join(home, "data"),
                "XDG_RUNTIME_DIR": os.path.join(home, "runtime")})
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


class BidiElement(WebElement):
    """An element of the page, by its BiDi shared id."""

    def __init__(self, driver, shared_id):
        super().__init__(driver, shared_id)
        self._driver = driver

    def _of(self, script):
        return self._driver.execute_script("const e = arguments[0];" + script, self)

    @property
    def rect(self):
        return self._of("const r = e.getBoundingClientRect();"
                        "return {x: r.left, y: r.top, width: r.width, height: r.height};")

    def is_displayed(self):
        return self._of("return e.getClientRects().length > 0 &&"
                        " getComputedStyle(e).visibility !== 'hidden';")

    @property
    def text(self):
        return self._of("return e.innerText;")

    @property
    def tag_name(self):
        return self._of("return e.localName;")

    def get_attribute(self, name):
        return self._driver.execute_script(
            "return arguments[0].getAttribute(arguments[1]);", self, name)


class BidiDriver:
    """Firefox driven over WebDriver BiDi on a websocket (no geckodriver), with the calls of
    Selenium's WebDriver that the scenarios use."""

    lumen_engine = "firefox"

    def __init__(self, width, height, preferences=None):
        import asyncio
        import subprocess

        import websockets

        self.lumen_profile = tempfile.mkdtemp(prefix="lmf-")
        profile = os.path.join(self.lumen_profile, "profile")
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as prefs:
            for name, value in (("browser.shell.checkDefaultBrowser", "false"),
                                ("app.update.disabledForTesting", "true"),
                                ("browser.startup.homepage_override.mstone", '"ignore"'),
                                ("datareporting.policy.dataSubmissionEnabled", "false"),
                                ("toolkit.telemetry.reportingpolicy.firstRun", "false"),
                                ("browser.aboutwelcome.enabled", "false"),
                                ("extensions.update.enabled", "false"),
                                ("network.captive-portal-service.enabled", "false"),
                                ("network.connectivity-service.enabled", "false"),
                                ("browser.safebrowsing.update.enabled", "false"),
                                ("remote.prefs.recommended", "true"),
                                *(preferences or {}).items()):
                prefs.write(f'user_pref("{name}", {value});\n')
        port = free_port()
        self.log_file = open(os.path.join(self.lumen_profile, "firefox.log"), "w+")
        self.process = subprocess.Popen(
            [os.environ.get("LUMEN_FIREFOX", shutil.which("firefox-esr") or "firefox"),
             "--headless", "--no-remote", "--profile", profile,
             f"--remote-debugging-port={port}", "about:blank"],
            stdout=self.log_file, stderr=subprocess.STDOUT,
            env=private_env(self.lumen_profile))
        self.loop = asyncio.new_event_loop()
        self.thread = threading.Thread(target=self.loop.run_forever, daemon=True)
        self.thread.start()
        self.next_id = 0
        self.waiting = {}
        self.console = []

        async def connect():
            deadline = time.monotonic() + 30
            while True:
                try:
                    return await websockets.connect(f"ws://127.0.0.1:{port}/session",
                                                    max_size=None)
                except (OSError, websockets.InvalidHandshake):
                    if time.monotonic() > deadline or self.process.poll() is not None:
                        raise PageFailure("Firefox did not open its WebDriver BiDi port")
                    await asyncio.sleep(0.1)

        try:
            self.socket = asyncio.run_coroutine_threadsafe(connect(), self.loop).result()
        except BaseException:
            self.process.kill()
            self.process.wait()
            self.loop.call_soon_threadsafe(self.loop.stop)
            self.log_file.close()
            shutil.rmtree(self.lumen_profile, ignore_errors=True)
            raise
        asyncio.run_coroutine_threadsafe(self._read(), self.loop)
        self.command("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        self.command("session.subscribe", {"events": ["log.entryAdded"]})
        # The tab that Firefox opens at start never has the focus: a new one in front, and the
        # first one closed.
        first = self.command("browsingContext.getTree", {})["contexts"][0]["context"]
        self.context = self.command("browsingContext.create",
                                    {"type": "tab", "background": False})["context"]
        self.command("browsingContext.close", {"context": first})
        self.command("browsingContext.activate", {"context": self.context})
        self.set_viewport(width, height)

    # --- the protocol ---------------------------------------------------------------------------
    async def _read(self):
        import json

        async for message in self.socket:
            data = json.loads(message)
            if "id" in data and data["id"] in self.waiting:
                self.waiting.pop(data["id"]).set_result(data)
            elif data.get("method") == "log.entryAdded":
                self.console.append(data["params"])

    def command(self, method, params, timeout=60):
        import asyncio
        import json

        future = self.loop.create_future()

        async def send():
            self.next_id += 1
            self.waiting[self.next_id] = future
            await self.socket.send(json.dumps({"id": self.next_id, "method": method,
                                               "params": params}))
            return await future

        reply = asyncio.run_coroutine_threadsafe(send(), self.loop).result(timeout)
        if reply.get("type") == "error" or "error" in reply:
            raise PageFailure(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply["result"]

    def _local(self, value):
        if isinstance(value, BidiElement):
            return {"sharedId": value.id}
        if value is None:
            return {"type": "null"}
        if isinstance(value, bool):
            return {"type": "boolean", "value": value}
        if isinstance(value, (int, float)):
            return {"type": "number", "value": value}
        if isinstance(value, str):
            return {"type": "string", "value": value}
        if isinstance(value, (list, tuple)):
            return {"type": "array", "value": [self._local(v) for v in value]}
        if isinstance(value, dict):
            return {"type": "object", "value": [[k, self._local(v)] for k, v in value.items()]}
        raise TypeError(f"cannot hand {value!r} to the page")

    def _remote(self, value):
        kind = value.get("type")
        if kind in ("undefined", "null"):
            return None
        if kind in ("string", "boolean"):
            return value["value"]
        if kind == "number":
            number = value["value"]
            return number if not isinstance(number, str) else float(number.replace("Infinity", "inf"))
        if kind == "array":
            return [self._remote(v) for v in value.get("value", [])]
        if kind == "object":
            return {(k if isinstance(k, str) else self._remote(k)): self._remote(v)
                    for k, v in value.get("value", [])}
        if kind == "node":
            return BidiElement(self, value["sharedId"])
        return None

    def _call(self, declaration, args, wait):
        result = self.command("script.callFunction", {
            "functionDeclaration": declaration, "target": {"context": self.context},
            "arguments": [self._local(a) for a in args], "awaitPromise": wait,
            "resultOwnership": "none",
            "serializationOptions": {"maxObjectDepth": 20, "maxDomDepth": 0}})
        if result.get("type") == "exception":
            details = result["exceptionDetails"]
            raise PageFailure(f"the page's script failed: {details.get('text')}")
        return self._remote(result["result"])

    # --- what the scenarios call ------------------------------------------------------------------
    def execute_script(self, script, *args):
        return self._call("function() {" + script + "\n}", args, True)

    def execute_async_script(self, script, *args):
        return self._call(
            "function() { const args = Array.from(arguments); return new Promise((done) => {"
            " args.push(done); (function() {" + script + "\n}).apply(this, args); }); }",
            args, True)

    def set_viewport(self, width, height):
        self.command("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": width, "height": height},
            "devicePixelRatio": 1})

    def get(self, url):
        self.command("browsingContext.navigate",
                     {"context": self.context, "url": url, "wait": "complete"})

    def refresh(self):
        self.command("browsingContext.reload", {"context": self.context, "wait": "complete"})

    @property
    def title(self):
        return self.execute_script("return document.title")

    def find_element(self, by, value):
        found = self.find_elements(by, value)
        if not found:
            from selenium.common.exceptions import NoSuchElementException

            raise NoSuchElementException(f"no element {value!r}")
        return found[0]

    def find_elements(self, by, value):
        from selenium.webdriver.common.by import By

        script = {By.ID: "const e = document.getElementById(arguments[0]); return e ? [e] : [];",
                  By.CSS_SELECTOR: "return Array.from(document.querySelectorAll(arguments[0]));"}
        return self.execute_script(script[by], value)

    def execute(self, command, params=None):
        """Selenium's ActionChains send their actions here: the same actions in BiDi's form."""
        from selenium.webdriver.remote.command import Command

        if command != Command.W3C_ACTIONS:
            raise PageFailure(f"{command} is not offered for Firefox here")
        sources = []
        for source in params["actions"]:
            actions = []
            for action in source["actions"]:
                action = dict(action)
                origin = action.get("origin")
                if isinstance(origin, dict):
                    shared = next(iter(origin.values()))
                    action["origin"] = {"type": "element", "element": {"sharedId": shared}}
                actions.append(action)
            sources.append(dict(source, actions=actions))
        self.command("input.performActions", {"context": self.context, "actions": sources})
        return {"value": None}

    def get_screenshot_as_png(self):
        import base64

        data = self.command("browsingContext.captureScreenshot", {"context": self.context})["data"]
        return base64.b64decode(data)

    def save_screenshot(self, path):
        with open(path, "wb") as out:
            out.write(self.get_screenshot_as_png())
        return True

    def get_log(self, kind):
        """The page's errors, in the form of Chromium's browser log."""
        return [{"level": "SEVERE", "message": entry.get("text")} for entry in self.console
                if entry.get("level") == "error"]

    def set_script_timeout(self, seconds):
        pass

    def quit(self):
        import asyncio

        try:
            asyncio.run_coroutine_threadsafe(self.socket.close(), self.loop).result(5)
        except Exception:  # noqa: BLE001 - the browser may be gone already
            pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except Exception:  # noqa: BLE001
            self.process.kill()
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.log_file.close()


class PrivateDisplay:
    """An X server of its own (Xvfb) with a window manager (openbox), for a browser that needs a
    display: the desktop's own start of both (desktop.py)."""

    def __init__(self, width, height, home):
        env = private_env(home)
        self.processes = []

        def start(argv, **options):
            process = desktop.spawn(argv, env, os.devnull, **options)
            self.processes.append(process)
            return process

        try:
            self.display = desktop.start_xvfb(start, size=(width, height), logs="Xvfb's output")
            env["DISPLAY"] = self.display
            desktop.start_openbox(start, self.display, ["openbox"])
        except BaseException:
            self.close()
            raise
        self.env = env

    def close(self):
        for process in reversed(self.processes):
            desktop.end_group(process)
        self.processes.clear()


def start_webkit(width, height):
    """MiniBrowser (WebKitGTK) in full screen on a private X server of the given size, through
    WebKitWebDriver."""
    from selenium.webdriver.webkitgtk.options import Options

    home = tempfile.mkdtemp(prefix="lmk-")
    display = PrivateDisplay(width, height, home)
    options = Options()
    options.binary_location = os.environ.get(
        "LUMEN_MINIBROWSER", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
    # Without full screen the toolbar keeps the window at least 447 pixels wide.
    for argument in ("--automation", "--full-screen"):
        options.add_argument(argument)
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(display.env)
    try:
        driver = webdriver.WebKitGTK(
            executable_path=os.environ.get("LUMEN_WEBKITWEBDRIVER", "/usr/bin/WebKitWebDriver"),
            options=options)
    except BaseException:
        display.close()
        shutil.rmtree(home, ignore_errors=True)
        raise
    finally:
        os.environ.clear()
        os.environ.update(saved)
    driver.set_script_timeout(30)
    driver.set_page_load_timeout(30)
    driver.lumen_profile = home
    driver.lumen_display = display
    driver.lumen_engine = "webkit"
    return driver


def start_engine(engine, width=800, height=700, scale=1, preferences=None):
    """A fresh browser of `engine` with an empty profile and a viewport of about
    `width` x `height`; the caller quits it with quit_browser. `preferences` go into a Firefox
    profile's user.js ({name: value as JavaScript})."""
    if engine == "chromium":
        driver = start_browser(width, height, scale)
        driver.lumen_engine = "chromium"
        return driver
    if engine == "firefox":
        return BidiDriver(width, height, preferences)
    if engine == "webkit":
        return start_webkit(width, height)
    raise PageFailure(f"no engine {engine!r}")
