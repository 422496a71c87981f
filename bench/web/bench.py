#!/usr/bin/python3
"""Measures the Lumen Memory Game page against a bare page: first paint in every engine, and
load, input latency, idle work and memory in headless Chromium.

    bench/web/bench.py [--page PAGE] [--engines chromium,firefox,webkit] [--engine-loads N]
                       [--first-paint-only] [--first-paint-parts] [--loads N] [--deals N]
                       [--picks N] [--idle-seconds S] [--memory-deals N] [--json FILE]

First, in each engine of --engines (through the test suite's drivers, tests/harness/browser.py), the
first paint of the game's page against a page with one div, both from their files. Then, in
Chromium, the other figures, against a bare page: the game's own page shell
(window/web/shell.html) with the same menu bar and an empty client area of the same size and
colour, and none of the program: the difference between the two is what the game's script and
WebAssembly cost. Every figure is printed with its minimum and median, and whether its target
is met. Exit status 0 when every target is met, 1 when one is missed, 2 when the measurement
failed."""

import argparse
import json
import os
import re
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests"))
# The design's values, as the web build beside the default page wrote them, unless named.
os.environ.setdefault("LUMEN_DESIGN", os.path.join(ROOT, "build-web", "lumen_design.json"))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

from harness import design  # noqa: E402
from harness.browser import (ENGINES, StaticServer, quit_browser, start_browser,  # noqa: E402
                             start_engine, wait_for)

TITLE = design.TITLE
MENU_TEXTS = {"game1": design.MENU["game"], "newgame1": design.MENU["new_game"], "twin20": design.MENU["twin20"],
              "twin36": design.MENU["twin36"], "exit1": design.MENU["exit"]}

# The bare page: the shell's menu bar, shown as the game shows it, and an empty client area;
# the design's values filled in, the title left for %s.
BARE_SCRIPT = """<script>
(function () {
  document.querySelector('title').textContent = %(title)s;
  const texts = %(texts)s;
  for (const id in texts) document.getElementById(id).textContent = texts[id];
  const client = document.getElementById('frmmain');
  client.style.width = '%(width)dpx'; client.style.height = '%(height)dpx';
  client.style.backgroundColor = '%(colour)s';
  document.getElementById('window').hidden = false;
  window.lumenBare = true;
  const game1 = document.getElementById('game1'), menu = document.getElementById('game1-menu');
  game1.addEventListener('click', () => { menu.hidden = !menu.hidden; });
  game1.focus();
})();
</script>""" % {"title": "%s", "texts": json.dumps(MENU_TEXTS), "width": design.CLIENT_SIZE[0],
                "height": design.CLIENT_SIZE[1], "colour": design.rgb_css(design.FACE_DOWN)}

# Times, inside the page, an input event on `target` up to the end of the first frame painted
# after its handlers ran: the event's own time stamp, the end of the handlers, and the moment
# after the next animation frame (the frame's paint follows its animation callbacks at once; a
# message posted from there runs after it).
PROBE = """
window.lumenProbe = {samples: []};
document.addEventListener(arguments[0], (e) => {
  if (!e.target.matches(arguments[1])) return;
  const sample = {start: e.timeStamp};
  window.lumenProbe.samples.push(sample);
  // Listeners on the document run after the element's own, in which the program ran.
  document.addEventListener(arguments[0], () => { sample.handled = performance.now(); },
                            {once: true});
  requestAnimationFrame((frame) => {
    sample.frame = frame;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { sample.painted = performance.now(); };
    channel.port2.postMessage(0);
  });
}, true);
"""


# A page has shown its window: the game's once its program has built its controls (the markup's
# window is painted before), the bare page's once its script has run.
READY = ("const w = document.getElementById('window'); return !!w && !w.hidden &&"
         " (!!document.getElementById('lblsecond') || window.lumenBare === true);")

