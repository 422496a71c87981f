#!/usr/bin/python3
"""Runs a command on a private X server (Xvfb and openbox) and session bus, with a fake desktop
portal (fake_portal.py) and a KDE colour scheme where asked, for the tests of the program's
high-contrast scheme. (Qt's offscreen platform takes no platform theme, and so no KDE scheme.)

    with_portal.py ARTIFACTS [--contrast N] [--kde SCHEME] -- COMMAND...

--contrast starts the portal answering org.freedesktop.appearance `contrast` = N; without it no
portal answers. --kde SCHEME writes the colour scheme SCHEME (high-contrast: yellow on black;
dark: a dark scheme of low contrast) as kdeglobals into a private XDG_CONFIG_HOME and names a
KDE session, as Plasma does, so that Qt's KDE platform theme gives it as the palette. The
servers' logs go to ARTIFACTS; everything else lives in a private temporary folder, removed at
the end. The status is the command's."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from harness.desktop import (  # noqa: E402
    OPENBOX_CONFIG, E2EFailure, end_group, spawn, start_fake_portal, start_openbox, start_xvfb)

SCHEMES = {
    # Yellow on black, the selection black on cyan: a high-contrast scheme.
    "high-contrast": {"Window": ("0,0,0", "255,255,0"), "View": ("0,0,0", "255,255,0"),
                      "Button": ("0,0,0", "255,255,0"), "Selection": ("0,255,255", "0,0,0")},
    # A dark scheme whose texts and selection fall short of high contrast.
    "dark": {"Window": ("49,54,59", "160,160,160"), "View": ("35,38,41", "170,170,170"),
             "Button": ("60,64,70", "150,150,150"), "Selection": ("61,174,233", "252,252,252")},
}


def write_kdeglobals(folder, scheme):
    lines = ["[General]", f"ColorScheme=Lumen{scheme.title()}", ""]
    for group, (background, foreground) in SCHEMES[scheme].items():
        lines += [f"[Colors:{group}]", f"BackgroundNormal={background}", f"BackgroundAlternate={background}",
                  f"ForegroundNormal={foreground}", f"ForegroundInactive={foreground}", ""]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "kdeglobals"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("artifacts")
    parser.add_argument("--contrast", type=int)
    parser.add_argument("--kde", choices=sorted(SCHEMES))
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    arguments = parser.parse_args(argv[:split])
    command = argv[split + 1:]
    os.makedirs(arguments.artifacts, exist_ok=True)
    name = os.path.basename(command[-1]) if command else "run"
    folder = tempfile.mkdtemp(prefix="lmp-")
    processes = []

    def start(label, argv, **options):
        log = os.path.join(arguments.artifacts, f"contrast-{name}-{label}.log")
        process = spawn(argv, options.pop("env", env), log, **options)
        processes.append(process)
        return process

    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": folder,
               "XDG_CONFIG_HOME": os.path.join(folder, "config"),
               "XDG_RUNTIME_DIR": os.path.join(folder, "run")}
        env.update({key: value for key, value in os.environ.items() if key.startswith("LUMEN_")})
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        if arguments.kde:
            write_kdeglobals(env["XDG_CONFIG_HOME"], arguments.kde)
            env.update(XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="5", KDE_FULL_SESSION="true")
        env["DISPLAY"] = start_xvfb(lambda argv, **options: start("xvfb", argv, **options),
                                    logs=arguments.artifacts, size=(800, 600))
        config = os.path.join(folder, "openbox-rc.xml")
        with open(config, "w", encoding="utf-8") as out:
            out.write(OPENBOX_CONFIG)
        start_openbox(lambda argv: start("openbox", argv), env["DISPLAY"],
                      ["openbox", "--config-file", config])
        bus = start("session-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--print-address=1"], stdout=subprocess.PIPE)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not env["DBUS_SESSION_BUS_ADDRESS"]:
            print("the session bus did not start", file=sys.stderr)
            return 1
        if arguments.contrast is not None:
            try:
                start_fake_portal(lambda argv, **options: start("portal", argv, **options), arguments.contrast)
            except E2EFailure as failure:
                print(failure, file=sys.stderr)
                return 1
        return subprocess.run(command, env=dict(env, QT_QPA_PLATFORM="xcb")).returncode
    finally:
        for process in reversed(processes):
            end_group(process)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
