#!/usr/bin/env bash
# charsetw.exe as a person meets it, under Wine in a virtual X display (run it
# under xvfb-run): its failure report in a box that is answered with Enter,
# its messages in boxes only when it has no standard output. Every wait has a
# time limit, so a box that never comes, or one that should not be there and
# blocks the program, fails the test instead of hanging it.
#   windowed_test.sh WIN32_BUILD_DIR GOLDEN_DIR
set -u
build=$1
golden=$(cd "$2" && pwd)
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/charsetw.exe" "$build/box_text.exe" "$build/raw_launch.exe" "$work/"

source "$(dirname "$0")/../checks.bash"
# A fresh folder for each case, with nothing in it.
fresh() {
  mkdir "$work/$1" && cd "$work/$1" || exit 1
}
# The exit status of a program started in the background, once it ends; 124
# (and the program killed) if it has not ended within 30 seconds.
finish() {
  if timeout 30 tail --pid="$1" -f /dev/null; then
    wait "$1"
  else
    kill "$1"
    wait "$1"
    return 124
  fi
}
# Answers the box with this caption as a person would: Enter, typed at the
# keyboard (XTEST) into the box once it has the focus. (Sent to the box's
# window instead, the key's release finds no window under newer Wine, which
# closes the box on the press; xdotool then dies of the X error, and the
# boxes after it are not answered.)
answer() {
  local box
  box=$(timeout 30 xdotool search --sync --onlyvisible --limit 1 --name "^$1\$") &&
    timeout 30 xdotool windowfocus --sync "$box" && timeout 30 xdotool key Return
}

# A new Wine prefix is made by the first program that runs in it; let that be
# one alone, before two start at once.
wine "$work/box_text.exe" "no such box" 0 >/dev/null 2>&1

# The prefix is quoted as it was typed: é in a UTF-8 terminal reaches the
# program as the ANSI code page's 0xE9, which the box shows as é again.
n=0
for typed in zz é0; do
  echo "-- charsetw.exe $typed: the failure report in a box"
  fresh "report-$((++n))"
  LC_ALL=C.UTF-8 wine ../charsetw.exe "$typed" >out.txt &
  program=$!
  box=$(wine ../box_text.exe "Application Error" 60)
  head="Application Error"$'\n'"Exception EConvertError in module charsetw.exe at "
  offset=${box:${#head}:8}
  quoted=${typed/é/$'\xE9'}
  same "the box is captioned Application Error and holds the two lines of the report" \
    "$head$offset."$'\r\n'"'\$${quoted}00' is not a valid integer value." \
    "$box"
  [[ $offset =~ ^[0-9A-F]{8}$ ]] || fail "the offset $offset is not eight hexadecimal digits"
  answer "Application Error"
  finish $program
  same "answered, the program ends with status 1" 1 $?
  same "nothing reaches standard output" "" "$(cat out.txt)"
  same "no file is created" "out.txt" "$(ls)"
done

echo "-- charsetw.exe 04: the page, and no box"
fresh page
timeout 60 wine ../charsetw.exe 04 >out.txt
same "it ends by itself with status 0" 0 $?
same "nothing reaches standard output" "" "$(cat out.txt)"
if cmp -s SET0400-04FF.htm "$golden/SET0400-04FF.htm"; then ok "the page is exact"; else fail "the page"; fi

echo "-- charsetw.exe with standard output redirected to a file: the message there, no box"
fresh redirected
timeout 60 wine ../charsetw.exe >out.txt
same "it ends by itself with status 1, a failure" 1 $?
same "the argument message is in the file, ended by CR LF" \
  "$(printf 'Une valeur hexa comprise entre 00 et FF est requise.\r\nEND')" "$(cat out.txt; echo END)"

echo "-- charsetw.exe with no standard output at all, as from Explorer: the messages in boxes"
# The box shows the ANSI code page: the accented e is 0xE9 there.
cases=("charsetw.exe|1|Une valeur hexa comprise entre 00 et FF est requise."
       "charsetw.exe 04|1|Erreur en cr"$'\xE9'"ation de fichier")
n=0
for case in "${cases[@]}"; do
  IFS='|' read -r command_line status text <<<"$case"
  fresh "no-stdout-$((++n))"
  mkdir SET0400-04FF.htm # so the page cannot be created
  printf '%s' "../charsetw.exe${command_line#charsetw.exe}" >command-line.txt
  wine ../raw_launch.exe --no-stdout command-line.txt >out.txt &
  program=$!
  same "'$command_line' shows its message in a box captioned charset" \
    "charset"$'\n'"$text" "$(wine ../box_text.exe charset 60)"
  answer charset
  finish $program
  same "answered, '$command_line' ends with status $status" "$status" $?
  same "nothing reaches the launcher's standard output" "" "$(cat out.txt)"
done

echo "-- how each box looks: its icon, its buttons, what it holds up"
same "each kind of box shows its own icon and one OK button, and asks for no memory" \
  'error: caption "charset", icon error, buttons OK, APPLMODAL, 0 allocations
failure report: caption "Application Error", icon error, buttons OK, TASKMODAL, 0 allocations' \
  "$(cd "$work" && timeout 150 wine "$build/box_look.exe" | tr -d '\r')"

((failed == 0)) || exit 1
echo "The windowed program behaves as it should."
