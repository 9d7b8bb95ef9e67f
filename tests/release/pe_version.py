"""Prints what a Windows program's headers, version resource and icon say of it,
one "Name: value" a line.

    /usr/bin/python3 tests/release/pe_version.py charset.exe
"""
import struct
import sys

import pefile

pe = pefile.PE(sys.argv[1])
fixed = pe.VS_FIXEDFILEINFO[0]
print("Machine: %s" % pefile.MACHINE_TYPE[pe.FILE_HEADER.Machine])
print("FixedFileVersion: %d.%d.%d.%d" % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                        fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF))
print("TimeDateStamp: %d" % pe.FILE_HEADER.TimeDateStamp)
print("Symbols: %d" % pe.FILE_HEADER.NumberOfSymbols)
print("Subsystem: %s" % pefile.SUBSYSTEM_TYPE[pe.OPTIONAL_HEADER.Subsystem])
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            for key, value in sorted(table.entries.items()):
                print("%s: %s" % (key.decode(), value.decode()))
# The sizes of the icon's images, from each image's own header.
sizes = []
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if kind.id == pefile.RESOURCE_TYPE["RT_ICON"]:
        for image in kind.directory.entries:
            data = image.directory.entries[0].data.struct
            sizes.append(struct.unpack_from("<i", pe.get_data(data.OffsetToData, data.Size), 4)[0])
print("Icon: %s" % " ".join(str(size) for size in sorted(sizes)))
