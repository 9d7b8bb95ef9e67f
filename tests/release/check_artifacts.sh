#!/usr/bin/env bash
# Checks the release artifacts that scripts/package.sh left in dist/: what
# each one holds and says, against the packages, files and versions it
# speaks of, and that its program, run from the artifact itself, writes the
# exact page (an ARM one under qemu-user, a Windows one under Wine). lintian
# and hardening-check judge the Debian packages, mandoc the man page, and
# SHA256SUMS must hold for every other artifact. Every program run has a
# time limit; Wine runs in a fresh prefix of this run's own.
#   bash tests/release/check_artifacts.sh VERSION
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8 TZ=UTC PYTHONDONTWRITEBYTECODE=1
version=$1
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -S Timestamp)}
golden=$PWD/tests/golden/SET0400-04FF.htm
win32=charset-$version-win32
work=$(mktemp -d)
export WINEDEBUG=-all WINEPREFIX=$work/wineprefix WINEDLLOVERRIDES="mscoree,mshtml="
# Whether or not Wine still runs, the folder goes.
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

source tests/checks.bash
source scripts/targets.bash
declare -A depends
# Runs "COMMAND... 04" in a fresh folder, for two minutes at most: the page
# must be the golden one, nothing printed, status 0.
writes_the_page() {
  local what=$1
  shift
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  local out status=0
  out=$(cd "$dir" && timeout 120 "$@" 04) || status=$?
  if [[ $status == 0 && -z $out ]] && cmp -s "$dir/SET0400-04FF.htm" "$golden"; then
    ok "$what writes the exact page"
  else
    fail "$what: status $status, printed '$out', page $(cmp "$dir/SET0400-04FF.htm" "$golden" 2>&1)"
  fi
}
# Control flow integrity (the IBT and SHSTK property on x86-64) cannot be
# had: the linker gives a program the property only when every object in it
# has it, and glibc's own start files (Scrt1.o, crti.o, crtn.o) have it on
# neither Debian, though the program's objects and GCC's have. Branch
# protection, which hardening-check asks for from Debian 13 on, is AArch64's
# BTI and PAC: the arm64 program must have it, the others cannot.
hardening=(--nocfprotection)
no_branch_protection=()
if [[ $(hardening-check --help 2>&1) == *--nobranchprotection* ]]; then
  no_branch_protection=(--nobranchprotection)
