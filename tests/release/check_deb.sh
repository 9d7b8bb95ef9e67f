#!/usr/bin/env bash
# Checks the three Debian packages in dist/: lintian finds no tag at all,
# experimental and pedantic ones included; each holds the program, man page,
# README, changelog and copyright, all of the release's time, root's, with
# plain modes, each text its source's; its control file holds every field
# it should and each as it should be, its dependencies' versions among
# them, and its sums hold; it passes hardening-check, and its program (an
# ARM one under qemu-user) writes the exact page; the 32-bit program uses
# the large-file and 64-bit-time calls; each build had Debian's flags
# (blhc), and the native one ran the tests.
#   bash tests/release/check_deb.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
declare -A depends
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

# control_fields_hold DEB ARCH UNPACKED: the package's control file, field
# by field. The fields are those of a binary package with dependencies, in
# the order dpkg-gencontrol writes them. Those the source names are the
# source's (debian/control); the version, architecture and dependencies are
# this release's; the installed size is what dpkg reckons for the files:
# each file's size in KiB rounded up, one for each folder below the top,
# and the DEBIAN folder with its md5sums, which is there when it reckons.
control_fields_hold() {
  local deb=$1 arch=$2 tree=$3
  same "its control file holds these fields, in this order" \
    "Package Version Architecture Maintainer Installed-Size Depends Section Priority Multi-Arch Homepage Description" \
    "$(dpkg-deb -f "$deb" | grep -o -E '^[A-Za-z0-9-]+:' | tr -d : | xargs)"
  same "it is charset $version for $arch" "charset $version $arch" \
    "$(dpkg-deb -f "$deb" Package Version Architecture | cut -d' ' -f2 | xargs)"
  same "it is by the charset authors, in utils, optional, Multi-Arch foreign, with charset's homepage" \
    "Maintainer: The charset authors <charset@example.org>
Section: utils
Priority: optional
Multi-Arch: foreign
Homepage: https://charset.example.org/" "$(dpkg-deb -f "$deb" Maintainer Section Priority Multi-Arch Homepage)"
  same "its maintainer, section, priority, Multi-Arch, homepage and description are the source's" \
    "$(/usr/bin/python3 -c '
import sys
from debian.deb822 import Deb822
source, binary = list(Deb822.iter_paragraphs(open(sys.argv[1])))
for field in ("Maintainer", "Section", "Priority", "Multi-Arch", "Homepage", "Description"):
    print(field + ": " + binary.get(field, source.get(field, "")))' "$(shipped_source)/debian/control")" \
    "$(dpkg-deb -f "$deb" Maintainer Section Priority Multi-Arch Homepage Description)"
  same "it depends on the libraries its program needs, at the versions its symbols ask" \
    "${deb_depends[$arch]}" "$(dpkg-deb -f "$deb" Depends)"
  same "its installed size is its files'" \
    "$(( $(find "$tree" -mindepth 1 -type d | grep -c .) + 1 +
        $(find "$tree" -type f -printf '%s\n' | awk '{kib += int(($1 + 1023) / 1024)} END {print kib}') +
        ($(dpkg-deb --info "$deb" md5sums | wc -c) + 1023) / 1024 ))" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
  same "its control files are the control file and the sums of its files, which hold" \
    "./ ./control ./md5sums
ok" "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | xargs)
$( (cd "$tree" && dpkg-deb --info "$OLDPWD/$deb" md5sums | md5sum --quiet -c &&
     [[ $(dpkg-deb --info "$OLDPWD/$deb" md5sums | grep -c .) == $(find . -type f | grep -c .) ]] && echo ok) 2>&1)"
  same "every file and folder is root's, with plain modes" "" \
    "$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$2 != "root/root" || ($1 != "drwxr-xr-x" && $1 != "-rw-r--r--" && !($1 == "-rwxr-xr-x" && $6 == "./usr/bin/charset"))')"
}

