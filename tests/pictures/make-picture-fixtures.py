#!/usr/bin/env python3
"""Writes the small pictures of tests/data/pictures that tests/pictures/PictureFixtureTest.cpp
reads on every build: one PNG for each colour type, bit depth, transparency and interlacing that
PNG allows, two bitmaps and one JPEG. The PNG files are put together here chunk by chunk (each
row with another of the five filters), so they depend on no encoder; the JPEG is written by
ImageMagick's convert from a gradient made here; its expected pixels are libjpeg's decoding of
it (through convert), which other decoders must come close to.

It also works out, independently of any decoder, the 8-bit RGBA pixels the reader must give
(16-bit samples rounded to the nearest v * 255 / 65535, low depths widened by repeating their
bits, tRNS keys compared at the file's own depth) and prints the test's table of their SHA-256
digests.

Run it only to change the pictures:  python3 tests/pictures/make-picture-fixtures.py
"""
import hashlib
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
OUT = ROOT / "tests" / "data" / "pictures"

GRAY, RGB, PALETTE, GRAY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GRAY: 1, RGB: 3, PALETTE: 1, GRAY_ALPHA: 2, RGBA: 4}

# 16-bit samples whose rounding to 8 bits differs from taking their high byte, or sits on the
# edge between two values; the generated samples are mixed with these.
AWKWARD_16 = [0x0000, 0xFFFF, 0xFF00, 0x00FF, 0x807F, 0x7F80, 0x8080, 0x0080, 0xFE80, 0x017F]


class Noise:
    """A small reproducible generator (xorshift), so the pictures do not change between runs."""

    def __init__(self, seed):
        self.state = (seed * 2654435761) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def sample(self, depth):
        if depth == 16 and self.next() % 3 == 0:
            return AWKWARD_16[self.next() % len(AWKWARD_16)]
        return self.next() % (1 << depth)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def pack_row(pixels, depth):
    """One row of samples (tuples) as the file's bytes: big-endian, low depths packed from the
    top bit down and the last byte filled with zero bits."""
    samples = [s for p in pixels for s in p]
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        group = samples[i : i + per_byte]
        for j, s in enumerate(group):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, step, first_filter):
    """Each row prefixed with its filter type, the types taken in turn from first_filter."""
    out = bytearray()
    previous = bytes(len(rows[0])) if rows else b""
    for i, row in enumerate(rows):
        kind = (first_filter + i) % 5
        filtered = bytearray()
        for x, value in enumerate(row):
            left = row[x - step] if x >= step else 0
            up = previous[x]
            up_left = previous[x - step] if x >= step else 0
            predictor = [0, left, up, (left + up) // 2, paeth(left, up, up_left)][kind]
            filtered.append((value - predictor) & 0xFF)
        out.append(kind)
        out += filtered
        previous = row
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def image_data(pixels, colour, depth, interlaced, first_filter):
    bits = CHANNELS[colour] * depth
    step = max(1, bits // 8)
    if not interlaced:
        return filter_rows([pack_row(r, depth) for r in pixels], step, first_filter)
    out = b""
    height, width = len(pixels), len(pixels[0])
    for x0, y0, dx, dy in ADAM7:
        rows = [pack_row([pixels[y][x] for x in range(x0, width, dx)], depth)
                for y in range(y0, height, dy)]
        rows = [r for r in rows if r]
        if rows:
            out += filter_rows(rows, step, first_filter)
    return out


def write_png(path, pixels, colour, depth, interlaced=False, palette=None, trns=None):
    height, width = len(pixels), len(pixels[0])
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                       1 if interlaced else 0))
    if palette is not None:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        if colour == PALETTE:
            data += chunk(b"tRNS", bytes(trns))
        else:
            data += chunk(b"tRNS", b"".join(struct.pack(">H", v) for v in trns))
    compressed = zlib.compress(image_data(pixels, colour, depth, interlaced, width % 5), 9)
    # Two IDAT chunks, as large files have many.
    half = len(compressed) // 2
    data += chunk(b"IDAT", compressed[:half]) + chunk(b"IDAT", compressed[half:])
    data += chunk(b"IEND", b"")
    path.write_bytes(data)


def to8(value, depth):
    if depth == 16:
        return (value * 255 + 32895) >> 16
    return value * 255 // ((1 << depth) - 1)


