#!/usr/bin/python3
"""The page as finish_page.py finishes it, read back as a browser's parser reads it: the page that
is one file holds its program's script and WebAssembly packed in inert blocks that give back
exactly what was linked, its policy allows exactly the scripts that it runs, and the installed
copy keeps its script as it is."""

import base64
import gzip
import hashlib
import html.parser
import os
import re
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "window",
                                "web"))
import finish_page  # noqa: E402 - from the page's sources

WASM = b"\0asm\1\0\0\0" + bytes(range(256)) * 4
# Programs whose text a block must give back exactly: markup and comparisons, the characters that
# a parser replaces (NUL, CR) and text that is not ASCII.
PROGRAMS = {
    "plain": "var x = 1;",
    "markup": "if (a < b && c <= d) e.innerHTML = '<p>&amp;</p>';",
    "NUL and CR": "var t = '\0\r\n\r';",
    "not ASCII": "var arrow = '\u25b8 \u00e9';",
}


def linked_page(program):
    """A page as the linker writes it from shell.html: its marks, a style sheet, the program's
    script with its WebAssembly embedded, last before the body's mark."""
    embedded = base64.b64encode(WASM).decode()
    return ('<!doctype html>\n<html><head><meta charset="utf-8">\n' + finish_page.HEAD_MARK +
            '\n<title>T</title><style>p { color: red; }</style></head>\n<body><p>window</p>\n'
            '<script>var wasmBinaryFile = "data:application/octet-stream;base64,' + embedded +
            '"; ' + program + '</script>\n' + finish_page.BODY_MARK + '\n</body></html>\n')


class Scripts(html.parser.HTMLParser):
    """The page's scripts as a browser's parser reads them: (attributes, text) each."""

    def __init__(self, page):
        super().__init__(convert_charrefs=True)
        self.scripts, self.policy, self._open = [], None, None
        self.feed(page)
        self.close()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "script":
            self._open = (attrs, [])
        elif tag == "meta" and attrs.get("http-equiv") == "Content-Security-Policy":
            self.policy = attrs["content"]

    def handle_data(self, data):
        if self._open:
            self._open[1].append(data)

    def handle_endtag(self, tag):
        if tag == "script" and self._open:
            self.scripts.append((self._open[0], "".join(self._open[1])))
            self._open = None


def unpacked(text):
    return gzip.decompress(base64.b64decode(text, validate=True))


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + \
        "'"


def script_hashes(policy):
    directives = dict(d.strip().split(" ", 1) for d in policy.split(";"))
    return sorted(re.findall(r"'sha256-[A-Za-z0-9+/=]{44}'", directives["script-src"]))


class OneFile(unittest.TestCase):
    def test_blocks_give_back_the_program_and_its_webassembly(self):
        for name, program in PROGRAMS.items():
            with self.subTest(name):
                page = finish_page.finish(linked_page(program), "", "", False, packed=True)
                parsed = Scripts(page)
                blocks = {attrs.get("id"): text for attrs, text in parsed.scripts
                          if attrs.get("type") == "text/plain"}
                self.assertEqual(sorted(blocks), ["lumen-script", "lumen-wasm"])
                script = unpacked(blocks["lumen-script"]).decode("utf-8")
                self.assertEqual(script,
                                 f'var wasmBinaryFile = "{finish_page.WASM_NAME}"; {program}')
                self.assertEqual(unpacked(blocks["lumen-wasm"]), WASM)
                # The loader is the one script that runs as it stands, after the blocks.
                self.assertEqual([attrs for attrs, _ in parsed.scripts], [
                    {"type": "text/plain", "id": "lumen-script"},
                    {"type": "text/plain", "id": "lumen-wasm"}, {}])
                self.assertEqual(parsed.scripts[-1][1], finish_page.PACKED_LOADER[8:-9])
                # The policy allows the unpacked script and the loader, and no block's text.
                self.assertEqual(script_hashes(parsed.policy),
                                 sorted([digest(script), digest(parsed.scripts[-1][1])]))
                # The WebAssembly is in its block alone, not also in the script.
                self.assertNotIn("data:application/octet-stream", page)


