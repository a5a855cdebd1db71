#!/usr/bin/env python3
"""Writes the Windows programs' icon from the window icon (src/qt/popuran.xpm), so that every
front end shows the same picture. The build runs it; the icon is never edited by hand.

    make-ico.py XPM OUT_ICO

The icon holds the sizes Windows asks for at the usual scales (16, 24, 32 and 48 for lists,
title bars and the task bar at 100 to 150 %, 256 for Explorer's large views) in 32-bit colour
with alpha. The sizes up to 48 are uncompressed bitmaps, which every Windows reads; the 256
one is a PNG, as Windows has stored large icons since Vista, which keeps the file small.
"""
import struct
import sys
from pathlib import Path

from xpm import png, read_xpm, rgba_pixels, scaled

SIZES = (16, 24, 32, 48, 256)
# Sizes at and above this go in as PNG.
PNG_FROM = 256


def bitmap(picture):
    """An icon image: the header of a bottom-up 32-bit bitmap of twice the height (colour and
    mask), the BGRA rows, then the 1-bit mask that older renderers draw transparency with."""
    height, width = len(picture), len(picture[0])
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(picture) for (r, g, b, a) in row)
    mask_stride = (width + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(picture):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def ico(picture):
    images = []
    for size in SIZES:
        image = scaled(picture, size)
        images.append((size, png(image) if size >= PNG_FROM else bitmap(image)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in images:
        # A width or height of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-ico.py XPM OUT_ICO")
    source, out = Path(sys.argv[1]), Path(sys.argv[2])
    _, _, pixels = read_xpm(source)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(ico(rgba_pixels(pixels)))


if __name__ == "__main__":
    main()
