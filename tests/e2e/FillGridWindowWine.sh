#!/usr/bin/env bash
# The Windows program in a real window under Wine, used as a person would, from the folder a
# Windows user gets (first argument) in a new Wine prefix with no build tools and no Qt on its
# path: the designed caption and client area; a press without the data file shows the error box
# captioned from the executable's name, with the stop icon, which Enter closes; a press with the
# sample fills the grid; closing the window ends the process with exit code 0. Windows are found
# and driven through X (xdotool) on $DISPLAY; screenshots go to the second argument's folder.
set -euo pipefail
Package=$(cd "$1" && pwd)
Out=$2
Scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
Caption='Fill Data ZELK CSV to Grid Proto1'
[[ -n ${DISPLAY:-} ]] || { echo "No display: set DISPLAY" >&2; exit 1; }
[[ -f $Package/ZelkGrid.exe && -f $Package/zelk.csv ]] || { echo "$Package is not the program's folder" >&2; exit 1; }
rm -rf "$Out"
mkdir -p "$Out"

. "$(dirname "$0")/WineWindow.sh" e2e
AtExit+=('[[ -f $Scratch/zelk.csv ]] && mv "$Scratch/zelk.csv" "$Package/zelk.csv"')
export WINEPREFIX=$Scratch/prefix WINEDEBUG=-all
echo "A new Wine prefix"
"$Scripts/wine-prefix.sh" "$WINEPREFIX"

Start() {
  (cd "$Package" && exec "${ZELK_WINE:-wine}" ./ZelkGrid.exe) >"$Scratch/program.log" 2>&1 &
  Program=$!
  Window=$(FindWindow 120 --name "^$Caption\$") || true
  [[ -n $Window ]] || Failed "the window \"$Caption\" did not appear"
}
Shot() { import -window "$1" "$Out/$2.png"; }
Differs() { [[ $(compare -metric AE "$Out/$1.png" "$Out/$2.png" null: 2>&1) != 0 ]]; }
# Waits until two screenshots of the window a second apart agree; the last one is Name.
Settle() {
  local Name=$1
  Shot "$Window" "$Name"
  for _ in $(seq 120); do
    sleep 1
    Shot "$Window" settling
    if ! Differs "$Name" settling; then rm -f "$Out/settling.png"; return 0; fi
    mv "$Out/settling.png" "$Out/$Name.png"
  done
  Failed "the window kept changing"
}
PressFillGrid() {
  eval "$(xdotool getwindowgeometry --shell "$Window")"
  # The button spans the bottom of the window, 25 pixels high.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1
}
# Pixels of the stop icon's red in a screenshot.
RedPixels() {
  convert "$Out/$1.png" -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 > 170 && $4 < 90 && $5 < 90 { Red++ } END { print Red + 0 }'
}

echo "Without the data file"
mv "$Package/zelk.csv" "$Scratch/zelk.csv"
Start
eval "$(xdotool getwindowgeometry --shell "$Window")"
# Without a window manager Wine's X window is the client area.
[[ ${WIDTH}x$HEIGHT == 784x561 ]] || Failed "the client area is ${WIDTH}x$HEIGHT, not 784x561"
Settle designed
PressFillGrid
Box=$(FindWindow 60 --name '^Zelkgrid$') || true
[[ -n $Box ]] || Failed "no error box captioned \"Zelkgrid\" appeared"
Window=$Box Settle error-box
import -window root "$Out/error-screen.png"
(($(RedPixels error-box) > 50)) || Failed "the error box shows no stop icon"
xdotool key Return
for _ in $(seq 60); do
  xdotool search --onlyvisible --name '^Zelkgrid$' >/dev/null || break
  sleep 1
done
xdotool search --onlyvisible --name '^Zelkgrid$' >/dev/null && Failed "Enter did not close the error box"

echo "With the sample"
mv "$Scratch/zelk.csv" "$Package/zelk.csv"
PressFillGrid
Settle filled
Differs designed filled || Failed "the press with the sample did not change the window"
import -window root "$Out/filled-screen.png"

echo "Closing"
xdotool windowfocus --sync "$Window"
xdotool key alt+F4
Verdict=0
wait "$Program" || Verdict=$?
Program=""
((Verdict == 0)) || Failed "the program ended with exit code $Verdict"
echo "Passed: caption, client area 784x561, the error box, the filled grid, exit code 0"