class StyleSheet(unittest.TestCase):
    # A style sheet and what the page holds of it: comments and needless blanks go, and nothing
    # that a browser reads differently.
    CASES = {
        "comments and indentation": ("/* a\n  b */\n  p {\n    color: red;\n  }\n", "p{color:red}"),
        "a descendant's pseudo-class": (".a :hover, .b > .c { x: y; }", ".a :hover,.b>.c{x:y}"),
        "values with blanks": ("p { margin: 0 2px; width: calc(1px + 2px); }",
                               "p{margin:0 2px;width:calc(1px + 2px)}"),
        "strings as written": ("p::after { content: \"\\25B8  ;\" / ''; } q { content: '/* } */'; }",
                               "p::after{content:\"\\25B8  ;\" / ''}q{content:'/* } */'}"),
        "nested rules": ("@media (hover: hover) {\n  .x:hover { a: b; }\n}\n",
                         "@media (hover:hover){.x:hover{a:b}}"),
        "attribute selectors": ('html:is([data-scheme="system"], [x="a b"]) .c { d: e; }',
                                'html:is([data-scheme="system"],[x="a b"]) .c{d:e}'),
    }

    def test_compacted_as_a_browser_reads_it(self):
        for name, (css, compacted) in self.CASES.items():
            with self.subTest(name):
                self.assertEqual(finish_page.compact_css(css), compacted)

    def test_policy_allows_the_style_sheet_as_the_page_holds_it(self):
        css = "/* the window */\n  p {\n    color: red;\n  }\n"
        linked = linked_page(PROGRAMS["plain"]).replace("<style>p { color: red; }</style>",
                                                        f"<style>{css}</style>")
        for packed in (True, False):
            with self.subTest(packed=packed):
                page = finish_page.finish(linked, "", "", False, packed=packed)
                self.assertIn("<style>p{color:red}</style>", page)
                policy = Scripts(page).policy
                directives = dict(d.strip().split(" ", 1) for d in policy.split(";"))
                self.assertEqual(directives["style-src"], digest("p{color:red}"))


WORKER = "const FILES = [@FILES@]; const VERSION = '@VERSION@';\n"


def installed_copy(program, worker_text=WORKER):
    """Makes an installed copy from `program` with a worker `worker_text`; returns its cache
    version and what the copy serves: {file name: bytes}."""
    with tempfile.TemporaryDirectory(prefix="lumen-finish-") as folder:
        manifest = os.path.join(folder, "manifest.webmanifest")
        with open(manifest, "w", encoding="utf-8") as out:
            out.write('{"name": "T", "theme_color": "#d8e4f8"}')
        worker = os.path.join(folder, "sw.js")
        with open(worker, "w", encoding="utf-8") as out:
            out.write(worker_text)
        app = os.path.join(folder, "app")
        version = finish_page.make_app(app, linked_page(program), manifest, worker, [])
        served = {}
        for name in ("sw.js", "index.html", finish_page.WASM_NAME):
            with open(os.path.join(app, name), "rb") as source:
                served[name] = source.read()
        return version, served


def installed_version(program, worker_text):
    """The cache version of an installed copy, and its worker as served."""
    version, served = installed_copy(program, worker_text)
    return version, served["sw.js"].decode("utf-8")


class Installed(unittest.TestCase):
    def test_version_follows_every_file_and_the_worker(self):
        """Any change to what the copy serves names a new cache; the same copy keeps its own."""
        base, served = installed_version(PROGRAMS["plain"], WORKER)
        self.assertIn(f"const VERSION = '{base}';", served)
        cases = {
            "the same files and worker": (PROGRAMS["plain"], WORKER, True),
            "another program": (PROGRAMS["markup"], WORKER, False),
            "the worker's own text, with the same files": (
                PROGRAMS["plain"], WORKER + "self.skipWaiting();\n", False),
        }
        for name, (program, worker_text, same) in cases.items():
            with self.subTest(name):
                version, _ = installed_version(program, worker_text)
                if same:
                    self.assertEqual(version, base)
                else:
                    self.assertNotEqual(version, base)

    def test_installed_copy_keeps_its_script_as_it_is(self):
        program = PROGRAMS["plain"]
        _, served = installed_copy(program)
        page = served["index.html"].decode("utf-8")
        self.assertEqual(served[finish_page.WASM_NAME], WASM)
        parsed = Scripts(page)
        self.assertEqual(page.count(finish_page.PROGRAM_OPEN), 1)
        self.assertEqual(page.count(finish_page.LOADER), 1)
        script = f'var wasmBinaryFile = "{finish_page.WASM_NAME}"; {program}'
        self.assertEqual(parsed.scripts[0], ({"type": "text/plain", "id": "lumen-program"}, script))
        self.assertIn(digest(script), script_hashes(parsed.policy))


if __name__ == "__main__":
    unittest.main(verbosity=2)
