#!/usr/bin/env bash
# Checks dist/ as a whole: it holds a release's artifacts, every one a
# regular file, and no other; SHA256SUMS names every other one and holds; the
# README names only artifacts the release has, at its version and whole, and
# so do the documents that ship.
#   bash tests/release/check_sums.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
echo "-- dist/"
# Each a regular file of its own: no link, no folder, no hidden file beside.
same "it holds the release's artifacts, every one a regular file, and nothing else" \
  "$(release_files "$version" | sed 's/^/f /')" "$(find dist -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort -k2)"
same "no artifact is another's second name (a hard link)" "" "$(find dist -mindepth 1 -type f -links +1 -printf '%P\n')"
same "SHA256SUMS names every other artifact" "$(release_files "$version" | grep -v -x SHA256SUMS)" \
  "$(awk '{print $2}' dist/SHA256SUMS | LC_ALL=C sort)"
if (cd dist && sha256sum --quiet -c SHA256SUMS); then ok "sha256sum -c passes"; else fail "sha256sum -c"; fi
echo "-- the documents' artifacts"
# Every file name of an artifact of charset's (a placeholder left in one
# too) that README.md and RELEASING.md give, and the documents that ship:
# the READMEs, the man page and the notices of the zip and the archives.
unzip -q -j "dist/$(artifact zip win32)" "*/README.txt" "*/THIRD-PARTY-NOTICES.txt" -d "$work"
tar -xzf "dist/$(artifact archive "$(dpkg --print-architecture)")" -C "$work" --wildcards \
  "*/README.md" "*/charset.1" "*/THIRD-PARTY-NOTICES"
documents=(README.md RELEASING.md "$work/README.txt" "$work/THIRD-PARTY-NOTICES.txt" "$work"/charset-*/README.md
           "$work"/charset-*/charset.1 "$work"/charset-*/THIRD-PARTY-NOTICES)
# A name cut short ("`-aarch64`", "`_armhf.deb`") is no name a user can
# take: the documents give each whole.
same "they give no artifact's name cut short" "" \
  "$(cat "${documents[@]}" | tr -d '\r' | grep -o -E '`[-_][^`]*`' | LC_ALL=C sort -u)"
named=$(cat "${documents[@]}" | tr -d '\r' |
  grep -o -E '\b(charset[-_][A-Za-z0-9][-_A-Za-z0-9.]*\.(tar\.gz|deb|zip|msi|json)|glibc-source_[0-9][^ `]*_all\.deb)\b' |
  LC_ALL=C sort -u)
same "every artifact they name is one of this release" "" \
  "$(comm -23 <(echo "$named") <(release_files "$version"))"
same "the Windows README names the installer and the zip" \
  "$(artifact msi win32)
$(artifact zip win32)" "$(tr -d '\r' <"$work/README.txt" | grep -o -E 'charset-[^ ]*\.(msi|zip)' | LC_ALL=C sort -u)"
finish
