#!/usr/bin/env bash
# Builds the release artifacts into dist/ and checks each one:
#   charset_VERSION_amd64.deb               Debian packages (debhelper, hardened)
#   charset_VERSION_arm64.deb
#   charset-VERSION-linux-x86_64.tar.gz     the static Linux programs
#   charset-VERSION-linux-aarch64.tar.gz
#   charset-VERSION-win32.zip               the Windows programs
#   charset-VERSION-win32.msi               and their installer
#   SHA256SUMS                              the checksums of all of these
# The same commit gives the same bytes wherever and whenever it is packaged:
# every time stamp is the last commit's (or SOURCE_DATE_EPOCH's, when set),
# and nothing records the folder.
#   bash scripts/package.sh              build and check
#   bash scripts/package.sh --no-check   build only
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
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
work=$PWD/build/package
rm -rf dist "$work"
mkdir -p dist "$work"

# Gives every file and folder below $1 the commit's time and plain modes.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  if (($# > 1)); then chmod 0755 "${@:2}"; fi
  find "$1" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
}

# The Debian packages are built the Debian way, from the tracked files alone,
# for arm64 with Debian's cross compiler.
for arch in amd64 arm64; do
  echo "-- Debian package, $arch"
  source_tree=$work/deb-$arch/charset-$version
  mkdir -p "$source_tree"
  # Each file with the commit's time, whenever the checkout was made.
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --mtime="@$SOURCE_DATE_EPOCH" -cf - | tar -xf - -C "$source_tree"
  (cd "$source_tree" && dpkg-buildpackage --build=binary --no-sign -j2 --host-arch=$arch >"$work/deb.log" 2>&1) ||
    { tail -n 40 "$work/deb.log"; exit 1; }
  cp "$work/deb-$arch/charset_${version}_$arch.deb" dist/
done

# The portable archives hold the static program of a release preset.
for preset in release release-arm64; do
  processor=x86_64
  [[ $preset == release-arm64 ]] && processor=aarch64
  echo "-- Portable Linux archive, $processor"
  cmake --preset $preset >/dev/null
  cmake --build --preset $preset -j2 >/dev/null
  linux=charset-$version-linux-$processor
  cmake --install build/$preset --prefix "$work/$preset-root" --strip >/dev/null
  mkdir "$work/$linux"
  cp "$work/$preset-root/bin/charset" "$work/$preset-root/share/man/man1/charset.1" README.md LICENSE \
    "$work/$linux/"
  normalise "$work/$linux" "$work/$linux/charset"
  tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner -C "$work" -cf - "$linux" |
    gzip -9 --no-name >"dist/$linux.tar.gz"
done

echo "-- Windows zip"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2 >/dev/null
win32=charset-$version-win32
cmake --install build/win32 --prefix "$work/win32-root" >/dev/null
mkdir "$work/$win32"
cp "$work/win32-root/bin/"*.exe "$work/$win32/"
# Notepad wants CR LF.
sed 's/\r*$/\r/' README.md >"$work/$win32/README.txt"
sed 's/\r*$/\r/' LICENSE >"$work/$win32/LICENSE.txt"
normalise "$work/$win32" "$work/$win32/"*.exe
(cd "$work" && find "$win32" -type f | sort | zip -X -D -9 -q "$OLDPWD/dist/$win32.zip" -@)

echo "-- Windows installer"
/usr/bin/python3 scripts/msi/build.py "$version" "$work/$win32" "dist/$win32.msi" >/dev/null

# Written last, over every other artifact.
(cd dist && sha256sum -- * >"$work/SHA256SUMS" && mv "$work/SHA256SUMS" .)

ls -l dist
[[ $check == yes ]] || exit 0
bash tests/release/check_artifacts.sh "$version"
