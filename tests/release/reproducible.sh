#!/usr/bin/env bash
# Packages the same source once more, varying what a user's machine varies
# (as reprotest does): the builders run as another user (not root; in the
# Debian builds' chroots too, whose build folders have random names), with
# the clock 400 days on; time zone, umask, locale, build path, the order in
# which the file system lists a folder (the source, and the folder the
# artifacts are put together in, on disorderfs, which shuffles it), one
# CPU, another host and domain name, another kernel version as uname
# reports it, and no address-space randomisation; and without the Debian
# build's tests (they ran in the first packaging, and a build that skips
# them must give the same bytes). The Debian builds start from the first
# packaging's clean build system when it gives one (CHARSET_BUILDD). Its artifacts must match dist/ byte for byte, which
# scripts/package.sh made from the same source; on a mismatch diffoscope
# says which file differs and where. The source is a fresh clone of the
# last commit; with uncommitted changes dist/ is not the commit's, so the
# commit is packaged twice instead. In an unpacked source release, with no
# git, it is a copy of the tree.
#   bash tests/release/reproducible.sh                (after scripts/package.sh)
# or in two steps, the packaging beside scripts/package.sh (which does so):
#   bash tests/release/reproducible.sh --package DIR  into the new folder DIR
#   bash tests/release/reproducible.sh --compare DIR  after both, then remove DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
usage() {
  echo "usage: bash tests/release/reproducible.sh [--package DIR | --compare DIR]" >&2
  exit 2
}
case ${1:-} in
  --package | --compare) (($# == 2)) || usage; step=${1#--} dir=$2 ;;
  "") step=both dir=$(mktemp -d) ;;
  *) usage ;;
esac
# The shuffling file system is unmounted before anything is removed.
[[ $step == package ]] || trap 'umount "$clone" 2>/dev/null || true; rm -rf --one-file-system "$dir"' EXIT
clone=$dir/a/much/longer/path/charset
source=$dir/source
# The other user: nobody, whose home is a folder of the packaging's own.
user=65534

# copy FOLDER: the source, into FOLDER.
copy() {
  mkdir -p "$(dirname "$1")"
  if [[ -e .git ]]; then
    git clone -q --no-hardlinks . "$1"
  else
    mkdir "$1"
    tar --exclude=./build --exclude=./dist --exclude=node_modules -cf - . | tar -xf - -C "$1"
  fi
}
# package FOLDER [COMMAND...]: the source copied into FOLDER and packaged
# there, through COMMAND.
package() {
  copy "$1"
  (cd "$1" && "${@:2}" bash scripts/package.sh --trial --no-check >"$dir/package.log" 2>&1) ||
    { tail -n 40 "$dir/package.log"; exit 1; }
}
if [[ $step != compare ]]; then
  [[ $step == both ]] || mkdir "$dir"
  if [[ -e .git && -n "$(git status --porcelain)" ]]; then
    echo "note: the checkout has uncommitted changes; packaging the last commit twice"
    package "$dir/reference"
  fi
  # Nobody may read the downloads root keeps: the glibc source goes into
  # a cache of the other user's own.
  home=$dir/home
  mkdir -p "$home/.cache/charset"
  cp "${CHARSET_CACHE:-$HOME/.cache/charset}"/glibc-source_* "$home/.cache/charset/" 2>/dev/null || true
  copy "$source"
  # The packaging's own folder (TMPDIR), which the other user must own.
  mkdir -p "$clone" "$source/build/tmp"
  chown -R "$user:$user" "$dir"
  chmod 0755 "$dir"
  # Every folder listed in another order, the same on every listing.
  disorderfs --quiet --multi-user=yes --shuffle-dirents=yes "$source" "$clone"
  # Root runs the packaging, as the Debian builds are made in chroots: a
  # host of its own, one CPU. Its builders (in the chroots too) run as the
  # other user, with another kernel version and personality, and only
  # their clock moves on: the file times the build reads stay true. (apt
  # must not see them: a C library will not install under a kernel it
  # takes for too old, and an index that seems a year old is expired.)
  (cd "$clone" && unshare --uts bash -c 'hostname other-host && domainname other-domain && exec "$@"' - \
    taskset -c 0 \
    env HOME="$home" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TZ=Pacific/Chatham \
      LANG=fr_FR.UTF-8 LC_ALL= DEB_BUILD_OPTIONS=nocheck NO_FAKE_STAT=1 TMPDIR="$clone/build/tmp" \
      CHARSET_BUILD_AS="$user" CHARSET_BUILD_CLOCK=+400d \
      CHARSET_BUILD_PERSONALITY="--uname-2.6 --addr-no-randomize" \
    bash -c 'umask 077 && bash scripts/package.sh --trial --no-check' \
    >"$dir/package.log" 2>&1) || { tail -n 40 "$dir/package.log"; exit 1; }
fi
[[ $step != package ]] || exit 0

[[ -d $clone/dist ]] || { echo "FAILED: no second packaging in $dir"; exit 1; }
reference=$PWD
[[ ! -d $dir/reference ]] || reference=$dir/reference
cd "$reference"
status=0
if ! diff <(ls dist) <(ls "$clone/dist"); then
  echo "FAILED: dist/ and the second packaging's dist/ hold different files"
  status=1
fi
for artifact in dist/*; do
  name=$(basename "$artifact")
  if cmp -s "$artifact" "$clone/dist/$name"; then
    echo "ok: $name is the same byte for byte"
  else
    echo "FAILED: $name differs between dist/ and the second packaging's:"
    diffoscope --no-progress --text - "$artifact" "$clone/dist/$name" | head -n 80 || true
    status=1
  fi
done
exit $status
