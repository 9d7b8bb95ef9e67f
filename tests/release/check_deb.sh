#!/usr/bin/env bash
# Checks the three Debian packages in dist/: lintian finds no tag at all,
# experimental and pedantic ones included; each holds the program, man page,
# README and copyright, all of the release's time, is Multi-Arch foreign,
# depends on the libraries its program needs, passes hardening-check, and
# its program (an ARM one under qemu-user) writes the exact page; the
# 32-bit program uses the large-file and 64-bit-time calls; the native
# package's build ran the tests.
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

for arch in amd64 arm64 armhf; do
  deb=dist/charset_${version}_$arch.deb
  echo "-- $deb"
  [[ -f $deb ]] || { fail "there is no $deb"; continue; }
  # lintian leaves its caches in its TMPDIR: this run's folder, which goes.
  TMPDIR=$work lintian -E --pedantic -I --show-overrides "$deb" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  same "lintian shows no tag, experimental and pedantic ones included" "" \
    "$(grep -E '^[EWIPXOCN]: ' "$work/lintian.txt" || true)"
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
  same "it is charset $version for $arch, Multi-Arch foreign" "charset $version $arch foreign" \
    "$(dpkg-deb -f "$deb" Package Version Architecture Multi-Arch | cut -d' ' -f2 | xargs)"
  extra=()
  [[ $arch == arm64 ]] || extra=("${no_branch_protection[@]}")
  if hardening-check "${hardening[@]}" "${extra[@]}" "$work/deb-$arch/usr/bin/charset" >"$work/hardening.txt"; then
    ok "hardening-check passes"
  else
    fail "hardening-check"
  fi
  cat "$work/hardening.txt"
  same "the packaged program is for $arch" "$(elf_header_of "$arch")" "$(elf_of "$work/deb-$arch/usr/bin/charset")"
  same "it is linked dynamically, against the C and C++ libraries" "libc.so.6
libstdc++.so.6" \
    "$(readelf -d "$work/deb-$arch/usr/bin/charset" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' |
      grep -E '^libc\.|^libstdc' | sort)"
  same "its dependencies come from the libraries it needs, with the names every system has" \
    "libc6 libgcc-s1 libstdc++6" \
    "$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/^ *([^ ]+).*/\1/' | sort | xargs)"
  man_page_is_the_man_page "its man page" <(gzip -dc "$work/deb-$arch/usr/share/man/man1/charset.1.gz")
  links_are_shipped "its README" <(gzip -dc "$work/deb-$arch/usr/share/doc/charset/README.md.gz") \
    "$work/deb-$arch/usr/share/doc/charset"
  if [[ $arch == armhf ]]; then
    # Files past 2 GiB and times past 2038: the calls glibc gives a program
    # built with both, never the 32-bit ones (open, fstat).
    same "the 32-bit program calls the large-file and 64-bit-time forms only" "" \
      "$(readelf --dyn-syms -W "$work/deb-$arch/usr/bin/charset" |
         grep -o -w -E '(open|openat|creat|fstat|stat|lstat|lseek|ftruncate|truncate)@GLIBC_[0-9.]+' || true)"
  fi
  read -r -a start <<<"${runner[$arch]}"
  writes_the_page "the $arch package's charset" "${start[@]}" "$work/deb-$arch/usr/bin/charset"
done

echo "-- the native package's build"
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
