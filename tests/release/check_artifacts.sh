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
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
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

# How each processor's programs are started here.
declare -A starter=([amd64]="" [arm64]="qemu-aarch64-static" [armhf]="qemu-arm-static -cpu cortex-a7"
                    [x86_64]="" [aarch64]="qemu-aarch64-static" [armv7l]="qemu-arm-static -cpu cortex-a7")
declare -A machine=([x86_64]="Advanced Micro Devices X86-64" [aarch64]="AArch64" [armv7l]="ARM")
declare -A debian_arch=([x86_64]=amd64 [aarch64]=arm64 [armv7l]=armhf)
# The glibc every static program links: the build machine's own.
glibc=$(dpkg-query -W -f='${Version}' libc6-dev:amd64)

for arch in amd64 arm64 armhf; do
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
# armhf's libgcc-s1 has its own oldest version for the symbols used.
names() { tr ',' '\n' <<<"$1" | sed -E 's/^ *([^ ]+).*/\1/' | xargs; }
same "the armhf package depends on the packages the amd64 one does" \
  "$(names "${depends[amd64]}")" "$(names "${depends[armhf]}")"

for processor in x86_64 aarch64 armv7l; do
  linux=charset-$version-linux-$processor
  echo "-- dist/$linux.tar.gz"
  same "the archive holds the program, man page, README, licence and notices under one folder" \
    "drwxr-xr-x 0/0 $linux/
