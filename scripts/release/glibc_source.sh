#!/usr/bin/env bash
# Puts into folder $1 Debian's glibc-source package at version $2, unchanged,
# as file $3 (its name as the archive gives it):
# the corresponding source of the C library the static programs link. It
# holds glibc's tree with Debian's patches applied and Debian's packaging
# (/usr/src/glibc/debian/, whose changelog starts at that version), and one
# package serves every architecture. apt-get checks the download against the
# archive's signed index; this script checks it again against the SHA-256
# that index gives, so the file in dist/ is the archive's own. The download
# is kept in ~/.cache/charset (or $CHARSET_CACHE), so packaging again fetches
# nothing. Exits 1, saying why, when the package cannot be had.
#   bash scripts/release/glibc_source.sh DIST_DIR VERSION FILE
set -euo pipefail
export LC_ALL=C
dist=$1
version=$2
deb=$3
cache=${CHARSET_CACHE:-$HOME/.cache/charset}
mkdir -p "$cache"

# The SHA-256 the archive's index gives for that version.
indexed() {
  # (Read whole: a reader that stops early breaks the pipe under pipefail.)
  apt-cache show "glibc-source=$version" 2>/dev/null | sed -n 's/^SHA256: //p' | sed -n 1p
}
want=$(indexed)
if [[ -z $want ]]; then
  (source "$(dirname "$0")/../apt.bash" && apt_update) >/dev/null 2>&1 || true
  want=$(indexed)
fi
if [[ -z $want ]]; then
  echo "glibc_source.sh: apt knows no glibc-source $version, the source of the glibc the" \
    "static programs link. If Debian has moved on, update the C library first (apt-get update &&" \
    "apt-get install libc6-dev libc6-dev:arm64 libc6-dev:armhf) and package again." >&2
  exit 1
fi
if [[ ! -f $cache/$deb ]] || [[ $(sha256sum <"$cache/$deb" | cut -d' ' -f1) != "$want" ]]; then
  rm -f "$cache/$deb"
  # apt's own user must be able to write where it downloads to.
  partial=$(mktemp -d)
  chmod 0755 "$partial"
  trap 'rm -rf "$partial"' EXIT
  (cd "$partial" && apt-get -o APT::Sandbox::User=root -o DPkg::Lock::Timeout=600 download -q "glibc-source=$version") >"$partial/apt.log" 2>&1 ||
    { cat "$partial/apt.log" >&2; echo "glibc_source.sh: apt-get download glibc-source=$version failed" >&2; exit 1; }
  mv "$partial/$deb" "$cache/$deb"
fi
got=$(sha256sum <"$cache/$deb" | cut -d' ' -f1)
[[ $got == "$want" ]] ||
  { echo "glibc_source.sh: $deb has SHA-256 $got, the archive's index says $want" >&2; exit 1; }
cp "$cache/$deb" "$dist/$deb"
