#!/usr/bin/env bash
# Regenerates the icon files of Lumen Memory Game from lumen-memory-game.svg:
#   hicolor/<S>x<S>/lumen-memory-game.png   PNG renderings for the desktop icon theme
#   lumen-memory-game.ico                   Windows icon (48 x 48, 8 and 32 bits per pixel)
#   ../resources/icon-*.bin                 the same images as raw resources for the .rc
#   ../web/icons/icon-<S>.png               the web page's home-screen icons (192, 512)
# Needs rsvg-convert (librsvg2-bin) and python3; icotool (icoutils) is used to
# show the result when it is installed. The outputs are committed, so building
# the program needs none of these tools. The output is deterministic.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
svg="$here/lumen-memory-game.svg"
resources="$here/../resources"
sizes=(16 22 24 32 48 64 128 256)

for tool in rsvg-convert python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make-icons.sh: $tool not found" >&2
        exit 1
    fi
done

for size in "${sizes[@]}"; do
    out="$here/hicolor/${size}x${size}"
    mkdir -p "$out"
    # rsvg-convert writes no time chunks, so the PNGs only change with the SVG.
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$out/lumen-memory-game.png" "$svg"
done

mkdir -p "$here/../web/icons"
for size in 192 512; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$here/../web/icons/icon-$size.png" "$svg"
done

python3 "$here/make_icon_resources.py" "$here/hicolor/48x48/lumen-memory-game.png" \
    "$here/lumen-memory-game.ico" "$resources"

if command -v icotool >/dev/null 2>&1; then
    icotool -l "$here/lumen-memory-game.ico"
fi
