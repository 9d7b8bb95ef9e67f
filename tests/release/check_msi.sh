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
win32=charset-$version-win32
msi=dist/$win32.msi
echo "-- $msi"
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
same "it is charset $version by the charset authors, for 32-bit Windows, in English" \
  "Subject: charset $version
Author: The charset authors
Template: Intel;1033" "$(msiinfo suminfo "$msi" | grep -E '^(Subject|Author|Template): ')"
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
msiinfo extract "$msi" Icon.charset.ico >"$work/charset.ico"
same "the icon it shows is the page's grid, pixel for pixel" "" \
  "$(/usr/bin/python3 tests/release/icon_check.py "$work/charset.ico")"
# The files come from the cabinet inside the package.
same "its one cabinet is inside it" "1 #charset.cab" "$(table Media | awk -F'\t' '{print $1, $4}')"
mkdir "$work/extracted" "$work/zip"
msiextract -C "$work/extracted" "$msi" >/dev/null
unzip -q -j "dist/$win32.zip" -d "$work/zip"
same "it installs the five files, the very ones the zip holds" "" \
  "$(diff -r "$work/zip" "$work/extracted/Program Files/charset" 2>&1)"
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
