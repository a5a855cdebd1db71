"""Reads the window's icon (src/qt/popuran.xpm), the one picture the other icons are made from."""
import re
import sys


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
