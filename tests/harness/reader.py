"""A private desktop with a real screen reader: Xvfb, openbox, the buses, speech-dispatcher
writing every utterance to a file, and Orca 43.

Everything private (home, settings, buses, the speech file) lives under one short folder
from `mktemp -d`; every process is started by this module, carries the run's marker and is
ended by its id. Orca is never started with `--replace`, which would end every other Orca
of the same user.
"""

import fcntl
import os
import shutil
import subprocess
import tempfile
import time

from . import desktop
from .waiting import E2EFailure, wait_for

# Orca's own debug file is never flushed; line buffering makes it readable while Orca runs.
# Orca starts reading a page aloud when it has loaded ("say all"), and while it believes it is
# reading, a focus that moves in the page sends it to browse mode. It leaves that state when
# speech-dispatcher reports the reading done, which the recording module below does not do
# reliably on a slow machine: the test's Orca then stayed "in say all" for the whole game and
# went to browse mode at every step through the menu. The player's Orca therefore does not read
# the page on load (the setting "Automatically start speaking a page when it is first loaded",
# which players of web applications often turn off); it still says that the page has loaded.
ORCA_CUSTOMIZATIONS = """import orca.debug
import orca.settings
if orca.debug.debugFile is not None:
    orca.debug.debugFile.reconfigure(line_buffering=True)
orca.settings.sayAllOnLoad = False
"""

SPEECHD_CONF = """AddModule "record" "sd_generic" "record.conf"
DefaultModule record
LanguageDefaultModule "en" "record"
AudioOutputMethod "libao"
Timeout 0
"""

# Every text that reaches speech-dispatcher goes on a line of its own in the speech file.
RECORD_MODULE = """GenericExecuteSynth "echo \\"$DATA\\" >> {speech}"
GenericStripPunctChars ""
GenericLanguage "en" "en" "utf-8"
GenericSoundIconFolder "/usr/share/sounds/sound-icons/"
AddVoice "en" "MALE1" "record"
"""


# Orca runs once per user: the suites of two builds on one machine take turns through this
# lock, one per user, outside any home. (Not the name that a person may hold around a whole
# test run with flock(1), whose command inherits the lock and would wait for itself here.)
LOCK_PATH = f"/tmp/lumen-orca-tests-{os.getuid()}.lock"
# How long a test waits for another build's Orca test to end, and then for an Orca that
# another program of this user started.
LOCK_WAIT = 200
OTHERS_WAIT = 30


def take_orca_lock(timeout=LOCK_WAIT):
    """The open lock file, once no other Orca test of this user holds it."""
    lock = open(LOCK_PATH, "a")
    deadline = time.monotonic() + timeout
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return lock
        except BlockingIOError:
            if time.monotonic() > deadline:
                lock.close()
                raise E2EFailure(f"another Orca test of this user held {LOCK_PATH} for more than {timeout} s")
            time.sleep(0.2)


