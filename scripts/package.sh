#!/usr/bin/env bash
# Builds the release artifacts into dist/, then runs every release check on
# them (tests/release/check.sh). What each artifact is, which script in
# scripts/release/ builds it and which script in tests/release/ checks it:
# RELEASING.md.
#
#   bash scripts/package.sh              a release, and every check
#   bash scripts/package.sh --trial      the same from any tree, as the test
#                                        command does: a check, no release
#   add --no-check to a trial to build without checking
#   DEB_BUILD_OPTIONS=nocheck bash scripts/package.sh ...
#                                        the Debian build runs no tests, as
#                                        Debian's tools take it; the bytes
#                                        are the same
#
# A release is made only from a clean commit (or an unpacked source release)
# whose two changelogs' top entries are dated and at the version CMakeLists.txt
# holds. Its time is debian/changelog's top entry's, as Debian's own tools
# take it (SOURCE_DATE_EPOCH, when given, wins): every time stamp in every
# artifact is that time, nothing records the folder, and the same tree gives
# the same bytes wherever and whenever it is packaged. Every program is built
# in a folder of this run's own, configured afresh; the Debian packages are
# built the Debian way from the source release, outside the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
# Sorting, messages and tools' output are the same in every locale.
export LC_ALL=C.UTF-8 TZ=UTC PYTHONDONTWRITEBYTECODE=1
umask 022
release=yes check=yes
for arg in "$@"; do
  case $arg in
    --trial) release=no ;;
    --no-check) check=no ;;
    *) echo "usage: bash scripts/package.sh [--trial] [--no-check]" >&2; exit 2 ;;
  esac
done
[[ $release == no || $check == yes ]] || { echo "package.sh: a release runs every check; --no-check is for a trial" >&2; exit 2; }
bash scripts/install-deps.sh --package
source scripts/release/facts.bash

refuse() {
  echo "package.sh: $*" >&2
  exit 1
}
packaged=$(dpkg-parsechangelog -S Version)
[[ $packaged == "$version" ]] || refuse "debian/changelog is at $packaged, CMakeLists.txt at $version: dch -v $version"
SOURCE_DATE_EPOCH=$(release_time)
export SOURCE_DATE_EPOCH
in_git=no
[[ -e .git ]] && in_git=yes

if [[ $release == yes ]]; then
  distribution=$(dpkg-parsechangelog -S Distribution)
  [[ $distribution != UNRELEASED ]] || refuse "debian/changelog's $version is UNRELEASED: no release"
  day=$(date -u -d "@$(dpkg-parsechangelog -S Timestamp)" +%F)
  top=$(grep -m1 '^## ' CHANGELOG.md)
  [[ $top == "## $version - $day" ]] ||
    refuse "CHANGELOG.md's top entry is '$top', not '## $version - $day' as debian/changelog dates it: no release"
  if [[ $in_git == yes && -n $(git status --porcelain) ]]; then
    git status --short >&2
    refuse "the checkout has changes no commit holds: a release is made from a clean commit (or use --trial)"
  fi
else
  echo "package.sh: a trial packaging of this tree, to check it: what it makes is no release"
fi

