#!/usr/bin/env bash
# Checks the glibc source in dist/: Debian's glibc-source package at the
# version the static programs link, the archive's own file by the SHA-256
# apt's index gives, holding glibc's source tree, Debian's patches and
# Debian's packaging.
#   bash tests/release/check_glibc_source.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
glibc=$(linked_glibc_version)
deb=dist/$(artifact glibc-source)
echo "-- $deb"
if [[ -f $deb ]]; then
  same "it is Debian's glibc-source at the version the static programs link" "glibc-source $glibc all" \
    "$(dpkg-deb -f "$deb" Package Version Architecture | cut -d' ' -f2 | xargs)"
  for arch in "${linux_arches[@]}"; do
    same "which is libc6-dev:$arch's" "$glibc" "$(dpkg-query -W -f='${Version}' "libc6-dev:$arch")"
  done
  same "it is the archive's own file, with the SHA-256 apt's index gives" \
    "$(apt-cache show "glibc-source=$glibc" | sed -n 's/^SHA256: //p' | sed -n 1p)" \
    "$(sha256sum <"$deb" | cut -d' ' -f1)"
  dpkg-deb --fsys-tarfile "$deb" | tar -xf - -C "$work" ./usr/src/glibc
  same "it holds glibc's source tree and Debian's packaging, whose changelog starts at that version" \
    "glibc-${glibc%%-*}.tar.xz
glibc ($glibc)" \
    "$(cd "$work/usr/src/glibc" && ls -- *.tar.xz && head -n 1 debian/changelog | cut -d' ' -f1,2)"
  same "with Debian's patches" 1 "$(test -s "$work/usr/src/glibc/debian/patches/series" && echo 1)"
else
  fail "dist/ has no $deb beside the static programs"
fi
finish
