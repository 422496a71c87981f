#!/usr/bin/python3
"""Finishes the linked page: its Content-Security-Policy, and the installable folder beside it.

    finish_page.py PAGE [--app FOLDER --manifest FILE --worker FILE --icon SIZE=PNG ...]

PAGE is the page as the linker wrote it, one self-contained HTML file; it is rewritten in place
with a <meta> Content-Security-Policy that allows exactly its own inline scripts and style sheet
(by their SHA-256 hashes), the compiling of its WebAssembly and data: images, and nothing else.
The program's script (the last one, before the body's mark) and its WebAssembly are compressed
into two inert blocks that a small script unpacks and runs once the window, which the markup
holds, has been painted.

With --app, FOLDER is made the installable copy for a web server: index.html (the same page,
which also names its web app manifest and registers its service worker, and whose WebAssembly
is a file of its own, compiled while it streams in), the WebAssembly, the manifest, the icons
and the service worker, whose cache is named after its folder and the contents of all of them,
so that a new build replaces what an installed copy keeps.
"""

import argparse
import base64
import gzip
import hashlib
import json
import os
import re
import shutil
import sys

HEAD_MARK = "<!-- lumen:head -->"
BODY_MARK = "<!-- lumen:body -->"
SCRIPT = re.compile(r"<script>(.*?)</script>", re.S)
STYLE = re.compile(r"<style>(.*?)</style>", re.S)
# The program's script, which the page reads but does not run as it is parsed.
PROGRAM_OPEN = '<script type="text/plain" id="lumen-program">'
PROGRAM = re.compile(re.escape(PROGRAM_OPEN) + r"(.*?)</script>", re.S)
# Runs the program once the frame that shows the window has been painted: a frame's paint
# follows its animation callbacks, and a message posted from one is handled after it. The program
# waits for the second frame's callbacks, which come once the first frame is on the screen:
# Firefox takes the time of a paint only when its main thread is free after it, so a program
# started right after the first paint (its blocks unpacked, its WebAssembly compiled) made the
# first paint late by as long. A page that is not shown paints no frame; it starts at once. The
# program runs as an inline script of the page, which the policy allows by the hash of its text.
def loader(helpers, run):
    """The loader's script: `helpers` (JavaScript declarations) and `run`, the body of its
    `start`, which runs once, after the first painted frame."""
    return ("<script>(function () { let started = false;" + helpers +
            " const start = () => { if (started) return; started = true;" + run + " };"
            " document.addEventListener('visibilitychange', start, {once: true});"
            " if (document.hidden) start(); else requestAnimationFrame(() => requestAnimationFrame(() => {"
            " const channel = new MessageChannel(); channel.port1.onmessage = start;"
            " channel.port2.postMessage(0); })); })();</script>")


LOADER = loader("", " const block = document.getElementById('lumen-program');"
                " const program = document.createElement('script');"
                " program.textContent = block.textContent; block.replaceWith(program);")
# The installed copy's WebAssembly, beside its page; the page that is one file embeds it.
WASM_NAME = "lumen-memory-game.wasm"
EMBEDDED_WASM = re.compile(r'"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)"')

# The page that is one file holds its program's script and its WebAssembly compressed (gzip), each
# in an inert block as base64: a browser reads the whole file before it paints, and the two blocks
# are about 30 % smaller than the script as it is beside the compressed WebAssembly. (Text of one
# character a byte would be larger in UTF-8, where the half of the bytes above 127 take two.)
PACKED_OPEN = '<script type="text/plain" id="lumen-{}">'
PACKED = re.compile(r'<script type="text/plain" id="lumen-(?:script|wasm)">(.*?)</script>', re.S)
# Unpacks both blocks once the window has been painted (as LOADER does), hands the WebAssembly's
# bytes to the program (Module.wasmBinary, which page.js compiles) and runs the program's script
# as an inline script of the page, which the policy allows by the hash of its text.
PACKED_LOADER = loader(" const unpack = (id) => { const block = document.getElementById(id);"
                       " const bytes = Uint8Array.from(atob(block.textContent), (c) => c.charCodeAt(0));"
                       " block.remove();"
                       " return new Response(new Blob([bytes]).stream()"
                       ".pipeThrough(new DecompressionStream('gzip'))).arrayBuffer(); };",
                       " const script = unpack('lumen-script'), wasm = unpack('lumen-wasm');"
                       " Promise.all([script, wasm]).then((unpacked) => {"
                       " window.Module = {wasmBinary: new Uint8Array(unpacked[1])};"
                       " const program = document.createElement('script');"
                       " program.textContent = new TextDecoder().decode(unpacked[0]);"
                       " document.body.appendChild(program); });")

