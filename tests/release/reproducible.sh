#!/usr/bin/env bash
# Packages the last commit in two fresh clones, at different paths and one
# after the other, and compares their artifacts byte for byte; with a clean
# checkout, dist/ must match them too. On a mismatch diffoscope says which
# file differs and where.
#   bash tests/release/reproducible.sh     (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

builds=("$work/first/charset" "$work/second/a/much/longer/path/charset")
for clone in "${builds[@]}"; do
  git clone -q --no-hardlinks . "$clone"
  (cd "$clone" && bash scripts/package.sh --no-check >"$work/package.log" 2>&1) ||
    { tail -n 40 "$work/package.log"; exit 1; }
done
if [[ -z "$(git status --porcelain)" ]]; then
  builds+=("$PWD")
else
  echo "note: the checkout has uncommitted changes, so its dist/ is not compared"
fi

status=0
first=${builds[0]}/dist
for other in "${builds[@]:1}"; do
  if ! diff <(cd "$first" && ls) <(cd "$other/dist" && ls) >/dev/null; then
    echo "FAILED: $first and $other/dist hold different files"
    status=1
  fi
  for artifact in "$first"/*; do
    name=$(basename "$artifact")
    if cmp -s "$artifact" "$other/dist/$name"; then
      echo "ok: $name is the same byte for byte from $other"
    else
      echo "FAILED: $name differs between $first and $other/dist:"
      diffoscope --no-progress --text - "$artifact" "$other/dist/$name" | head -n 80 || true
      status=1
    fi
  done
done
exit $status
