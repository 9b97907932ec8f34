#!/usr/bin/env bash
# Makes a new Wine prefix (a Windows installation of its own) in the folder given, which must
# not exist yet, with Wine's Tahoma, Tahoma Bold and Marlett in its Fonts folder: the designed
# font of the program and the glyphs of title-bar buttons, as every Windows has them.
set -euo pipefail
Folder=$1
[[ ! -e $Folder ]] || { echo "wine-prefix.sh: $Folder exists already" >&2; exit 1; }
export WINEPREFIX=$Folder WINEDEBUG=-all
# No offer to install Wine's .NET and HTML engines: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w
cp /usr/share/wine/fonts/{tahoma,tahomabd,marlett}.ttf "$Folder/drive_c/windows/Fonts/"
