#!/usr/bin/env python3
"""Writes the desktop's icons of the window program from its window icon (src/qt/popuran.xpm),
in the hicolor theme's layout under OUT_DIR: a PNG for each size desktops look for, and a
scalable SVG. The build runs it; the icons are never edited by hand.

    make-desktop-icons.py XPM OUT_DIR NAME

Each PNG is the picture scaled as xpm.scaled scales it, pixels kept square and sharp.
"""
import sys
from pathlib import Path

from xpm import png, read_xpm, rgba_pixels, scaled

SIZES = (16, 32, 48, 64, 128, 256)


def svg(width, height, pixels):
    # One rectangle per run of equal pixels in a row, on a grid of the picture's own pixels.
    rects = []
    for y, row in enumerate(pixels):
        x = 0
        while x < width:
            end = x
            while end < width and row[end] == row[x]:
                end += 1
            if row[x] is not None:
                rects.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" '
                             f'fill="{row[x].upper()}"/>')
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">\n' +
            "\n".join(rects) + "\n</svg>\n")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make-desktop-icons.py XPM OUT_DIR NAME")
    source, out, name = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    width, height, pixels = read_xpm(source)
    picture = rgba_pixels(pixels)
    for size in SIZES:
        folder = out / "hicolor" / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{name}.png").write_bytes(png(scaled(picture, size)))
    folder = out / "hicolor" / "scalable" / "apps"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"{name}.svg").write_text(svg(width, height, pixels), encoding="utf-8")


if __name__ == "__main__":
    main()
