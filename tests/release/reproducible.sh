#!/usr/bin/env bash
# Packages the last commit once more, in a fresh clone at another path, with
# the clock 400 days on and without the Debian build's tests (they ran in the
# first packaging, and a build that skips them must give the same bytes),
# and compares its artifacts byte for byte with dist/, which
# scripts/package.sh made from the same commit in the checkout. With
# uncommitted changes dist/ is not the commit's, so the commit is packaged
# twice instead. On a mismatch diffoscope says which file differs and where.
#   bash tests/release/reproducible.sh                (after scripts/package.sh)
# or in two steps, the packaging beside scripts/package.sh:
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
[[ $step == package ]] || trap 'rm -rf "$dir"' EXIT
clone=$dir/a/much/longer/path/charset

# package FOLDER [CLOCK...]: a fresh clone of the last commit, packaged.
package() {
  git clone -q --no-hardlinks . "$1"
  (cd "$1" && "${@:2}" bash scripts/package.sh --trial --no-check >"$dir/package.log" 2>&1) ||
    { tail -n 40 "$dir/package.log"; exit 1; }
}
if [[ $step != compare ]]; then
  [[ $step == both ]] || mkdir "$dir"
  if [[ -n "$(git status --porcelain)" ]]; then
    echo "note: the checkout has uncommitted changes; packaging the last commit twice"
    package "$dir/reference"
  fi
  # Only the clock moves on: the file times the build reads stay true.
  package "$clone" env DEB_BUILD_OPTIONS=nocheck NO_FAKE_STAT=1 faketime -f '+400d'
fi
[[ $step != package ]] || exit 0

[[ -d $clone/dist ]] || { echo "FAILED: no second packaging in $dir"; exit 1; }
reference=$PWD
[[ ! -d $dir/reference ]] || reference=$dir/reference
cd "$reference"
status=0
if ! diff <(ls dist) <(ls "$clone/dist"); then
  echo "FAILED: dist/ and the clone's dist/ hold different files"
  status=1
fi
for artifact in dist/*; do
  name=$(basename "$artifact")
  if cmp -s "$artifact" "$clone/dist/$name"; then
    echo "ok: $name is the same byte for byte"
  else
    echo "FAILED: $name differs between dist/ and the clone's:"
    diffoscope --no-progress --text - "$artifact" "$clone/dist/$name" | head -n 80 || true
    status=1
  fi
done
exit $status