debs=()
for arch in "${linux_arches[@]}"; do debs+=("dist/$(artifact deb "$arch")"); done
echo "-- the Debian source package, made here from the source release"
# As Debian's tools make it from the source release's debian/, and unpack
# it again: a debian/ they refuse is no source package.
tar -xzf "dist/$(artifact source)" -C "$work"
if (cd "$work" && dpkg-source --build "charset-$version" && mkdir unpacked && cd unpacked &&
    dpkg-source --extract "../charset_$version.dsc" "charset-$version") >"$work/dpkg-source.txt" 2>&1; then
  ok "dpkg-source builds charset_$version.dsc and unpacks it"
else
  cat "$work/dpkg-source.txt"
  fail "dpkg-source refuses the source release's debian/"
fi
same "its format, name and version" "Format: 3.0 (native)
Source: charset
Version: $version" "$(grep -E '^(Format|Source|Version): ' "$work/charset_$version.dsc")"
same "it follows Debian policy 4.6.2, Debian 12's, which it was checked against" "Standards-Version: 4.6.2" \
  "$(grep '^Standards-Version: ' "$work/charset_$version.dsc")"
echo "-- lintian, on ${debs[*]} and charset_$version.dsc"
# One run for all four. lintian leaves its caches in its TMPDIR: this
# run's folder, which goes.
status=0
# A newer lintian than Debian 12's names its own newer policy as the one to
# follow: that the source package was checked against Debian 12's is held
# above, and that tag alone is not taken for a finding.
TMPDIR=$work lintian -E --pedantic -I --show-overrides --suppress-tags out-of-date-standards-version \
  "${debs[@]}" "$work/charset_$version.dsc" \
  >"$work/lintian.txt" 2>&1 || status=$?
cat "$work/lintian.txt"
same "lintian shows no tag on any of them, the source package included, experimental and pedantic ones too" "" \
  "$(grep -E '^[EWIPXOCN]: ' "$work/lintian.txt" || true)"
# (2: a package it could not read.)
same "and read every one" 0 "$status"

for arch in "${linux_arches[@]}"; do
  deb=dist/$(artifact deb "$arch")
  echo "-- $deb"
  [[ -f $deb ]] || { fail "there is no $deb"; continue; }
  dpkg-deb -x "$deb" "$work/deb-$arch"
  same "the package holds the program, its man page, README, changelog and copyright" \
    "./usr/bin/charset
./usr/share/doc/charset/README.md.gz
./usr/share/doc/charset/changelog.gz
./usr/share/doc/charset/copyright
./usr/share/man/man1/charset.1.gz" \
    "$(cd "$work/deb-$arch" && find . -type f | sort)"
  at_release_time "its files and control files" \
    "$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{print $4, $5, $6}'
       dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time | awk '{print $4, $5, $6}')"
  extra=()
  [[ $arch == arm64 ]] || extra=("${no_branch_protection[@]}")
  if hardening-check "${hardening[@]}" "${extra[@]}" "$work/deb-$arch/usr/bin/charset" >"$work/hardening.txt"; then
    ok "hardening-check passes"
  else
    fail "hardening-check"
  fi
  cat "$work/hardening.txt"
  same "the packaged program is for $arch" "${header[$arch]}" "$(elf_of "$work/deb-$arch/usr/bin/charset")"
  same "it is linked dynamically, against the C and C++ libraries" "libc.so.6
