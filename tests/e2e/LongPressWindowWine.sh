#!/usr/bin/env bash
# A long press of the Windows program in a real window under Wine: the program from the folder
# a Windows user gets (first argument) with a test copy of it whose reads are slowed down by four
# seconds a piece (second argument), in a new Wine prefix. While a press runs, the grid that
# another window uncovers is drawn again as it was, and a click and keys made on the grid are
# held and take effect after the press: the window then looks exactly as after the same click
# and keys made once the press is over. Screenshots go to the third argument's folder.
set -euo pipefail
Package=$(cd "$1" && pwd)
Slow=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
Out=$3
Scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
Caption='Fill Data ZELK CSV to Grid Proto1'
[[ -n ${DISPLAY:-} ]] || { echo "No display: set DISPLAY" >&2; exit 1; }
[[ -f $Package/ZelkGrid.exe && -f $Slow ]] || { echo "usage: $0 PROGRAM-FOLDER SLOW-EXE OUT" >&2; exit 1; }
rm -rf "$Out"
mkdir -p "$Out"

. "$(dirname "$0")/WineWindow.sh" long
Cover=""
AtExit+=('[[ -n $Cover ]] && kill "$Cover" 2>/dev/null')
export WINEPREFIX=$Scratch/prefix WINEDEBUG=-all
echo "A new Wine prefix"
"$Scripts/wine-prefix.sh" "$WINEPREFIX"
cp -r "$Package" "$Scratch/program"
cp "$Slow" "$Scratch/program/ZelkGrid.exe"
printf 'Zone,Element,Weight\r\nNorth,Steel beam,260\r\nYard,Pipe,31\r\nSouth,Bolt,7\r\n' \
  >"$Scratch/program/zelk.csv"

Start() {
  (cd "$Scratch/program" && exec "${ZELK_WINE:-wine}" ./ZelkGrid.exe) >"$Scratch/program.log" 2>&1 &
  Program=$!
  Window=$(FindWindow 120 --name "^$Caption\$") || true
  [[ -n $Window ]] || Failed "the window \"$Caption\" did not appear"
  eval "$(xdotool getwindowgeometry --shell "$Window")"
}
Stop() {
  xdotool windowfocus --sync "$Window" key alt+F4
  local Verdict=0
  wait "$Program" || Verdict=$?
  Program=""
  ((Verdict == 0)) || Failed "the program ended with exit code $Verdict"
}
Shot() { import -window "$Window" "$Out/$1.png"; }
# The grid's part of a screenshot: all of the window above the button.
Grid() { convert "$Out/$1.png" -crop "${WIDTH}x$((HEIGHT - 25))+0+0" +repage "$Out/$1-grid.png"; }
Same() { [[ $(compare -metric AE "$Out/$1-grid.png" "$Out/$2-grid.png" null: 2>&1) == 0 ]]; }
PressFillGrid() { xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1; }
# A click on the cell of body row 1 and column 0, then Down and Right.
ClickAndKeys() {
  xdotool mousemove $((X + 20)) $((Y + 60)) click 1
  xdotool key Down Right
}
# Waits until the slowed press has read its piece and the window has stopped changing.
Settle() {
  Shot "$1"
  for _ in $(seq 60); do
    sleep 1
    Shot settling
    [[ $(compare -metric AE "$Out/$1.png" "$Out/settling.png" null: 2>&1) == 0 ]] && return 0
    mv "$Out/settling.png" "$Out/$1.png"
  done
  Failed "the window kept changing"
}

echo "Input made after a press"
Start
PressFillGrid
sleep 5
Settle loaded
ClickAndKeys
Settle reference
Grid reference
Stop

echo "Input made during a press, and a window moved off the grid"
Start
PressFillGrid
sleep 5
Settle before
Grid before
xmessage -name zelk-cover -geometry 400x300+$((X + 40))+$((Y + 40)) "covering the grid" &
Cover=$!
CoverWindow=$(FindWindow 20 --classname '^zelk-cover$')
PressFillGrid
sleep 1
xdotool windowmove "$CoverWindow" $((X + WIDTH + 20)) $((Y + HEIGHT + 20))
sleep 1
Shot during
Grid during
Same before during || Failed "the grid uncovered during the press was not drawn again as it was"
ClickAndKeys
kill "$Cover"
Cover=""
# The slowed press still has its read to finish: the window is as still as the finished one.
sleep 5
Settle after
Grid after
Same reference after || Failed "input made during the press did not take effect after it as it would have"
Stop
echo "Passed: the grid drawn again during a press, input held and handled after it, exit code 0"
