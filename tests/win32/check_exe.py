#!/usr/bin/env python3
"""Checks the built Windows program: what it imports, its size, icon, version record, manifest
and hardening.

Usage: check_exe.py <lumen-memory-game.exe> <scratch dir> [<compile options, "|" between>]
"""
import os
import re
import shutil
import struct
import subprocess
import sys

# The harness (tests/harness); no bytecode caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import design  # noqa: E402

TITLE = design.TITLE
# Windows' own DLLs that any Windows installation has; nothing else may be imported.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "ole32.dll", "oleacc.dll", "msvcrt.dll",
               "advapi32.dll", "shell32.dll", "comctl32.dll", "uxtheme.dll", "ucrtbase.dll"}
MAX_SIZE = 1024 * 1024
VERSION_STRINGS = [
    ("CompanyName", "www.lumengames.example.org"),
    ("ProductName", TITLE),
    ("FileVersion", design.VERSION),
    ("ProductVersion", design.VERSION),
    ("InternalName", design.APPLICATION_NAME),
    ("OriginalFilename", f"{design.APPLICATION_NAME}.exe"),
]

failures = []


def fail(message):
    failures.append(message)
    print(f"FAIL: {message}", file=sys.stderr)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


# The PE flags of a hardened program: ASLR with 64-bit entropy, no execution of data, and no
# compatibility paths of a terminal server.
PE_FLAGS = ["HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT", "TERMINAL_SERVICE_AWARE"]
HARDENING_OPTIONS = ["-fstack-protector-strong", "-D_FORTIFY_SOURCE=2"]


def check_hardening(exe, options):
    dump = run("x86_64-w64-mingw32-objdump", "-p", exe).decode()
    flags = re.search(r"^DllCharacteristics\s+[0-9a-fA-F]+\n((?:\t+\S+\n)*)", dump, re.M)
    present = flags.group(1).split() if flags else []
    for flag in PE_FLAGS:
        if flag not in present:
            fail(f"DllCharacteristics lacks {flag} (has {present})")
    # The stack protector's canary is seeded from the system's random source, and its failure
    # (and that of a fortified call) ends the program with its own message.
    advapi = re.search(r"DLL Name: ADVAPI32.dll\n(.*?)\n\n", dump, re.S | re.I)
    if not advapi or "CryptGenRandom" not in advapi.group(1):
        fail("no CryptGenRandom import from ADVAPI32: the stack protector's canary is not seeded")
    data = open(exe, "rb").read()
    for message in (b"*** stack smashing detected ***", b"*** buffer overflow detected ***"):
        if message not in data:
            fail(f"the program lacks the stack protector's run-time ({message.decode()!r})")
    if options is not None:
        given = options.split("|")
        for option in HARDENING_OPTIONS:
            if option not in given:
                fail(f"the program is compiled without {option} (options: {given})")


def check_imports(exe):
    dump = run("x86_64-w64-mingw32-objdump", "-p", exe).decode()
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
    if not dlls:
        fail("the import table names no DLL at all")
    for dll in sorted(dlls - SYSTEM_DLLS):
        fail(f"imports {dll}, which is no Windows system DLL")
    subsystem = re.search(r"^Subsystem\s+(\S+)", dump, re.M)
    if not subsystem or int(subsystem.group(1), 16) != 2:
        fail("the program is not a Windows GUI program (subsystem 2)")


def resources(exe):
    listing = run("wrestool", "-l", exe).decode()
    return [dict(re.findall(r"--(\w+)=(\S+)", line)) for line in listing.splitlines() if line]


def check_icon(exe, scratch):
    listed = resources(exe)
    icons = sorted(int(r["name"]) for r in listed if r.get("type") == "3")
    groups = sorted(r["name"] for r in listed if r.get("type") == "14")
    if icons != [30001, 30002]:
        fail(f"icon resources are {icons}, not 30001 and 30002")
    if groups != ["1"]:
        fail(f"icon groups are {groups}, not group 1 alone")
    ico = os.path.join(scratch, "group1.ico")
    with open(ico, "wb") as out:
        out.write(run("wrestool", "-x", "--type=14", "--name=1", exe))
    images = sorted(re.findall(r"--width=(\d+) --height=(\d+) --bit-depth=(\d+)",
                               run("icotool", "-l", ico).decode()))
    if images != [("48", "48", "32"), ("48", "48", "8")]:
        fail(f"icon group 1 holds {images}, not 48x48 at 8 and at 32 bits per pixel")
    group = run("wrestool", "-x", "--raw", "--type=14", "--name=1", exe)
    _, _, count = struct.unpack_from("<HHH", group)
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
    by_id = {entry[7]: entry[5] for entry in entries}
    if by_id != {30001: 8, 30002: 32}:
        fail(f"icon group 1 maps images to depths {by_id}, not 30001: 8, 30002: 32")


