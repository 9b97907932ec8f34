#!/usr/bin/env bash
# The Windows program under Wine with the display at 150 % and 200 % (the LogPixels setting of
# a new Wine prefix: 144 and 192 dots per inch), run from the folder a Windows user gets (first
# argument): the window scales with the display, and after a press every cell's text shows
# whole, no column cutting it short and no letter losing a stroke, as at 100 %. On a display of
# its own, large enough for the window at 200 %; screenshots go to the second argument's folder
# (scaled-<dpi>.png).
set -euo pipefail
Package=$(cd "$1" && pwd)
Out=$2
Here=$(cd "$(dirname "$0")" && pwd)
Scripts=$(cd "$Here/../../scripts" && pwd)
Caption='Fill Data ZELK CSV to Grid Proto1'
[[ -f $Package/ZelkGrid.exe ]] || { echo "$Package is not the program's folder" >&2; exit 1; }
rm -rf "$Out"
mkdir -p "$Out"

. "$(dirname "$0")/WineWindow.sh" scaled

OwnDisplay 2200x1500

# A copy of the program with a data file whose every text ends in a tall, thin letter: where
# Qt cuts a text short it ends in an ellipsis instead, which is low. Accents and descenders
# show whether rows are high enough.
cp -r "$Package" "$Scratch/program"
printf '%s\r\n' \
  'Gravel pitl,Müller & Söhnel,Kraków qjpgyl,ÅÉÖ Ñl,WWW mmml,2024-02-27l,on holdl' \
  'Steel beaml,Acmel,L2024074l,Zoë €5l,fi fl ffl,okl,Øster Jl' \
  'Yardl,Iberia Cementl,xl,AVAVAVl,jjjj yyyl,K. Tanakal,Nordic Timberl' \
  >"$Scratch/program/zelk.csv"

Scaled() {  # the number of pixels Pixels become at Dpi
  echo $((($1 * $2 + 48) / 96))
}

for Dpi in 144 192; do
  echo "At $Dpi dots per inch"
  export WINEPREFIX=$Scratch/prefix-$Dpi WINEDEBUG=-all
  "$Scripts/wine-prefix.sh" "$WINEPREFIX"
  "${ZELK_WINE:-wine}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$Dpi" /f >/dev/null 2>&1 || Failed "setting LogPixels"
  "${ZELK_WINESERVER:-wineserver}" -w

  (cd "$Scratch/program" && exec "${ZELK_WINE:-wine}" ./ZelkGrid.exe) >"$Scratch/program.log" 2>&1 &
  Program=$!
  Window=$(FindWindow 120 --name "^$Caption\$") || true
  [[ -n $Window ]] || Failed "the window did not appear"
  eval "$(xdotool getwindowgeometry --shell "$Window")"
  Wanted="$(Scaled 784 "$Dpi")x$(Scaled 561 "$Dpi")"
  [[ ${WIDTH}x$HEIGHT == "$Wanted" ]] || Failed "the client area is ${WIDTH}x$HEIGHT, not $Wanted"
  # The button spans the bottom of the window, 25 pixels high at 100 %.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - $(Scaled 12 "$Dpi"))) click 1
  # Two screenshots a second apart that agree: the press is done and painted.
  Shot=$Out/scaled-$Dpi.png
  import -window "$Window" "$Shot"
  for _ in $(seq 120); do
    sleep 1
    import -window "$Window" "$Scratch/again.png"
    [[ $(compare -metric AE "$Shot" "$Scratch/again.png" null: 2>&1) == 0 ]] && break
    mv "$Scratch/again.png" "$Shot"
  done
  /usr/bin/python3 "$Here/GridTextWhole.py" "$Shot" "$Dpi" 21 || Failed "at $Dpi dots per inch"

  xdotool windowfocus --sync "$Window"
  xdotool key alt+F4
  Verdict=0
  wait "$Program" || Verdict=$?
  Program=""
  ((Verdict == 0)) || Failed "the program ended with exit code $Verdict"
  "${ZELK_WINESERVER:-wineserver}" -k 2>/dev/null || true
done
# Letters drawn whole at 200 % fall into no more pieces at 150 %.
/usr/bin/python3 "$Here/GridTextWhole.py" "$Out/scaled-144.png" 144 21 "$Out/scaled-192.png" ||
  Failed "letters at 144 dots per inch against 192"
echo "Passed: at 144 and 192 dots per inch the window scales and every text shows whole"