fi
# The glibc every static program links: the targets' multiarch libc6-dev,
# one version for all.
glibc=$(dpkg-query -W -f='${Version}' "libc6-dev:${targets[0]}")
glibc_deb=glibc-source_${glibc#*:}_all.deb

for arch in "${targets[@]}"; do
  deb=dist/charset_${version}_$arch.deb
  echo "-- $deb"
  # lintian leaves its caches in its TMPDIR: this run's folder, which goes.
  if TMPDIR=$work lintian --fail-on error,warning --info "$deb" >"$work/lintian.txt" 2>&1; then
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
  extra=()
  [[ $arch == arm64 ]] || extra=("${no_branch_protection[@]}")
  if hardening-check "${hardening[@]}" "${extra[@]}" "$work/deb-$arch/usr/bin/charset" >"$work/hardening.txt"; then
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
  read -r -a start <<<"${starter[$arch]}"
  writes_the_page "the $arch package's charset" "${start[@]}" "$work/deb-$arch/usr/bin/charset"
done
same "the arm64 package depends on what the amd64 one does" "${depends[amd64]}" "${depends[arm64]}"
# armhf's libgcc-s1 has its own oldest version for the symbols used.
names() { tr ',' '\n' <<<"$1" | sed -E 's/^ *([^ ]+).*/\1/' | xargs; }
same "the armhf package depends on the packages the amd64 one does" \
  "$(names "${depends[amd64]}")" "$(names "${depends[armhf]}")"

# The licences of the code each library gives the programs, as its
# copyright file and its sources say: glibc 2.36 (Debian 12) brings its
# profiling clock from 4.4BSD into a static program, 2.41 (Debian 13) does
# not; libstdc++ brings libiberty's demangler.
glibc_licence="LGPL-2.1-or-later"
[[ ${glibc%%-*} != 2.36 ]] || glibc_licence+=" AND BSD-3-Clause"
libgcc_licence="GPL-3.0-or-later WITH GCC-exception-3.1"
libstdcxx_licence="$libgcc_licence AND GPL-2.0-or-later WITH GCC-exception-2.0"
for arch in "${targets[@]}"; do
  linux=charset-$version-linux-${uname_m[$arch]}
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
  # The cross compilers' runtime libraries come as packages of their own.
  cross=":$arch"
  [[ $arch == "$(dpkg --print-architecture)" ]] || cross="-$arch-cross"
  python3 tests/release/notices_check.py "$notices" "libc6-dev:$arch=$glibc_licence" \
    "libgcc-[0-9]+-dev$cross=$libgcc_licence" "libstdc\+\+-[0-9]+-dev$cross=$libstdcxx_licence" || failed=1
  same "they name the glibc linked in, the targets' own" 1 \
    "$(grep -c -E -- "^- the GNU C Library \(glibc\): libc6-dev:$arch $(sed 's/[.+]/\\&/g' <<<"$glibc") " "$notices")"
  same "they say where glibc's corresponding source is, as its licence asks" \
    "the same release: $glibc_deb, Debian's
charset-$version.tar.gz, the source of charset itself.
Whoever passes this program on passes these two files on with it." \
    "$(grep -o -E "the same release: .*|charset-$version\.tar\.gz, the source .*|Whoever passes .*" "$notices")"
  same "and how to relink it, with this target's preset" 1 \
    "$(grep -c -x -F "      cmake --preset ${release_preset[$arch]} -B relinked \\" "$notices")"
  same "the README tells of it too" 1 \
    "$(grep -c -x -F 'Whoever passes a static program on passes these two files on with it.' "$work/$linux/README.md")"
  same "the archive's program is static" "" "$(readelf -d "$work/$linux/charset" | grep NEEDED || true)"
  same "and stripped" "" "$(readelf -S "$work/$linux/charset" | grep symtab || true)"
  same "and for ${uname_m[$arch]}" "${elf_machine[$arch]}" \
    "$(readelf -h "$work/$linux/charset" | sed -n 's/^ *Machine: *//p')"
  read -r -a start <<<"${starter[$arch]}"
  writes_the_page "the ${uname_m[$arch]} archive's charset" "${start[@]}" "$work/$linux/charset"
done

echo "-- the README's report and the release toolchain"
# The README quotes the report of the x86-64 archive's program as the
# toolchain it names builds it; another toolchain gives another offset.
quoted=$(sed -n -E 's/.*`(Exception EConvertError in module charset at [0-9A-F]{8}\.)`.*/\1/p' README.md | sed -n 1p)
toolchain=$(sed -n -E 's/.*as Debian ([0-9]+) builds it \(g\+\+ ([^,]+), glibc ([^)]+)\).*/\1 \2 \3/p' README.md | sed -n 1p)
here="$(. /etc/os-release && echo "$VERSION_ID") $(dpkg-query -W -f='${Version}' "g++-$(gcc -dumpversion)" \
  2>/dev/null) $glibc"
report=$(cd "$work" && timeout 60 "$work/charset-$version-linux-x86_64/charset" zz | head -n 1 | tr -d '\r' || true)
if [[ $here == "$toolchain" ]]; then
  same "this is the toolchain the README names ($toolchain): the README quotes its report" "$quoted" "$report"
else
  echo "note: the README quotes the report as '$toolchain' builds it, this machine is '$here':" \
    "its report, '$report', is not held to the README"
fi

echo "-- dist/$glibc_deb"
if [[ -f dist/$glibc_deb ]]; then
  same "it is Debian's glibc-source at the version the static programs link" "glibc-source $glibc all" \
    "$(dpkg-deb -f "dist/$glibc_deb" Package Version Architecture | cut -d' ' -f2 | xargs)"
  for arch in "${targets[@]}"; do
    same "which is libc6-dev:$arch's" "$glibc" "$(dpkg-query -W -f='${Version}' "libc6-dev:$arch")"
  done
  same "it is the archive's own file, with the SHA-256 apt's index gives" \
    "$(apt-cache show "glibc-source=$glibc" | sed -n 's/^SHA256: //p' | sed -n 1p)" \
    "$(sha256sum <"dist/$glibc_deb" | cut -d' ' -f1)"
  dpkg-deb --fsys-tarfile "dist/$glibc_deb" | tar -xf - -C "$work" ./usr/src/glibc
  same "it holds glibc's source tree and Debian's packaging, whose changelog starts at that version" \
    "glibc-${glibc%%-*}.tar.xz
glibc ($glibc)" \
    "$(cd "$work/usr/src/glibc" && ls -- *.tar.xz && head -n 1 debian/changelog | cut -d' ' -f1,2)"
  same "with Debian's patches" 1 "$(test -s "$work/usr/src/glibc/debian/patches/series" && echo 1)"
else
  fail "dist/ has no $glibc_deb beside the static programs"
fi

echo "-- dist/$win32.zip"
same "the zip holds the programs, README, licence and notices under one folder, programs runnable" \
  "-rw-r--r-- $win32/LICENSE.txt
-rw-r--r-- $win32/README.txt
-rw-r--r-- $win32/THIRD-PARTY-NOTICES.txt
-rwxr-xr-x $win32/charset.exe
-rwxr-xr-x $win32/charsetw.exe" \
  "$(zipinfo "dist/$win32.zip" | awk '$1 ~ /^-/ {print $1, $NF}')"
unzip -q "dist/$win32.zip" -d "$work"
python3 tests/release/notices_check.py "$work/$win32/THIRD-PARTY-NOTICES.txt" \
  "g\+\+-mingw-w64-i686-(posix|win32)=$libstdcxx_licence" "gcc-mingw-w64-i686-(posix|win32)=$libgcc_licence" \
  "mingw-w64-i686-dev=ZPL-2.1 AND MIT AND LicenseRef-Lucent AND LicenseRef-Keith-Marshall AND LicenseRef-public-domain" ||
  failed=1
same "winpthreads' licence is among the MinGW-w64 runtime's" 1 \
  "$(grep -c -E '^- the MinGW-w64 runtime .*, .*\bMIT\b' "$work/$win32/THIRD-PARTY-NOTICES.txt")"
same "and its copyright notice is there" 1 \
  "$(tr -d '\r' <"$work/$win32/THIRD-PARTY-NOTICES.txt" | grep -c -x -F 'Files: mingw-w64-libraries/winpthreads/*')"
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  same "$text has CR LF line ends" "0" "$(grep -c -v $'\r$' "$work/$win32/$text" || true)"
done
declare -A subsystem=([charset]=IMAGE_SUBSYSTEM_WINDOWS_CUI [charsetw]=IMAGE_SUBSYSTEM_WINDOWS_GUI)
# The icon: the page's pale yellow, its headers a shade darker, dark lines,
# at each size.
icon="16: 404060 e0d890 e0d890 ffffc0
32: 404060 e0d890 e0d890 ffffc0
48: 404060 e0d890 e0d890 ffffc0"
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
  same "$program.exe's icon is the page's grid in its colours" "$icon" \
    "$(/usr/bin/python3 tests/release/icon_colours.py "$work/$win32/$program.exe")"
  writes_the_page "the zip's $program.exe" wine "$work/$win32/$program.exe"
done

echo "-- dist/$win32.msi"
msi=dist/$win32.msi
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
same "the installer carries the version and puts the five files in one folder, the programs versioned" \
    "charset $version
INSTALLDIR charset
Programs INSTALLDIR
charset.exe Programs $version.0
charsetw.exe Programs $version.0
LICENSE.txt Programs
README.txt Programs
THIRD_PARTY_NOTICES.txt Programs" \
  "$({ msiinfo suminfo "$msi" | sed -n 's/^Subject: //p'
       table Directory | awk -F'\t' '$1 == "INSTALLDIR" {print $1, $3}'
       table Component | awk -F'\t' '{print $1, $3}'
       table File | awk -F'\t' '{print $1, $2, $5}' | sed 's/ *$//' | sort -f
     })"
same "it adds its folder to the system PATH, and takes it out at removal" \
  "PathEntry	=-*PATH	[~];[INSTALLDIR]	Programs
RemoveEnvironmentStrings 3300
WriteEnvironmentStrings 5200" \
  "$(table Environment
     table InstallExecuteSequence | awk -F'\t' '$1 ~ /EnvironmentStrings$/ {print $1, $3}' | sort)"
same "it has nothing to modify, and shows the programs' icon in the list of apps" \
  "ARPNOMODIFY 1
ARPPRODUCTICON charset.ico" \
  "$(table Property | awk -F'\t' '$1 ~ /^ARP/ {print $1, $2}' | sort)"
msiinfo extract "$msi" Icon.charset.ico >"$work/charset.ico"
same "the icon it shows is the page's grid in its colours" "$icon" \
  "$(/usr/bin/python3 tests/release/icon_colours.py "$work/charset.ico")"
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
codes=$(for file in "$msi" "$work/same.msi" "$work/later.msi" "$work/other-file.msi"; do
  package_code "$file"; done)
same "the same inputs give the same package, code and all" "" "$(cmp "$msi" "$work/same.msi")"
same "another time or another file gives another package code" 3 "$(sort -u <<<"$codes" | grep -c .)"

# package.sh built the Debian packages from it, with no git either.
echo "-- dist/charset-$version.tar.gz: the source release, built with no git"
tar -xzf "dist/charset-$version.tar.gz" -C "$work"
src=$work/charset-$version
# What the release must hold: the files git takes for this tree's (in a
# clean checkout, the commit's), with their modes.
expected=$(export GIT_DIR=$work/git GIT_WORK_TREE=$PWD && git -c init.defaultBranch=main init -q &&
  git add -A && git ls-files -s | awk '{print ($1 == "100755" ? "-rwxr-xr-x" : "-rw-r--r--"), $4}')
same "it holds those files, with their modes, under one folder" "" \
  "$(diff <(sort -k2 <<<"$expected") <(tar -tvzf "dist/charset-$version.tar.gz" |
     awk -v top="charset-$version/" '$1 ~ /^-/ {print $1, substr($6, length(top) + 1)}' | sort -k2))"
