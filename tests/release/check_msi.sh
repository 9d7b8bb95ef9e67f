#!/usr/bin/env bash
# Checks the Windows installer in dist/ by its tables, against what must
# hold from release to release: its name, maker and upgrade code, per
# machine, nothing to modify and the programs' icon in the list of apps;
# one component per program, keyed by it, and one for the documents, each
# with its GUID; the programs' versions; the PATH entry; the icon pixel for
# pixel; the cabinet inside it, holding the very files of the zip. Its
# package code is the finished package's own. The installer as a user
# meets it, under Wine: msi_test.sh.
#   bash tests/release/check_msi.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
msi=dist/$(artifact msi win32)
echo "-- $msi"
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
# Its summary, every field as Windows' Properties dialog shows it (the
# package code, Revision number, below): an installation database of
# charset for 32-bit Windows in English, made and last saved at the
# release's time, needing Windows Installer 2.0, compressed with long file
# names, best opened read-only, by the msitools that built it.
same "it is charset $version by the charset authors, for 32-bit Windows, in English, of the release's time" \
  "Title: Installation Database
Subject: charset $version
Author: The charset authors
Keywords: Installer
Comments: Charts a block of 256 Unicode code points as an HTML page
Template: Intel;1033
Created: $(date -u -d "@$(release_epoch)" '+%a %b %e %H:%M:%S %Y')
Last saved: $(date -u -d "@$(release_epoch)" '+%a %b %e %H:%M:%S %Y')
Version: 200 (c8)
Source: 2 (2)
Application: msitools $(dpkg-query -W -f='${Version}' msitools | sed -E 's/^[0-9]+://; s/[-+~].*//')
Security: 2 (2)" "$(TZ=UTC msiinfo suminfo "$msi" | grep -v '^Revision number (UUID): ')"
same "with charset's upgrade code, per machine, nothing to modify, the programs' icon in the list of apps" \
  "ALLUSERS 1
ARPNOMODIFY 1
ARPPRODUCTICON charset.ico
Manufacturer The charset authors
ProductLanguage 1033
ProductName charset
ProductVersion $version
SecureCustomProperties WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED
UpgradeCode $msi_upgrade_code" \
  "$(table Property | awk -F'\t' '$1 != "ProductCode" {print $1, $2}' | LC_ALL=C sort)"
same "its upgrade finds older versions of charset by that code, and refuses newer ones" \
  "$msi_upgrade_code 0 $version
$msi_upgrade_code $version 0" \
  "$(table Upgrade | awk -F'\t' '{print $1, ($2 == "" ? 0 : $2), ($3 == "" ? 0 : $3)}' | sort)"
same "each program is a component of its own, keyed by it, the documents one more" \
  "$msi_components" \
  "$(table Component | awk -F'\t' '{print $1, $2, $6}' | sort | while read -r id guid key; do
       echo "$id $guid $key $(table File | awk -F'\t' -v c="$id" -v k="$key" '$2 == c && $1 != k {print $1}' |
         tr '\n' ' ')" | sed 's/ *$//'
     done)"
same "all of them in one folder, Program Files\\charset, the programs versioned" \
  "INSTALLDIR charset
LICENSE.txt LICENSE.txt
README.txt README.txt
THIRD_PARTY_NOTICES.txt THIRD-PARTY-NOTICES.txt
charset.exe charset.exe $version.0
charsetw.exe charsetw.exe $version.0" \
  "$(table Directory | awk -F'\t' '$1 == "INSTALLDIR" {print $1, $3}'
     table File | awk -F'\t' '{n = $3; sub(/^.*\|/, "", n); print $1, n, $5}' | sed 's/ *$//' | sort)"
same "it adds its folder to the system PATH with the console program, and takes it out at removal" \
  "PathEntry	=-*PATH	[~];[INSTALLDIR]	Console
