#!/usr/bin/env bash
# Rebuilds the release's Debian package as a Debian build machine would:
# `dpkg-buildpackage -b -us -uc` in the unpacked source release, in a clean
# buildd chroot of this machine's Debian release that holds only the
# Build-Depends, with no SOURCE_DATE_EPOCH given (the changelog's date is
# the time). The package must be the one in dist/ byte for byte, and its
# tests run in the build. Needs root.
#   bash tests/release/rebuild_in_chroot.sh VERSION     (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
version=$1
arch=$(dpkg --print-architecture)
[[ $EUID == 0 ]] || { echo "rebuild_in_chroot.sh makes a chroot: run it as root" >&2; exit 1; }
source scripts/chroot.bash
source tests/checks.bash
root=$(mktemp -d /tmp/charset-buildd.XXXXXX)
trap 'remove_chroot "$root"' EXIT

make_chroot "$(. /etc/os-release && echo "$VERSION_CODENAME")" "$root" --variant=buildd
mkdir "$root/build"
tar -xzf "dist/charset-$version.tar.gz" -C "$root/build"
if chroot "$root" /usr/bin/env -i "${chroot_env[@]}" LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive bash -e -c "cd /build/charset-$version
      apt-get -q update && apt-get -q -y --no-install-recommends build-dep ./
      dpkg-buildpackage -b -us -uc" >"$root.log" 2>&1; then
  same "the package build ran the tests" 1 "$(grep -c -E '^100% tests passed, 0 tests failed out of [0-9]+' "$root.log")"
  same "a clean buildd chroot builds charset_${version}_$arch.deb byte for byte from the source release" "" \
    "$(cmp "$root/build/charset_${version}_$arch.deb" "dist/charset_${version}_$arch.deb" 2>&1)"
else
  tail -n 40 "$root.log"
  fail "dpkg-buildpackage in a buildd chroot"
fi
rm -f "$root.log"
((failed == 0))
