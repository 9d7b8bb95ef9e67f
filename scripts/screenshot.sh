#!/usr/bin/env bash
# Makes the README's pictures:
#   docs/charset-04.png        the page for block 04 as the program writes it,
#                              shot by the system's headless Chromium;
#   docs/charsetw-report.png   the windowed program's failure report, drawn by
#                              Wine in a virtual desktop on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/native/charset ] || bash scripts/build.sh
[ -x build/win32/charsetw.exe ] || { cmake --preset win32 >/dev/null && cmake --build --preset win32 -j2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$OLDPWD/build/native/charset" 04)
chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --disable-quic --user-data-dir="$work/profile" \
  --hide-scrollbars --window-size=760,710 --screenshot="$PWD/docs/charset-04.png" \
  "file://$work/SET0400-04FF.htm" 2>/dev/null

export WINEDEBUG=-all WINEPREFIX=$PWD/build/wineprefix WINEDLLOVERRIDES="mscoree,mshtml="
cat >"$work/box.sh" <<SCRIPT
cd "$work"
wine explorer /desktop=charset,560x150 "$PWD/build/win32/charsetw.exe" zz &
timeout 60 xdotool search --sync --onlyvisible --name '^Application Error\$' >/dev/null
sleep 1
import -window root -crop 560x150+0+0 "$PWD/docs/charsetw-report.png"
timeout 30 xdotool search --onlyvisible --limit 1 --name '^Application Error\$' windowfocus key Return
wait
SCRIPT
xvfb-run --auto-servernum --server-args="-screen 0 800x300x24" bash "$work/box.sh" 2>/dev/null
ls -l docs/charset-04.png docs/charsetw-report.png
