#!/usr/bin/env bash
# The amd64 Debian package as Debian's CI and a user meet it. First
# autopkgtest runs debian/tests of the source release against the installed
# package (the null testbed: this machine). Then the README's own commands
# run as they stand: the download checked with SHA256SUMS, the package
# installed, charset 04, the page where the README says it is, man charset;
# then its removal, which must leave no file. Needs root; an installed
# charset package is replaced, then removed.
# A clean testbed instead of this machine, by hand (as root, with ranges
# for root in /etc/subuid and /etc/subgid):
#   mmdebstrap --variant=apt bookworm /tmp/bookworm.tar
#   autopkgtest -U dist/charset_VERSION_amd64.deb charset-VERSION/ -- unshare --tarball /tmp/bookworm.tar
#   bash tests/release/install_deb.sh     (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
[[ $EUID == 0 ]] || { echo "install_deb.sh installs a package: run it as root"; exit 1; }
source tests/release/common.bash
source tests/release/readme_commands.bash
deb=dist/charset_${version}_amd64.deb
export DEBIAN_FRONTEND=noninteractive
# man lays the page out as wide as the terminal; the check reads one line.
export MANWIDTH=80

echo "-- autopkgtest, on this machine"
tar -xzf "dist/charset-$version.tar.gz" -C "$work"
if timeout 900 autopkgtest -q -o "$work/autopkgtest" "$deb" "$work/charset-$version/" -- null \
    >"$work/autopkgtest.log" 2>&1; then
  ok "autopkgtest passes: $(grep -E '^(smoke|e2e) +PASS' "$work/autopkgtest/summary" | xargs)"
else
  tail -n 30 "$work/autopkgtest.log"
  fail "autopkgtest"
fi
same "it ran both tests" "e2e PASS
smoke PASS" "$(sort "$work/autopkgtest/summary" 2>/dev/null | awk '{print $1, $2}')"

echo "-- the README's commands for the Debian package"
files=$(dpkg -L charset)
readme_commands deb "$deb" dist/SHA256SUMS
same "charset is on the PATH at /usr/bin/charset" /usr/bin/charset "$(command -v charset)"
same "man charset finds the page" /usr/share/man/man1/charset.1.gz "$(man -w charset)"
same "man charset shows it" 1 "$(man charset 2>/dev/null | grep -c 'charting a block of 256 Unicode')"
readme_commands deb-remove
left=$(while read -r path; do if [[ -f $path || -L $path ]]; then echo "$path"; fi; done <<<"$files")
same "the package is gone" "" "$(dpkg-query -W -f='${Status}' charset 2>/dev/null | grep ' installed' || true)"
same "and leaves no file behind" "" "$left"
finish
