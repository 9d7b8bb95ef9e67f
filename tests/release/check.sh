#!/usr/bin/env bash
# Every check of the artifacts in dist/, each artifact kind's checker in
# turn, the installer's life cycle under Wine and the Debian package's on
# fresh Debian systems beside them (as root: those are chroots). scripts/package.sh runs it after building, and then
# compares a second packaging byte for byte (reproducible.sh). Prints each
# checker's result and fails if any failed.
#   bash tests/release/check.sh      (after scripts/package.sh)
set -uo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0
# The two life cycles wait mostly on Wine and on downloads: they run beside.
bash tests/release/msi_test.sh >"$logs/msi_test.log" 2>&1 &
msi=$!
bash tests/release/install_deb.sh >"$logs/install_deb.log" 2>&1 &
deb=$!
for checker in check_source.sh check_deb.sh check_archive.sh check_glibc_source.sh check_zip.sh check_msi.sh; do
  bash "tests/release/$checker" || status=1
done
echo "-- dist/charset-*.cdx.json: the bill of materials"
(cd tests/release/sbom && npm ci --omit=optional --no-audit --no-fund --loglevel=error >/dev/null &&
  node check.mjs "$OLDPWD/dist") || status=1
bash tests/release/check_sums.sh || status=1
echo "-- the installer under Wine (msi_test.sh)"
wait "$msi" || status=1
cat "$logs/msi_test.log"
echo "-- the Debian package installed, tested and removed (install_deb.sh)"
wait "$deb" || status=1
cat "$logs/install_deb.log"
((status == 0)) || { echo "FAILED: some release checks failed"; exit 1; }
echo "Every release artifact checks out."
exit 0
