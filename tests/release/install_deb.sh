#!/usr/bin/env bash
# Installs the Debian package with apt-get, as a user would, checks that
# charset is on the PATH and writes the exact page and that its man page is
# found, then removes it again and checks that no file of it is left.
# Needs root; an installed charset package is replaced, then removed.
#   bash tests/release/install_deb.sh     (after scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
[[ $EUID == 0 ]] || { echo "install_deb.sh installs a package: run it as root"; exit 1; }
deb=$(echo "$PWD"/dist/charset_*_amd64.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
# man lays the page out as wide as the terminal; the check reads one line.
export MANWIDTH=80

apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
files=$(dpkg -L charset)
source tests/checks.bash
same "charset is on the PATH at /usr/bin/charset" /usr/bin/charset "$(command -v charset)"
same "charset 04 prints nothing" "" "$(cd "$work" && charset 04)"
if cmp -s "$work/SET0400-04FF.htm" tests/golden/SET0400-04FF.htm; then
  ok "charset 04 writes the exact page"
else
  fail "charset 04 writes the exact page"
fi
same "man charset finds the page" /usr/share/man/man1/charset.1.gz "$(man -w charset)"
same "man charset shows it" 1 "$(man charset 2>/dev/null | grep -c 'charting a block of 256 Unicode')"

apt-get remove -y -q charset >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
left=$(while read -r path; do if [[ -f $path || -L $path ]]; then echo "$path"; fi; done <<<"$files")
same "apt-get remove leaves no file behind" "" "$left"
((failed == 0))
