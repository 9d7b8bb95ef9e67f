#!/usr/bin/env bash
# Builds the Debian package of a Linux target the Debian way, from the
# source release in DIST, for the ARM processors with Debian's cross
# compilers, and leaves the build's log in LOG. Only the programs of the
# packages Build-Depends names (and build-essential and what they need) are
# on the PATH, as on a clean build machine: a tool Build-Depends lacks fails
# the build, and no git is there. In the native build a header or library
# of another package fails it too. The native build runs the tests as
# Debian builds do, unless DEB_BUILD_OPTIONS holds nocheck; a cross build
# cannot run them. Nothing else of DEB_BUILD_OPTIONS is passed on: the bytes
# must not depend on it.
#   bash scripts/release/deb.sh WORK DIST TARGET LOG
set -euo pipefail
work=$1 dist=$2 arch=$3 log=$4
cd "$(dirname "$0")/../.."
source scripts/release/facts.bash
source=$(dist_name source)
options=()
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* || $arch != "$(dpkg --print-architecture)" ]]; then
  options=(--build-profiles=nocheck)
fi
mkdir "$work/deb-$arch"
tar -xzf "$dist/$source" -C "$work/deb-$arch"
cross=()
[[ $arch == "$(dpkg --print-architecture)" ]] || cross=(--host-arch "$arch")
(cd "$work/deb-$arch/${source%.tar.gz}" &&
  /usr/bin/python3 "$OLDPWD/scripts/release/build_path.py" "$work/path-$arch" "${cross[@]}" \
    ${options:+--profile nocheck})
# The native build is watched as well: every header, library and program
# it takes must be of those packages too (build_path.py --read).
trace=()
[[ -n ${cross[*]} ]] || trace=(/usr/bin/strace -f -qq --seccomp-bpf -e trace=openat,open,execve
                              -e status=successful -e signal=none -o "$work/trace-$arch")
(cd "$work/deb-$arch/${source%.tar.gz}" &&
  PATH=$work/path-$arch DEB_BUILD_OPTIONS="${options:+nocheck}" "${trace[@]}" dpkg-buildpackage --build=binary \
    --no-sign -j2 --host-arch="$arch" "${options[@]}") >"$log" 2>&1 ||
  { tail -n 40 "$log"; echo "deb.sh: the $arch package did not build (log: $log)" >&2; exit 1; }
if [[ -z ${cross[*]} ]]; then
  (cd "$work/deb-$arch/${source%.tar.gz}" &&
    /usr/bin/python3 "$OLDPWD/scripts/release/build_path.py" "$work/path-$arch" --read "$work/trace-$arch" \
      ${options:+--profile nocheck})
fi
cp "$work/deb-$arch/$(dist_name deb "$arch")" "$dist/"
