#!/usr/bin/env bash
# Makes the README's pictures:
#   docs/charset-04.png        the page for block 04 as the program writes it,
#                              shot in Chromium, Firefox and WebKit, side by
#                              side (tests/browser drives the three engines);
#   docs/charsetw-report.png   the windowed program's failure report, drawn by
#                              Wine in a virtual desktop on a virtual X display;
#                              the box is read first, and must hold the report
#                              the README tells of.
set -euo pipefail
cd "$(dirname "$0")/.."
# What it runs, installed if missing (as root).
bash scripts/install-deps.sh --tools
[ -x build/native/charset ] || bash scripts/build.sh
[ -x build/win32/charsetw.exe ] || { cmake --preset win32 >/dev/null && cmake --build --preset win32 -j2; }
work=$(mktemp -d)
source scripts/release/facts.bash
trap 'wine_forget "$PWD/build/wineprefix"; rm -rf "$work"' EXIT
(cd "$work" && "$OLDPWD/build/native/charset" 04)
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
  node screenshot.mjs "$work/SET0400-04FF.htm" "$work") | tee "$work/engines.txt"
labels=()
while IFS=$'\t' read -r shot name version; do
  labels+=(-label "$name, $version" "$work/$shot")
done <"$work/engines.txt"
montage "${labels[@]}" -tile 3x1 -geometry +6+6 -font DejaVu-Sans -pointsize 18 "$PWD/docs/charset-04.png"

wine_environment
export WINEPREFIX=$PWD/build/wineprefix
cat >"$work/box.sh" <<SCRIPT
cd "$work"
status=0
# The box must hold the report itself, as the windowed test reads it: read
# in a first run (box_text.exe finds the boxes of its own desktop only),
# then shot in a second, in a virtual desktop of the picture's size.
wine "$PWD/build/win32/charsetw.exe" zz &
text=\$(wine "$PWD/build/win32/box_text.exe" "Application Error" 60 | tr -d '\r')
wineserver -k
expected='^Application Error
Exception EConvertError in module charsetw\.exe at [0-9A-F]{8}\.
.\\\$zz00. is not a valid integer value\.\$'
[[ \$text =~ \$expected ]] || { echo "screenshot.sh: the box holds: \$text" >&3; status=1; }
wine explorer /desktop=charset,560x150 "$PWD/build/win32/charsetw.exe" zz &
program=\$!
box=\$(timeout 60 xdotool search --sync --onlyvisible --limit 1 --name '^Application Error\$') || status=1
sleep 1
import -window root -crop 560x150+0+0 "$PWD/docs/charsetw-report.png" || status=1
# Enter typed into the box once it has the focus (xdotool may die of the
# key's release, the box being gone): that the program then ends is what
# tells the box was answered.
timeout 30 xdotool windowfocus --sync "\$box" && timeout 30 xdotool key Return
timeout 30 tail --pid=\$program -f /dev/null || { echo "screenshot.sh: the box was not answered" >&3; status=1; }
wineserver -k
exit \$status
SCRIPT
# Wine's own chatter is not shown; what the script says of the box is.
xvfb-run --auto-servernum --server-args="-screen 0 800x300x24" bash "$work/box.sh" 3>&2 2>/dev/null
ls -l docs/charset-04.png docs/charsetw-report.png
