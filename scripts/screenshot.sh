#!/usr/bin/env bash
# Makes docs/charset-04.png, the README's picture: the page for block 04 as
# the program writes it, shot by the system's headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/native/charset ] || bash scripts/build.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$OLDPWD/build/native/charset" 04)
chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --disable-quic --user-data-dir="$work/profile" \
  --hide-scrollbars --window-size=760,710 --screenshot="$PWD/docs/charset-04.png" \
  "file://$work/SET0400-04FF.htm" 2>/dev/null
ls -l docs/charset-04.png
