#!/usr/bin/env bash
# Makes a new Wine prefix (a Windows installation of its own) in the folder given, which must
# not exist yet, with Wine's Tahoma, Tahoma Bold and Marlett in its Fonts folder (the designed
# font of the program and the glyphs of title-bar buttons) and ClearType, as every Windows has
# them. Wine and its server are ZELK_WINE and ZELK_WINESERVER, else those on the path.
set -euo pipefail
Folder=$1
Wine=${ZELK_WINE:-wine}
Server=${ZELK_WINESERVER:-wineserver}
[[ ! -e $Folder ]] || { echo "wine-prefix.sh: $Folder exists already" >&2; exit 1; }
export WINEPREFIX=$Folder WINEDEBUG=-all
# No offer to install Wine's .NET and HTML engines: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
"$Wine" wineboot --init >/dev/null 2>&1
"$Server" -w
cp /usr/share/wine/fonts/{tahoma,tahomabd,marlett}.ttf "$Folder/drive_c/windows/Fonts/"
# Text smoothed as Windows smooths it unless told otherwise (ClearType). Wine's own default,
# standard smoothing, draws Tahoma at 16 pixels and below in black and white, as the font asks;
# Wine's Tahoma, unlike Windows', has no hinting programs to keep its thin strokes there,
# and at 150 % (16 pixels) they fall out.
"$Wine" reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD \
  /d 2 /f >/dev/null 2>&1
"$Server" -w
