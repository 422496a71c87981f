#!/usr/bin/python3
"""Fails when a script of the tests or benchmarks retypes a value of the window's design
instead of reading it from the harness (harness/design.py): the title, the client size, the
colours, the menu's texts, the application's name and version.

Usage: check_retyped.py FOLDER...   (the values from the file that LUMEN_DESIGN names)
"""

import ast
import io
import os
import re
import sys
import tokenize

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import design  # noqa: E402


def number_run(values):
    """A pattern for numbers written one after another with commas, blanks or none between:
    a width and a height, or the red, green and blue of a colour."""
    return re.compile(r"(?<![\w.])" + r"\s*,\s*".join(str(int(v)) for v in values) + r"(?![\w.])")


def patterns():
    """(what, pattern) for values that may stand anywhere in a file's text."""
    found = [("the window's title", re.compile(re.escape(design.TITLE.strip())))]
    found.append(("the client size in pixels", number_run(design.CLIENT_SIZE)))
    found.append(("the client size in twips", number_run(design.CLIENT_TWIPS)))
    for name in ("face_down", "reveal", "board"):
        found.append((f"the {name.replace('_', '-')} colour", number_run(design.VALUES["colours"][name])))
    found.append(("the client width in CSS pixels", re.compile(rf"\b{design.CLIENT_SIZE[0]}px\b")))
    return found


def literals():
    """String literals that are whole texts of the design."""
    texts = {design.TITLE: "the window's title", design.APPLICATION_NAME: "the application's name",
             design.VERSION: "the version"}
    texts.update({text: f"the menu text {text!r}" for text in design.MENU.values()})
    return texts


def string_value(token):
    try:
        value = ast.literal_eval(token)
    except (ValueError, SyntaxError):  # an f-string is no plain text
        return None
    return value if isinstance(value, str) else None


def check_file(path, found, texts):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    problems = []
    for number, line in enumerate(text.splitlines(), 1):
        for what, pattern in found:
            if pattern.search(line):
                problems.append(f"{path}:{number}: {what} retyped: {line.strip()}")
    if path.endswith(".py"):
        for token in tokenize.generate_tokens(io.StringIO(text).readline):
            if token.type == tokenize.STRING:
                value = string_value(token.string)
                if value in texts:
                    problems.append(f"{path}:{token.start[0]}: {texts[value]} retyped as {token.string}")
    return problems


def scripts(folders):
    for folder in folders:
        for root, directories, files in os.walk(folder):
            directories[:] = sorted(d for d in directories if d != "__pycache__")
            for name in sorted(files):
                if name.endswith(".py"):
                    yield os.path.join(root, name)


def main(folders):
    if not folders:
        print(__doc__, file=sys.stderr)
        return 64
    found, texts = patterns(), literals()
    checked = 0
    problems = []
    for path in scripts(folders):
        checked += 1
        problems += check_file(path, found, texts)
    if checked == 0:
        print(f"FAIL: no scripts found in {folders}")
        return 1
    for problem in problems:
        print(problem)
    if problems:
        print(f"FAIL: {len(problems)} values of the design retyped in the scripts; read them from harness.design")
        return 1
    print(f"PASS: {checked} scripts read the design's values from the harness")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
