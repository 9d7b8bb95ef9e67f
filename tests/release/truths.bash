# Sourced by the release checks: what a release must be, written here once
# and never read from what the builders read (cmake/targets.tsv,
# scripts/release/, the .wxs), so that a slip there shows as a difference
# instead of moving the expectation with it. A new target, a new file in an
# artifact or another licence is a change made here by hand.

# The artifacts of release $1, every one, in name order.
release_files() {
  local v=$1
  printf '%s\n' "SHA256SUMS" "charset-$v-linux-aarch64.tar.gz" "charset-$v-linux-armv7l.tar.gz" \
    "charset-$v-linux-x86_64.tar.gz" "charset-$v-win32.msi" "charset-$v-win32.zip" "charset-$v.cdx.json" \
    "charset-$v.tar.gz" "charset_${v}_amd64.deb" "charset_${v}_arm64.deb" "charset_${v}_armhf.deb" \
    "glibc-source_$(linked_glibc_version | sed 's/^[0-9]*://')_all.deb" | LC_ALL=C sort
}
# The glibc the static programs link, as this machine's C library for the
# build architecture is; the release must carry that version's source.
linked_glibc_version() {
  dpkg-query -W -f='${Version}' "libc6-dev:$(dpkg --print-architecture)"
}
# Each Linux processor, as the archives' names give it: its Debian
# architecture, and the class and machine `readelf -h` reads in its program.
declare -A debian_arch=([x86_64]=amd64 [aarch64]=arm64 [armv7l]=armhf)
declare -A elf_header=([x86_64]="ELF64 Advanced Micro Devices X86-64" [aarch64]="ELF64 AArch64"
                       [armv7l]="ELF32 ARM")
# How this machine runs a program of each Debian architecture.
declare -A runner=([amd64]="" [arm64]="qemu-aarch64-static" [armhf]="qemu-arm-static -cpu cortex-a7")
# The licence: LICENSE, the MIT licence with the project's copyright line,
# by its SHA-256 with LF line ends.
licence_sha256=9782c46a6305cfad5f4ec862966e6fb43e78588c3e8a268970751abca471f89f
# The licences of the code each library gives the programs, as its
# copyright file and its sources say: glibc 2.36 (Debian 12) brings its
# profiling clock from 4.4BSD into a static program, 2.41 (Debian 13) does
# not; libstdc++ brings libiberty's demangler.
glibc_licence() {
  local licence="LGPL-2.1-or-later"
  [[ $(linked_glibc_version) != 2.36-* ]] || licence+=" AND BSD-3-Clause"
  echo "$licence"
}
libgcc_licence="GPL-3.0-or-later WITH GCC-exception-3.1"
libstdcxx_licence="$libgcc_licence AND GPL-2.0-or-later WITH GCC-exception-2.0"
mingw_licence="ZPL-2.1 AND MIT AND LicenseRef-Lucent AND LicenseRef-Keith-Marshall AND LicenseRef-public-domain"
# The installer's identity, the same in every release: its upgrade code,
# and each component's GUID with the files it holds, its key path first.
msi_upgrade_code="{6E1B3C3A-2F8C-4B8E-9D3F-5A0C1E7B2D41}"
msi_components="Console {66442DE4-C377-4EEA-A3C9-976ABF264F4F} charset.exe
Documents {4936FA4C-FCAA-4F4E-B4E3-87E3D87D3AFA} README.txt LICENSE.txt THIRD_PARTY_NOTICES.txt
Windowed {561B7FC2-2236-463F-81CD-649487EE06DE} charsetw.exe"
# The release's time: that of debian/changelog's top entry, as Debian's
# tools take it, unless SOURCE_DATE_EPOCH says otherwise.
release_epoch() {
  echo "${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$(dirname "${BASH_SOURCE[0]}")/../../debian/changelog" -S Timestamp)}"
}
# The Debian releases a user of the package may have, on whose fresh systems
# the package is installed and tested: Debian 12 and Debian 13.
testbed_suites=(bookworm trixie)
