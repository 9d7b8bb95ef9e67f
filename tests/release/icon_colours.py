"""Prints, for each image of an icon (a .ico file, or the icon resources of a
Windows program), its size and the colour of four pixels as RGB hex: the
frame's top left corner, the first header cell's two on its diagonal and
the first page cell's, counted from the top left (the 48-pixel grid starts a
pixel in).

    /usr/bin/python3 tests/release/icon_colours.py FILE
"""
import struct
import sys


def colours(dib):
    """One image: a BITMAPINFOHEADER, then 32-bit pixels, bottom row first."""
    header, size = struct.unpack_from("<Ii", dib, 0)
    bits = struct.unpack_from("<H", dib, 14)[0]
    assert bits == 32, f"{bits}-bit image"

    def rgb(x, y):
        blue, green, red = dib[header + ((size - 1 - y) * size + x) * 4:][:3]
        return f"{red:02x}{green:02x}{blue:02x}"
    inset = 1 if size == 48 else 0
    return (f"{size}: {rgb(inset, inset)} {rgb(inset + 1, inset + 1)} {rgb(inset + 2, inset + 2)} "
            f"{rgb(inset + 4, inset + 4)}")


def images(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"MZ":
        import pefile
        pe = pefile.PE(data=data)
        for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if kind.id == pefile.RESOURCE_TYPE["RT_ICON"]:
                for image in kind.directory.entries:
                    entry = image.directory.entries[0].data.struct
                    yield pe.get_data(entry.OffsetToData, entry.Size)
        return
    count = struct.unpack_from("<H", data, 4)[0]
    for i in range(count):
        length, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        yield data[offset:offset + length]


for line in sorted((colours(dib) for dib in images(sys.argv[1])), key=lambda s: int(s.split(":")[0])):
    print(line)
