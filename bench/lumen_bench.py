#!/usr/bin/python3
"""Measures Lumen Memory Game against a minimal window of the same toolkit on a private X server.

The Linux program is measured against a bare Qt Widgets window; with --wine, the Windows
program is measured against a bare Win32 window, both under the same Wine. Started by bench/run,
which builds the programs first; see bench/README.md for the figures, the method behind each
and the targets. Every process started here (X server, window manager, Wine's server, the
programs measured) is ended again by its own id, on success and on failure.
"""

import argparse
import json
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from Xlib import X
from Xlib.ext import damage, xtest  # noqa: F401  (damage registers the extension's requests)

# The tests' harness (tests/harness): processes, the X server, the window manager, the screen,
# and the design's values. bench/run names the build's design file (LUMEN_DESIGN).
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
from harness import design  # noqa: E402
from harness import desktop as harness  # noqa: E402
from harness import screen as xscreen  # noqa: E402

# --- what the screen shows -------------------------------------------------------------------

FACE_DOWN = design.FACE_DOWN  # face-down card, and the window's own colour
REVEAL = design.REVEAL  # a card turned up
BOARD = design.BOARD  # the picture box between the cards

CLIENT_WIDTH, CLIENT_HEIGHT = design.CLIENT_SIZE
INTERIOR = (10, 35)  # inside the picture box at client (8, 33) with its 2 px border
CARD_SIZE = (57, 49)
PITCH = (64, 56)
ORIGIN = {36: (8, 8), 20: (40, 60)}  # first card of each board, inside the picture box
COLUMNS = {36: 6, 20: 5}
# A card's own colour, clear of its edge, its focus frame and its number.
CARD_PROBE = (10, 10)
# Inside the picture box: the four corner cards of a 36-card board; they lie on the bare board
# while 20 cards are dealt.
DEAL36_PROBES = [(8 + 64 * c + 10, 8 + 56 * r + 10) for r in (0, 5) for c in (0, 5)]
# The four corner cards of a 20-card board, in the gaps between the columns of a 36-card board.
DEAL20_PROBES = [(x, y) for y in (80, 250) for x in (68, 324)]

QUIET_S = 0.5  # no drawing for this long after the last damage: the frame has settled
START_TIMEOUT_S = 20.0
POLL_TIMEOUT_S = 3.0
CLK_TCK = os.sysconf("SC_CLK_TCK")
MIB = 1024.0 * 1024.0


class BenchError(Exception):
    pass


def log(message):
    print(message, flush=True)


# --- processes -------------------------------------------------------------------------------


class Children:
    """Every process this run starts, each in a process group of its own, ended by its id."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.procs = []

    def start(self, name, argv, env, **kwargs):
        proc = harness.spawn(argv, env, self.log_dir / f"{name}.log", append=True, **kwargs)
        proc.bench_name = name
        self.procs.append(proc)
        return proc

    def stop(self, proc, timeout=3.0):
        harness.end_group(proc, timeout)
        if proc in self.procs:
            self.procs.remove(proc)

    def stop_all(self):
        for proc in reversed(list(self.procs)):
            self.stop(proc)


# --- the X server and what it shows ----------------------------------------------------------


def start_x_server(children, env):
    return harness.start_xvfb(lambda argv, **options: children.start("xvfb", argv, env, **options),
                              timeout=15, logs=str(children.log_dir))


def start_window_manager(children, env, name):
    harness.start_openbox(lambda argv: children.start("openbox", argv, env), name,
                          ["openbox", "--sm-disable"], timeout=15)


class Screen(xscreen.Screen):
    """The tests' connection to the X server, with window events and damage: each drawing of
    the program's top-level window, as it happens."""

    def __init__(self, name):
        super().__init__(name, None)
        self.d = self.connection
        self.d.set_error_handler(self._x_error)
        if not self.d.has_extension("DAMAGE") or not self.d.has_extension("XTEST"):
            raise BenchError("the X server lacks DAMAGE or XTEST")
        self.d.damage_query_version()
        self.damage_event = self.d.extension_event.DamageNotify
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.created = {}  # top-level window id -> override-redirect
        self.mapped = set()
        self.reset_client()

    @staticmethod
    def _x_error(error, request):
        # Windows may vanish between their creation and our requests about them.
        pass

    def reset_client(self):
        self.toplevel = None
        self.frame = None
        self.first_damage = None
        self.last_damage = None
        self.damage_count = 0

    # events

    def pump(self, timeout=0.0):
        if not self.d.pending_events():
            select.select([self.d], [], [], timeout)
        while self.d.pending_events():
            self._handle(self.d.next_event(), time.perf_counter())

    def _handle(self, event, now):
        if event.type == self.damage_event:
            if self.toplevel is not None and event.drawable.id == self.toplevel:
                if self.first_damage is None:
                    self.first_damage = now
                self.last_damage = now
                self.damage_count += 1
        elif event.type == X.CreateNotify:
            if event.parent.id == self.root.id:
                self.created[event.window.id] = bool(event.override)
                if not event.override:
                    event.window.damage_create(damage.DamageReportRawRectangles)
        elif event.type == X.ReparentNotify:
            # The window manager frames the program's top-level window.
            if self.created.get(event.window.id) is False and event.parent.id != self.root.id:
                self.toplevel = event.window.id
                self.frame = event.parent.id
        elif event.type == X.MapNotify:
            self.mapped.add(event.window.id)
        elif event.type in (X.UnmapNotify, X.DestroyNotify):
            self.mapped.discard(event.window.id)
            if event.type == X.DestroyNotify:
                self.created.pop(event.window.id, None)
            if event.window.id in (self.toplevel, self.frame):
                # The window manager takes its frame away with the program's window.
                self.toplevel = self.frame = None

    def pump_until(self, condition, what, timeout=POLL_TIMEOUT_S):
        """The harness's wait, handling the X events that arrive meanwhile instead of sleeping."""
        def settled():
            if condition():
                return True
            self.pump(0.005)
            return False

        harness.wait_for(settled, timeout, f"timed out waiting for {what}", interval=0)

    def popups(self):
        return sorted(w for w in self.mapped if self.created.get(w))

    def placement(self, window_id):
        window = self.d.create_resource_object("window", window_id)
        geometry = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        return origin.x, origin.y, geometry.width, geometry.height

    # pixels and input

    def pixel(self, x, y):
        data = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return data[2], data[1], data[0]

    def press(self):
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()

    def release(self):
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.flush()

    def click(self, x, y):
        self.move(x, y)
        self.press()
        self.release()


