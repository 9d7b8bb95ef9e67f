#!/usr/bin/env bash
# Makes the clean build system the Debian packages are built in, as a Debian
# build daemon's: a buildd chroot of this machine's Debian release (the one
# whose C library the static programs link, and whose source the release
# carries), with every Linux target's architecture known to its dpkg and
# apt, and nothing of the build's own installed. What the builds will
# install (Build-Depends for each target, and for the ARM ones what
# cross_essential names) is only downloaded into its apt cache, so that each build's
# copy installs without a download of its own. It is mostly download, so
# the packaging starts it beside its first builds; deb.sh copies it for
# each build.
#   bash scripts/release/buildd.sh DIR
# makes DIR, then DIR.status (0 when it was made) once done, with what
# mmdebstrap and apt said in DIR.log. Needs root.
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