# The page that every engine's first paint of the game is set against: one div with a word.
ONE_DIV = ('<!doctype html>\n<html lang="en"><head><meta charset="utf-8"><title>One div</title>'
           '</head><body><div>Game</div></body></html>\n')

# The first paint of the page that is shown: the engine's paint timing (first contentful paint,
# else first paint), or else the first animation frame after the load's start; with its source.
FIRST_PAINT = """
const paint = performance.getEntriesByName('first-contentful-paint')[0] ||
    performance.getEntriesByName('first-paint')[0];
if (paint) return [paint.startTime, 'paint timing'];
if (window.lumenFrame === undefined) {
  window.lumenFrame = null;
  requestAnimationFrame(() => { window.lumenFrame = performance.now(); });
}
return window.lumenFrame === null ? null : [window.lumenFrame, 'animation frame'];
"""


def median(values):
    return statistics.median(values) if values else float("nan")


class Bench:
    def __init__(self, page):
        self.page = page
        self.driver = start_browser()
        self.results = {}

    def close(self):
        quit_browser(self.driver)

    def open(self, url, ready):
        self.driver.get(url)
        wait_for(lambda: self.driver.execute_script(ready), 20, f"{url} did not show its window")

    def fcp(self):
        return wait_for(lambda: self.driver.execute_script(
            "const e = performance.getEntriesByName('first-contentful-paint')[0];"
            "return e ? e.startTime : null;"), 10, "no first contentful paint")

    def click(self, element):
        ActionChains(self.driver).move_to_element(element).click().perform()

    def by_id(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def cards(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#pictureofwin button'))"
            ".filter((b) => !b.hidden).map((b) => b.id)")

    # --- the figures ------------------------------------------------------------------------
    def load(self, bare_url, loads):
        ready = READY
        game, bare = [], []
        game_url = "file://" + self.page
        for _ in range(loads):
            for url, samples in ((game_url, game), (bare_url, bare)):
                self.open(url, ready)
                samples.append(self.fcp())
        self.results["load"] = {"game": game, "bare": bare}

    def installed(self, bare_folder, loads):
        """The installable folder from a web server, once its service worker has installed and
        controls the page, against the bare page from another server (so that the worker, whose
        scope is its own origin, has no part in the bare page's loads)."""
        ready = READY
        app = os.path.join(os.path.dirname(self.page), "app")
        game, bare = [], []
        with StaticServer(app) as app_server, StaticServer(bare_folder) as bare_server:
            self.open(app_server.url(""), ready)
            wait_for(lambda: self.driver.execute_script(
                "return !!navigator.serviceWorker.controller"), 20, "no service worker took the page")
            for _ in range(loads):
                for url, samples in ((app_server.url(""), game), (bare_server.url("bare.html"), bare)):
                    self.open(url, ready)
                    samples.append(self.fcp())
            self.open(app_server.url(""), ready)
            controlled = self.driver.execute_script("return !!navigator.serviceWorker.controller")
            # The bare page's origin has no worker; drop the game's before the next figures.
            self.driver.execute_script(
                "return navigator.serviceWorker.getRegistrations()"
                ".then((all) => Promise.all(all.map((r) => r.unregister())))")
        if not controlled:
            raise RuntimeError("the installed page was not served by its service worker")
        self.results["installed"] = {"game": game, "bare": bare}

    def latency(self, deals, picks):
        self.open("file://" + self.page, READY)
        self.driver.execute_script(PROBE, "click", "#twin36, #twin20, #pictureofwin button")
        deal36 = []
        for i in range(deals):
            for size in (20, 36):
                self.click(self.by_id("game1"))
                self.click(self.by_id("newgame1"))
                self.click(self.by_id(f"twin{size}"))
                wait_for(lambda: len(self.cards()) == size, 5, f"no {size}-card board")
                time.sleep(0.05)
                if size == 36:
                    deal36.append(self.last_sample())
        reveal, pause, on_screen = [], [], []
        while len(pause) < picks:
            cards = self.cards()
            if len(cards) < 2:
                self.click(self.by_id("game1"))
                self.click(self.by_id("newgame1"))
                self.click(self.by_id("twin36"))
                wait_for(lambda: len(self.cards()) == 36, 5, "no board")
                continue
            first, second = cards[0], cards[-1]
            self.click(self.by_id(first))
            wait_for(lambda: self.by_id(first).text, 5, "no reveal")
            time.sleep(0.05)
            reveal.append(self.last_sample())
            # The end of the pause: the first card loses its number, seen by an observer, and
            # the frame that shows it.
            self.driver.execute_script(
                "const card = document.getElementById(arguments[0]);"
                "window.lumenTurned = null; window.lumenTurnedFrame = null;"
                "new MutationObserver((_, o) => { if (card.textContent === '' || card.hidden) {"
                " window.lumenTurned = performance.now(); o.disconnect();"
                " requestAnimationFrame((frame) => { window.lumenTurnedFrame = frame; }); } })"
                ".observe(card, {childList: true, characterData: true, subtree: true, attributes: true});",
                first)
            self.click(self.by_id(second))
            wait_for(lambda: self.driver.execute_script("return window.lumenTurned"), 5,
                     "the pause did not end")
            sample = self.last_sample()
            reveal.append(sample)
            matched = self.driver.execute_script(
                "return document.getElementById(arguments[0]).hidden", first)
            if not matched:
                turned = self.driver.execute_script("return window.lumenTurned")
                pause.append(turned - sample["start"])
                frame = wait_for(lambda: self.driver.execute_script("return window.lumenTurnedFrame"),
                                 5, "no frame showed the end of the pause")
                on_screen.append(frame - sample["frame"])
        self.results["deal36"] = [s["painted"] - s["start"] for s in deal36]
        self.results["deal36_handled"] = [s["handled"] - s["start"] for s in deal36]
        self.results["reveal"] = [s["painted"] - s["start"] for s in reveal]
        self.results["pause"] = pause
        self.results["pause_on_screen"] = on_screen

    def last_sample(self):
        return wait_for(lambda: self.driver.execute_script(
            "const s = window.lumenProbe.samples; const l = s[s.length - 1];"
            "return l && l.painted && l.handled ? l : null;"), 5, "no timed sample")

    def idle(self, bare_url, seconds):
        figures = {}
        for name, url in (("game", "file://" + self.page), ("bare", bare_url)):
            self.open(url, READY)
            if name == "game":
                self.click(self.by_id("game1"))
                self.click(self.by_id("newgame1"))
                self.click(self.by_id("twin36"))
                wait_for(lambda: len(self.cards()) == 36, 5, "no board")
            ActionChains(self.driver).move_by_offset(0, 0).perform()
            # Label changes, and the timer's wake-ups where the page has the program's timer.
            self.driver.execute_script(
                "window.lumenChanges = 0; window.lumenWakeups = 0;"
                "const l = document.getElementById('lblsecond');"
                "if (l) new MutationObserver(() => window.lumenChanges++)"
                ".observe(l, {childList: true, characterData: true, subtree: true});"
                "if (typeof LumenDom !== 'undefined') { const raise = LumenDom.raise.bind(LumenDom);"
                " LumenDom.raise = (...a) => { window.lumenWakeups++; raise(...a); }; }")
            self.driver.execute_cdp_cmd("Performance.enable", {})
            time.sleep(1)
            self.driver.execute_script("window.lumenChanges = 0; window.lumenWakeups = 0;")
            before = self.metrics()
            time.sleep(seconds)
            after = self.metrics()
            changes, wakeups = self.driver.execute_script(
                "return [window.lumenChanges, window.lumenWakeups]")
            figures[name] = {
                "wakeups_per_s": wakeups / seconds,
                "task_ms_per_s": 1000 * (after["TaskDuration"] - before["TaskDuration"]) / seconds,
                "script_ms_per_s": 1000 * (after["ScriptDuration"] - before["ScriptDuration"]) / seconds,
                "label_updates_per_s": changes / seconds,
            }
        self.results["idle"] = figures

    def metrics(self):
        values = self.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {m["name"]: m["value"] for m in values}

    def memory(self, deals):
        self.open("file://" + self.page, READY)
        self.driver.execute_cdp_cmd("Performance.enable", {})
        samples = []
        for done in range(0, deals + 1, 100):
            if done:
                # Through the menu items' own click handlers; pointer input would take minutes.
                self.driver.execute_script(
                    "for (let i = 0; i < 100; ++i)"
                    " document.getElementById(i % 2 ? 'twin36' : 'twin20').click();")
            self.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
            m = self.metrics()
            wasm = self.driver.execute_script("return Module.HEAPU8.length")
            samples.append({"deals": done, "js_heap": m["JSHeapUsedSize"], "nodes": m["Nodes"],
                            "listeners": m["JSEventListeners"], "wasm_memory": wasm})
        self.results["memory"] = samples


# The page's parts, each a page of its own, to tell where the time before its first paint goes:
# its markup alone (every script taken out, as the page stands before the program has been read)
# and the page without the script that starts its program (the program's blocks are read, and
# nothing runs).
PARTS = {
    "markup alone": lambda html: re.sub(r"<script\b[^>]*>.*?</script>", "", html, flags=re.S),
    "no loader": lambda html: re.sub(r"<script>.*?</script>", "", html, flags=re.S),
}


def write_parts(page, folder):
    """The pages of PARTS made from `page` in `folder`: {name: path}."""
    with open(page, encoding="utf-8") as source:
        html = source.read()
    paths = {}
    for n, (name, part) in enumerate(PARTS.items()):
        paths[name] = os.path.join(folder, f"part-{n}.html")
        with open(paths[name], "w", encoding="utf-8") as out:
            out.write(part(html))
    return paths


def engines_first_paint(page, one_div, engines, loads, parts=None, firefox_rate=None):
    """The first paint of the game's page and of the one-div page, both from their files, in
    each engine, through the test suite's drivers; the two alternate, after one load of each
    that is not counted (the engine's own start-up). `parts` ({name: page}) are loaded in turn
    with them. `firefox_rate`: the frames a second of Firefox's refresh driver, whose ticks a
    paint waits for (60 by default, headless)."""
    figures = {}
    parts = parts or {}
    for engine in engines:
        preferences = ({"layout.frame_rate": firefox_rate}
                       if engine == "firefox" and firefox_rate else None)
        driver = start_engine(engine, preferences=preferences)
        try:
            game, bare, sources = [], [], set()
            of_parts = {name: [] for name in parts}
            pages = [(page, game), (one_div, bare)] + [(parts[name], of_parts[name])
                                                        for name in parts]
            for n in range(loads + 1):
                for path, samples in pages:
                    driver.get("file://" + path)
                    if samples is game:
                        wait_for(lambda: driver.execute_script(READY), 20,
                                 f"{engine}: the game did not start")
                    value, source = wait_for(lambda: driver.execute_script(FIRST_PAINT), 10,
                                             f"{engine}: no first paint")
                    sources.add(source)
                    if n:
                        samples.append(value)
        finally:
            quit_browser(driver)
        figures[engine] = {"game": game, "bare": bare, "source": sorted(sources),
                           "parts": of_parts}
    return figures


def report_engines(figures, target=1.15):
    met = True
    print("| Engine | Game: minimum | Game: median | One div: minimum | One div: median | Ratio "
          "of medians | Target | |\n| --- | --- | --- | --- | --- | --- | --- | --- |")
    for engine, figure in figures.items():
        game, bare = figure["game"], figure["bare"]
        ratio = median(game) / median(bare)
        ok = ratio <= target
        met = met and ok
        print(f"| {engine} ({', '.join(figure['source'])}) | {min(game):.1f} ms | "
              f"{median(game):.1f} ms | {min(bare):.1f} ms | {median(bare):.1f} ms | "
              f"{ratio:.2f} × | ≤ {target:.2f} × | {'met' if ok else 'MISSED'} |")
        for name, samples in figure.get("parts", {}).items():
            print(f"| {engine}: {name} | {min(samples):.1f} ms | {median(samples):.1f} ms | | | "
                  f"{median(samples) / median(bare):.2f} × | | |")
    print()
    markup = {engine: figure["parts"]["markup alone"] for engine, figure in figures.items()
              if "markup alone" in figure.get("parts", {})}
    if markup:
        # Each load of the game against the load of its markup alone in the same round: what
        # reading the rest of the file costs before the first paint.
        print("| Engine | Game after its markup: paired median | Paired mean | Medians' "
              "difference |\n| --- | --- | --- | --- |")
        for engine, samples in markup.items():
            game = figures[engine]["game"]
            after = [g - m for g, m in zip(game, samples)]
            print(f"| {engine} | {median(after):.1f} ms | {statistics.mean(after):.1f} ms | "
                  f"{median(game) - median(samples):.1f} ms |")
        print()
    return met


def report(results, page):
    rows, met = [], True

    def row(name, values, target, ok, unit="ms"):
        nonlocal met
        met = met and ok
        rows.append(f"| {name} | {min(values):.1f} {unit} | {median(values):.1f} {unit} | {target} | "
                    f"{'met' if ok else 'MISSED'} |")

    size = os.path.getsize(page)
    load = results["load"]
    ratio = median(load["game"]) / median(load["bare"])
    row("Load to first paint, game", load["game"], f"≤ 1.10 × bare ({ratio:.2f} ×)", ratio <= 1.10)
    row("Load to first paint, bare page", load["bare"], "", True)
    installed = results["installed"]
    ratio = median(installed["game"]) / median(installed["bare"])
    row("Load to first paint, installed game (served, service worker)", installed["game"],
        f"≤ 1.10 × bare ({ratio:.2f} ×)", ratio <= 1.10)
    row("Load to first paint, bare page (served)", installed["bare"], "", True)
    row("Deal 36, click to painted board", results["deal36"], "≤ 16 ms",
        median(results["deal36"]) <= 16)
    row("Deal 36, click to handled", results["deal36_handled"], "", True)
    row("Reveal, click to painted card", results["reveal"], "≤ 16 ms",
        median(results["reveal"]) <= 16)
    pause = results["pause"]
    row("Judgement pause", pause, "300–310 ms", min(pause) >= 300 and median(pause) <= 310)
    # From the frame that showed the second number to the frame that showed the first card
    # face down: animation frames' own times, which step by a frame.
    on_screen = results["pause_on_screen"]
    row("Judgement pause on the screen, frame to frame", on_screen, "300–310 ms",
        round(min(on_screen)) >= 300 and median(on_screen) <= 310)
    idle = results["idle"]
    game, bare = idle["game"], idle["bare"]
    # Once a second at most, with a little room for a second that turns at the window's edge.
    quiet = game["label_updates_per_s"] <= 1.1 and game["wakeups_per_s"] <= 1.1
    met = met and quiet
    rows.append(f"| Idle main-thread work, game | {game['task_ms_per_s']:.2f} ms/s "
                f"({game['script_ms_per_s']:.2f} script) | {game['label_updates_per_s']:.2f} "
                f"label updates/s, {game['wakeups_per_s']:.2f} timer wake-ups/s | bare: "
                f"{bare['task_ms_per_s']:.2f} ms/s | "
                f"{'met' if quiet else 'MISSED'} |")
    memory = results["memory"]
    first, last = memory[1], memory[-1]
    heap_growth = (last["js_heap"] - first["js_heap"]) / 1024
    flat = (last["nodes"] <= first["nodes"] and last["wasm_memory"] == first["wasm_memory"]
            and heap_growth < 512)
    met = met and flat
    rows.append(f"| Memory over {last['deals']} deals | JS heap {first['js_heap'] / 1024:.0f} → "
                f"{last['js_heap'] / 1024:.0f} KiB, DOM nodes {first['nodes']:.0f} → "
                f"{last['nodes']:.0f}, WebAssembly memory {last['wasm_memory'] // 1024} KiB | | flat "
                f"| {'met' if flat else 'MISSED'} |")
    print(f"Page: {page}, {size} bytes ({size / 1024:.1f} KiB)\n")
    print("| Figure | Minimum | Median | Target | |\n| --- | --- | --- | --- | --- |")
    print("\n".join(rows))
    return met


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default=os.path.join(ROOT, "build-web", "window", "web",
                                                       "lumen-memory-game.html"))
    parser.add_argument("--loads", type=int, default=15)
    parser.add_argument("--deals", type=int, default=20)
    parser.add_argument("--picks", type=int, default=20)
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--memory-deals", type=int, default=1000)
    parser.add_argument("--engines", default=",".join(ENGINES),
                        help="the engines whose first paint is set against a one-div page "
                        "(comma-separated; empty for none)")
    parser.add_argument("--engine-loads", type=int, default=10)
    parser.add_argument("--first-paint-only", action="store_true",
                        help="measure the first paint in each engine and nothing else")
    parser.add_argument("--first-paint-parts", action="store_true",
                        help="also measure the first paint of the page's markup alone and of "
                        "the page without the script that starts its program")
    parser.add_argument("--firefox-frame-rate", type=int,
                        help="Firefox's refresh driver at this many frames a second "
                        "(layout.frame_rate; 60 by default)")
    parser.add_argument("--json", help="write every sample to this file")
    arguments = parser.parse_args()
    page = os.path.abspath(arguments.page)
    if not os.path.isfile(page):
        print(f"bench: no page at {page}; build it with tools/dev web", file=sys.stderr)
        return 2
    with open(os.path.join(ROOT, "window", "web", "shell.html"), encoding="utf-8") as shell:
        bare_html = shell.read().replace("{{{ SCRIPT }}}", BARE_SCRIPT % json.dumps(TITLE))
    engines = [name for name in arguments.engines.split(",") if name]
    with tempfile.TemporaryDirectory(prefix="lumen-bench-") as folder:
        bare = os.path.join(folder, "bare.html")
        with open(bare, "w", encoding="utf-8") as out:
            out.write(bare_html)
        one_div = os.path.join(folder, "one-div.html")
        with open(one_div, "w", encoding="utf-8") as out:
            out.write(ONE_DIV)
        results = {}
        try:
            if engines:
                parts = write_parts(page, folder) if arguments.first_paint_parts else None
                results["first_paint"] = engines_first_paint(page, one_div, engines,
                                                             arguments.engine_loads, parts,
                                                             arguments.firefox_frame_rate)
        except Exception as error:  # noqa: BLE001 - any failure ends the measurement
            print(f"bench: the measurement failed: {error!r}", file=sys.stderr)
            return 2
        if not arguments.first_paint_only:
            bench = Bench(page)
            try:
                bench.load("file://" + bare, arguments.loads)
                bench.installed(folder, arguments.loads)
                bench.latency(arguments.deals, arguments.picks)
                bench.idle("file://" + bare, arguments.idle_seconds)
                bench.memory(arguments.memory_deals)
            except Exception as error:  # noqa: BLE001 - any failure ends the measurement
                print(f"bench: the measurement failed: {error!r}", file=sys.stderr)
                return 2
            finally:
                bench.close()
            results.update(bench.results)
    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as out:
            json.dump(results, out, indent=1)
    met = True
    if "first_paint" in results:
        print("First paint in each engine, against a page with one div (milliseconds from the "
              "start of the load):\n")
        met = report_engines(results["first_paint"])
    if not arguments.first_paint_only:
        met = report(results, page) and met
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
