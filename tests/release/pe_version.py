"""Prints what a Windows program's headers and version resource say of it,
one "Name: value" a line.

    /usr/bin/python3 tests/release/pe_version.py charset.exe
"""
import sys

import pefile

pe = pefile.PE(sys.argv[1])
fixed = pe.VS_FIXEDFILEINFO[0]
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