# --- one program on the screen ---------------------------------------------------------------


class Program:
    """A running game or reference window: where it is, and the operations on it."""

    def __init__(self, screen, children, proc):
        self.screen = screen
        self.children = children
        self.proc = proc
        x, y, width, height = screen.placement(screen.toplevel)
        if width != CLIENT_WIDTH or height <= CLIENT_HEIGHT:
            raise BenchError(f"unexpected window size {width}x{height}")
        self.menubar = height - CLIENT_HEIGHT
        self.x, self.y = x, y
        self.client = (x, y + self.menubar)

    def rss(self):
        for line in Path(f"/proc/{self.proc.pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
        raise BenchError("no VmRSS")

    def cpu_seconds(self):
        fields = Path(f"/proc/{self.proc.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime + stime

    def cpu_ns(self):
        """Time on a processor of all threads, in ns (from the scheduler's own accounting)."""
        total = 0
        for task in Path(f"/proc/{self.proc.pid}/task").iterdir():
            try:
                total += int((task / "schedstat").read_text().split()[0])
            except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
                pass
        return total

    def client_point(self, x, y):
        return self.client[0] + x, self.client[1] + y

    def board_point(self, x, y):
        return self.client[0] + INTERIOR[0] + x, self.client[1] + INTERIOR[1] + y

    def card_origin(self, size, row, column):
        ox, oy = ORIGIN[size]
        return ox + PITCH[0] * column, oy + PITCH[1] * row

    def open_new_game(self, timings=None):
        """Opens Game > New Game; returns the submenu's geometry. With `timings`, appends the
        time from the press on the heading until the menu shows on screen."""
        s = self.screen
        s.pump_until(lambda: not s.popups(), "menus to close")
        s.move(self.x + 20, self.y + self.menubar // 2)
        if timings is None:
            s.press()
        else:
            # Bare client area, under the menu once it is open.
            probe = self.client_point(24, 14)
            before = s.pixel(*probe)
            start = time.perf_counter()
            s.press()
            while s.pixel(*probe) == before:
                if time.perf_counter() - start > POLL_TIMEOUT_S:
                    raise BenchError("the Game menu did not reach the screen")
            timings.append(time.perf_counter() - start)
        s.release()
        s.pump_until(lambda: len(s.popups()) >= 1, "the Game menu")
        game_menu = s.popups()[0]
        gx, gy, gw, gh = s.placement(game_menu)
        s.click(gx + gw // 2, gy + gh // 4)
        s.pump_until(lambda: len(s.popups()) >= 2, "the New Game menu")
        submenu = [w for w in s.popups() if w != game_menu][0]
        return s.placement(submenu)

    @staticmethod
    def item_point(submenu, size):
        sx, sy, sw, sh = submenu
        return sx + sw - 8, sy + (sh // 4 if size == 20 else 3 * sh // 4)

    def deal(self, size):
        """Game > New Game > 20 or 36 Twins, untimed; returns once the menus are closed."""
        s = self.screen
        s.click(*self.item_point(self.open_new_game(), size))
        s.pump_until(lambda: not s.popups(), "menus to close")

    def timed_deal(self, size, probes, expected, menu_timings):
        """Chooses the menu item; the time from the button's release until the item's pixel
        no longer shows the menu and every probe shows `expected`."""
        s = self.screen
        point = self.item_point(self.open_new_game(menu_timings), size)
        s.move(*point)
        s.press()
        time.sleep(0.03)  # the item is drawn highlighted under the pointer
        s.pump()
        menu_colour = s.pixel(*point)
        start = time.perf_counter()
        s.release()
        deadline = start + POLL_TIMEOUT_S
        while True:
            now = time.perf_counter()
            if s.pixel(*point) != menu_colour and all(s.pixel(*p) == expected for p in probes):
                elapsed = now - start
                break
            if now > deadline:
                raise BenchError(f"the {size}-card deal did not reach the screen")
        s.pump_until(lambda: not s.popups(), "menus to close")
        return elapsed

    def settle(self, quiet=QUIET_S, timeout=START_TIMEOUT_S):
        """Waits until the window has drawn nothing for `quiet` seconds."""
        s = self.screen
        deadline = time.perf_counter() + timeout
        mark = s.damage_count
        calm_since = time.perf_counter()
        while time.perf_counter() - calm_since < quiet:
            if time.perf_counter() > deadline:
                raise BenchError("the window never stopped drawing")
            s.pump(0.01)
            if s.damage_count != mark:
                mark = s.damage_count
                calm_since = time.perf_counter()


def launch(screen, children, argv, env, name, quiet=QUIET_S, timeout=START_TIMEOUT_S):
    """Starts a program; returns it and the seconds from its start to its settled first frame."""
    screen.reset_client()
    screen.pump()
    screen.d.sync()
    start = time.perf_counter()
    proc = children.start(name, argv, env)
    deadline = start + timeout
    while True:
        screen.pump(0.01)
        if proc.poll() is not None:
            raise BenchError(f"{name} ended at start with status {proc.returncode}")
        now = time.perf_counter()
        if screen.toplevel is not None and screen.last_damage is not None \
                and now - screen.last_damage >= quiet:
            break
        if now > deadline:
            raise BenchError(f"{name} showed no settled window")
    program = Program(screen, children, proc)
    # The frame that settled must be the whole client area in the window's colour.
    for x, y in ((4, 4), (CLIENT_WIDTH // 2, CLIENT_HEIGHT // 2), (CLIENT_WIDTH - 4, CLIENT_HEIGHT - 4)):
        colour = screen.pixel(*program.client_point(x, y))
        if colour != FACE_DOWN:
            raise BenchError(f"{name}: client ({x}, {y}) shows {colour}, not {FACE_DOWN}")
    return program, screen.last_damage - start, screen.first_damage - start


def quit_program(screen, program, timeout=3.0):
    program.children.stop(program.proc, timeout)
    screen.pump_until(lambda: screen.toplevel is None, "the window to go", timeout=5)
    screen.pump()


# --- the figures -----------------------------------------------------------------------------


def measure_game_interaction(screen, program, results, pairs):
    """Deal latencies from the menu, then reveal latencies and the judgement pause."""
    s = screen
    program.deal(20)
    program.settle(0.2)
    opened = []
    for sizes in ((36, 20), (36,)):
        for size in sizes:
            if size == 36:
                # The corner cards of the 36-card board lie on the bare board of the 20 cards.
                probes, key = DEAL36_PROBES, "deal36_ms"
            else:
                # The corner cards of the 20-card board lie in the gaps of the 36 cards.
                probes, key = DEAL20_PROBES, "deal20_ms"
            points = [program.board_point(*p) for p in probes]
            if any(s.pixel(*p) != BOARD for p in points):
                raise BenchError(f"the board before the {size}-card deal is not as expected")
            results[key].append(1000 * program.timed_deal(size, points, FACE_DOWN, opened))
            program.settle(0.2)
    results["menu_open_ms"].extend(1000 * t for t in opened)
    # A 36-card board is in play: pick pairs along the first rows.
    for n in range(pairs):
        row, column = divmod(2 * n, 6)
        cards = [program.card_origin(36, row, column), program.card_origin(36, row, column + 1)]
        centres = [program.board_point(cx + CARD_SIZE[0] // 2, cy + CARD_SIZE[1] // 2)
                   for cx, cy in cards]
        probes = [program.board_point(cx + CARD_PROBE[0], cy + CARD_PROBE[1]) for cx, cy in cards]
        if any(s.pixel(*p) != FACE_DOWN for p in probes):
            raise BenchError("a card to pick is not face down")
        released = []
        for centre, probe in zip(centres, probes):
            s.move(*centre)
            s.press()
            time.sleep(0.03)
            s.pump()
            start = time.perf_counter()
            s.release()
            while s.pixel(*probe) != REVEAL:
                if time.perf_counter() - start > POLL_TIMEOUT_S:
                    raise BenchError("a picked card was not revealed")
            results["reveal_ms"].append(1000 * (time.perf_counter() - start))
            released.append(start)
        start = released[-1]
        while True:
            colour = s.pixel(*probes[0])
            now = time.perf_counter()
            if colour != REVEAL:
                break
            if now - start > POLL_TIMEOUT_S:
                raise BenchError("the picked cards never turned back")
        if colour == FACE_DOWN and s.pixel(*probes[1]) == FACE_DOWN:
            results["pause_ms"].append(1000 * (now - start))
        else:
            results["pause_matches"] += 1  # the pair matched and left the board: no pause to see
        program.settle(0.1, timeout=5)


def measure_reference_menu(screen, program, results):
    """The reference's menu commands do nothing: the time for its menus to leave the screen."""
    program.deal(20)
    program.settle(0.2)
    opened = []
    for size in (36, 20, 36):
        results["menu_ms"].append(1000 * program.timed_deal(size, [], FACE_DOWN, opened))
        program.settle(0.2)
    results["menu_open_ms"].extend(1000 * t for t in opened)


def measure_idle(screen, program, seconds):
    screen.move(4, 4)  # the pointer away from the window
    program.settle(0.3, timeout=5)
    time.sleep(0.7)
    screen.pump()
    damage_before = screen.damage_count
    cpu_before, ns_before = program.cpu_seconds(), program.cpu_ns()
    wall_before = time.monotonic()
    while time.monotonic() - wall_before < seconds:
        screen.pump(0.1)
    cpu_after, ns_after = program.cpu_seconds(), program.cpu_ns()
    wall = time.monotonic() - wall_before
    return (100.0 * (cpu_after - cpu_before) / wall, 100.0 * (ns_after - ns_before) / 1e9 / wall,
            (screen.damage_count - damage_before) / wall)


def measure_deals(screen, children, argv, env, name, deals, checkpoint):
    program, _, _ = launch(screen, children, argv, env, name)
    samples = [(0, program.rss())]
    started = time.perf_counter()
    for n in range(1, deals + 1):
        program.deal(20 if n % 2 == 1 else 36)
        if n % checkpoint == 0 or n == deals:
            program.settle(0.2, timeout=10)
            samples.append((n, program.rss()))
    elapsed = time.perf_counter() - started
    quit_program(screen, program)
    return samples, elapsed


def callgrind_total(path):
    for line in Path(path).read_text().splitlines():
        if line.startswith("totals:") or line.startswith("summary:"):
            return int(line.split()[1])
    raise BenchError(f"no total in {path}")


def startup_instructions(screen, children, argv, env, name, work_dir):
    """Instructions from the process's start until its window has settled, under callgrind:
    (all threads, the main thread alone). Callgrind runs one thread at a time, so work moved to
    a thread of its own shows only in the second figure: it is the main thread's path to the
    first frame, as long as the other threads end before the main thread waits for them."""
    out = work_dir / f"startup-{name}.callgrind"
    program, _, _ = launch(screen, children, ["valgrind", "--tool=callgrind", "--separate-threads=yes",
                                              f"--callgrind-out-file={out}", *argv],
                           env, f"{name}-callgrind", quiet=1.0, timeout=90.0)
    # Callgrind writes its counts as the program ends on SIGTERM, a file for each thread.
    quit_program(screen, program, timeout=20.0)
    threads = sorted(work_dir.glob(f"{out.name}-*"))
    if not threads:
        raise BenchError(f"callgrind wrote no counts for {name}")
    counts = [callgrind_total(path) for path in threads]
    for path in threads:
        path.unlink()
    return sum(counts), counts[0]


def callgrind_counts(logic_bench, work_dir, runs):
    native = subprocess.run([logic_bench], capture_output=True, text=True, timeout=60)
    if native.returncode != 0:
        raise BenchError(f"logic_bench failed: {native.stderr.strip()}")
    counts = {}
    for run in range(runs):
        out = work_dir / f"callgrind-{run}.out"
        done = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                               f"--callgrind-out-file={out}", logic_bench],
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise BenchError(f"callgrind failed: {done.stderr.strip()[-400:]}")
        for dump in sorted(work_dir.glob(f"callgrind-{run}.out.*")):
            part = total = None
            for line in dump.read_text().splitlines():
                prefix = "desc: Trigger: Client Request: "
                if line.startswith(prefix):
                    part = line[len(prefix):].strip()
                elif line.startswith("totals:"):
                    total = int(line.split()[1])
            if part is not None and total is not None:
                counts.setdefault(part, []).append(total)
    if not counts:
        raise BenchError("callgrind wrote no per-part counts (was logic_bench built with "
                         "valgrind/callgrind.h?)")
    return counts


# --- the report ------------------------------------------------------------------------------


def minimum(values):
    return min(values) if values else None


def median(values):
    return statistics.median(values) if values else None


def fmt(value, digits=1):
    if value is None:
        return "n/a"
    if isinstance(value, int) or digits == 0:
        return f"{value:,.0f}"
    return f"{value:.{digits}f}"


def build_rows(r):
    rows = []

    def row(figure, unit, game, reference, target, met, digits=1, ratio=True):
        g_min, g_med = minimum(game), median(game)
        r_min, r_med = minimum(reference or []), median(reference or [])
        quotient = g_med / r_med if ratio and g_med is not None and r_med else None
        rows.append({
            "figure": figure, "unit": unit, "game_min": g_min, "game_median": g_med,
            "reference_min": r_min, "reference_median": r_med, "ratio": quotient,
            "target": target, "met": met, "digits": digits, "samples": len(game)})

    # The Linux program starts in 0.90 x the bare window's time; the Windows program, which
    # has no toolkit of its own to trim, in 1.10 x.
    factor = 1.10 if r.get("wine") else 0.90
    target = f"≤ {factor:.2f} × reference"
    for suffix, where in (("", ""), ("_gnome", ", XDG_CURRENT_DESKTOP=GNOME")):
        if not r["game"].get("startup" + suffix + "_ms"):
            continue
        su_g, su_r = r["game"]["startup" + suffix + "_ms"], r["reference"]["startup" + suffix + "_ms"]
        row("Start-up to settled first frame" + where, "ms", su_g, su_r, target,
            median(su_g) <= factor * median(su_r))
        if "startup" + suffix + "_ir" in r["game"]:
            ir_g, ir_r = r["game"]["startup" + suffix + "_ir"], r["reference"]["startup" + suffix + "_ir"]
            row("Start-up instructions to settled window, all threads (callgrind)" + where, "Ir",
                ir_g, ir_r, "reported", None, digits=0)
            ir_g = r["game"]["startup" + suffix + "_ir_main"]
            ir_r = r["reference"]["startup" + suffix + "_ir_main"]
            row("Start-up instructions to settled window, main thread (callgrind)" + where, "Ir",
                ir_g, ir_r, target, ir_g[0] <= factor * ir_r[0], digits=0)
    # A Win32 program carries no toolkit of its own: it may use 1 MiB more than a bare window.
    allowance = 1.0 if r.get("wine") else 3.0
    rss_g = [v / MIB for v in r["game"]["rss_start"]]
    rss_r = [v / MIB for v in r["reference"]["rss_start"]]
    row("RSS after start-up", "MiB", rss_g, rss_r, f"≤ reference + {allowance:g} MiB",
        median(rss_g) <= median(rss_r) + allowance, digits=2)
    deals = r["deals"]
    g_samples, r_samples = deals["game"]["samples"], deals["reference"]["samples"]
    g_end, r_end = [g_samples[-1][1] / MIB], [r_samples[-1][1] / MIB]
    row(f"RSS after {deals['count']:,} deals (reference: menu commands)", "MiB", g_end, r_end,
        f"≤ reference + {allowance:g} MiB", g_end[0] <= r_end[0] + allowance, digits=2)
    g_growth, r_growth = [deals["game"]["growth"] / MIB], [deals["reference"]["growth"] / MIB]
    row(f"RSS growth, deal {deals['checkpoint']:,} to {deals['count']:,}", "MiB", g_growth,
        r_growth, f"flat: ≤ reference + {deals['noise_mib']} MiB",
        g_growth[0] <= r_growth[0] + deals["noise_mib"], digits=2, ratio=False)
    cpu_g, cpu_r = r["game"]["idle_cpu_pct"], r["reference"]["idle_cpu_pct"]
    row(f"CPU idle, 36 cards dealt, clock running ({r['idle_seconds']:g} s)", "% core", cpu_g,
        cpu_r, "≤ 0.5 %", median(cpu_g) <= 0.5, digits=2, ratio=False)
    d36, menu = r["game"]["deal36_ms"], r["reference"]["menu_ms"]
    row("Deal 36: menu click to board on screen (reference: menu gone)", "ms", d36, menu,
        "≤ 16 ms", median(d36) <= 16.0)
    d20 = r["game"]["deal20_ms"]
    row("Deal 20: menu click to board on screen (reference: menu gone)", "ms", d20, menu,
        "≤ 16 ms", median(d20) <= 16.0)
    mo_g, mo_r = r["game"]["menu_open_ms"], r["reference"]["menu_open_ms"]
    row("Menu open: press on Game to the menu on screen", "ms", mo_g, mo_r, "≤ 16 ms (one frame)",
        median(mo_g) <= 16.0)
    rev = r["game"]["reveal_ms"]
    row("Reveal: card click to revealed colour on screen", "ms", rev, None, "≤ 16 ms",
        median(rev) <= 16.0)
    pause = r["game"]["pause_ms"]
    row("Judgement pause: second click to cards face down", "ms", pause, None, "300–310 ms",
        bool(pause) and 300.0 <= min(pause) and median(pause) <= 310.0)
    if "sizes" in r:
        row("Program file size", "KiB", [r["sizes"]["game"] / 1024],
            [r["sizes"]["reference"] / 1024], "reported", None, digits=0)
    for part, label in (("deal-20", "Instructions: deal 20 (game logic)"),
                        ("deal-36", "Instructions: deal 36 (game logic)"),
                        ("game-36", "Instructions: full scripted game, 36 cards (game logic)")):
        counts = r.get("instructions", {}).get(part, [])
        row(label, "Ir", counts, None, "reported", None, digits=0)
    return rows


def markdown_table(rows):
    lines = ["| Figure | Unit | Game min | Game median | Reference min | Reference median "
             "| Ratio | Target | Met |",
             "| --- | --- | ---: | ---: | ---: | ---: | ---: | --- | --- |"]
    for w in rows:
        d = w["digits"]
        met = "—" if w["met"] is None else ("yes" if w["met"] else "**no**")
        lines.append(f"| {w['figure']} | {w['unit']} | {fmt(w['game_min'], d)} | "
                     f"{fmt(w['game_median'], d)} | {fmt(w['reference_min'], d)} | "
                     f"{fmt(w['reference_median'], d)} | {fmt(w['ratio'], 2)} | {w['target']} "
                     f"| {met} |")
    return "\n".join(lines)


def text_table(rows):
    header = ("Figure", "Game min", "Game med", "Ref min", "Ref med", "Ratio", "Target", "Met")
    body = []
    for w in rows:
        d = w["digits"]
        unit = f" [{w['unit']}]"
        met = "-" if w["met"] is None else ("yes" if w["met"] else "NO")
        body.append((w["figure"] + unit, fmt(w["game_min"], d), fmt(w["game_median"], d),
                     fmt(w["reference_min"], d), fmt(w["reference_median"], d),
                     fmt(w["ratio"], 2), w["target"], met))
    widths = [max(len(str(line[i])) for line in [header] + body) for i in range(len(header))]
    out = []
    for line in [header] + body:
        cells = [str(c).ljust(widths[i]) if i in (0, 6, 7) else str(c).rjust(widths[i])
                 for i, c in enumerate(line)]
        out.append("  ".join(cells).rstrip())
    return "\n".join(out)


def plot(results, path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        log("plot: matplotlib is not installed (apt-get install python3-matplotlib); no plot")
        return False
    g, ref = results["game"], results["reference"]
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.4), dpi=100,
                                      gridspec_kw={"width_ratios": [1, 2]})
    series = [("game", g["startup_ms"]), ("reference", ref["startup_ms"])]
    left.boxplot([v for _, v in series], labels=[n for n, _ in series], widths=0.5)
    for i, (_, values) in enumerate(series, start=1):
        left.scatter([i + 0.18] * len(values), values, s=14, alpha=0.7)
    left.set_ylabel("ms from process start")
    left.set_title("Start-up to settled first frame")
    left.set_ylim(bottom=0)
    left.grid(axis="y", alpha=0.3)
    series = [("deal 36", g["deal36_ms"]), ("deal 20", g["deal20_ms"]),
              ("reference:\nmenu gone", ref["menu_ms"]), ("menu open", g["menu_open_ms"]),
              ("reference:\nmenu open", ref["menu_open_ms"]), ("reveal", g["reveal_ms"])]
    right.boxplot([v for _, v in series], labels=[n for n, _ in series], widths=0.5)
    for i, (_, values) in enumerate(series, start=1):
        right.scatter([i + 0.18] * len(values), values, s=14, alpha=0.7)
    right.axhline(16.0, color="tab:red", linestyle="--", linewidth=1)
    right.text(len(series) + 0.45, 16.3, "16 ms", color="tab:red", ha="right", va="bottom", fontsize=8)
    right.set_ylabel("ms from the click")
    right.set_title("Menu and card clicks to the screen")
    right.set_ylim(bottom=0)
    right.grid(axis="y", alpha=0.3)
    where = "Windows program under Wine" if results.get("wine") else "Linux program"
    fig.suptitle(f"Lumen Memory Game vs. reference window: {where} ({results['host']})",
                 fontsize=10)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)
    return True


# --- the run ---------------------------------------------------------------------------------


def run(args, work, children):
    env_base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
    for sub in ("home", "runtime", "config", "cache"):
        (work / sub).mkdir(mode=0o700)
    env_base.update({
        "HOME": str(work / "home"), "XDG_RUNTIME_DIR": str(work / "runtime"),
        "XDG_CONFIG_HOME": str(work / "config"), "XDG_CACHE_HOME": str(work / "cache"),
        # No D-Bus message bus: Qt would otherwise start one (dbus-launch) that outlives
        # the program; both programs are measured without one.
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + str(work / "no-message-bus"),
    })
    display_name = start_x_server(children, env_base)
    env = dict(env_base, DISPLAY=display_name)
    start_window_manager(children, env, display_name)
    screen = Screen(display_name)
    log(f"X server {display_name} with openbox; {args.runs} runs of each program")

    programs = {"game": [args.game], "reference": [args.reference]}
    if args.wine:
        env = start_wine(children, env, work)
        programs = {name: ["wine", *argv] for name, argv in programs.items()}
    results = {"host": f"{os.cpu_count()} cores", "runs": args.runs,
               "idle_seconds": args.idle_seconds, "wine": bool(args.wine),
               "sizes": {name: Path(argv[0]).stat().st_size
                         for name, argv in (("game", [args.game]), ("reference", [args.reference]))}}
    for name in programs:
        results[name] = {"startup_ms": [], "startup_gnome_ms": [], "mapped_ms": [], "rss_start": [], "idle_cpu_pct": [],
                         "idle_cpu_schedstat_pct": [], "idle_damage_per_s": [], "deal36_ms": [], "deal20_ms": [],
                         "menu_open_ms": [],
                         "menu_ms": [], "reveal_ms": [], "pause_ms": [], "pause_matches": 0}

    # A first start of each fills the file cache and font caches; it is not counted.
    for name, argv in programs.items():
        program, _, _ = launch(screen, children, argv, env, name)
        quit_program(screen, program)

    # Start-ups alone, alternating, to add samples to the noisiest figure; the Linux programs
    # also as a GNOME desktop starts them, where Qt looks for the desktop's platform theme.
    gnome_env = dict(env, XDG_CURRENT_DESKTOP="GNOME")
    for run_index in range(args.startups):
        order = list(programs) if run_index % 2 == 0 else list(reversed(list(programs)))
        for name in order:
            program, settled, mapped = launch(screen, children, programs[name], env, name)
            results[name]["startup_ms"].append(1000 * settled)
            results[name]["mapped_ms"].append(1000 * mapped)
            results[name]["rss_start"].append(program.rss())
            quit_program(screen, program)
            if not args.wine:
                program, settled, _ = launch(screen, children, programs[name], gnome_env, name)
                results[name]["startup_gnome_ms"].append(1000 * settled)
                quit_program(screen, program)
    if args.startups:
        log(f"{args.startups} start-ups of each: median game "
            f"{median(results['game']['startup_ms']):.1f} ms, reference "
            f"{median(results['reference']['startup_ms']):.1f} ms")
        if not args.wine:
            log(f"  with XDG_CURRENT_DESKTOP=GNOME: median game "
                f"{median(results['game']['startup_gnome_ms']):.1f} ms, reference "
                f"{median(results['reference']['startup_gnome_ms']):.1f} ms")

    for run_index in range(args.runs):
        order = list(programs) if run_index % 2 == 0 else list(reversed(list(programs)))
        for name in order:
            res = results[name]
            program, settled, mapped = launch(screen, children, programs[name], env, name)
            res["startup_ms"].append(1000 * settled)
            res["mapped_ms"].append(1000 * mapped)
            res["rss_start"].append(program.rss())
            if name == "game":
                measure_game_interaction(screen, program, res, args.pairs)
            else:
                measure_reference_menu(screen, program, res)
            cpu, cpu_fine, damage_rate = measure_idle(screen, program, args.idle_seconds)
            res["idle_cpu_pct"].append(cpu)
            res["idle_cpu_schedstat_pct"].append(cpu_fine)
            res["idle_damage_per_s"].append(damage_rate)
            quit_program(screen, program)
            log(f"run {run_index + 1}/{args.runs} {name:9s}: start-up {1000 * settled:6.1f} ms, "
                f"RSS {program_rss_text(res)}, idle CPU {cpu:.2f} %")

    results["deals"] = {"count": args.deals, "checkpoint": args.checkpoint,
                        "noise_mib": args.noise_mib}
    for name, argv in programs.items():
        samples, elapsed = measure_deals(screen, children, argv, env, name, args.deals,
                                         args.checkpoint)
        growth = samples[-1][1] - dict(samples)[args.checkpoint]
        results["deals"][name] = {"samples": samples, "seconds": elapsed, "growth": growth}
        log(f"{args.deals} deals on {name}: {elapsed:.1f} s ({1000 * elapsed / args.deals:.1f} ms "
            f"each); RSS {samples[0][1] / MIB:.2f} -> {samples[-1][1] / MIB:.2f} MiB")

    if args.logic_bench:
        results["instructions"] = callgrind_counts(args.logic_bench, work, args.callgrind_runs)
    if not args.wine:
        # Under Wine callgrind would count Wine's loader and libraries, not the program.
        for name, argv in programs.items():
            for suffix, where in (("", env), ("_gnome", gnome_env)):
                total, main_thread = startup_instructions(screen, children, argv, where,
                                                          name + suffix, work)
                results[name]["startup" + suffix + "_ir"] = [total]
                results[name]["startup" + suffix + "_ir_main"] = [main_thread]
                log(f"start-up of {name}{' (GNOME)' if suffix else ''} under callgrind: {total:,} "
                    f"instructions, {main_thread:,} on the main thread")
    return results


def start_wine(children, env, work):
    """A Wine prefix of this run's own, and its server kept running between the programs, so
    that no start-up pays for starting Wine's server and its services."""
    env = dict(env, WINEPREFIX=str(work / "wine"), WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    log("making a Wine prefix (wineboot)")
    done = subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=180)
    if done.returncode != 0:
        raise BenchError(f"wineboot failed: {done.stderr.decode(errors='replace')[-400:]}")
    subprocess.run(["wineserver", "-w"], env=env, timeout=60)
    children.start("wineserver", ["wineserver", "-f", "-p"], env)
    return env


def program_rss_text(res):
    return f"{res['rss_start'][-1] / MIB:.2f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", help="the game's executable")
    parser.add_argument("--reference", help="the reference program")
    parser.add_argument("--logic-bench", help="bench/logic_bench, counted under callgrind")
    parser.add_argument("--wine", action="store_true",
                        help="the programs are Windows programs: run both under Wine")
    parser.add_argument("--out", required=True, help="folder for results.json, table.md, logs")
    parser.add_argument("--plot", help="where to write the PNG plot (default: in --out)")
    parser.add_argument("--runs", type=int, default=7,
                        help="full runs of each program: start-up, deals, picks, idle CPU")
    parser.add_argument("--startups", type=int, default=8,
                        help="further start-ups of each program, measured alone")
    parser.add_argument("--pairs", type=int, default=2, help="card pairs picked per game run")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--deals", type=int, default=1000)
    parser.add_argument("--checkpoint", type=int, default=100)
    parser.add_argument("--noise-mib", type=float, default=0.5,
                        help="RSS growth over the deals counted as noise")
    parser.add_argument("--callgrind-runs", type=int, default=3)
    parser.add_argument("--report", metavar="RESULTS_JSON",
                        help="measure nothing: print the table and plot of an earlier run")
    args = parser.parse_args()
    if args.report:
        results = json.loads(Path(args.report).read_text())
        rows = build_rows(results)
        log(text_table(rows))
        (Path(args.out) / "table.md").write_text(markdown_table(rows) + "\n")
        plot(results, Path(args.plot) if args.plot else Path(args.out) / "performance-startup-deal.png")
        return 0
    if not args.game or not args.reference:
        parser.error("--game and --reference are needed")
    if args.deals < args.checkpoint or args.runs < 1:
        parser.error("need --runs >= 1 and --deals >= --checkpoint")

    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    began = time.monotonic()

    def stop(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")

    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, stop)

    with tempfile.TemporaryDirectory(prefix="lumen-bench-") as tmp:
        work = Path(tmp)
        logs = out / "logs"
        logs.mkdir(exist_ok=True)
        for old in logs.glob("*.log"):
            old.unlink()
        children = Children(logs)
        try:
            results = run(args, work, children)
        except (BenchError, harness.E2EFailure) as failure:
            log(f"bench: {failure} (program logs in {logs})")
            return 2
        except KeyboardInterrupt as stop_reason:
            log(f"bench: stopped ({stop_reason})")
            return 130
        finally:
            children.stop_all()

    results["seconds"] = time.monotonic() - began
    rows = build_rows(results)
    results["table"] = rows
    (out / "results.json").write_text(json.dumps(results, indent=1, ensure_ascii=False) + "\n")
    table = markdown_table(rows)
    (out / "table.md").write_text(table + "\n")
    plot_path = Path(args.plot) if args.plot else out / "performance-startup-deal.png"
    plotted = plot(results, plot_path)
    log("")
    log(text_table(rows))
    log("")
    g = results["game"]
    ref = results["reference"]
    log(f"idle, median: CPU by the scheduler's ns accounting game "
        f"{median(g['idle_cpu_schedstat_pct']):.3f} %, reference "
        f"{median(ref['idle_cpu_schedstat_pct']):.3f} %; damage events per second game "
        f"{median(g['idle_damage_per_s']):.2f}, reference {median(ref['idle_damage_per_s']):.2f}")
    log(f"picked pairs that matched (no pause to see): {g['pause_matches']}")
    log(f"results: {out / 'results.json'}, {out / 'table.md'}"
        + (f", plot {plot_path}" if plotted else ""))
    log(f"benchmark took {results['seconds']:.0f} s"
        + (" - more than the 10 minutes it is meant to fit in" if results["seconds"] > 600 else ""))
    missed = [w["figure"] for w in rows if w["met"] is False]
    if missed:
        log("targets missed: " + "; ".join(missed))
        return 1
    log("every target met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