libstdc++.so.6" \
    "$(readelf -d "$work/deb-$arch/usr/bin/charset" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' |
      grep -E '^libc\.|^libstdc' | sort)"
  same "it is a Debian package of format 2.0, its parts compressed with xz as dpkg-deb does by default" \
    "debian-binary control.tar.xz data.tar.xz 2.0" "$(ar t "$deb" | xargs) $(ar p "$deb" debian-binary)"
  control_fields_hold "$deb" "$arch" "$work/deb-$arch"
  doc=$work/deb-$arch/usr/share/doc/charset
  for gz in "$doc/README.md.gz" "$doc/changelog.gz" "$work/deb-$arch/usr/share/man/man1/charset.1.gz"; do
    gzip_header_is_plain "its ${gz##*/}" "$gz"
  done
  man_page_is_the_man_page "its man page" <(gzip -dc "$work/deb-$arch/usr/share/man/man1/charset.1.gz")
  is_its_source "its README.md.gz, the users' README," <(gzip -dc "$doc/README.md.gz") <(users_readme)
  is_its_source "its changelog.gz, debian/changelog," <(gzip -dc "$doc/changelog.gz") \
    "$(shipped_source)/debian/changelog"
  is_its_source "its copyright" "$doc/copyright" "$(shipped_source)/debian/copyright"
  links_are_shipped "its README" <(gzip -dc "$doc/README.md.gz") "$doc"
  if [[ $arch == armhf ]]; then
    # Files past 2 GiB and times past 2038: the calls glibc gives a program
    # built with both, for each thing it does (open, truncate, fstat, lstat,
    # fcntl); never a 32-bit one, nor a large-file one of 32-bit time.
    same "the 32-bit program calls the large-file and 64-bit-time forms only" \
      "__fcntl_time64 __fstat64_time64 __lstat64_time64 open64 truncate64" \
      "$(readelf --dyn-syms -W "$work/deb-$arch/usr/bin/charset" | awk '$7 == "UND" {print $8}' | sed 's/@.*//' |
         grep -x -E '(__)?(open|openat|creat|fopen|freopen|fstat|stat|lstat|fstatat|lseek|llseek|ftruncate|truncate|fcntl|mmap|pread|pwrite|readdir|getdents|statfs|fstatfs|time|gmtime|gmtime_r|localtime|localtime_r|mktime|timegm|clock_gettime|gettimeofday|utime|utimes|futimens|utimensat|nanosleep)(64)?(_time64)?' |
         sort | xargs)"
  fi
  read -r -a start <<<"${runner[$arch]}"
  writes_the_page "the $arch package's charset" "${start[@]}" "$work/deb-$arch/usr/bin/charset"
done

echo "-- the packages' builds"
# Each compiler and linker run had the flags Debian's build tools give
# (dpkg-buildflags: hardening, with immediate binding as well), not
# overridden by the build's own.
for arch in "${linux_arches[@]}"; do
  log=build/release-logs/deb-$arch.log
  same "blhc finds the $arch build's compile and link flags Debian's" "" \
    "$(blhc --bindnow "$log" 2>&1 | head -n 5)"
  # Nor does the build's own come after them and undo them, in compiling or
  # linking the program: one optimisation level, Debian's -O2; one mapping
  # of the build folder, Debian's (to .); nothing that turns hardening off.
  same "no flag of the build's own overrides Debian's in the $arch program's compiling and linking" "" \
    "$(grep -E '^/usr/bin/([a-z0-9_-]+-)?(c|g)\+\+ ' "$log" |
       grep -E -- '-o (CMakeFiles/charset(_core)?\.dir/[^ ]+\.o|charset) ' |
       awk '{
         o = 0; map = 0; bad = ""
         for (i = 2; i <= NF; i++) {
           if ($i ~ /^-O/) { o++; if ($i != "-O2") bad = bad " " $i }
           if ($i ~ /^-f(file|debug|macro)-prefix-map=/) { map++; if ($i !~ /=\.$/) bad = bad " " $i }
           if ($i ~ /^(-fno-stack-protector|-U_FORTIFY_SOURCE|-D_FORTIFY_SOURCE=[013]|-fno-(PIE|pie)|-no-pie|-Wl,-z,(lazy|norelro)|-Wno-(error=)?format-security)$/) bad = bad " " $i
         }
         if (o != 1 || map != 1 || bad != "") print "optimisation flags " o ", folder mappings " map ":" bad
       }' | sort -u)"
  same "and the $arch program was compiled and linked there" 1 \
    "$(grep -E '^/usr/bin/([a-z0-9_-]+-)?(c|g)\+\+ ' "$log" | grep -c -E -- '-o charset ' || true)"
done
log=build/release-logs/deb-$(dpkg --print-architecture).log
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
  same "told nocheck, the package build ran no test" 0 "$(grep -c 'tests passed' "$log" || true)"
else
  same "the package build ran the unit and end-to-end tests, and every one passed" 1 \
    "$(grep -c -E '^100% tests passed, 0 tests failed out of [0-9]+' "$log" || true)"
  same "among them the end-to-end suite on the package's own program" 1 \
    "$(grep -c -E 'Test +#[0-9]+: e2e_native .* Passed' "$log" || true)"
fi
finish