def version_strings(raw):
    """The fixed part and the strings of a VS_VERSIONINFO resource."""
    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", raw, offset)
        end_key = raw.index(b"\0\0", offset + 6)
        while (end_key - offset) % 2:
            end_key = raw.index(b"\0\0", end_key + 1)
        key = raw[offset + 6:end_key].decode("utf-16-le")
        value_at = (end_key + 2 + 3) & ~3
        return length, value_length, kind, key, value_at

    length, value_length, _, key, value_at = node(0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"the version record starts with {key!r}")
    fixed = struct.unpack_from("<13I", raw, value_at)
    strings = []
    child = (value_at + value_length + 3) & ~3
    while child < length:
        child_length, _, _, child_key, child_value = node(child)
        if child_key == "StringFileInfo":
            table = child_value
            table_length, _, _, table_key, entry = node(table)
            while entry < table + table_length:
                entry_length, chars, _, name, text_at = node(entry)
                text = raw[text_at:text_at + 2 * chars].decode("utf-16-le").rstrip("\0")
                strings.append((table_key, name, text))
                entry = (entry + entry_length + 3) & ~3
        elif child_key == "VarFileInfo":
            _, var_length, _, _, var_value = node(child_value)
            translation = struct.unpack_from("<HH", raw, var_value)
            strings.append(("Translation", "", translation))
        child = (child + child_length + 3) & ~3
    return fixed, strings


def check_version(exe):
    raw = run("wrestool", "-x", "--raw", "--type=16", "--name=1", exe)
    fixed, strings = version_strings(raw)
    signature, _, file_ms, file_ls, product_ms, product_ls, mask, flags, os_, kind, subtype = \
        fixed[:11]
    if signature != 0xFEEF04BD:
        fail("the version record has no fixed file information")
    checks = [("file version", (file_ms, file_ls), (0x10000, 0)),
              ("product version", (product_ms, product_ls), (0x10000, 0)),
              ("flags", flags & mask, 0), ("operating system", os_, 0x4),
              ("file type", kind, 0x1), ("file subtype", subtype, 0)]
    for name, found, wanted in checks:
        if found != wanted:
            fail(f"version record {name} is {found}, not {wanted}")
    table = [(name, text) for key, name, text in strings if key == "040904B0"]
    if table != VERSION_STRINGS:
        fail(f"version strings are {table}, not {VERSION_STRINGS}")
    translations = [text for key, _, text in strings if key == "Translation"]
    if translations != [(0x0409, 1200)]:
        fail(f"version translations are {translations}, not English (US) in Unicode")


def check_manifest(exe):
    manifest = run("wrestool", "-x", "--raw", "--type=24", "--name=1", exe).decode()
    if not re.search(r"<dpiAwareness[^>]*>\s*PerMonitorV2", manifest):
        fail("the manifest declares no DPI awareness per monitor (PerMonitorV2)")
    if not re.search(r"<dpiAware[^>]*>\s*true/pm\s*<", manifest):
        fail("the manifest lacks the older per-monitor declaration true/pm")
    if not re.search(r"<requestedExecutionLevel\s[^>]*level=\"asInvoker\"", manifest):
        fail("the manifest does not run the program with its user's rights (asInvoker)")


def main():
    exe, scratch = sys.argv[1], os.path.join(sys.argv[2], "exe-check")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    size = os.path.getsize(exe)
    print(f"{os.path.basename(exe)}: {size} bytes")
    if size >= MAX_SIZE:
        fail(f"the program is {size} bytes, not under 1 MiB")
    check_imports(exe)
    check_icon(exe, scratch)
    check_version(exe)
    check_manifest(exe)
    check_hardening(exe, sys.argv[3] if len(sys.argv) > 3 else None)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