RemoveEnvironmentStrings 3300
WriteEnvironmentStrings 5200" \
  "$(table Environment
     table InstallExecuteSequence | awk -F'\t' '$1 ~ /EnvironmentStrings$/ {print $1, $3}' | sort)"
# (Rows with their fields between bars.)
rows() { table "$1" | tr '\t' '|'; }
same "its one feature holds the three components; its folders are Program Files\\charset's" \
  "Complete||||2|1||0
Complete|Console
Complete|Documents
Complete|Windowed
INSTALLDIR|ProgramFilesFolder|charset
ProgramFilesFolder|TARGETDIR|.
TARGETDIR||SourceDir
NOT WIX_DOWNGRADE_DETECTED|A newer version of charset is already installed." \
  "$(rows Feature; rows FeatureComponents | sort; rows Directory | sort; rows LaunchCondition)"
msiinfo extract "$msi" Icon.charset.ico >"$work/charset.ico"
same "the icon it shows is the page's grid, pixel for pixel" "" \
  "$(/usr/bin/python3 tests/release/icon_check.py "$work/charset.ico")"
# The files come from the cabinet inside the package.
same "its one cabinet is inside it" "1 #charset.cab" "$(table Media | awk -F'\t' '{print $1, $4}')"
mkdir "$work/extracted" "$work/zip"
msiextract -C "$work/extracted" "$msi" >/dev/null
unzip -q -j "dist/$(artifact zip win32)" -d "$work/zip"
same "it installs the five files, the very ones the zip holds" "" \
  "$(diff -r "$work/zip" "$work/extracted/Program Files/charset" 2>&1)"
# Each file's row as Windows Installer reads it: its size, version and
# language (the programs'), vital, in the cabinet's order; and its hash, the
# MD5 of the file as four little-endian signed 32-bit numbers.
same "the File and MsiFileHash tables hold each file's own size and hash" \
  "$(n=0; for row in "charset.exe Console charset.exe" "charsetw.exe Windowed charsetw.exe" \
       "README.txt Documents README.txt" "LICENSE.txt Documents LICENSE.txt" \
       "THIRD_PARTY_NOTICES.txt Documents THIRD-PARTY-NOTICES.txt"; do
       read -r id component name <<<"$row"
       n=$((n + 1))
       versioned=("" "")
       [[ $name != *.exe ]] || versioned=("$version.0" 1033)
       echo "$id|$component|$name|$(stat -c %s "$work/zip/$name")|${versioned[0]}|${versioned[1]}|512|$n"
       echo "$id|0|$(/usr/bin/python3 -c 'import hashlib, struct, sys
print(*struct.unpack("<4i", hashlib.md5(open(sys.argv[1], "rb").read()).digest()), sep="|")' "$work/zip/$name")"
     done)" \
  "$(rows File | while IFS='|' read -r id _; do
       rows File | awk -F'|' -v f="$id" '$1 == f'
       rows MsiFileHash | awk -F'|' -v f="$id" '$1 == f'
     done)"
# The package code is the finished package's own: the same inputs give the
# same code, other bytes (another time, another file) another one.
package_code() {
  msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'
}
stage=$work/zip
/usr/bin/python3 scripts/release/msi/build.py "$version" "$stage" "$work/same.msi" >/dev/null
SOURCE_DATE_EPOCH=$(($(release_epoch) + 1)) \
  /usr/bin/python3 scripts/release/msi/build.py "$version" "$stage" "$work/later.msi" >/dev/null
echo >>"$stage/README.txt"
/usr/bin/python3 scripts/release/msi/build.py "$version" "$stage" "$work/other-file.msi" >/dev/null
codes=$(for file in "$msi" "$work/same.msi" "$work/later.msi" "$work/other-file.msi"; do
  package_code "$file"; done)
same "the same inputs give the same package, code and all" "" "$(cmp "$msi" "$work/same.msi")"
same "another time or another file gives another package code" 3 "$(sort -u <<<"$codes" | grep -c .)"
finish
