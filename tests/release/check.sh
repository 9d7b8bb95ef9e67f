#!/usr/bin/env bash
# Every check of the artifacts in dist/: each artifact kind's checker, the
# installer's life cycle under Wine and the Debian package's on fresh Debian
# systems (as root: those are chroots). They run side by side, as most of
# them wait on Wine, qemu or downloads; each tells its story in turn once
# done. scripts/package.sh runs it after building, and compares a second
# packaging byte for byte meanwhile (reproducible.sh). Fails if any check
# failed.
#   bash tests/release/check.sh      (after scripts/package.sh)
set -uo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
logs=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait; rm -rf "$logs"' EXIT
checks=(check_source.sh check_deb.sh check_archive.sh check_glibc_source.sh check_zip.sh check_msi.sh sbom
        check_sums.sh msi_test.sh install_deb.sh)
declare -A heading=(
  [sbom]="-- dist/charset-*.cdx.json: the bill of materials"
  [msi_test.sh]="-- the installer under Wine (msi_test.sh)"
  [install_deb.sh]="-- the Debian package installed, tested and removed (install_deb.sh)"
)
for check in "${checks[@]}"; do
  if [[ $check == sbom ]]; then
    (cd tests/release/sbom && npm ci --omit=optional --no-audit --no-fund --loglevel=error >/dev/null &&
      node check.mjs "$OLDPWD/dist") >"$logs/$check" 2>&1 &
  else
    bash "tests/release/$check" >"$logs/$check" 2>&1 &
  fi
  pids+=($!)
done
status=0
for i in "${!checks[@]}"; do
  wait "${pids[i]}" || { status=1; echo "FAILED: ${checks[i]}"; } >>"$logs/${checks[i]}"
  [[ -z ${heading[${checks[i]}]:-} ]] || echo "${heading[${checks[i]}]}"
  cat "$logs/${checks[i]}"
done
pids=()
((status == 0)) || { echo "FAILED: some release checks failed"; exit 1; }
echo "Every release artifact checks out."
exit 0
