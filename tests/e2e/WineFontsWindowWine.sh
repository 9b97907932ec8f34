#!/usr/bin/env bash
# The Windows program under Wine as a user first meets it: unpacked (first argument) into a new
# Wine prefix made by Wine alone, with no font installed in it. Qt finds none of Wine's own fonts
# there, Tahoma among them, only the machine's (here the tests' fixed set, DejaVu and a CJK
# font, through fontconfig), and falls back to a face of its own choosing for the window and to
# others for the scripts that face lacks, as Windows does for every script its fonts lack. After
# a press on a UTF-8 file with a byte-order mark holding a long Cyrillic sentence and text of
# other scripts, with spaces, digits and punctuation among their letters, every cell's text
# shows whole within its fitted column (tests/e2e/GridTextWhole.py). On a display of its own;
# the screenshot goes to the second argument's folder (wine-fonts.png).
set -euo pipefail
Package=$(cd "$1" && pwd)
Out=$2
Here=$(cd "$(dirname "$0")" && pwd)
Caption='Fill Data ZELK CSV to Grid Proto1'
[[ -f $Package/ZelkGrid.exe ]] || { echo "$Package is not the program's folder" >&2; exit 1; }
rm -rf "$Out"
mkdir -p "$Out"

. "$(dirname "$0")/WineWindow.sh" fonts

OwnDisplay 1280x1024

export FONTCONFIG_FILE=$Here/../fonts.conf
export WINEPREFIX=$Scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "A new Wine prefix, made by Wine alone"
"${ZELK_WINE:-wine}" wineboot --init >"$Scratch/program.log" 2>&1 || Failed "making the Wine prefix"
"${ZELK_WINESERVER:-wineserver}" -w

# Every text ends in a space and a thin letter, which the check finds at the end of each; no
# commas, which part the fields. Each column's widest text has spaces, digits or punctuation
# among letters of one script: the Cyrillic sentence, kana, Hangul, Chinese and Greek. Rows
# enough that the grid's lines outnumber the window's frame, by which the check tells them
# apart.
cp -r "$Package" "$Scratch/program"
printf '\xEF\xBB\xBF' >"$Scratch/program/zelk.csv"
printf '%s\r\n' \
  'Съешь же ещё этих мягких французских булок — да выпей чаю! l,ひらがな カタカナ 1 l,한국어 텍스트 l,中文 字 12 l,Ωμέγα: 7 l' \
  'Привет мир (1 2 3) l,かな l,한 l,字 l,Ά l' \
  'Москва. l,カナ 1 l,국 2 l,日本 l,α β l' \
  'Юрий Гагарин 12 апреля 1961 года l,あ l,어 l,語 l,Ж l' \
  'Ёлки-палки: 1 234 l,ア l,가 l,中 l,Ω l' \
  'Щи да каша — пища наша. l,い l,나 l,文 l,ω l' \
  'Ъ l,う l,다 l,本 l,π l' \
  'Я l,え l,라 l,日 l,Σ l' \
  >>"$Scratch/program/zelk.csv"

(cd "$Scratch/program" && exec "${ZELK_WINE:-wine}" ./ZelkGrid.exe) >"$Scratch/program.log" 2>&1 &
Program=$!
Window=$(FindWindow 120 --name "^$Caption\$") || true
[[ -n $Window ]] || Failed "the window did not appear"
eval "$(xdotool getwindowgeometry --shell "$Window")"
# The button spans the bottom of the window, 25 pixels high.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1
# Two screenshots a second apart that agree: the press is done and painted.
Shot=$Out/wine-fonts.png
import -window "$Window" "$Shot"
for _ in $(seq 120); do
  sleep 1
  import -window "$Window" "$Scratch/again.png"
  [[ $(compare -metric AE "$Shot" "$Scratch/again.png" null: 2>&1) == 0 ]] && break
  mv "$Scratch/again.png" "$Shot"
done
/usr/bin/python3 "$Here/GridTextWhole.py" "$Shot" 96 40 --same-end || Failed "text cut short"

xdotool windowfocus --sync "$Window"
xdotool key alt+F4
Verdict=0
wait "$Program" || Verdict=$?
Program=""
((Verdict == 0)) || Failed "the program ended with exit code $Verdict"
echo "Passed: with Wine's fonts alone every text shows whole in its fitted column"
