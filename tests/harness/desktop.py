"""A private desktop for one end-to-end run: X server, window manager, buses, the game.

Everything a run starts carries a marker in its environment, so that the teardown can find
and end every process it caused, including those that the buses start on demand. The pieces
that the benchmark (bench/lumen_bench.py), the Windows tests' desktop (wine.py) and the
browsers' display (browser.py) use as well stand alone: a process started in a process group
of its own and ended with it, a private Xvfb, and openbox taking the screen.
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import uuid

from .waiting import E2EFailure, step, wait_for  # noqa: F401  (the runners take them from here too)


# Programs and Python modules a run needs, with the Debian package that ships each.
REQUIRED_PROGRAMS = [
    ("Xvfb", "xvfb"),
    ("openbox", "openbox"),
    ("xdotool", "xdotool"),
    ("dbus-daemon", "dbus"),
    ("dbus-send", "dbus"),
]
REQUIRED_FILES = [
    ("/usr/libexec/at-spi-bus-launcher", "at-spi2-core"),
    ("/usr/libexec/at-spi2-registryd", "at-spi2-core"),
]
REQUIRED_MODULES = [
    ("pyatspi", "python3-pyatspi"),
    ("gi", "python3-gi"),
    ("Xlib.ext.xtest", "python3-xlib"),
]

MARKER_VARIABLE = "LUMEN_E2E_RUN"

# A Unix socket's path holds at most 107 bytes and its terminating zero.
SOCKET_PATH_MAX = 107


def private_folder(prefix):
    """A folder of the run's own in the system's temporary folder, short whatever the checkout's
    path: the homes and runtime folders that hold sockets live there, never in the build tree."""
    base = os.environ.get("TMPDIR", "/tmp")
    if len(base) > 40 or not os.path.isdir(base):
        base = "/tmp"
    return tempfile.mkdtemp(prefix=prefix, dir=base)


def check_socket_path(path, what):
    """A clear failure instead of a server's log line when a socket could not be made at `path`."""
    if len(os.fsencode(path)) > SOCKET_PATH_MAX:
        raise E2EFailure(f"the socket path of {what} is {len(os.fsencode(path))} bytes long, more than the "
                         f"{SOCKET_PATH_MAX} a Unix socket may have: {path}")
    return path

# The window manager's configuration: a fixed theme and title layout, so that the frame
# has the same geometry on every machine.
OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLIMC</titleLayout>
    <keepBorder>yes</keepBorder>
    <animateIconify>no</animateIconify>
  </theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="BRCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Resize"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""


def missing_requirements(programs=REQUIRED_PROGRAMS, files=REQUIRED_FILES, modules=REQUIRED_MODULES):
    """Names each missing tool with the Debian package that provides it."""
    import importlib

    missing = []
    for program, package in programs:
        if shutil.which(program) is None:
            missing.append(f"{program} (Debian package {package})")
    for path, package in files:
        if not os.path.exists(path):
            missing.append(f"{path} (Debian package {package})")
    for module, package in modules:
        try:
            importlib.import_module(module)
        except ImportError:
            missing.append(f"Python module {module} (Debian package {package})")
    if not missing:
        try:
            import gi

            gi.require_version("Atspi", "2.0")
        except ValueError:
            missing.append("GObject introspection data for Atspi (Debian package gir1.2-atspi-2.0)")
    return missing


def _marked_processes(marker):
    """Process ids whose environment carries this run's marker."""
    needle = f"{MARKER_VARIABLE}={marker}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if needle in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def sanitizer_settings():
    """The sanitizers' settings that a test of the sanitizer build was given (cmake/Sanitizers.cmake:
    status 86 for an error, the leak suppressions of tests/leaks/lsan.supp), for the game that it
    starts on its private desktop; none in other builds. Without them the game would run with
    the sanitizers' defaults: no suppressions, and status 1 for a leak, as for a fault."""
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
            if name in os.environ}


FAKE_PORTAL = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "qt",
                           "fake_portal.py")


def start_fake_portal(spawn, contrast):
    """Starts the fake desktop portal (tests/qt/fake_portal.py) on the session bus of the
    environment that `spawn(argv, stdout=...)` runs it in, answering org.freedesktop.appearance
    `contrast` with `contrast`; returns once the portal owns its name."""
    portal = spawn([sys.executable, FAKE_PORTAL, str(contrast)], stdout=subprocess.PIPE)
    ready = portal.stdout.readline().decode().strip()
    portal.stdout.close()
    if ready != "ready":
        raise E2EFailure("the fake desktop portal did not start")
    return portal


