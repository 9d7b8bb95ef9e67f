#!/usr/bin/env bash
# Packages the last commit once more, in a fresh clone at another path and
# with the clock 400 days on, and compares its artifacts byte for byte with
# dist/, which scripts/package.sh made from the same commit in the checkout.
# With uncommitted changes dist/ is not the commit's, so the commit is
# packaged twice instead. On a mismatch diffoscope says which file differs
# and where.
#   bash tests/release/reproducible.sh     (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# package FOLDER [CLOCK...]: a fresh clone of the last commit, packaged.
package() {
  git clone -q --no-hardlinks . "$1"
  (cd "$1" && "${@:2}" bash scripts/package.sh --trial --no-check >"$work/package.log" 2>&1) ||
    { tail -n 40 "$work/package.log"; exit 1; }
}
reference=$PWD
if [[ -n "$(git status --porcelain)" ]]; then
  echo "note: the checkout has uncommitted changes; packaging the last commit twice"
  reference=$work/reference
  package "$reference"
fi
clone=$work/a/much/longer/path/charset
# Only the clock moves on: the file times the build reads stay true.
package "$clone" env NO_FAKE_STAT=1 faketime -f '+400d'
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
