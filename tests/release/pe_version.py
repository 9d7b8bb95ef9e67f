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
header = pe.OPTIONAL_HEADER
print("Versions of the system, the subsystem and the image: %d.%d %d.%d %d.%d" % (
    header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion, header.MajorSubsystemVersion,
    header.MinorSubsystemVersion, header.MajorImageVersion, header.MinorImageVersion))
print("Characteristics: %s" % " ".join(
    name[len("IMAGE_FILE_"):] for name, _ in sorted(pefile.retrieve_flags(pefile.IMAGE_CHARACTERISTICS, "IMAGE_FILE_"))
    if getattr(pe.FILE_HEADER, name)))
print("DllCharacteristics: %s" % " ".join(
    name[len("IMAGE_DLLCHARACTERISTICS_"):]
    for name, _ in sorted(pefile.retrieve_flags(pefile.DLL_CHARACTERISTICS, "IMAGE_DLLCHARACTERISTICS_"))
    if getattr(header, name)))
# What it calls: the libraries it imports, and any call of 32-bit file
# offsets or times, which a file past 2 GiB or a date past 2038 defeats.
imports = {entry.dll.decode().lower(): [i.name.decode() for i in entry.imports if i.name]
           for entry in pe.DIRECTORY_ENTRY_IMPORT}
print("Imports: %s" % " ".join(sorted(imports)))
narrow = {"SetFilePointer", "GetFileSize", "_lseek", "_tell", "_filelength", "_fstat", "_stat", "_fstat32",
          "_stat32", "_time32", "time", "_ftime", "_ftime32", "_localtime32", "_gmtime32", "_mktime32",
          "localtime", "gmtime", "mktime", "_findfirst", "_findfirst32", "_findnext", "_findnext32", "_utime",
          "_utime32", "fseek", "ftell", "_chsize"}
print("32-bit offset and time calls: %s" % (
    " ".join(sorted(n for names in imports.values() for n in names if n in narrow)) or "none"))
fixed_product = "%d.%d.%d.%d" % (fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                                 fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF)
print("FixedProductVersion: %s" % fixed_product)
print("FileFlags, FileOS, FileType: 0x%x 0x%x 0x%x" % (fixed.FileFlags, fixed.FileOS, fixed.FileType))
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            print("StringTable: %s" % table.LangID.decode())
            for key, value in sorted(table.entries.items()):
                print("%s: %s" % (key.decode(), value.decode()))
    elif info.Key == b"VarFileInfo":
        for var in info.Var:
            for key, value in var.entry.items():
                print("%s: %s" % (key.decode(), value))
# The sizes of the icon's images, from each image's own header.
sizes = []
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if kind.id == pefile.RESOURCE_TYPE["RT_ICON"]:
        for image in kind.directory.entries:
            data = image.directory.entries[0].data.struct
            sizes.append(struct.unpack_from("<i", pe.get_data(data.OffsetToData, data.Size), 4)[0])
print("Icon: %s" % " ".join(str(size) for size in sorted(sizes)))