-rw-r--r-- 0/0 $linux/LICENSE
-rw-r--r-- 0/0 $linux/README.md
-rw-r--r-- 0/0 $linux/THIRD-PARTY-NOTICES
-rwxr-xr-x 0/0 $linux/charset
-rw-r--r-- 0/0 $linux/charset.1" \
    "$(tar -tvzf "dist/$linux.tar.gz" | awk '{print $1, $2, $6}')"
  tar -xzf "dist/$linux.tar.gz" -C "$work"
  same "mandoc finds nothing in its charset.1" "" "$(mandoc -T lint -W warning "$work/$linux/charset.1" 2>&1)"
  same "its charset.1 names the version" ".Os charset $version" "$(grep '^\.Os' "$work/$linux/charset.1")"
  notices=$work/$linux/THIRD-PARTY-NOTICES
  same "its notices name the glibc linked in, the build machine's, with its licence" 1 \
    "$(grep -c -x -F -- "- the GNU C Library (glibc): libc6-dev:${debian_arch[$processor]} $glibc (source glibc $glibc), LGPL-2.1-or-later" "$notices")"
  same "and GCC's runtime libraries, under their exception" 2 \
    "$(grep -c -E -- "^- GCC's runtime libraries \(libstdc\+\+, libgcc\): .*, GPL-3.0-or-later WITH GCC-exception-3.1$" "$notices")"
  same "and carry the full LGPL-2.1 text" "1 1" \
    "$(grep -c -x -F /usr/share/common-licenses/LGPL-2.1 "$notices") $(grep -c -x -F "$(grep . /usr/share/common-licenses/LGPL-2.1 | tail -n 1)" "$notices")"
  same "the archive's program is static" "" "$(readelf -d "$work/$linux/charset" | grep NEEDED || true)"
  same "and stripped" "" "$(readelf -S "$work/$linux/charset" | grep symtab || true)"
  same "and for $processor" "${machine[$processor]}" \
    "$(readelf -h "$work/$linux/charset" | sed -n 's/^ *Machine: *//p')"
  # shellcheck disable=SC2086
  writes_the_page "the $processor archive's charset" ${starter[$processor]} "$work/$linux/charset"
  if [[ $processor == x86_64 ]]; then
    # The README gives this program's report as its example.
    report=$(cd "$work" && "$work/$linux/charset" zz | head -n 1 | tr -d '\r' || true)
    same "the README quotes the report this program gives" 1 \
      "$(grep -c -F "\`$report\`" README.md)"
  fi
done

glibc_tar=dist/charset-$version-glibc-source.tar
echo "-- $glibc_tar"
if [[ -f $glibc_tar ]]; then
  same "it holds Debian's source package of the glibc the static programs link" \
    "glibc_$glibc.debian.tar.xz
glibc_$glibc.dsc
glibc_${glibc%-*}.orig.tar.xz" "$(tar -tf "$glibc_tar" | LC_ALL=C sort)"
  mkdir "$work/glibc"
  tar -xf "$glibc_tar" -C "$work/glibc"
  same "its .dsc is of glibc $glibc" "glibc $glibc" \
    "$(grep -E '^(Source|Version): ' "$work/glibc/glibc_$glibc.dsc" | cut -d' ' -f2 | xargs)"
  same "and each file has the SHA-256 the .dsc gives" "" \
    "$(cd "$work/glibc" && sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' \
       "glibc_$glibc.dsc" | sha256sum --quiet --strict -c 2>&1)"
elif [[ ${CHARSET_WITHOUT_GLIBC_SOURCE:-} == 1 ]]; then
  echo "note: no glibc source (CHARSET_WITHOUT_GLIBC_SOURCE=1): these artifacts are no release"
else
  fail "dist/ has no glibc source beside the static programs"
fi

echo "-- dist/$win32.zip"
same "the zip holds the programs, README, licence and notices under one folder" \
  "$win32/LICENSE.txt
$win32/README.txt
$win32/THIRD-PARTY-NOTICES.txt
$win32/charset.exe
$win32/charsetw.exe" \
  "$(unzip -Z1 "dist/$win32.zip")"
unzip -q "dist/$win32.zip" -d "$work"
same "its notices name the MinGW-w64 runtime and GCC's runtime libraries" \
  "- GCC's runtime libraries (libstdc++, libgcc): g++-mingw-w64-i686-posix
- GCC's runtime libraries (libstdc++, libgcc): gcc-mingw-w64-i686-posix
- the MinGW-w64 runtime (its CRT and winpthreads): mingw-w64-i686-dev" \
  "$(grep '^- ' "$work/$win32/THIRD-PARTY-NOTICES.txt" | sed 's/ [0-9][^ ]* (source .*//')"
same "with winpthreads' own copyright notice" 1 \
  "$(grep -c -m1 'winpthreads' "$work/$win32/THIRD-PARTY-NOTICES.txt")"
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  same "$text has CR LF line ends" "0" "$(grep -c -v $'\r$' "$work/$win32/$text" || true)"
done
declare -A subsystem=([charset]=IMAGE_SUBSYSTEM_WINDOWS_CUI [charsetw]=IMAGE_SUBSYSTEM_WINDOWS_GUI)
for program in charset charsetw; do
  same "$program.exe carries its version, no symbols or build time, its subsystem and icon" \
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
ProductVersion: $version
Icon: 16 32 48" \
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
README.txt Programs
THIRD_PARTY_NOTICES.txt Programs" \
  "$({ msiinfo suminfo "dist/$win32.msi" | sed -n 's/^Subject: //p'
       msiinfo export "dist/$win32.msi" Directory | awk -F'\t' '$1 == "INSTALLDIR" {print $1, $3}'
       msiinfo export "dist/$win32.msi" Component | awk -F'\t' 'NR > 3 {print $1, $3}'
       msiinfo export "dist/$win32.msi" File | awk -F'\t' 'NR > 3 {print $1, $2}' | sort -f
     } | tr -d '\r')"

same "the installer has nothing to modify, and shows the programs' icon in the list of apps" \
  "ARPNOMODIFY 1
ARPPRODUCTICON charset.ico" \
  "$(msiinfo export "dist/$win32.msi" Property | tr -d '\r' | awk -F'\t' '$1 ~ /^ARP/ {print $1, $2}' | sort)"
/usr/bin/python3 scripts/icon.py "$work/charset.ico"
same "the icon it shows is the programs' drawing" "" \
  "$(msiinfo extract "dist/$win32.msi" Icon.charset.ico | cmp - "$work/charset.ico" 2>&1)"
# The package code is the finished package's own: the same inputs give the
# same code, other bytes (another time, another file) another one.
package_code() {
  msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'
}
mkdir "$work/stage"
unzip -q -j "dist/$win32.zip" -d "$work/stage"
/usr/bin/python3 scripts/msi/build.py "$version" "$work/stage" "$work/same.msi" >/dev/null
SOURCE_DATE_EPOCH=$((SOURCE_DATE_EPOCH + 1)) \
  /usr/bin/python3 scripts/msi/build.py "$version" "$work/stage" "$work/later.msi" >/dev/null
echo >>"$work/stage/README.txt"
/usr/bin/python3 scripts/msi/build.py "$version" "$work/stage" "$work/other-file.msi" >/dev/null
codes=$(for msi in "dist/$win32.msi" "$work/same.msi" "$work/later.msi" "$work/other-file.msi"; do
  package_code "$msi"; done)
same "the same inputs give the same package, code and all" "" "$(cmp "dist/$win32.msi" "$work/same.msi")"
same "another time or another file gives another package code" 3 "$(sort -u <<<"$codes" | grep -c .)"

echo "-- dist/charset-$version.tar.gz: the source release, built with no git"
tar -xzf "dist/charset-$version.tar.gz" -C "$work"
src=$work/charset-$version
same "it holds the commit's files and no .git" "" \
  "$(diff <(git ls-files | sort) <(cd "$src" && find . -type f | sed 's|^\./||' | sort))"
nogit=$work/no-git
mkdir "$nogit"
for tool in /usr/bin/*; do [[ ${tool##*/} == git* ]] || ln -s "$tool" "$nogit/"; done
if (cd "$src" && PATH=$nogit cmake -S . -B build >/dev/null && PATH=$nogit cmake --build build -j2 >/dev/null); then
  writes_the_page "its plain CMake build's charset" "$src/build/charset"
else
  fail "a plain CMake build of the source release"
fi
if (cd "$src" && rm -rf build && PATH=$nogit dpkg-buildpackage -b -us -uc >"$work/src-deb.log" 2>&1); then
  dpkg-deb -x "$work/charset_${version}_amd64.deb" "$work/src-deb"
  writes_the_page "its Debian build's charset" "$work/src-deb/usr/bin/charset"
else
  tail -n 20 "$work/src-deb.log"
  fail "dpkg-buildpackage -b -us -uc in the source release"
fi

echo "-- dist/charset-$version.cdx.json: the bill of materials"
(cd tests/release/sbom && npm ci --omit=optional --no-audit --no-fund --loglevel=error >/dev/null &&
  node check.mjs "$OLDPWD/dist" "$OLDPWD/dist/charset-$version.cdx.json" "$glibc") || failed=$((failed + 1))

echo "-- dist/SHA256SUMS"
same "SHA256SUMS names every other artifact" "$(cd dist && ls | grep -v '^SHA256SUMS$')" \
  "$(awk '{print $2}' dist/SHA256SUMS)"
if (cd dist && sha256sum --quiet -c SHA256SUMS); then ok "sha256sum -c passes"; else fail "sha256sum -c"; fi

((failed == 0)) || { echo "Some release checks failed."; exit 1; }
echo "Every release artifact checks out."