class Desktop:
    """Starts the desktop on entry and ends all of it on exit."""

    def __init__(self, artifacts, name, window_manager=True):
        self.artifacts = artifacts
        self.name = name
        self.window_manager = window_manager  # False: start_window_manager() brings it later
        self.marker = uuid.uuid4().hex
        self.processes = []  # (label, Popen), each the leader of its own process group
        self.display = None
        self.env = None
        self.home = None
        self.game = None

    # --- start-up ----------------------------------------------------------------------------

    def __enter__(self):
        missing = self._missing_requirements()
        if missing:
            raise E2EFailure("required tools are missing: " + "; ".join(missing))
        os.makedirs(self.artifacts, exist_ok=True)
        # Logs and screenshots go to the artifacts; the home, the runtime folder and their
        # sockets to a short private folder, which the teardown removes.
        self.home = private_folder("lmg-")
        runtime_dir = os.path.join(self.home, "run")
        os.mkdir(runtime_dir, 0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_STATE_HOME": os.path.join(self.home, "state"),
            "LANG": "C.UTF-8",
            MARKER_VARIABLE: self.marker,
            **self._session_variables(),
        }
        try:
            self._start_display()
            self._start_buses()
        except BaseException:
            self.close()
            raise
        return self

    def _missing_requirements(self):
        return missing_requirements()

    def _session_variables(self):
        """Variables of the desktop that the display server stands for."""
        return {}

    def _start_display(self):
        self._start_x_server()
        if self.window_manager:
            self._start_window_manager()

    def start_window_manager(self):
        """Starts the window manager of a desktop made without one."""
        self._start_window_manager()

    def __exit__(self, kind, value, trace):
        self.close()
        return False

    def log_path(self, label):
        """Where the output of the run's process `label` ("game", "openbox", ...) goes."""
        return os.path.join(self.artifacts, f"{self.name}-{label}.log")

    def start_portal(self, contrast):
        """The fake desktop portal on the run's session bus (start_fake_portal)."""
        return start_fake_portal(lambda argv, **options: self._spawn("portal", argv, **options), contrast)

    def _spawn(self, label, argv, **options):
        process = spawn(argv, options.pop("env", self.env), self.log_path(label), **options)
        self.processes.append((label, process))
        return process

    def _start_x_server(self):
        self.display = start_xvfb(lambda argv, **options: self._spawn("xvfb", argv, **options),
                                  options=("-ac",), timeout=30, logs=self.artifacts)
        self.env["DISPLAY"] = self.display

    def _start_window_manager(self):
        config = os.path.join(self.home, "openbox-rc.xml")
        with open(config, "w", encoding="utf-8") as out:
            out.write(OPENBOX_CONFIG)
        start_openbox(lambda argv: self._spawn("openbox", argv), self.display,
                      ["openbox", "--config-file", config], timeout=30)

    def _start_buses(self):
        bus = self._spawn("session-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                          "--print-address=1"], stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            raise E2EFailure("the session D-Bus did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The reading side of the tests talks to the same buses.
        os.environ.update({"DISPLAY": self.display, "DBUS_SESSION_BUS_ADDRESS": address,
                           "XDG_RUNTIME_DIR": self.env["XDG_RUNTIME_DIR"]})
        self._spawn("a11y-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

        def bus_ready():
            reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                                   capture_output=True, timeout=10)
            return reply.returncode == 0 and b"unix:" in reply.stdout

        wait_for(bus_ready, 30, "the accessibility bus did not start")

    # --- the game ----------------------------------------------------------------------------

    def start_game(self, binary, extra_env=None):
        """Starts the game as a user's desktop would, with accessibility on."""
        env = dict(self.env, **sanitizer_settings())
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "QT_ACCESSIBILITY": "1"})
        env.update(extra_env or {})
        self.game = self._spawn("game", [binary], env=env)
        return self.game

    def wait_game_exit(self, timeout):
        """The exit status of the game once it has ended by itself."""
        try:
            return self.game.wait(timeout)
        except subprocess.TimeoutExpired:
            raise E2EFailure(f"the game was still running {timeout} s later") from None

    def report_ended_processes(self):
        """Prints, for a failure's report, each process of the run that has ended: a window
        manager or bus that died explains a wait that nothing answered."""
        ended = [f"{label} (status {process.returncode}, log {os.path.basename(self.log_path(label))})"
                 for label, process in self.processes if process.poll() is not None]
        if ended:
            print("processes of the run that had ended:", ", ".join(ended))

    # --- teardown ----------------------------------------------------------------------------

    def close(self):
        """Ends every process of the run: the game first, the X server last."""
        for label, process in reversed(self.processes):
            end_group(process)
        leftovers = _marked_processes(self.marker)
        for pid in leftovers:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while _marked_processes(self.marker) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.processes.clear()
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None
        remaining = _marked_processes(self.marker)
        if remaining:
            raise E2EFailure(f"processes of the run survived the teardown: {remaining}")


