#!/usr/bin/env python3
"""Prints what an image file really is, read from its bytes: "png WIDTH HEIGHT" for a
PNG (from its IHDR chunk), "svg" for an SVG document, and exits 1 for anything else."""
import struct
import sys
import xml.etree.ElementTree as ElementTree

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def describe(path):
    with open(path, "rb") as image:
        head = image.read(33)
    if head.startswith(PNG_SIGNATURE):
        length, kind = struct.unpack(">I4s", head[8:16])
        if kind != b"IHDR" or length != 13 or len(head) < 33:
            return None
        width, height = struct.unpack(">II", head[16:24])
        return f"png {width} {height}"
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, UnicodeDecodeError):
        return None
    if root.tag in ("svg", "{http://www.w3.org/2000/svg}svg"):
        return "svg"
    return None


def main():
    if len(sys.argv) != 2:
        print("usage: image_info.py FILE", file=sys.stderr)
        return 2
    description = describe(sys.argv[1])
    if description is None:
        print(f"{sys.argv[1]}: neither a PNG nor an SVG image", file=sys.stderr)
        return 1
    print(description)
    return 0


if __name__ == "__main__":
    sys.exit(main())