def expected_rgba(pixels, colour, depth, palette=None, trns=None):
    """The 8-bit RGBA rows the reader gives, top first, as one byte string."""
    out = bytearray()
    for row in pixels:
        for p in row:
            if colour == PALETTE:
                index = p[0]
                rgb = palette[index] if index < len(palette) else (0, 0, 0)
                alpha = trns[index] if trns is not None and index < len(trns) else 255
                out += bytes(rgb) + bytes([alpha])
                continue
            colour_samples = p[:3] if colour in (RGB, RGBA) else p[:1] * 3
            alpha = 255
            if colour in (GRAY_ALPHA, RGBA):
                alpha = to8(p[-1], depth)
            elif trns is not None:
                # The key is compared at the file's depth; below 16 bits only its low bits count.
                mask = (1 << depth) - 1 if depth < 16 else 0xFFFF
                key = [v & mask for v in trns] * (3 if colour == GRAY else 1)
                if list(colour_samples) == key:
                    alpha = 0
            out += bytes(to8(s, depth) for s in colour_samples) + bytes([alpha])
    return bytes(out)


def make_pixels(width, height, colour, depth, seed, palette_size=None):
    noise = Noise(seed)
    channels = CHANNELS[colour]
    rows = []
    for _ in range(height):
        row = []
        for _ in range(width):
            if colour == PALETTE:
                row.append((noise.next() % palette_size,))
            else:
                row.append(tuple(noise.sample(depth) for _ in range(channels)))
        rows.append(row)
    return rows


def place(pixels, spots):
    """Puts given samples at given places (the key colour and its near misses)."""
    for (x, y), value in spots.items():
        pixels[y][x] = value
    return pixels


def make_palette(count, seed):
    noise = Noise(seed)
    return [(noise.next() % 256, noise.next() % 256, noise.next() % 256) for _ in range(count)]


def png_cases():
    """(name, pixels, colour, depth, interlaced, palette, trns)"""
    cases = []
    seed = 1
    for depth in (1, 2, 4, 8, 16):
        cases.append((f"gray-{depth}", make_pixels(4 + depth % 5 + 1, 3, GRAY, depth, seed),
                      GRAY, depth, False, None, None))
        seed += 1
    # A gray key, the key colour placed twice, and for 16 bits a sample with the key's high
    # byte that must stay opaque.
    for depth, key, near in ((1, 1, None), (2, 2, 3), (4, 5, 4), (8, 0x9A, 0x9B),
                             (16, 0x1234, 0x1200)):
        spots = {(0, 0): (key,), (3, 2): (key,)}
        if near is not None:
            spots[(1, 1)] = (near,)
        pixels = place(make_pixels(7, 3, GRAY, depth, seed), spots)
        cases.append((f"gray-{depth}-trns", pixels, GRAY, depth, False, None, [key]))
        seed += 1
    for depth in (8, 16):
        cases.append((f"gray-alpha-{depth}", make_pixels(6, 3, GRAY_ALPHA, depth, seed),
                      GRAY_ALPHA, depth, False, None, None))
        seed += 1
        cases.append((f"rgb-{depth}", make_pixels(5, 4, RGB, depth, seed), RGB, depth, False,
                      None, None))
        seed += 1
        cases.append((f"rgba-{depth}", make_pixels(6, 3, RGBA, depth, seed), RGBA, depth, False,
                      None, None))
        seed += 1
    for depth, key, near in ((8, (0x10, 0x80, 0xF0), (0x10, 0x80, 0xF1)),
                             (16, (0x1234, 0xABCD, 0x00FF), (0x1234, 0xABCD, 0x0000))):
        pixels = place(make_pixels(7, 3, RGB, depth, seed),
                       {(0, 0): key, (4, 1): key, (6, 2): near, (2, 2): key[:2] + (key[0],)})
        cases.append((f"rgb-{depth}-trns", pixels, RGB, depth, False, None, list(key)))
        seed += 1
    for depth in (1, 2, 4, 8):
        size = min(1 << depth, 1 + (1 << depth) * 3 // 4) if depth > 1 else 2
        palette = make_palette(size, seed)
        width = (9, 7, 6, 5)[(1, 2, 4, 8).index(depth)]
        pixels = make_pixels(width, 3 + depth % 3, PALETTE, depth, seed, size)
        cases.append((f"palette-{depth}", pixels, PALETTE, depth, False, palette, None))
        seed += 1
        # tRNS shorter than the palette: the entries past it stay opaque.
        noise = Noise(seed)
        trns = [0] + [noise.next() % 256 for _ in range(max(0, size - 2))]
        pixels = make_pixels(width, 4, PALETTE, depth, seed, size)
        pixels[0][0] = (0,)
        pixels[1][1] = (size - 1,)
        cases.append((f"palette-{depth}-trns", pixels, PALETTE, depth, False, palette, trns))
        seed += 1
    # Interlaced: every pass has pixels at 9 x 7.
    cases.append(("gray-2-interlaced", make_pixels(9, 7, GRAY, 2, seed), GRAY, 2, True, None,
                  None))
    seed += 1
    cases.append(("rgb-16-interlaced", make_pixels(9, 7, RGB, 16, seed), RGB, 16, True, None,
                  None))
    seed += 1
    cases.append(("rgba-8-interlaced", make_pixels(9, 7, RGBA, 8, seed), RGBA, 8, True, None,
                  None))
    seed += 1
    palette = make_palette(11, seed)
    cases.append(("palette-4-trns-interlaced", make_pixels(9, 7, PALETTE, 4, seed, 11), PALETTE,
                  4, True, palette, [0, 64, 128, 255, 32]))
    seed += 1
    pixels = place(make_pixels(9, 7, GRAY, 16, seed), {(0, 0): (0x8001,), (8, 6): (0x8001,)})
    cases.append(("gray-16-trns-interlaced", pixels, GRAY, 16, True, None, [0x8001]))
    return cases


def bitmap_8bit_bottom_up(path):
    """7 x 5, 8 bits with a table of 12 colours, rows stored bottom first."""
    width, height, count = 7, 5, 12
    table = make_palette(count, 101)
    noise = Noise(102)
    indices = [[noise.next() % count for _ in range(width)] for _ in range(height)]
    stride = (width + 3) // 4 * 4
    pixels = b"".join(bytes(r) + bytes(stride - width) for r in reversed(indices))
    offset = 14 + 40 + 4 * count
    data = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    data += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835,
                        count, 0)
    data += b"".join(bytes((b, g, r, 0)) for r, g, b in table) + pixels
    path.write_bytes(data)
    return b"".join(bytes(table[i]) + b"\xff" for r in indices for i in r)