# --- pieces that the benchmark shares --------------------------------------------------------


def spawn(argv, env, log_path, append=False, **options):
    """Starts a process in a session, and so a process group, of its own (end_group ends it
    with everything it started), its output into `log_path` unless `stdout` says otherwise."""
    log = open(log_path, "ab" if append else "wb")
    try:
        return subprocess.Popen(argv, env=env, stdout=options.pop("stdout", log), stderr=log,
                                stdin=subprocess.DEVNULL, start_new_session=True, **options)
    finally:
        log.close()


def end_group(process, timeout=3.0):
    """Ends a process started by `spawn` and every process left in its group."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            pass
    try:
        # The leader may be gone while others of its group still run.
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(3)
    except subprocess.TimeoutExpired:
        pass


def start_xvfb(start, options=(), timeout=30, logs="its log", size=(1280, 1024)):
    """Starts Xvfb on a free display (1280x1024x24 unless `size` says otherwise) through
    `start(argv, pass_fds=...)`, which returns the process; returns the display's name once the
    server has reported it. The server picks the display itself (-displayfd): no two runs race
    for one number."""
    read_end, write_end = os.pipe()
    try:
        start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
               "-nolisten", "tcp", "-noreset", *options], pass_fds=(write_end,))
    finally:
        os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb", buffering=0) as reader:
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([reader], [], [], max(0.0, deadline - time.monotonic()))
            chunk = reader.read(64) if ready else b""
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        raise E2EFailure(f"Xvfb did not report a display number; see its log in {logs}")
    return ":" + number.strip().decode()


def start_openbox(start, display, argv, timeout=30):
    """Starts openbox through `start(argv)` and waits until it has taken over the screen."""
    start(argv)
    from Xlib import display as xdisplay

    connection = xdisplay.Display(display)
    try:
        root = connection.screen().root
        check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
        wait_for(lambda: root.get_full_property(check, 0) is not None, timeout,
                 "openbox did not take over the screen")
    finally:
        connection.close()


def report(scenario, artifacts, play):
    """Plays one scenario and prints how it went; returns the test's exit status."""
    started = time.monotonic()
    try:
        play()
    except E2EFailure as failure:
        print(f"FAIL {scenario}: {failure}")
        print(f"artifacts: {artifacts}")
        return 1
    except Exception:
        traceback.print_exc()
        print(f"FAIL {scenario}: unexpected error; artifacts: {artifacts}")
        return 1
    print(f"PASS {scenario} in {time.monotonic() - started:.1f} s")
    return 0


def scenario_parser(description, scenarios):
    """The arguments that every end-to-end runner takes: the game, the artifacts' folder, the
    scenario, and the accessibility dump tool."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("binary")
    parser.add_argument("artifacts")
    parser.add_argument("scenario", choices=sorted(scenarios))
    parser.add_argument("--a11y-dump", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "a11y-dump"))
    return parser


def prepare(arguments):
    """Makes the paths absolute and removes an earlier run's failure screenshot, which would
    tell of a failure that is not this run's. False when the game is no executable file."""
    arguments.binary = os.path.abspath(arguments.binary)
    arguments.artifacts = os.path.abspath(arguments.artifacts)
    if not os.access(arguments.binary, os.X_OK):
        print(f"FAIL {arguments.scenario}: the game {arguments.binary} is not an executable file")
        return False
    stale = os.path.join(arguments.artifacts, f"{arguments.scenario}-failure.png")
    if os.path.exists(stale):
        os.remove(stale)
    return True