same "its scripts can be run as they are" "" \
  "$(cd "$src" && for f in .ci/run debian/rules scripts/build.sh scripts/package.sh scripts/test.sh; do
       [[ -x $f ]] || echo "$f is not executable"; done)"
nogit=$work/no-git
mkdir "$nogit"
for tool in /usr/bin/*; do [[ ${tool##*/} == git* ]] || ln -s "$tool" "$nogit/"; done
if (cd "$src" && PATH=$nogit cmake -S . -B build -DCHARSET_TESTS=OFF >/dev/null &&
    PATH=$nogit cmake --build build -j2 >/dev/null); then
  writes_the_page "its plain CMake build's charset" "$src/build/charset"
else
  fail "a plain CMake build of the source release"
fi
# The relinking the static archives' notices tell of, with the commands they
# give, against a copy of this machine's glibc in a folder of its own.
mkdir "$work/glibc"
cp /usr/lib/x86_64-linux-gnu/{libc.a,crt1.o,crti.o,crtn.o} "$work/glibc/"
relink=$(sed -n '/^      tar -xzf/,/^      cmake --build/p' "$work/charset-$version-linux-x86_64/THIRD-PARTY-NOTICES" |
  sed "s|/path/to/glibc/lib|$work/glibc|g; s|^      ||")
