#!/usr/bin/env bash
# Checks the Windows zip in dist/: under one folder, the two programs
# (runnable), the README written for Windows, the licence and the notices,
# each text with CR LF line ends, every member at the release's time in UTC;
# the programs' version resource and icon, read as Windows reads them; the
# notices of the MinGW-w64 and GCC runtime code linked in; each program
# writes the exact page under Wine.
#   bash tests/release/check_zip.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
zip=dist/$(artifact zip win32)
win32=$(basename "$zip" .zip)
echo "-- $zip"
same "the zip holds the programs, README, licence and notices under one folder, programs runnable" \
  "-rw-r--r-- $win32/LICENSE.txt
-rw-r--r-- $win32/README.txt
-rw-r--r-- $win32/THIRD-PARTY-NOTICES.txt
-rwxr-xr-x $win32/charset.exe
-rwxr-xr-x $win32/charsetw.exe" \
  "$(zipinfo "$zip" | awk '$1 ~ /^-/ {print $1, $NF}')"
# A zip holds local times; a release's are its time in UTC, whatever zone
# it was packaged in.
at_release_time "its members" "$(/usr/bin/python3 -c '
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print("%04d-%02d-%02d %02d:%02d:%02d" % i.date_time, i.filename)' "$zip")" zip
# Every member as zip -X writes it on Unix, each field: made by zip 3.0 on
# Unix, needing 2.0 to extract, deflated at the best compression, with no
# extra field (no owner, no second time) and no comment; the programs
# executable, the texts marked as text; no comment on the whole zip.
same "each member holds plain fields: no owner, extra time or comment" \
  "zip comment ''
$win32/LICENSE.txt 3 30 20 2 8 b'' b'' 100644 1
$win32/README.txt 3 30 20 2 8 b'' b'' 100644 1
$win32/THIRD-PARTY-NOTICES.txt 3 30 20 2 8 b'' b'' 100644 1
$win32/charset.exe 3 30 20 2 8 b'' b'' 100755 0
$win32/charsetw.exe 3 30 20 2 8 b'' b'' 100755 0" \
  "$(/usr/bin/python3 -c '
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print("zip comment", repr(z.comment.decode()))
for i in z.infolist():
    print(i.filename, i.create_system, i.create_version, i.extract_version, i.flag_bits, i.compress_type,
          repr(i.extra), repr(i.comment), "%o" % (i.external_attr >> 16), i.internal_attr)' "$zip")"
unzip -q "$zip" -d "$work"
is_the_licence "LICENSE.txt" "$work/$win32/LICENSE.txt"
crlf() { sed 's/$/\r/' "$1"; }
is_its_source "LICENSE.txt, LICENSE with CR LF line ends," "$work/$win32/LICENSE.txt" \
  <(crlf "$(shipped_source)/LICENSE")
# The Windows README names the release's own files where its source says
# charset-VERSION-.
is_its_source "README.txt, docs/README-windows.txt for this release, with CR LF line ends," \
  "$work/$win32/README.txt" <(crlf "$(shipped_source)/docs/README-windows.txt" | sed "s/charset-VERSION-/charset-$version-/g")
same "README.txt is the README for Windows users" "charset for Windows" \
  "$(sed -n 1p "$work/$win32/README.txt" | tr -d '\r')"
same "README.txt is plain text: no Markdown table, heading or link" "" \
  "$(grep -n -E '^\|.*\|\r?$|^#|\]\(' "$work/$win32/README.txt" || true)"
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  same "$text has CR LF line ends" "0" "$(grep -c -v $'\r$' "$work/$win32/$text" || true)"
done
same "THIRD-PARTY-NOTICES.txt is the notices of this release's Windows programs" \
  "charset $version for Windows: third-party notices" "$(sed -n 1p "$work/$win32/THIRD-PARTY-NOTICES.txt" | tr -d '\r')"
mapfile -t packages < <(linked_packages win32)
/usr/bin/python3 tests/release/notices_check.py "$work/$win32/THIRD-PARTY-NOTICES.txt" "${packages[@]}" || failed=1
same "winpthreads' licence is among the MinGW-w64 runtime's" 1 \
  "$(grep -c -E '^- the MinGW-w64 runtime .*, .*\bMIT\b' "$work/$win32/THIRD-PARTY-NOTICES.txt")"
same "and its copyright notice is there" 1 \
  "$(tr -d '\r' <"$work/$win32/THIRD-PARTY-NOTICES.txt" | grep -c -x -F 'Files: mingw-w64-libraries/winpthreads/*')"
declare -A subsystem=([charset]=IMAGE_SUBSYSTEM_WINDOWS_CUI [charsetw]=IMAGE_SUBSYSTEM_WINDOWS_GUI)
for program in charset charsetw; do
  # Every header and version field as Windows reads it: for Windows NT 4.0
  # and later, with address-space randomisation and no execution of data,
  # linking only the system's own libraries (the compiler's runtime is
  # inside), in US English with the Windows Latin-1 code page.
  same "$program.exe carries its version, no symbols or build time, its subsystem, headers, calls and icon" \
    "Machine: ${header[win32]}
FixedFileVersion: $version.0
TimeDateStamp: 0
Symbols: 0
Subsystem: ${subsystem[$program]}
Versions of the system, the subsystem and the image: 4.0 4.0 0.0
Characteristics: 32BIT_MACHINE DEBUG_STRIPPED EXECUTABLE_IMAGE LINE_NUMS_STRIPPED LOCAL_SYMS_STRIPPED
DllCharacteristics: DYNAMIC_BASE NX_COMPAT
Imports: kernel32.dll msvcrt.dll user32.dll
32-bit offset and time calls: none
FixedProductVersion: $version.0
FileFlags, FileOS, FileType: 0x0 0x40004 0x1
StringTable: 040904E4
CompanyName: The charset authors
FileDescription: $program: charts a block of 256 Unicode code points as an HTML page
FileVersion: $version
InternalName: $program
LegalCopyright: Copyright (c) 2026 The charset authors. MIT License.
OriginalFilename: $program.exe
ProductName: charset
ProductVersion: $version
Translation: 0x0409 0x04e4
Icon: 16 32 48" \
    "$(/usr/bin/python3 tests/release/pe_version.py "$work/$win32/$program.exe")"
  same "$program.exe's icon is the page's grid, pixel for pixel, at each size" "" \
    "$(/usr/bin/python3 tests/release/icon_check.py "$work/$win32/$program.exe")"
  writes_the_page "the zip's $program.exe" ${runner[win32]} "$work/$win32/$program.exe"
done
finish
