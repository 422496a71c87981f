#!/usr/bin/env python3
"""Build the Windows icon files of Lumen Memory Game from one 48 x 48 PNG.

Writes:
  * an .ico holding two 48 x 48 images: 8 bits per pixel (256-colour palette)
    and 32 bits per pixel (alpha 255 everywhere), both with an all-zero AND mask;
  * the same two images as raw RT_ICON data and the matching RT_GROUP_ICON
    directory, so the resource script can give them fixed ids.

Only the Python standard library is used, and the output depends on nothing
but the input pixels, so running it twice gives identical files.

Usage: make_icon_resources.py INPUT.png OUTPUT.ico RESOURCE_DIR
"""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 48
# Resource ids: the icon group the program uses and the images inside it.
GROUP_ID = 1
IMAGE_IDS = {8: 30001, 32: 30002}


def fail(message):
    sys.exit(f"make_icon_resources.py: {message}")


def read_png(path):
    """Return (width, height, rows) where rows[y][x] is an (r, g, b, a) tuple."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG file")
    pos = 8
    header = None
    idat = bytearray()
    palette = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        fail(f"{path} has no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour_type)
    if depth != 8 or channels is None or interlace != 0:
        fail(f"{path}: only 8-bit, non-interlaced PNGs are supported")

    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        filter_type = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 0xFF
            elif filter_type == 2:
                line[i] = (line[i] + up) & 0xFF
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif filter_type == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                if pa <= pb and pa <= pc:
                    predictor = left
                elif pb <= pc:
                    predictor = up
                else:
                    predictor = upper_left
                line[i] = (line[i] + predictor) & 0xFF
            elif filter_type != 0:
                fail(f"{path}: unknown PNG filter {filter_type}")
        previous = line
        pixels = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if colour_type == 0:
                pixels.append((px[0], px[0], px[0], 255))
            elif colour_type == 2:
                pixels.append((px[0], px[1], px[2], 255))
            elif colour_type == 3:
                pixels.append(palette[px[0]] + (255,))
            elif colour_type == 4:
                pixels.append((px[0], px[0], px[0], px[1]))
            else:
                pixels.append(tuple(px))
        rows.append(pixels)
    return width, height, rows


def median_cut(colours, count):
    """Reduce a list of (r, g, b) samples to at most `count` palette colours."""
    boxes = [sorted(colours)]
    while len(boxes) < count:
        best = None
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(c[k] for c in box) - min(c[k] for c in box) for k in range(3)]
            span = max(spans)
            if span > 0 and (best is None or span > best[0]):
                best = (span, index, spans.index(span))
        if best is None:
            break
        _, index, channel = best
        box = sorted(boxes.pop(index), key=lambda c: (c[channel], c))
        middle = len(box) // 2
        boxes[index:index] = [box[:middle], box[middle:]]
    palette = []
    for box in boxes:
        n = len(box)
        palette.append(tuple((sum(c[k] for c in box) + n // 2) // n for k in range(3)))
    return sorted(set(palette))


def build_palette(rows):
    samples = [px[:3] for row in rows for px in row]
    unique = sorted(set(samples))
    if len(unique) <= 256:
        return unique
    return median_cut(samples, 256)


def nearest(palette, colour, cache):
    index = cache.get(colour)
    if index is None:
        index = min(range(len(palette)),
                    key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))
        cache[colour] = index
    return index


def and_mask(width, height):
    # One bit per pixel, rows padded to 32 bits; 0 means "show the colour".
    return bytes(((width + 31) // 32) * 4 * height)


def bitmap_header(width, height, bits, image_bytes, colours_used):
    # BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0,
                       image_bytes, 0, 0, colours_used, 0)


def dib_8bpp(width, height, rows):
    palette = build_palette(rows)
    cache = {}
    stride = (width + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # DIBs store the bottom row first
        line = bytes(nearest(palette, px[:3], cache) for px in row)
        pixels += line + bytes(stride - width)
    mask = and_mask(width, height)
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    colour_table += bytes(4 * (256 - len(palette)))
    header = bitmap_header(width, height, 8, len(pixels) + len(mask), 256)
    return header + colour_table + bytes(pixels) + mask


def dib_32bpp(width, height, rows):
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, _ in row:
            pixels += bytes((b, g, r, 255))
    mask = and_mask(width, height)
    header = bitmap_header(width, height, 32, len(pixels) + len(mask), 0)
    return header + bytes(pixels) + mask


def directory_entry(width, height, bits, size):
    # Fields shared by the .ico entry and the RT_GROUP_ICON entry.
    # Width, height and colour count are bytes where 0 stands for 256.
    return struct.pack("<BBBBHHI", width % 256, height % 256, 0, 0, 1, bits, size)


def main(argv):
    if len(argv) != 4:
        fail("usage: make_icon_resources.py INPUT.png OUTPUT.ico RESOURCE_DIR")
    source, ico_path, resource_dir = argv[1], Path(argv[2]), Path(argv[3])
    width, height, rows = read_png(source)
    if (width, height) != (SIZE, SIZE):
        fail(f"{source} is {width}x{height}, expected {SIZE}x{SIZE}")
    if any(px[3] != 255 for row in rows for px in row):
        fail(f"{source} has transparent pixels; the icon must be fully opaque")

    images = [(8, dib_8bpp(width, height, rows)), (32, dib_32bpp(width, height, rows))]

    # The .ico file: ICONDIR, one 16-byte entry per image, then the images.
    ico = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for bits, dib in images:
        ico += directory_entry(width, height, bits, len(dib)) + struct.pack("<I", offset)
        offset += len(dib)
    for _, dib in images:
        ico += dib
    ico_path.write_bytes(bytes(ico))

    # The resources: one RT_ICON per image and the RT_GROUP_ICON directory,
    # whose 14-byte entries name the RT_ICON ids instead of file offsets.
    resource_dir.mkdir(parents=True, exist_ok=True)
    group = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    for bits, dib in images:
        image_id = IMAGE_IDS[bits]
        (resource_dir / f"icon-{image_id}-{bits}bpp.bin").write_bytes(dib)
        group += directory_entry(width, height, bits, len(dib)) + struct.pack("<H", image_id)
    (resource_dir / f"icon-group-{GROUP_ID}.bin").write_bytes(bytes(group))


if __name__ == "__main__":
    main(sys.argv)
