#!/usr/bin/env bash
# Builds the Windows zip and installer of a Windows target: the console and
# the windowed program, the README written for Windows, the licence and the
# notices of the libraries linked in, each text with CR LF line ends for
# Notepad; the zip holds them under one folder, the installer
# (msi/build.py) puts them into Program Files. What the programs' links
# took from others is resolved once (linked.py) into WORK/contents/, for
# the zip and the installer alike, which the notices and the bill of
# materials read.
#   bash scripts/release/windows.sh WORK DIST TARGET
set -euo pipefail
work=$1 dist=$2 target=$3
cd "$(dirname "$0")/../.."
source scripts/release/facts.bash
source scripts/release/pack.bash
zip=$(dist_name zip "$target")
msi=$(dist_name msi "$target")
folder=${zip%.zip}
build=$work/build-${preset[$target]}
# The linker strips the Windows programs: strip would stamp its own time.
build_preset "$work" "${preset[$target]}"
mkdir "$work/$folder"
cp "$work/${preset[$target]}-root/bin/"{charset,charsetw}.exe "$work/$folder/"
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
# The README names this release's own files.
sed "s/charset-VERSION-/charset-$version-/g" docs/README-windows.txt >"$work/README.txt"
crlf "$work/README.txt" "$work/$folder/README.txt"
crlf LICENSE "$work/$folder/LICENSE.txt"
mkdir -p "$work/contents"
linked=$work/contents/$zip
/usr/bin/python3 scripts/release/linked.py "$linked" "charset.exe=$build/charset.map" "charsetw.exe=$build/charsetw.map"
cp "$linked" "$work/contents/$msi"
/usr/bin/python3 scripts/release/notices.py "$work/$folder/THIRD-PARTY-NOTICES.txt" --crlf \
  --title "charset $version for Windows: third-party notices" "$linked"
normalise "$work/$folder" "$work/$folder/"*.exe
(cd "$work" && find "$folder" -type f | sort | zip -X -D -9 -q "$dist/$zip" -@)
/usr/bin/python3 scripts/release/msi/build.py "$version" "$work/$folder" "$dist/$msi" >/dev/null
