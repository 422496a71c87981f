#!/usr/bin/python3
"""Compares the dealt window as each browser engine painted it: the same pixels in all.

    compare_pixels.py ARTIFACT_DIR ENGINE...

Each engine's `pixels` scenario saved ARTIFACT_DIR/pixels-ENGINE.png (the board with its 3-D
edges and cards and a margin of the client area). Every image must equal the first one pixel
for pixel; for each that does not, a picture of the differing pixels is saved beside it.
"""

import os
import sys

from PIL import Image, ImageChops


def main():
    folder, engines = sys.argv[1], sys.argv[2:]
    images = {}
    for engine in engines:
        path = os.path.join(folder, f"pixels-{engine}.png")
        if not os.path.isfile(path):
            print(f"no picture of the dealt window from {engine}: {path}", file=sys.stderr)
            return 1
        images[engine] = Image.open(path).convert("RGB")
    first = engines[0]
    failed = False
    for engine in engines[1:]:
        if images[engine].size != images[first].size:
            print(f"{engine} painted {images[engine].size}, {first} {images[first].size}",
                  file=sys.stderr)
            failed = True
            continue
        difference = ImageChops.difference(images[first], images[engine])
        box = difference.getbbox()
        if box:
            differing = [(x, y) for y in range(box[1], box[3]) for x in range(box[0], box[2])
                         if difference.getpixel((x, y)) != (0, 0, 0)]
            x, y = differing[0]
            print(f"{engine} differs from {first} in {len(differing)} pixels within {box}; "
                  f"at {x},{y}: {images[engine].getpixel((x, y))} for "
                  f"{images[first].getpixel((x, y))}", file=sys.stderr)
            difference.point(lambda v: 255 if v else 0).save(
                os.path.join(folder, f"pixels-{engine}-differs.png"))
            failed = True
    if failed:
        return 1
    print(f"the dealt window is the same in {', '.join(engines)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