# In $TMPDIR (/tmp unless told): the second packaging puts it where the
# file system lists folders in another order.
work=$(mktemp -d -t charset-package.XXXXXX)
# The second packaging's builders, who are not root, work inside it.
chmod 0755 "$work"
source scripts/chroot.bash
# The clean system the Debian packages are built in (scripts/release/
# buildd.sh), and the fresh Debian systems the package is tested on
# (tests/release/testbeds.sh), are mostly download: made beside the
# builds, each in a process group of its own, unless the caller made them
# (CHARSET_BUILDD, CHARSET_TESTBEDS: the test command does, beside its
# stages; the second packaging takes the first's build system). However
# this ends, what runs is ended and every chroot here is unmounted before
# anything is removed.
background=()
cleanup() {
  local pid root
  for pid in "${background[@]}"; do
    kill -- -"$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for root in "$work"/testbeds/*/ "$work"/buildd*/; do
    [[ ! -d $root ]] || remove_chroot "${root%/}"
  done
  # Whatever else is still mounted there (the second packaging's file
  # system that lists folders in another order) is unmounted first.
  findmnt -r -n -o TARGET | grep -F "$work/" | sort -r | xargs -r -d '\n' umount -l 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
beside() {
  setsid "$@" >/dev/null 2>&1 &
  background+=($!)
}
buildd=${CHARSET_BUILDD:-$work/buildd}
[[ -n ${CHARSET_BUILDD:-} ]] || beside bash scripts/release/buildd.sh "$buildd"
if [[ $check == yes && -z ${CHARSET_TESTBEDS:-} ]]; then
  export CHARSET_TESTBEDS=$work/testbeds
  beside bash tests/release/testbeds.sh "$CHARSET_TESTBEDS"
fi
dist=$PWD/dist
# The Debian builds' logs stay for the checks, which read that the tests ran.
logs=$PWD/build/release-logs
rm -rf "$dist" "$logs"
mkdir -p "$dist" "$logs"
# The builders run as the user, with the personality (setarch's options)
# and with the clock CHARSET_BUILD_AS, CHARSET_BUILD_PERSONALITY and
# CHARSET_BUILD_CLOCK give, should the second packaging give them; the
# Debian builds (deb.sh) take them into their chroots.
builder=()
[[ -z ${CHARSET_BUILD_PERSONALITY:-} ]] || read -r -a builder <<<"setarch $(uname -m) $CHARSET_BUILD_PERSONALITY"
if [[ -n ${CHARSET_BUILD_AS:-} ]]; then
  builder+=(setpriv --reuid="$CHARSET_BUILD_AS" --regid="$CHARSET_BUILD_AS" --clear-groups)
  chown "$CHARSET_BUILD_AS:$CHARSET_BUILD_AS" "$work" "$dist" "$logs"
fi
[[ -z ${CHARSET_BUILD_CLOCK:-} ]] || builder+=(faketime -f "$CHARSET_BUILD_CLOCK")
build() {
  "${builder[@]}" "$@"
}

echo "-- Source release"
tree=$(build bash scripts/release/source.sh "$work" "$dist")
if [[ $release == yes && $in_git == yes ]]; then
  [[ $tree == "$(git rev-parse 'HEAD^{tree}')" ]] || refuse "the source differs from the last commit's"
fi

echo "-- Debian source package"
# What Debian's build daemons take; not shipped, but each Debian package is
# built from it, and a debian/ Debian's tools refuse fails the release.
sources=$work/debian-source
build bash scripts/release/dsc.sh "$work" "$dist" "$sources"

# The Debian packages build in their chroots while the other programs
# build here.
debs=()
for arch in "${linux_targets[@]}"; do
  setsid bash scripts/release/deb.sh "$dist" "$arch" "$logs/deb-$arch.log" "$buildd" "$sources" \
    >"$work/deb-$arch.out" 2>&1 &
  debs+=($!) background+=($!)
done

# The glibc every static program links: the target's multiarch libc6-dev,
# which must be one version for all, as one source must serve them all.
glibc=$(linked_glibc)
for arch in "${linux_targets[@]}"; do
  other=$(dpkg-query -W -f='${Version}' "libc6-dev:$arch")
  [[ $other == "$glibc" ]] ||
    refuse "libc6-dev:$arch is at $other, libc6-dev:${linux_targets[0]} at $glibc: one glibc source must serve" \
      "every static program (apt-get install libc6-dev:${linux_targets[0]} libc6-dev:$arch)"
done
echo "-- glibc's source, $glibc"
build bash scripts/release/glibc_source.sh "$dist" "$glibc" "$(dist_name glibc-source)" ||
  refuse "no static program goes out without its glibc's source"

for arch in "${linux_targets[@]}"; do
  echo "-- Portable Linux archive, ${machine[$arch]}"
  build bash scripts/release/archive.sh "$work" "$dist" "$arch"
done
for target in "${windows_targets[@]}"; do
  echo "-- Windows zip and installer, $target"
  build bash scripts/release/windows.sh "$work" "$dist" "$target"
done

for i in "${!linux_targets[@]}"; do
  arch=${linux_targets[i]}
  echo "-- Debian package, $arch, built in a clean chroot"
  wait "${debs[i]}" || { cat "$work/deb-$arch.out"; refuse "the $arch package did not build"; }
  # Its C library (the build machine's, and the target's in a cross build)
  # is the one whose source goes out with the static programs.
  built=$(sed -n -E 's/^ libc6-dev(:[a-z0-9]+)? \(= ([^)]+)\),?$/\2/p' "$logs/deb-$arch.buildinfo" | sort -u | xargs)
  [[ $built == "$glibc" ]] ||
    refuse "the $arch package was built with libc6-dev $built, the static programs link $glibc: apt-get upgrade here"
done

echo "-- Bill of materials"
# The Debian packages' program links only shared libraries, at run time.
for arch in "${linux_targets[@]}"; do
  build /usr/bin/python3 scripts/release/linked.py "$work/contents/$(dist_name deb "$arch")" ./usr/bin/charset=
done
contents=()
for file in "$work"/contents/*; do contents+=("${file##*/}=$file"); done
build /usr/bin/python3 scripts/release/sbom.py "$dist/$(dist_name sbom)" "$version" "$dist" \
  --glibc-source "$(dist_name glibc-source)" "${contents[@]}"

# Written last, over every other artifact.
sums=$(dist_name sums)
(cd "$dist" && build sha256sum -- * >"$work/$sums" && mv "$work/$sums" .)

ls -l "$dist"
[[ $check == yes ]] || exit 0
status=0
# The second packaging is made while the checks run, which mostly wait on
# Wine and the fresh systems; the two are compared once both are done.
again=$work/again
CHARSET_BUILDD=$buildd setsid bash tests/release/reproducible.sh --package "$again" >"$work/again.log" 2>&1 &
background+=($!)
bash tests/release/check.sh || { echo "FAILED: tests/release/check.sh"; status=1; }
echo "-- packaged again, as another user, elsewhere and later, byte for byte"
if wait "${background[-1]}"; then
  bash tests/release/reproducible.sh --compare "$again" || { echo "FAILED: the second packaging"; status=1; }
else
  cat "$work/again.log"
  echo "FAILED: the second packaging"
  status=1
fi
((status == 0)) || refuse "some release checks failed: no release"
echo "package.sh: every check passed"
