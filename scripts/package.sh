#!/usr/bin/env bash
# Builds the release artifacts into dist/ and checks each one:
#   charset-VERSION.tar.gz                  the source release
#   charset_VERSION_amd64.deb               Debian packages (debhelper, hardened)
#   charset_VERSION_arm64.deb
#   charset_VERSION_armhf.deb
#   charset-VERSION-linux-x86_64.tar.gz     the static Linux programs, with the
#   charset-VERSION-linux-aarch64.tar.gz    notices of the libraries linked in
#   charset-VERSION-linux-armv7l.tar.gz
#   glibc-source_GLIBC_all.deb              Debian's source of the glibc they link
#   charset-VERSION-win32.zip               the Windows programs
#   charset-VERSION-win32.msi               and their installer
#   charset-VERSION.cdx.json                the bill of materials of all of these
#   SHA256SUMS                              the checksums of all of these
#
#   bash scripts/package.sh              a release, and its checks
#   bash scripts/package.sh --trial      the same from any tree, as the test
#                                        command does: a check, no release
#   add --no-check to build without checking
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
bash scripts/install-deps.sh --package
source scripts/targets.bash

refuse() {
  echo "package.sh: $*" >&2
  exit 1
}
version=$(sed -n -E 's/^project\(charset VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' CMakeLists.txt)
[[ -n $version ]] || refuse "no version in CMakeLists.txt; project(charset VERSION X.Y.Z ...) expected"
packaged=$(dpkg-parsechangelog -S Version)
[[ $packaged == "$version" ]] || refuse "debian/changelog is at $packaged, CMakeLists.txt at $version: dch -v $version"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -S Timestamp)}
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

work=$(mktemp -d /tmp/charset-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
rm -rf dist
mkdir dist

# Gives every file and folder below $1 the release's time and plain modes.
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
# The files git takes for this tree's, with the modes git gives them: what
# .gitignore leaves out (build folders, dist/, node_modules, what
# dpkg-buildpackage leaves) stays out, in a checkout and in an unpacked
# source release alike. git reads the tree into an index of this run's own,
# so the checkout's index and objects are left alone.
source=charset-$version
export GIT_DIR=$work/git GIT_WORK_TREE=$PWD
git -c init.defaultBranch=main init -q
git add -A
tree=$(git write-tree)
mkdir "$work/$source"
git archive --format=tar "$tree" | tar -xf - -C "$work/$source"
unset GIT_DIR GIT_WORK_TREE
if [[ $release == yes && $in_git == yes ]]; then
  [[ $tree == "$(git rev-parse 'HEAD^{tree}')" ]] || refuse "the source differs from the last commit's"
fi
mapfile -t executables < <(find "$work/$source" -type f -perm /111)
normalise "$work/$source" "${executables[@]}"
targz "$work" "$source" >"dist/$source.tar.gz"

# The Debian packages are built the Debian way, from the source release, for
# the ARM processors with Debian's cross compilers. The native build runs the
# tests as Debian builds do, unless DEB_BUILD_OPTIONS holds nocheck; a cross
# build cannot run them. Nothing else of DEB_BUILD_OPTIONS is passed on: the
# bytes must not depend on it. No git is on the PATH, as a packager's
# machine need not have it.
tests=yes
[[ " ${DEB_BUILD_OPTIONS:-} " != *" nocheck "* ]] || tests=no
nogit=$work/no-git
mkdir "$nogit"
for tool in /usr/bin/* /usr/sbin/*; do [[ ${tool##*/} == git* ]] || ln -sf "$tool" "$nogit/"; done
for arch in "${targets[@]}"; do
  echo "-- Debian package, $arch"
  mkdir "$work/deb-$arch"
  tar -xzf "dist/$source.tar.gz" -C "$work/deb-$arch"
  options=()
  [[ $tests == yes && $arch == "$(dpkg --print-architecture)" ]] || options=(--build-profiles=nocheck)
  (cd "$work/deb-$arch/$source" &&
    PATH=$nogit DEB_BUILD_OPTIONS="${options:+nocheck}" dpkg-buildpackage --build=binary --no-sign -j2 \
      --host-arch="$arch" "${options[@]}" >"$work/deb.log" 2>&1) ||
    { tail -n 40 "$work/deb.log"; exit 1; }
  cp "$work/deb-$arch/charset_${version}_$arch.deb" dist/
done

# Builds preset $1 in a folder of its own under $work.
build() {
  cmake --preset "$1" -B "$work/build-$1" >/dev/null
  cmake --build "$work/build-$1" -j2 >/dev/null
}

# The glibc every static program links: the target's multiarch libc6-dev,
# which must be one version for all, as one source must serve them all.
glibc=$(dpkg-query -W -f='${Version}' "libc6-dev:${targets[0]}")
for arch in "${targets[@]}"; do
  other=$(dpkg-query -W -f='${Version}' "libc6-dev:$arch")
  [[ $other == "$glibc" ]] ||
    refuse "libc6-dev:$arch is at $other, libc6-dev:${targets[0]} at $glibc: one glibc source must serve" \
      "every static program (apt-get install libc6-dev:${targets[0]} libc6-dev:$arch)"
done
echo "-- glibc's source, $glibc"
bash scripts/glibc_source.sh dist "$glibc" || refuse "no static program goes out without its glibc's source"

# What each artifact's programs were linked from, for the bill of materials.
contents=()

# The portable archives hold the static program of a release preset, its man
# page, README, licence, and the notices of the libraries linked into it.
for arch in "${targets[@]}"; do
  preset=${release_preset[$arch]}
  echo "-- Portable Linux archive, ${uname_m[$arch]}"
  build "$preset"
  linux=charset-$version-linux-${uname_m[$arch]}
  cmake --install "$work/build-$preset" --prefix "$work/$preset-root" --strip >/dev/null
  mkdir "$work/$linux"
  cp "$work/$preset-root/bin/charset" "$work/$preset-root/share/man/man1/charset.1" README.md LICENSE \
    "$work/$linux/"
  /usr/bin/python3 scripts/third_party.py notices "$work/$linux/THIRD-PARTY-NOTICES" \
    "charset $version for Linux on ${uname_m[$arch]}: third-party notices" --static "$version" \
    "$work/build-$preset/charset.map"
  contents+=("$linux.tar.gz=$work/build-$preset/charset.map")
  normalise "$work/$linux" "$work/$linux/charset"
  targz "$work" "$linux" >"dist/$linux.tar.gz"
done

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