# What the installable copy adds to the page: its manifest, and its service worker once the
# page has loaded (so that caching the page's files never delays the page itself).
APP_HEAD = ('<link rel="manifest" href="manifest.webmanifest">\n'
            '<meta name="theme-color" content="{theme}">\n'
            '<link rel="apple-touch-icon" href="icons/icon-192.png">')
# A page that a worker already answers (at any address inside the folder, which may be deeper
# than the folder itself) asks that worker's registration to look for a new build; offline the
# look fails, which is no fault.
APP_SCRIPT = ("<script>if ('serviceWorker' in navigator) window.addEventListener('load', () => {"
              "const workers = navigator.serviceWorker; (workers.controller ? "
              "workers.getRegistration().then((r) => r && r.update()) : workers.register('sw.js'))"
              ".catch(() => undefined); });</script>")


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


# The style sheet as written keeps comments and indentation for its readers; the page holds it
# without them (about a quarter of its bytes), read the same by every browser: comments go, every
# run of blanks outside strings becomes one, and none is left beside a brace, a semicolon, a comma
# or a child combinator, nor after a colon. A blank before a colon stays: ".a :hover" is not
# ".a:hover".
CSS_STRING = re.compile(r""""(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'""")
CSS_COMMENT = re.compile(r"/\*.*?\*/", re.S)


def compact_css(css):
    """The style sheet `css` without its comments and needless blanks."""
    parts = []
    place = 0
    for string in list(CSS_STRING.finditer(css)) + [None]:
        end = string.start() if string else len(css)
        plain = re.sub(r"\s+", " ", CSS_COMMENT.sub(" ", css[place:end]))
        parts.append(re.sub(r" ?([{};,>]) ?", r"\1", plain).replace(": ", ":"))
        if string:
            parts.append(string.group(0))
            place = string.end()
    return "".join(parts).replace(";}", "}").strip()


def compact(html):
    """The page with its style sheets compacted."""
    return STYLE.sub(lambda style: "<style>" + compact_css(style.group(1)) + "</style>", html)


def policy(html, app, programs=()):
    """The page's policy; `programs` are the texts of the scripts that the page runs from its
    packed blocks."""
    scripts = " ".join(digest(body) for body in
                       list(programs) + PROGRAM.findall(html) + SCRIPT.findall(html))
    styles = " ".join(digest(body) for body in STYLE.findall(html))
    if not scripts or not styles:
        raise SystemExit("finish_page: the page has no inline script or style sheet")
    markup = SCRIPT.sub("", PROGRAM.sub("", PACKED.sub("", html)))
    if re.search(r"<script\s|\sstyle=\"|\son[a-z]+=", markup):
        raise SystemExit("finish_page: the page has a script file, a style attribute or an "
                         "event attribute, which its policy would refuse")
    directives = ["default-src 'none'", f"script-src {scripts} 'wasm-unsafe-eval'",
                  f"style-src {styles}", "img-src 'self' data:" if app else "img-src data:"]
    if app:
        directives += ["connect-src 'self'", "manifest-src 'self'", "worker-src 'self'"]
    directives.append("base-uri 'none'")
    return '<meta http-equiv="Content-Security-Policy" content="' + "; ".join(directives) + '">'


def program_script(html):
    """Where the program's script (the last before the body's mark) begins and ends."""
    mark = html.index(BODY_MARK)
    end = html.rindex("</script>", 0, mark)
    start = html.rindex("<script>", 0, end)
    if html[end + len("</script>"):mark].strip():
        raise SystemExit("finish_page: the program's script does not end the page's body")
    return start, end


def defer_program(html):
    """The page with its program's script made inert, and the loader that runs it after the
    first paint."""
    start, end = program_script(html)
    return (html[:start] + PROGRAM_OPEN + html[start + len("<script>"):end] + "</script>" +
            LOADER + html[end + len("</script>"):])


