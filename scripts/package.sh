#!/usr/bin/env bash
# Builds the release artifacts into dist/ and checks each one:
#   charset-VERSION.tar.gz                  the source release
#   charset_VERSION_amd64.deb               Debian packages (debhelper, hardened)
#   charset_VERSION_arm64.deb
#   charset_VERSION_armhf.deb
#   charset-VERSION-linux-x86_64.tar.gz     the static Linux programs, with the
#   charset-VERSION-linux-aarch64.tar.gz    notices of the libraries linked in
#   charset-VERSION-linux-armv7l.tar.gz
#   charset-VERSION-glibc-source.tar        the source of the glibc they link
#   charset-VERSION-win32.zip               the Windows programs
#   charset-VERSION-win32.msi               and their installer
#   charset-VERSION.cdx.json                the bill of materials of all of these
#   SHA256SUMS                              the checksums of all of these
# The same commit gives the same bytes wherever and whenever it is packaged:
# every time stamp is the last commit's (or SOURCE_DATE_EPOCH's, when set;
# in a source release without git, debian/changelog's), and nothing records
# the folder. Every program is built in a folder of this run's own,
# configured afresh, so no setting left in a developer's build folder can
# reach a release; the Debian builds run outside the checkout, at a path
# dpkg can map out of the programs whatever the checkout's path holds.
#   bash scripts/package.sh              build and check
#   bash scripts/package.sh --no-check   build only
# Without glibc's source (Debian no longer serves it) it stops: no static
# program goes out without it. CHARSET_WITHOUT_GLIBC_SOURCE=1 lets it go on,
# for checks only, on a machine whose archive does not serve it.
set -euo pipefail
cd "$(dirname "$0")/.."
check=yes
[[ "${1:-}" == --no-check ]] && check=no
bash scripts/install-deps.sh --package

version=$(sed -n -E 's/^project\(charset VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' CMakeLists.txt)
[[ -n $version ]] ||
  { echo "package.sh: no version in CMakeLists.txt; project(charset VERSION X.Y.Z ...) expected" >&2; exit 1; }
packaged=$(dpkg-parsechangelog -S Version)
[[ $packaged == "$version" ]] ||
  { echo "package.sh: debian/changelog is at $packaged, CMakeLists.txt at $version: dch -v $version" >&2; exit 1; }
in_git=no
git rev-parse --is-inside-work-tree >/dev/null 2>&1 && in_git=yes
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  if [[ $in_git == yes ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
  fi
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
work=$(mktemp -d /tmp/charset-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
rm -rf dist
mkdir dist

# Gives every file and folder below $1 the commit's time and plain modes.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  if (($# > 1)); then chmod 0755 "${@:2}"; fi
  find "$1" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
}
# A tar.gz of folder $2 in $1, the same bytes on every machine.
targz() {
  tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner -C "$1" -cf - "$2" | gzip -9 --no-name
}

echo "-- Source release"
# The tracked files as they are in the checkout (or, in an unpacked source
# release, every file but what a build leaves), under one top folder.
source=charset-$version
mkdir "$work/$source"
if [[ $in_git == yes ]]; then
  git ls-files -z
else
  find . -path ./build -prune -o -path ./dist -prune -o -path ./tests/browser/node_modules -prune \
    -o -type f -print0 | sed -z 's|^\./||'
fi | tar --null -T - -cf - | tar -xf - -C "$work/$source"
# The scripts the checkout has as executable stay so.
mapfile -t executables < <(find "$work/$source" -type f -perm /111)
normalise "$work/$source" "${executables[@]}"
targz "$work" "$source" >"dist/$source.tar.gz"

# The Debian packages are built the Debian way, from the source release, for
# the ARM processors with Debian's cross compilers.
for arch in amd64 arm64 armhf; do
  echo "-- Debian package, $arch"
  mkdir "$work/deb-$arch"
  tar -xzf "dist/$source.tar.gz" -C "$work/deb-$arch"
  (cd "$work/deb-$arch/$source" &&
    dpkg-buildpackage --build=binary --no-sign -j2 --host-arch=$arch >"$work/deb.log" 2>&1) ||
    { tail -n 40 "$work/deb.log"; exit 1; }
  cp "$work/deb-$arch/charset_${version}_$arch.deb" dist/
done

# Builds preset $1 in a folder of its own under $work.
build() {
  cmake --preset "$1" -B "$work/build-$1" >/dev/null
  cmake --build "$work/build-$1" -j2 >/dev/null
}

# What each artifact's programs were linked from, for the bill of materials.
contents=()

# The portable archives hold the static program of a release preset, its man
# page, README, licence, and the notices of the libraries linked into it.
for preset in release release-arm64 release-armhf; do
  case $preset in
    release) processor=x86_64 ;;
    release-arm64) processor=aarch64 ;;
    release-armhf) processor=armv7l ;;
  esac
  echo "-- Portable Linux archive, $processor"
  build $preset
  linux=charset-$version-linux-$processor
  cmake --install "$work/build-$preset" --prefix "$work/$preset-root" --strip >/dev/null
  mkdir "$work/$linux"
  cp "$work/$preset-root/bin/charset" "$work/$preset-root/share/man/man1/charset.1" README.md LICENSE \
    "$work/$linux/"
  /usr/bin/python3 scripts/third_party.py notices "$work/$linux/THIRD-PARTY-NOTICES" \
    "charset $version for Linux on $processor: third-party notices" "$work/build-$preset/charset.map"
  contents+=("$linux.tar.gz=$work/build-$preset/charset.map")
  normalise "$work/$linux" "$work/$linux/charset"
  targz "$work" "$linux" >"dist/$linux.tar.gz"
