"""Checks the programs' icon, in a .ico file or in a Windows program's
resources, as Windows reads it, and prints what differs (nothing when all
holds): the icon directory (ICONDIR, or a program's GRPICONDIR) lists the
16, 32 and 48 pixel images, each's width, height, planes, bits and size as
its image says; each image is a 32-bit BITMAPINFOHEADER bitmap of its size
(height counted twice, colour and mask), uncompressed, opaque, and pixel for
pixel the drawing in icon/SIZE.txt beside this file: '#' the dark lines
(#404060), 'h' the headers' shade (#E0D890), '.' the page's yellow
(#FFFFC0).

    /usr/bin/python3 tests/release/icon_check.py FILE
"""
import os
import struct
import sys

COLOURS = {"#": (0x40, 0x40, 0x60), "h": (0xE0, 0xD8, 0x90), ".": (0xFF, 0xFF, 0xC0)}
SIZES = (16, 32, 48)
problems = []


def expect(good, what):
    if not good:
        problems.append(what)


def directory(data, entry_size):
    """(width, height, colours, planes, bits, bytes, offset or id) a row."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    expect((reserved, kind) == (0, 1), f"the directory's header is {reserved}, {kind}, not 0, 1 (an icon)")
    form = "<BBBBHHIH" if entry_size == 14 else "<BBBBHHII"
    return [struct.unpack_from(form, data, 6 + entry_size * i) for i in range(count)]


def check_image(size, entry, dib):
    width, height, colours, _, planes, bits, length, _ = entry
    # A byte of 0 in the directory means 256 pixels.
    expect((width or 256, height or 256, colours, planes, bits) == (size, size, 0, 1, 32),
           f"{size}: the directory says {width}x{height}, {colours} colours, {planes} planes, {bits} bits")
    expect(length == len(dib), f"{size}: the directory gives {length} bytes, the image has {len(dib)}")
    header, w, h, planes, bits, compression = struct.unpack_from("<IiiHHI", dib, 0)
    expect((header, w, h, planes, bits, compression) == (40, size, 2 * size, 1, 32, 0),
           f"{size}: the bitmap header says {header}, {w}x{h}, {planes} planes, {bits} bits, "
           f"compression {compression}")
    mask_row = ((size + 31) // 32) * 4
    expect(len(dib) == 40 + size * size * 4 + mask_row * size, f"{size}: the image is {len(dib)} bytes")
    expect(dib[40 + size * size * 4:] == bytes(mask_row * size), f"{size}: the mask is not all opaque")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "icon", f"{size}.txt")) as f:
        drawing = f.read().split()
    for y, row in enumerate(drawing):
        for x, mark in enumerate(row):
            at = 40 + ((size - 1 - y) * size + x) * 4  # bottom row first
            blue, green, red, alpha = dib[at:at + 4]
            if (red, green, blue, alpha) != COLOURS[mark] + (0xFF,):
                problems.append(f"{size}: pixel ({x}, {y}) is #{red:02X}{green:02X}{blue:02X} alpha {alpha}, "
                                f"not #%02X%02X%02X" % COLOURS[mark])


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    images = []
    if data[:2] == b"MZ":
        import pefile
        pe = pefile.PE(data=data)
        resources = {kind.id: kind for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries}

        def resource(entry):
            found = entry.directory.entries[0].data.struct
            return pe.get_data(found.OffsetToData, found.Size)
        icons = {entry.id: resource(entry) for entry in resources[pefile.RESOURCE_TYPE["RT_ICON"]].directory.entries}
        groups = resources[pefile.RESOURCE_TYPE["RT_GROUP_ICON"]].directory.entries
        expect(len(groups) == 1, f"{len(groups)} icon groups, not one")
        for entry in directory(resource(groups[0]), 14):
            images.append((entry, icons.get(entry[7], b"")))
    else:
        for entry in directory(data, 16):
            images.append((entry, data[entry[7]:entry[7] + entry[6]]))
    expect(sorted(e[0] or 256 for e, _ in images) == list(SIZES),
           f"the images are {sorted(e[0] for e, _ in images)} pixels wide, not {list(SIZES)}")
    for entry, dib in images:
        if (entry[0] or 256) in SIZES and len(dib) >= 40:
            check_image(entry[0] or 256, entry, dib)
    print("\n".join(problems[:20]))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main(sys.argv[1])