def other_orcas():
    """The process ids of the Orca programs of this user that run now, as Orca itself finds them."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, check=False)
    return found.stdout.split()


class OrcaDesktop(desktop.Desktop):
    """Starts the desktop, speech and Orca on entry; ends all of it on exit."""

    def __init__(self, artifacts, name):
        super().__init__(artifacts, name)
        self.root = None
        self.speech_file = None
        self.orca_log = None
        self.lock = None

    def _missing_requirements(self):
        missing = desktop.missing_requirements()
        for program, package in [("orca", "orca"), ("speech-dispatcher", "speech-dispatcher"),
                                 ("gsettings", "libglib2.0-bin")]:
            if shutil.which(program) is None:
                missing.append(f"{program} (Debian package {package})")
        if not os.path.exists("/usr/lib/speech-dispatcher-modules/sd_generic"):
            missing.append("sd_generic (Debian package speech-dispatcher)")
        return missing

    def __enter__(self):
        missing = self._missing_requirements()
        if missing:
            raise E2EFailure("required tools are missing: " + "; ".join(missing))
        os.makedirs(self.artifacts, exist_ok=True)
        # Short, so that every socket path fits in 108 bytes.
        self.root = tempfile.mkdtemp(prefix="lo.")
        self.home = os.path.join(self.root, "h")
        runtime_dir = os.path.join(self.root, "r")
        os.mkdir(self.home, 0o700)
        os.mkdir(runtime_dir, 0o700)
        self.speech_file = os.path.join(self.root, "speech.txt")
        self.orca_log = os.path.join(self.root, "orca.log")
        open(self.speech_file, "w").close()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "0",
            "GTK_MODULES": "",
            desktop.MARKER_VARIABLE: self.marker,
            **self._session_variables(),
        }
        try:
            self._write_settings()
            self._start_display()
            self._start_buses()
            self._spawn("registry", ["/usr/libexec/at-spi2-registryd", "--use-gnome-session"])
            subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility",
                            "true"], env=self.env, check=True, timeout=30)
            self._start_speech()
            self._start_orca()
        except BaseException:
            self.close()
            raise
        return self

    def _write_settings(self):
        with open(os.path.join(self.home, ".asoundrc"), "w") as out:
            out.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        speechd = os.path.join(self.root, "sd")
        os.makedirs(os.path.join(speechd, "modules"))
        with open(os.path.join(speechd, "speechd.conf"), "w") as out:
            out.write(SPEECHD_CONF)
        with open(os.path.join(speechd, "modules", "record.conf"), "w") as out:
            out.write(RECORD_MODULE.format(speech=self.speech_file))
        # Orca connects to the socket of the user's runtime folder, where this server listens.
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "speech-dispatcher"))
        self.orca_settings = os.path.join(self.root, "o")
        os.mkdir(self.orca_settings)
        with open(os.path.join(self.orca_settings, "orca-customizations.py"), "w") as out:
            out.write(ORCA_CUSTOMIZATIONS)

    def _start_speech(self):
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        os.makedirs(os.path.dirname(socket), exist_ok=True)
        self._spawn("speechd", ["speech-dispatcher", "-s", "-t", "0", "-C", os.path.join(self.root, "sd"),
                                "-c", "unix_socket", "-S", socket, "-L", self.root])
        wait_for(lambda: os.path.exists(socket), 30, "speech-dispatcher did not open its socket")
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket

    def _start_orca(self):
        # Orca 43 starts only when no other Orca of the same user runs (and `--replace` would
        # kill that one, wherever it runs): the Orca tests take turns, and a player's own Orca
        # keeps them from running.
        self.lock = take_orca_lock()
        # An Orca that is not a test's (one that a build without the lock started, or the
        # user's own) may end soon; the user's own does not.
        try:
            wait_for(lambda: not other_orcas(), OTHERS_WAIT, "")
        except E2EFailure:
            raise E2EFailure(f"another Orca of this user is running (process {', '.join(other_orcas())}) and "
                             f"did not end in {OTHERS_WAIT} s; Orca starts only once per user, so this test "
                             "cannot run beside it") from None
        self.orca = self._spawn("orca", ["orca", "-u", self.orca_settings, "--debug-file=" + self.orca_log])

        def speaking():
            if "SPEECH DISPATCHER: Speaking" in self.orca_text():
                return True
            if self.orca.poll() is not None:
                raise E2EFailure(f"Orca ended with status {self.orca.returncode} before it spoke "
                                 f"(others of this user now: {other_orcas() or 'none'})")
            return False
        wait_for(speaking, 60, "Orca said nothing after its start")

    # --- what was said -------------------------------------------------------------------------

    def orca_text(self):
        try:
            with open(self.orca_log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def spoken(self):
        """Every utterance that reached speech-dispatcher so far, oldest first, without the
        zero-width characters that no voice says."""
        with open(self.speech_file, encoding="utf-8", errors="replace") as speech:
            lines = (line.replace("\u200b", "").strip() for line in speech.read().splitlines())
            return [line for line in lines if line]

    def close(self):
        if self.root:
            for path, label in [(self.speech_file, "speech.txt"), (self.orca_log, "orca.log")]:
                if path and os.path.exists(path):
                    shutil.copy(path, os.path.join(self.artifacts, f"{self.name}-{label}"))
        try:
            super().close()
        finally:
            if self.root:
                shutil.rmtree(self.root, ignore_errors=True)
                self.root = None
            if self.lock is not None:
                self.lock.close()
                self.lock = None


def _weston():
    from . import weston

    return weston


class OrcaWestonDesktop(OrcaDesktop, _weston().WestonDesktop):
    """The same, on a headless Weston: the game a native Wayland client, Orca on XWayland's
    display, both on the same buses."""

    def __init__(self, artifacts, name):
        _weston().WestonDesktop.__init__(self, artifacts, name, xwayland=True)
        self.root = None
        self.speech_file = None
        self.orca_log = None
        self.lock = None
        self.lock = None

    def _missing_requirements(self):
        return OrcaDesktop._missing_requirements(self) + _weston().WestonDesktop._missing_requirements(self)