cp "dist/charset-$version.tar.gz" "$work/"
if (cd "$work" && rm -rf "$src" && PATH=$nogit bash -e -c "$relink" >"$work/relink.log" 2>&1); then
  same "the notices' relinking links the program with the glibc in the folder named" \
    "LOAD $work/glibc/crt1.o
LOAD $work/glibc/crti.o
LOAD $work/glibc/libc.a
LOAD $work/glibc/crtn.o" "$(grep -E "^LOAD $work/glibc/" "$src/relinked/charset.map")"
  writes_the_page "the relinked charset" "$src/relinked/charset"
else
  tail -n 20 "$work/relink.log"
  fail "the notices' relinking commands"
fi

echo "-- dist/charset-$version.cdx.json: the bill of materials"
(cd tests/release/sbom && npm ci --omit=optional --no-audit --no-fund --loglevel=error >/dev/null &&
  node check.mjs "$OLDPWD/dist" "$OLDPWD/dist/charset-$version.cdx.json") || failed=1

echo "-- dist/SHA256SUMS"
same "SHA256SUMS names every other artifact" "$(cd dist && ls | grep -v '^SHA256SUMS$')" \
  "$(awk '{print $2}' dist/SHA256SUMS)"
if (cd dist && sha256sum --quiet -c SHA256SUMS); then ok "sha256sum -c passes"; else fail "sha256sum -c"; fi

((failed == 0)) || { echo "Some release checks failed."; exit 1; }
echo "Every release artifact checks out."
