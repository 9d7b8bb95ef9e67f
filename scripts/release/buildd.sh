#!/usr/bin/env bash
# Makes the clean build system the Debian packages are built in, as a Debian
# build daemon's: a buildd chroot of this machine's Debian release (the one
# whose C library the static programs link, and whose source the release
# carries), with every Linux target's architecture known to its dpkg and
# apt. The Build-Depends every build has (those left when the tests are
# not built, which are the build machine's own packages in a cross build
# too) are installed in it once, rather than in each build's copy, which
# ends with the same packages; what only some builds install (the tests'
# for the native one, and what cross_essential names for the ARM ones) is
# only downloaded into its apt cache, so that each copy installs without a
# download of its own. It is mostly download, so it is made beside other
# work (the test command's first stages, or the packaging's first
# builds); deb.sh copies it for each build.
#   bash scripts/release/buildd.sh DIR
# makes DIR, then DIR.status (0 when it was made) once done, with what
# mmdebstrap and apt said in DIR.log, and the debian/control it was made
# for in DIR.control. Needs root.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/chroot.bash
source scripts/release/facts.bash
root=$1
native=$(dpkg --print-architecture)
make() {
  local architectures suite arch
  architectures=$(IFS=,; echo "${linux_targets[*]}")
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  fetch_chroot "$suite" "$root" --variant=buildd --architectures="$native,$architectures" --skip=cleanup/apt/lists &&
    mkdir -p "$root/tmp/control/debian" &&
    cp debian/control "$root/tmp/control/debian/" &&
    cp debian/control "$root.control" &&
    in_chroot "$root" apt-get build-dep -q -y --no-install-recommends -P nocheck /tmp/control &&
    in_chroot "$root" apt-get clean &&
    for arch in "${linux_targets[@]}"; do
      if [[ $arch == "$native" ]]; then
        in_chroot "$root" apt-get build-dep -q -y --download-only /tmp/control
      else
        in_chroot "$root" apt-get build-dep -q -y --download-only -a "$arch" -P nocheck /tmp/control &&
          in_chroot "$root" apt-get install -q -y --download-only --no-install-recommends \
            $(cross_essential "$arch")
      fi || return 1
    done && rm -r "$root/tmp/control"
}
# The build machine's faked clock, should there be one, is for the build
# alone: apt takes an index that seems a year old as expired.
unset LD_PRELOAD FAKETIME
make >"$root.log" 2>&1
echo $? >"$root.status.new" && mv "$root.status.new" "$root.status"