def bitmap_32bit_alpha_top_down(path):
    """6 x 4, 32 bits with an alpha mask in a 124-byte header, rows stored top first."""
    width, height = 6, 4
    noise = Noise(103)
    pixels = [[tuple(noise.next() % 256 for _ in range(4)) for _ in range(width)]
              for _ in range(height)]
    body = b"".join(bytes((b, g, r, a)) for row in pixels for r, g, b, a in row)
    offset = 14 + 124
    data = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    header = struct.pack("<IiiHHIIiiII", 124, width, -height, 1, 32, 3, len(body), 2835, 2835,
                         0, 0)
    header += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<I", 0x73524742)  # LCS_sRGB
    header += bytes(124 - len(header))
    data += header + body
    path.write_bytes(data)
    return b"".join(bytes(p) for row in pixels for p in row)


def jpeg_gradient(x, y):
    """The picture behind the JPEG fixture: gentle slopes, so that decoders which upsample the
    halved colour planes in different ways still come within a step or two of each other."""
    return (40 + x * 6, 60 + y * 5, 200 - x * 3 - y * 4)


def write_jpeg(path):
    """16 x 16, colour, 4:2:0 as cameras write it, through a PPM made here."""
    size = 16
    ppm = b"P6 16 16 255\n" + b"".join(bytes(jpeg_gradient(x, y)) for y in range(size)
                                       for x in range(size))
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder) / "gradient.ppm"
        source.write_bytes(ppm)
        subprocess.run(["convert", str(source), "-strip", "-sampling-factor", "2x2",
                        "-quality", "95", "jpeg:" + str(path)], check=True)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    rows = []
    for name, pixels, colour, depth, interlaced, palette, trns in png_cases():
        write_png(OUT / f"{name}.png", pixels, colour, depth, interlaced, palette, trns)
        rgba = expected_rgba(pixels, colour, depth, palette, trns)
        alpha = colour in (GRAY_ALPHA, RGBA) or trns is not None
        rows.append((f"{name}.png", len(pixels[0]), len(pixels), alpha, "Png", rgba))
    rgba = bitmap_8bit_bottom_up(OUT / "bitmap-8-bottom-up.bmp")
    rows.append(("bitmap-8-bottom-up.bmp", 7, 5, False, "Bitmap", rgba))
    rgba = bitmap_32bit_alpha_top_down(OUT / "bitmap-32-alpha-top-down.bmp")
    rows.append(("bitmap-32-alpha-top-down.bmp", 6, 4, True, "Bitmap", rgba))
    write_jpeg(OUT / "gradient-420.jpg")
    decoded = subprocess.run(["convert", str(OUT / "gradient-420.jpg"), "-depth", "8", "rgb:-"],
                             check=True, capture_output=True).stdout
    for name, width, height, alpha, kind, rgba in rows:
        assert len(rgba) == width * height * 4, name
        digest = hashlib.sha256(rgba).hexdigest()
        print(f'    {{"{name}", {width}, {height}, {str(alpha).lower()}, TPictureFormat::{kind},\n'
              f'     "{digest}"}},')
    print("JPEG, RGB rows in halves:")
    for y in range(16):
        row = decoded[y * 48 : (y + 1) * 48]
        print(f'    "{row[:24].hex()}", "{row[24:].hex()}",')
    return 0


if __name__ == "__main__":
    sys.exit(main())