def pack_program(html):
    """The page with its program's script and embedded WebAssembly packed into inert blocks,
    and the loader that unpacks and runs them after the first paint; and the script's text."""
    html, wasm = split_wasm(html)
    start, end = program_script(html)
    script = html[start + len("<script>"):end]
    blocks = "".join(PACKED_OPEN.format(name) +
                     base64.b64encode(gzip.compress(data, 9, mtime=0)).decode("ascii") +
                     "</script>" for name, data in (("script", script.encode("utf-8")),
                                                    ("wasm", wasm)))
    return html[:start] + blocks + PACKED_LOADER + html[end + len("</script>"):], script


def split_wasm(html, wasm=None):
    """The page with its embedded WebAssembly replaced by the name of its own file, and that
    file's bytes. A page that has none embedded already names the file; `wasm` is then its
    contents."""
    found = EMBEDDED_WASM.findall(html)
    if len(found) > 1:
        raise SystemExit("finish_page: the page embeds more than one WebAssembly module")
    if found:
        return EMBEDDED_WASM.sub(json.dumps(WASM_NAME), html), base64.b64decode(found[0])
    if wasm is None or html.count(json.dumps(WASM_NAME)) != 1:
        raise SystemExit("finish_page: the page has no WebAssembly")
    return html, wasm


def finish(html, head, body, app, packed=False):
    """The page with its policy, `head` and `body` in place; its program packed (the page that
    is one file) or deferred as it is."""
    if html.count(HEAD_MARK) != 1 or html.count(BODY_MARK) != 1:
        raise SystemExit("finish_page: the page lacks its marks; is it linked from shell.html?")
    html = compact(html)
    programs = []
    if packed:
        html, script = pack_program(html)
        programs.append(script)
    else:
        html = defer_program(html)
    html = html.replace(BODY_MARK, body)
    # The policy is computed on the page as it will be, less the policy itself.
    return html.replace(HEAD_MARK,
                        policy(html.replace(HEAD_MARK, head), app, programs) + "\n" + head)


def make_app(folder, linked, manifest_path, worker_path, icons, wasm=None):
    """Writes the installable copy of the linked page `linked` into `folder` (made afresh).

    `icons` are "SIZE=PNG" entries; `wasm` the WebAssembly of a page that embeds none.
    Returns the service worker's cache version."""
    with open(manifest_path, encoding="utf-8") as source:
        manifest = json.load(source)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "icons"))
    manifest["icons"] = []
    files = {}
    for entry in icons:
        size, png = entry.split("=", 1)
        name = f"icons/icon-{size}.png"
        manifest["icons"].append({"src": name, "sizes": f"{size}x{size}", "type": "image/png",
                                  "purpose": "any"})
        with open(png, "rb") as data:
            files[name] = data.read()
    head = APP_HEAD.format(theme=manifest["theme_color"])
    page, files[WASM_NAME] = split_wasm(linked, wasm)
    files["index.html"] = finish(page, head, APP_SCRIPT, True).encode("utf-8")
    files["manifest.webmanifest"] = (json.dumps(manifest, indent=2) + "\n").encode("utf-8")
    with open(worker_path, encoding="utf-8") as source:
        worker = source.read()
    # Each file the worker keeps, with its SHA-256; the folder's address is the page.
    kept = {name: hashlib.sha256(data).hexdigest() for name, data in files.items()}
    listed = [("./", kept["index.html"])] + [("./" + name, kept[name]) for name in sorted(kept)]
    listed = ",\n  ".join(json.dumps(list(entry)) for entry in listed)
    worker = worker.replace("@FILES@", listed)
    # The version is taken from everything the copy holds as it will be served (every file
    # and the worker itself, less the version), so that any change to any of them names a new
    # cache, which a visit then installs.
    whole = hashlib.sha256()
    for name in sorted(files):
        whole.update(name.encode("utf-8") + b"\0" + hashlib.sha256(files[name]).digest())
    whole.update(b"sw.js\0" + hashlib.sha256(worker.encode("utf-8")).digest())
    version = whole.hexdigest()[:16]
    files["sw.js"] = worker.replace("@VERSION@", version).encode("utf-8")
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return version


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page")
    parser.add_argument("--app")
    parser.add_argument("--manifest")
    parser.add_argument("--worker")
    parser.add_argument("--icon", action="append", default=[], help="SIZE=PNG")
    arguments = parser.parse_args()
    with open(arguments.page, encoding="utf-8") as source:
        linked = source.read()
    if arguments.app:
        make_app(arguments.app, linked, arguments.manifest, arguments.worker, arguments.icon)
    with open(arguments.page, "w", encoding="utf-8") as out:
        out.write(finish(linked, "", "", False, packed=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
