#!/usr/bin/env python3
"""Writes a large PNG row by row, without holding it: a disc with a gradient on a transparent
(RGBA) or white (RGB, with "opaque") canvas.

usage: make-large-png.py WIDTH HEIGHT OUT.png [opaque]
"""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    alpha = len(sys.argv) < 5 or sys.argv[4] != "opaque"
    channels = 4 if alpha else 3
    background = b"\x00\x00\x00\x00" if alpha else b"\xff\xff\xff"
    cx, cy, r = width * 0.45, height * 0.55, min(width, height) * 0.3
    compressor = zlib.compressobj(6)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)))
        pending = bytearray()
        for y in range(height):
            row = bytearray(background * width)
            dy = y - cy
            if abs(dy) < r:
                half = int((r * r - dy * dy) ** 0.5)
                x0, x1 = max(0, int(cx - half)), min(width, int(cx + half))
                pixel = bytes([200, y * 255 // height, 90] + ([255] if alpha else []))
                row[x0 * channels:x1 * channels] = pixel * (x1 - x0)
            pending += b"\x00" + row
            if len(pending) > 1 << 22:
                data = compressor.compress(bytes(pending))
                pending = bytearray()
                if data:
                    out.write(chunk(b"IDAT", data))
        out.write(chunk(b"IDAT", compressor.compress(bytes(pending)) + compressor.flush()))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
