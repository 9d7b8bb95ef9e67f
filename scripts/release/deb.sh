#!/usr/bin/env bash
# Builds the Debian package of a Linux target as a Debian build daemon does:
# in a copy of the clean build system buildd.sh made (BUILDD), only the
# target's Build-Depends and build-essential installed (for an ARM target,
# whose package is a cross build, what cross_essential names), then
# dpkg-buildpackage from the Debian source package in SOURCES (dsc.sh makes
# it from the source release in DIST), unpacked by dpkg-source in a folder of
# a random name, as a user who is not root. A tool, header or library that
# Build-Depends does not bring fails the build. The native build runs the
# tests as Debian builds do, unless DEB_BUILD_OPTIONS holds nocheck; a cross
# build cannot run them. Nothing else of DEB_BUILD_OPTIONS is passed on: the
# bytes must not depend on it. Leaves the build's log in LOG and its
# .buildinfo (what it was built with) beside it. Needs root.
#   bash scripts/release/deb.sh DIST TARGET LOG BUILDD SOURCES
# The second packaging builds as another user, with another personality and
# at another time: CHARSET_BUILD_AS=UID (the user's group is the same
# number), CHARSET_BUILD_PERSONALITY (setarch's options) and
# CHARSET_BUILD_CLOCK (a clock for faketime -f), for the build alone.
set -euo pipefail
dist=$1 arch=$2 log=$3 buildd=$4 sources=$5
cd "$(dirname "$0")/../.."
source scripts/release/facts.bash
source scripts/chroot.bash
source=$(dist_name source)
native=$(dpkg --print-architecture)
user=${CHARSET_BUILD_AS:-1000}
clock=${CHARSET_BUILD_CLOCK:-}
# A faked clock is for the build alone: apt takes an index that seems a
# year old as expired.
unset LD_PRELOAD FAKETIME
options=() profiles=() deps=() cross=()
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* || $arch != "$native" ]]; then
  options=(DEB_BUILD_OPTIONS=nocheck) profiles=(--build-profiles=nocheck) deps=(-P nocheck)
fi
if [[ $arch != "$native" ]]; then
  deps+=(-a "$arch")
  read -r -a cross <<<"$(cross_essential "$arch")"
fi

until [[ -e $buildd.status ]]; do sleep 1; done
if [[ $(cat "$buildd.status") != 0 ]]; then
  tail -n 20 "$buildd.log"
  echo "deb.sh: the clean build system could not be made (log: $buildd.log)" >&2
  exit 1
fi
# Beside the clean system, where whoever made it removes what is left.
root=$(mktemp -d "$buildd-$arch.XXXXXX")
trap 'remove_chroot "$root"' EXIT
cp -a "$buildd/." "$root/"
mount_chroot "$root"
# The build user, with no home: a build must not need one.
grep -q "^[^:]*:[^:]*:$user:" "$root/etc/passwd" ||
  echo "builder:x:$user:$user:charset builder:/nonexistent:/bin/sh" >>"$root/etc/passwd"
grep -q "^[^:]*:[^:]*:$user:" "$root/etc/group" || echo "builder:x:$user:" >>"$root/etc/group"
mkdir -p "$root/build"
folder=$(in_chroot "$root" mktemp -d /build/charset-XXXXXXXX)
# The source package, unpacked there by the build user with dpkg-source, as
# a build daemon unpacks what it is handed; dpkg-source checks its sums.
dsc=$(dsc_name)
for file in "$dsc" $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$sources/$dsc"); do
  cp "$sources/$file" "$root$folder/"
done
chown -R "$user:$user" "$root$folder"
top=$folder/${source%.tar.gz}
chroot --userspec="$user:$user" --groups="$user" "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
  HOME=/nonexistent LC_ALL=C.UTF-8 sh -c 'cd "$1" && dpkg-source --extract "$2" "$3"' - "$folder" "$dsc" "$top" \
  >"$log" 2>&1 || { cat "$log"; echo "deb.sh: dpkg-source refused to unpack $dsc" >&2; exit 1; }
# What the build system holds already is what this source's Build-Depends
# asked for, and nothing else.
cmp -s "$buildd.control" "$root$top/debian/control" ||
  { echo "deb.sh: the clean build system was made for another debian/control than the source release's" >&2; exit 1; }
personality=()
[[ -z ${CHARSET_BUILD_PERSONALITY:-} ]] || read -r -a personality <<<"setarch $(uname -m) $CHARSET_BUILD_PERSONALITY"
preload=()
if [[ -n $clock ]]; then
  faked=$(dpkg -L libfaketime | grep -m1 '/libfaketime\.so\.1$')
  mkdir -p "$root${faked%/*}"
  cp "$faked" "$root$faked"
  preload=(LD_PRELOAD="$faked" FAKETIME="$clock")
fi
{
  in_chroot "$root" apt-get build-dep -q -y --no-install-recommends "${deps[@]}" "$top" &&
    { [[ -z ${cross[*]} ]] || in_chroot "$root" apt-get install -q -y --no-install-recommends "${cross[@]}"; } &&
    chown -R "$user:$user" "$root$folder" &&
    "${personality[@]}" chroot --userspec="$user:$user" --groups="$user" "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
      HOME=/nonexistent LC_ALL=C.UTF-8 "${options[@]}" "${preload[@]}" \
      sh -c 'cd "$1" && shift && exec "$@"' - "$top" \
      dpkg-buildpackage --build=binary --no-sign -j2 --host-arch="$arch" "${profiles[@]}"
} >>"$log" 2>&1 ||
  { tail -n 40 "$log"; echo "deb.sh: the $arch package did not build (log: $log)" >&2; exit 1; }
cp "$root$folder/$(dist_name deb "$arch")" "$dist/"
cp "$root$folder/charset_${version}_$arch.buildinfo" "${log%.log}.buildinfo"
