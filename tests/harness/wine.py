"""The desktop that the Windows program's tests run in: a private X server with a window
manager (started as every other desktop of the harness starts them, desktop.py), and a fresh
Wine prefix with a home folder of its own, all in a short private folder of the system's
temporary folder. It outlives the command that starts it: CTest starts it before the first
Windows test and ends it after the last (cmake/WineTests.cmake).

    python3 -m harness.wine start|stop STATE_DIR

STATE_DIR keeps the logs and what the build's wine-run reads: `private` (the private folder,
whose prefix/ and home/ Wine uses) and `display`; and the ids of the X server and the window
manager, which `stop` ends.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

from . import desktop
from .waiting import E2EFailure

# Without the menu builder, Wine puts no menu entries or icons into the home folder.
WINE_VARIABLES = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}


def _read(path):
    try:
        with open(path, encoding="utf-8") as source:
            return source.read().strip()
    except FileNotFoundError:
        return ""


def _write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text + "\n")


def wine_env(private, display=None):
    """The environment of Wine in the private folder: its prefix, its home, no menu builder."""
    home = os.path.join(private, "home")
    env = {
        **os.environ,
        **WINE_VARIABLES,
        "WINEPREFIX": os.path.join(private, "prefix"),
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
    }
    if display:
        env["DISPLAY"] = display
    return env


def _end(pid_file):
    pid = _read(pid_file)
    if pid.isdigit():
        # Each was started as the leader of a process group of its own.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(int(pid), sig)
            except (ProcessLookupError, PermissionError):
                break
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                try:
                    os.killpg(int(pid), 0)
                except (ProcessLookupError, PermissionError):
                    break
                time.sleep(0.05)
            else:
                continue
            break
    if os.path.exists(pid_file):
        os.remove(pid_file)


def stop(state):
    private = _read(os.path.join(state, "private"))
    if private and os.path.isdir(os.path.join(private, "prefix")):
        env = wine_env(private)
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, check=False)
        try:
            subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=30, check=False)
        except subprocess.TimeoutExpired:
            pass
    for name in ("openbox", "xvfb"):
        _end(os.path.join(state, f"{name}.pid"))
    for name in ("display", "private"):
        path = os.path.join(state, name)
        if os.path.exists(path):
            os.remove(path)
    if private:
        shutil.rmtree(private, ignore_errors=True)


def _boot_prefix(private, display, state):
    """A fresh prefix; one that a first try left half made is made afresh once."""
    env = wine_env(private, display)
    log_path = os.path.join(state, "wineboot.log")
    for attempt in (1, 2):
        shutil.rmtree(env["WINEPREFIX"], ignore_errors=True)
        try:
            with open(log_path, "wb") as log:
                booted = subprocess.run(["wineboot", "-i"], env=env, stdout=log, stderr=log,
                                        stdin=subprocess.DEVNULL, timeout=120).returncode == 0
            booted = booted and subprocess.run(["wineserver", "-w"], env=env, timeout=60).returncode == 0
        except subprocess.TimeoutExpired:
            booted = False
        if booted:
            return
        with open(log_path, encoding="utf-8", errors="replace") as log:
            tail = log.readlines()[-20:]
        print(f"wineboot failed (try {attempt}):", "".join(tail), sep="\n", file=sys.stderr)
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, check=False)
        try:
            subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=30, check=False)
        except subprocess.TimeoutExpired:
            pass
    raise E2EFailure(f"the Wine prefix could not be made; see {log_path}")


def start(state):
    os.makedirs(state, exist_ok=True)
    stop(state)
    # The X server, the window manager and Wine all see the private home folder.
    private = desktop.private_folder("lmx-")
    _write(os.path.join(state, "private"), private)
    env = wine_env(private)
    os.makedirs(env["HOME"])

    def spawn(name):
        def start_process(argv, **options):
            process = desktop.spawn(argv, options.pop("env", env), os.path.join(state, f"{name}.log"),
                                    append=True, **options)
            _write(os.path.join(state, f"{name}.pid"), str(process.pid))
            return process
        return start_process

    display = desktop.start_xvfb(spawn("xvfb"), options=("-dpi", "96"), timeout=20,
                                 logs=os.path.join(state, "xvfb.log"))
    env["DISPLAY"] = display
    # A window manager that could not take the screen is started once more.
    for attempt in (1, 2):
        try:
            desktop.start_openbox(spawn("openbox"), display, ["openbox", "--sm-disable"], timeout=20)
            break
        except E2EFailure:
            _end(os.path.join(state, "openbox.pid"))
            if attempt == 2:
                raise
    _write(os.path.join(state, "display"), display)
    _boot_prefix(private, display, state)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("start", "stop"):
        print("usage: python3 -m harness.wine start|stop <state dir>", file=sys.stderr)
        return 64
    state = os.path.abspath(argv[2])
    try:
        if argv[1] == "start":
            start(state)
        else:
            stop(state)
    except E2EFailure as failure:
        print(f"error: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