done

# The static programs carry glibc, the build machine's own (the ARM ones
# its multiarch twins, the same source): its corresponding source goes with
# them.
echo "-- glibc's source"
glibc=$(dpkg-query -W -f='${Version}' libc6-dev:amd64)
if ! bash scripts/glibc_source.sh "dist/charset-$version-glibc-source.tar" "$glibc"; then
  [[ ${CHARSET_WITHOUT_GLIBC_SOURCE:-} == 1 ]] || exit 1
  echo "package.sh: going on without it, as CHARSET_WITHOUT_GLIBC_SOURCE=1 asks: dist/ is no release" >&2
fi

echo "-- Windows zip"
build win32
win32=charset-$version-win32
cmake --install "$work/build-win32" --prefix "$work/win32-root" >/dev/null
mkdir "$work/$win32"
cp "$work/win32-root/bin/"*.exe "$work/$win32/"
# Notepad wants CR LF.
sed 's/\r*$/\r/' README.md >"$work/$win32/README.txt"
sed 's/\r*$/\r/' LICENSE >"$work/$win32/LICENSE.txt"
/usr/bin/python3 scripts/third_party.py notices "$work/$win32/THIRD-PARTY-NOTICES.txt" --crlf \
  "charset $version for Windows: third-party notices" "$work/build-win32/charset.map" \
  "$work/build-win32/charsetw.map"
normalise "$work/$win32" "$work/$win32/"*.exe
(cd "$work" && find "$win32" -type f | sort | zip -X -D -9 -q "$OLDPWD/dist/$win32.zip" -@)

echo "-- Windows installer"
/usr/bin/python3 scripts/msi/build.py "$version" "$work/$win32" "dist/$win32.msi" >/dev/null
windows_maps=$work/build-win32/charset.map,$work/build-win32/charsetw.map
contents+=("$win32.zip=$windows_maps" "$win32.msi=$windows_maps")

echo "-- Bill of materials"
/usr/bin/python3 scripts/third_party.py sbom "dist/charset-$version.cdx.json" "$version" dist \
  "${contents[@]}"

# Written last, over every other artifact.
(cd dist && sha256sum -- * >"$work/SHA256SUMS" && mv "$work/SHA256SUMS" .)

ls -l dist
[[ $check == yes ]] || exit 0
bash tests/release/check_artifacts.sh "$version"
