#!/usr/bin/env bash
# Checks dist/ as a whole: it holds a release's artifacts, every one and no
# other; SHA256SUMS names every other one and holds; the README names only
# artifacts the release has, at its version.
#   bash tests/release/check_sums.sh      (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
echo "-- dist/"
same "it holds the release's artifacts, every one" "$(release_files "$version")" "$(cd dist && ls | LC_ALL=C sort)"
same "SHA256SUMS names every other artifact" "$(release_files "$version" | grep -v -x SHA256SUMS)" \
  "$(awk '{print $2}' dist/SHA256SUMS | LC_ALL=C sort)"
if (cd dist && sha256sum --quiet -c SHA256SUMS); then ok "sha256sum -c passes"; else fail "sha256sum -c"; fi
echo "-- the README's artifacts"
named=$(grep -o -h -E '\b(charset[-_][0-9]+\.[0-9]+\.[0-9]+[-_A-Za-z0-9.]*\.(tar\.gz|deb|zip|msi|json)|glibc-source_[0-9][^ `]*_all\.deb)\b' \
  README.md RELEASING.md | LC_ALL=C sort -u)
same "every artifact the README and RELEASING.md name is one of this release" "" \
  "$(comm -23 <(echo "$named") <(release_files "$version"))"
finish
