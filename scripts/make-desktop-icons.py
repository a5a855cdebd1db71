#!/usr/bin/env python3
"""Writes the desktop's icons of the window program from its window icon (src/qt/popuran.xpm),
in the hicolor theme's layout under OUT_DIR: a PNG for each size desktops look for, and a
scalable SVG. The build runs it; the icons are never edited by hand.

    make-desktop-icons.py XPM OUT_DIR NAME

The 32 x 32 picture is drawn on a pixel grid, so larger sizes keep its pixels square and sharp:
each size is the picture enlarged by a whole number and then, where the size is not a multiple
of 32 (16, 48), reduced by averaging blocks of pixels (colours weighted by their opacity).
"""
import math
import struct
import sys
import zlib
from pathlib import Path

from xpm import read_xpm, to_rgb

SIZES = (16, 32, 48, 64, 128, 256)


def rgba_pixels(pixels):
    return [[(0, 0, 0, 0) if v is None else to_rgb(v) + (255,) for v in row] for row in pixels]


def scaled(picture, size):
    height, width = len(picture), len(picture[0])
    common = math.lcm(width, size)
    up, down = common // width, common // size
    if height * up % down:
        sys.exit(f"cannot scale {width} x {height} to {size}")
    out = []
    for y in range(height * up // down):
        row = []
        for x in range(size):
            # The block of the enlarged picture that makes this pixel.
            block = [picture[(y * down + j) // up][(x * down + i) // up]
                     for j in range(down) for i in range(down)]
            alpha = sum(p[3] for p in block)
            if alpha == 0:
                row.append((0, 0, 0, 0))
                continue
            colour = tuple(round(sum(p[c] * p[3] for p in block) / alpha) for c in range(3))
            row.append(colour + (round(alpha / len(block)),))
        out.append(row)
    return out


def png(picture):
    height, width = len(picture), len(picture[0])

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in picture)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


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
