#!/usr/bin/env bash
# Checks dist/ as a whole: it holds a release's artifacts, every one and no
# other; SHA256SUMS names every other one and holds; the README names only
# artifacts the release has, at its version, and so do the READMEs that ship.
#   bash tests/release/check_sums.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
echo "-- dist/"
same "it holds the release's artifacts, every one" "$(release_files "$version")" "$(cd dist && ls | LC_ALL=C sort)"
same "SHA256SUMS names every other artifact" "$(release_files "$version" | grep -v -x SHA256SUMS)" \
  "$(awk '{print $2}' dist/SHA256SUMS | LC_ALL=C sort)"
if (cd dist && sha256sum --quiet -c SHA256SUMS); then ok "sha256sum -c passes"; else fail "sha256sum -c"; fi
echo "-- the READMEs' artifacts"
# Every file name of an artifact of charset's (a placeholder left in one
# too) that README.md and RELEASING.md give, and the READMEs that ship in
# the zip and the archives.
unzip -q -j "dist/$(artifact zip win32)" "*/README.txt" -d "$work"
tar -xzf "dist/$(artifact archive "$(dpkg --print-architecture)")" -C "$work" --wildcards "*/README.md"
named=$(cat README.md RELEASING.md "$work/README.txt" "$work"/charset-*/README.md | tr -d '\r' |
  grep -o -E '\b(charset[-_][A-Za-z0-9][-_A-Za-z0-9.]*\.(tar\.gz|deb|zip|msi|json)|glibc-source_[0-9][^ `]*_all\.deb)\b' |
  LC_ALL=C sort -u)
same "every artifact they name is one of this release" "" \
  "$(comm -23 <(echo "$named") <(release_files "$version"))"
same "the Windows README names the installer and the zip" \
  "$(artifact msi win32)
$(artifact zip win32)" "$(tr -d '\r' <"$work/README.txt" | grep -o -E 'charset-[^ ]*\.(msi|zip)' | LC_ALL=C sort -u)"
finish
