"""Reads the window's icon (src/qt/popuran.xpm), the one picture the other icons are made from,
and scales it to the sizes those icons need.

The 32 x 32 picture is drawn on a pixel grid, so larger sizes keep its pixels square and sharp:
each size is the picture enlarged by a whole number and then, where the size is not a multiple
of 32 (16, 24, 48), reduced by averaging blocks of pixels (colours weighted by their opacity).
"""
import math
import re
import struct
import sys
import zlib


def read_xpm(path):
    """Width, height and rows of pixels: "#RRGGBB" strings, None where transparent."""
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', path.read_text(encoding="utf-8"))
    width, height, ncolours, cpp = (int(v) for v in strings[0].split()[:4])
    colours = {}
    for line in strings[1 : 1 + ncolours]:
        key, fields = line[:cpp], line[cpp:].split()
        value = fields[fields.index("c") + 1]
        colours[key] = None if value.lower() == "none" else value
    rows = strings[1 + ncolours : 1 + ncolours + height]
    pixels = [[colours[row[x * cpp : (x + 1) * cpp]] for x in range(width)] for row in rows]
    return width, height, pixels


def to_rgb(value):
    if not re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
        sys.exit(f"unsupported XPM colour {value!r}: use #RRGGBB")
    return tuple(int(value[i : i + 2], 16) for i in (1, 3, 5))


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
