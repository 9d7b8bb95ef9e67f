#!/usr/bin/env bash
# Builds the Debian source package, charset_VERSION.dsc and its tarball, from
# the source release in DIST, with dpkg-source, into OUT: what Debian's build
# daemons take, and what deb.sh builds each Debian package from. dpkg-source
# refuses a debian/ that does not make a source package (a format it does not
# know, a version the format does not allow), and so the release fails.
#   bash scripts/release/dsc.sh WORK DIST OUT
set -euo pipefail
work=$1 dist=$2 out=$3
cd "$(dirname "$0")/../.."
source scripts/release/facts.bash
source=$(dist_name source)
tree=$(mktemp -d "$work/dsc.XXXXXX")
tar -xzf "$dist/$source" -C "$tree"
mkdir -p "$out"
# dpkg-source writes beside the tree it is given, and names what it wrote.
(cd "$tree" && dpkg-source --build "${source%.tar.gz}") >"$work/dsc.log" 2>&1 ||
  { cat "$work/dsc.log"; echo "dsc.sh: dpkg-source refused to build the source package" >&2; exit 1; }
dsc=$(dsc_name)
mv "$tree/$dsc" "$out/"
for file in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$out/$dsc"); do
  mv "$tree/$file" "$out/"
done
rm -rf "$tree"
