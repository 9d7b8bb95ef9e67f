#!/usr/bin/env bash
# Checks the release artifacts that scripts/package.sh left in dist/: what
# each one holds, and that its program, run from the artifact itself, writes
# the exact page (an arm64 one under qemu-user, a Windows one under Wine).
# lintian and hardening-check judge the Debian packages, mandoc the man page,
# the Windows programs must carry their version resource, and SHA256SUMS must
# hold for every other artifact.
#   bash tests/release/check_artifacts.sh VERSION
set -euo pipefail
cd "$(dirname "$0")/../.."
version=$1
golden=$PWD/tests/golden/SET0400-04FF.htm
win32=charset-$version-win32
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX=$PWD/build/wineprefix WINEDLLOVERRIDES="mscoree,mshtml="

source tests/checks.bash
declare -A depends
# Runs "COMMAND... 04" in a fresh folder: the page must be the golden one,
# nothing printed, status 0.
writes_the_page() {
  local what=$1
  shift
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  local out status=0
  out=$(cd "$dir" && "$@" 04) || status=$?
  if [[ $status == 0 && -z $out ]] && cmp -s "$dir/SET0400-04FF.htm" "$golden"; then
    ok "$what writes the exact page"
  else
    fail "$what: status $status, printed '$out', page $(cmp "$dir/SET0400-04FF.htm" "$golden" 2>&1)"
  fi
}

echo "-- man page"
same "mandoc finds nothing in charset.1" "" "$(mandoc -T lint -W warning build/release/charset.1 2>&1)"
same "charset.1 names the version" ".Os charset $version" "$(grep '^\.Os' build/release/charset.1)"

# How each processor's programs are started here.
declare -A starter=([amd64]="" [arm64]="qemu-aarch64-static" [x86_64]="" [aarch64]="qemu-aarch64-static")
declare -A machine=([x86_64]="Advanced Micro Devices X86-64" [aarch64]="AArch64")

for arch in amd64 arm64; do
  deb=dist/charset_${version}_$arch.deb
  echo "-- $deb"
  if lintian --fail-on error,warning --info "$deb" >"$work/lintian.txt" 2>&1; then
    ok "lintian passes"
  else
    fail "lintian"
  fi
  cat "$work/lintian.txt"
  dpkg-deb -x "$deb" "$work/deb-$arch"
  same "the package holds the program, its man page and copyright" \
    "./usr/bin/charset
./usr/share/doc/charset/README.md.gz
./usr/share/doc/charset/changelog.gz
./usr/share/doc/charset/copyright
./usr/share/man/man1/charset.1.gz" \
    "$(cd "$work/deb-$arch" && find . -type f | sort)"
  if hardening-check --nocfprotection "$work/deb-$arch/usr/bin/charset" >"$work/hardening.txt"; then
    ok "hardening-check passes"
  else
    fail "hardening-check"
  fi
  cat "$work/hardening.txt"
  same "the packaged program is linked dynamically, against the C and C++ libraries" \
    "libc.so.6
libstdc++.so.6" \
    "$(readelf -d "$work/deb-$arch/usr/bin/charset" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' |
      grep -E '^libc\.|^libstdc' | sort)"
  same "its dependencies come from the libraries it needs, with the names every system has" \
    "libc6 libgcc-s1 libstdc++6" \
    "$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/^ *([^ ]+).*/\1/' | sort | xargs)"
  depends[$arch]=$(dpkg-deb -f "$deb" Depends)
  # shellcheck disable=SC2086 # the starter is no word or one
  writes_the_page "the $arch package's charset" ${starter[$arch]} "$work/deb-$arch/usr/bin/charset"
done
same "the arm64 package depends on what the amd64 one does" "${depends[amd64]}" "${depends[arm64]}"

for processor in x86_64 aarch64; do
  linux=charset-$version-linux-$processor
  echo "-- dist/$linux.tar.gz"
  same "the archive holds the program, man page, README and licence under one folder" \
    "drwxr-xr-x 0/0 $linux/
-rw-r--r-- 0/0 $linux/LICENSE
-rw-r--r-- 0/0 $linux/README.md
-rwxr-xr-x 0/0 $linux/charset
-rw-r--r-- 0/0 $linux/charset.1" \
    "$(tar -tvzf "dist/$linux.tar.gz" | awk '{print $1, $2, $6}')"
  tar -xzf "dist/$linux.tar.gz" -C "$work"
  same "the archive's program is static" "" "$(readelf -d "$work/$linux/charset" | grep NEEDED || true)"
  same "and stripped" "" "$(readelf -S "$work/$linux/charset" | grep symtab || true)"
  same "and for $processor" "${machine[$processor]}" \
    "$(readelf -h "$work/$linux/charset" | sed -n 's/^ *Machine: *//p')"
  # shellcheck disable=SC2086
  writes_the_page "the $processor archive's charset" ${starter[$processor]} "$work/$linux/charset"
done

echo "-- dist/$win32.zip"
same "the zip holds the programs, README and licence under one folder" \
  "$win32/LICENSE.txt
$win32/README.txt
$win32/charset.exe
$win32/charsetw.exe" \
  "$(unzip -Z1 "dist/$win32.zip")"
unzip -q "dist/$win32.zip" -d "$work"
for text in README.txt LICENSE.txt; do
  same "$text has CR LF line ends" "0" "$(grep -c -v $'\r$' "$work/$win32/$text" || true)"
done
declare -A subsystem=([charset]=IMAGE_SUBSYSTEM_WINDOWS_CUI [charsetw]=IMAGE_SUBSYSTEM_WINDOWS_GUI)
for program in charset charsetw; do
  same "$program.exe carries its version, no symbols or build time, and its subsystem" \
    "FixedFileVersion: $version.0
TimeDateStamp: 0
Symbols: 0
Subsystem: ${subsystem[$program]}
CompanyName: The charset authors
FileDescription: $program: charts a block of 256 Unicode code points as an HTML page
FileVersion: $version
InternalName: $program
LegalCopyright: Copyright (c) 2026 The charset authors. MIT License.
OriginalFilename: $program.exe
ProductName: charset
ProductVersion: $version" \
    "$(/usr/bin/python3 tests/release/pe_version.py "$work/$win32/$program.exe")"
  writes_the_page "the zip's $program.exe" wine "$work/$win32/$program.exe"
done

echo "-- dist/$win32.msi"
same "the installer carries the version and puts the four files in one folder" \
    "charset $version
INSTALLDIR charset
Programs INSTALLDIR
charset.exe Programs
charsetw.exe Programs
LICENSE.txt Programs
README.txt Programs" \
  "$({ msiinfo suminfo "dist/$win32.msi" | sed -n 's/^Subject: //p'
       msiinfo export "dist/$win32.msi" Directory | awk -F'\t' '$1 == "INSTALLDIR" {print $1, $3}'
       msiinfo export "dist/$win32.msi" Component | awk -F'\t' 'NR > 3 {print $1, $3}'
       msiinfo export "dist/$win32.msi" File | awk -F'\t' 'NR > 3 {print $1, $2}' | sort -f
     } | tr -d '\r')"

echo "-- dist/SHA256SUMS"
same "SHA256SUMS names every other artifact" "$(cd dist && ls | grep -v '^SHA256SUMS$')" \
  "$(awk '{print $2}' dist/SHA256SUMS)"
if (cd dist && sha256sum --quiet -c SHA256SUMS); then ok "sha256sum -c passes"; else fail "sha256sum -c"; fi

((failed == 0)) || { echo "Some release checks failed."; exit 1; }
echo "Every release artifact checks out."
