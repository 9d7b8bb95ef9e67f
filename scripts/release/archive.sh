#!/usr/bin/env bash
# Builds the portable archive of a Linux target: the static program of its
# release preset, its man page, the README that ships, the licence, and the
# notices of the libraries linked into it, under one folder. What its link
# took from others is resolved once (linked.py) into WORK/contents/ARCHIVE,
# which the notices and the bill of materials read.
#   bash scripts/release/archive.sh WORK DIST TARGET
set -euo pipefail
work=$1 dist=$2 arch=$3
cd "$(dirname "$0")/../.."
source scripts/release/facts.bash
source scripts/release/pack.bash
name=$(dist_name archive "$arch")
folder=${name%.tar.gz}
build_preset "$work" "${preset[$arch]}" --strip
root=$work/${preset[$arch]}-root
mkdir "$work/$folder"
cp "$root/bin/charset" "$root/share/man/man1/charset.1" "$root/share/doc/charset/README.md" LICENSE \
  "$work/$folder/"
mkdir -p "$work/contents"
linked=$work/contents/$name
/usr/bin/python3 scripts/release/linked.py "$linked" "charset=$work/build-${preset[$arch]}/charset.map"
/usr/bin/python3 scripts/release/notices.py "$work/$folder/THIRD-PARTY-NOTICES" \
  --title "charset $version for Linux on ${machine[$arch]}: third-party notices" \
  --static "$version" "${preset[$arch]}" "$(dist_name glibc-source)" "$linked"
normalise "$work/$folder" "$work/$folder/charset"
targz "$work" "$folder" >"$dist/$name"
