# Sourced by the release checks: what a release must be, written here once
# and never read from what the builders read (cmake/targets.tsv,
# scripts/release/, the .wxs), so that a slip there shows as a difference
# instead of moving the expectation with it. A new target, a new file in an
# artifact or another licence is a change made here by hand.

# The targets, from targets.tsv: checked_targets every one in its order,
# linux_arches the Linux ones; for each target, target_machine (uname -m),
# header (readelf's class and machine, or the PE machine), runner (how this
# machine runs its programs) and linked (its packages, PATTERN=KIND a word);
# licence_kind holds each kind's licence. debian_arch and elf_header hold
# the same by the archives' processor names.
checked_targets=() linux_arches=()
declare -A target_machine header runner linked licence_kind debian_arch elf_header
while IFS=$'\t' read -r kind name machine_name binary start packages; do
  case $kind in
    target)
      checked_targets+=("$name")
      target_machine[$name]=$machine_name header[$name]=$binary linked[$name]=$packages
      runner[$name]=${start#-}
      if [[ $machine_name != - ]]; then
        linux_arches+=("$name")
        debian_arch[$machine_name]=$name elf_header[$machine_name]=$binary
      fi ;;
    licence) licence_kind[$name]=$machine_name ;;
  esac
done <"$(dirname "${BASH_SOURCE[0]}")/targets.tsv"

# The glibc the static programs link, as this machine's C library for the
# build architecture is; the release must carry that version's source.
linked_glibc_version() {
  dpkg-query -W -f='${Version}' "libc6-dev:$(dpkg --print-architecture)"
}
# The licence of a kind of library's code, at the version linked for glibc.
licence_of() {
  local upstream
  upstream=$(linked_glibc_version | sed -E 's/^[0-9]+://; s/-[^-]*$//')
  if [[ $1 == glibc && -n ${licence_kind[glibc@$upstream]:-} ]]; then
    echo "${licence_kind[glibc@$upstream]}"
  else
    echo "${licence_kind[$1]}"
  fi
}
# The packages linked into target $1's programs: PATTERN=LICENCE a line.
linked_packages() {
  local entry
  for entry in ${linked[$1]}; do echo "${entry%%=*}=$(licence_of "${entry#*=}")"; done
}

# The one place the checks name an artifact: artifact KIND [TARGET], of
# this release ($version).
artifact() {
  case $1 in
    source) echo "charset-$version.tar.gz" ;;
    deb) echo "charset_${version}_$2.deb" ;;
    archive) echo "charset-$version-linux-${target_machine[$2]}.tar.gz" ;;
    zip) echo "charset-$version-$2.zip" ;;
    msi) echo "charset-$version-$2.msi" ;;
    glibc-source) echo "glibc-source_$(linked_glibc_version | sed 's/^[0-9]*://')_all.deb" ;;
    sbom) echo "charset-$version.cdx.json" ;;
    sums) echo SHA256SUMS ;;
  esac
}
# The artifacts of the release, every one, in name order.
release_files() {
  local target kind
  {
    for kind in source glibc-source sbom sums; do artifact "$kind"; done
    for target in "${checked_targets[@]}"; do
      if [[ ${target_machine[$target]} == - ]]; then
        artifact zip "$target"
        artifact msi "$target"
      else
        artifact deb "$target"
        artifact archive "$target"
      fi
    done
  } | LC_ALL=C sort
}
# What each Debian package depends on, by architecture: each library its
# program links, at the version its symbols file gives the newest symbol
# version the program needs (readelf -V): GLIBC_2.34 (__libc_start_main),
# GCC_3.3.1 and on armhf GCC_3.5 (the unwinder's), and CXXABI_1.3.13, which
# came with GCC 11. Debian 12 and Debian 13 build the same needs.
declare -A deb_depends=(
  [amd64]="libc6 (>= 2.34), libgcc-s1 (>= 3.3.1), libstdc++6 (>= 11)"
  [arm64]="libc6 (>= 2.34), libgcc-s1 (>= 3.3.1), libstdc++6 (>= 11)"
  [armhf]="libc6 (>= 2.34), libgcc-s1 (>= 3.5), libstdc++6 (>= 11)"
)
# The licence: LICENSE, the MIT licence with the project's copyright line,
# by its SHA-256 with LF line ends.
licence_sha256=9782c46a6305cfad5f4ec862966e6fb43e78588c3e8a268970751abca471f89f
# The installer's identity, the same in every release: its upgrade code,
# and each component's GUID with the files it holds, its key path first.
msi_upgrade_code="{6E1B3C3A-2F8C-4B8E-9D3F-5A0C1E7B2D41}"
msi_components="Console {66442DE4-C377-4EEA-A3C9-976ABF264F4F} charset.exe
Documents {4936FA4C-FCAA-4F4E-B4E3-87E3D87D3AFA} README.txt LICENSE.txt THIRD_PARTY_NOTICES.txt
Windowed {561B7FC2-2236-463F-81CD-649487EE06DE} charsetw.exe"
# The release's version, and its time: those of debian/changelog's top
# entry, as Debian's tools take them, unless SOURCE_DATE_EPOCH says
# otherwise of the time. The bill of materials' check asks them here too.
release_version() {
  dpkg-parsechangelog -l "$(dirname "${BASH_SOURCE[0]}")/../../debian/changelog" -S Version
}
release_epoch() {
  echo "${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$(dirname "${BASH_SOURCE[0]}")/../../debian/changelog" -S Timestamp)}"
}
# The Debian releases a user of the package may have, on whose fresh systems
# the package is installed and tested: Debian 12 and Debian 13.
testbed_suites=(bookworm trixie)
