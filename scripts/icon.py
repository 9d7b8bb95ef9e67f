#!/usr/bin/python3
"""Draws the programs' icon, a small picture of the page's grid, and writes
it as a Windows .ico holding it at 16, 32 and 48 pixels:

    python3 scripts/icon.py OUTPUT.ico

The drawing is this file: the page's pale yellow, a dark frame, and a grid
of as many cells as fit (5 by 5 at 16 pixels, 15 by 15 at 48), its top row
and left column shaded as the page's headers are. The same bytes on
every run.
"""
import struct
import sys

SIZES = (16, 32, 48)
PAGE = (0xFF, 0xFF, 0xC0)     # the page's background, #FFFFC0
HEADER = (0xE0, 0xD8, 0x90)   # the header row and column, a shade darker
LINE = (0x40, 0x40, 0x60)     # frame and grid


def pixels(size):
    """Rows of (red, green, blue), top row first: cells of two pixels inside
    lines of one, as many as fit, the frame taking what is left over."""
    cells = (size - 1) // 3
    start = (size - (cells * 3 + 1)) // 2
    end = start + cells * 3
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            inside = start < x < end and start < y < end
            if not inside or (x - start) % 3 == 0 or (y - start) % 3 == 0:
                row.append(LINE)
            elif x < start + 3 or y < start + 3:
                row.append(HEADER)
            else:
                row.append(PAGE)
        rows.append(row)
    return rows


def bitmap(size):
    """One icon image: a 32-bit bitmap, bottom row first, then its mask."""
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, 0xFF)) for row in reversed(pixels(size)) for r, g, b in row)
    mask = bytes(((size + 31) // 32) * 4 * size)  # every pixel opaque
    return info + colour + mask


def ico():
    images = [bitmap(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def write(path):
    with open(path, "wb") as f:
        f.write(ico())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write(sys.argv[1])
