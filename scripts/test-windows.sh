#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 and runs them under Wine: makes sure
# Qt for Windows and a Wine prefix are in the cache (building them the first time), builds with
# the "windows" preset, runs the tests through CTest (JUnit report in build/windows/junit.xml),
# leaves the program with everything it needs in build/windows/ZelkGrid, makes the archive for
# Windows users (build/ZelkGrid-<version>-windows-x64.zip and its .sha256) and runs the program
# from the unpacked archive in a real window, at 100 %, then at 150 % and 200 %, and in a new
# prefix with no font in it. Uses $DISPLAY when set, else a display of its own.
# One line per stage; a failing stage prints its whole log and ends the script with a non-zero
# exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$PWD
Logs=$Root/build/windows-logs
mkdir -p "$Logs"

Stage() {  # name, log file, command...
  local Name=$1 Log=$Logs/$2 Started=$SECONDS
  shift 2
  if "$@" >"$Log" 2>&1; then
    printf '%-44s ok (%d s)\n' "$Name" $((SECONDS - Started))
  else
    printf '%-44s FAILED (%d s); its log, %s:\n' "$Name" $((SECONDS - Started)) "$Log" >&2
    cat "$Log" >&2
    exit 1
  fi
}

Stage "Windows: packages" deps.log scripts/deps.sh windows

# Qt for Windows: built once per machine, then taken from the cache.
QtFile=$Logs/qt-prefix
Stage "Windows: Qt for Windows (cached after a build)" qt.log \
  bash -c "scripts/windows-qt.sh >'$QtFile'"
export ZELK_WINDOWS_QT
ZELK_WINDOWS_QT=$(cat "$QtFile")

# Wine takes the machine's fonts through fontconfig: it gets the tests' fixed set, as the Linux
# tests do, so that which font stands in for a script does not depend on what else is installed.
export FONTCONFIG_FILE=$Root/tests/fonts.conf

# The tests' Wine prefix, made once per machine.
. scripts/wine-session.sh
Cache=${XDG_CACHE_HOME:-$HOME/.cache}/zelkgrid
WINEPREFIX=$(CachedWinePrefix)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -d $WINEPREFIX ]]; then
  rm -rf "$WINEPREFIX.new"
  Stage "Windows: a Wine prefix for the tests" wineprefix.log scripts/wine-prefix.sh "$WINEPREFIX.new"
  mv "$WINEPREFIX.new" "$WINEPREFIX"
fi

# Wine gives a process the ANSI code page of the Linux locale it starts in: the code-page tests
# run in these, generated once per machine into a folder of their own (LOCPATH), which needs no
# change to the system's locales.
Locales=(en_US ru_RU el_GR ja_JP zh_CN)
LocaleKey=$( (dpkg-query -W -f='${Version}' locales; echo "${Locales[*]}") | sha256sum | cut -c1-12)
export ZELK_WINE_LOCALES=$Cache/locales-$LocaleKey
MakeLocales() {
  local Locale
  for Locale in "${Locales[@]}"; do
    localedef -i "$Locale" -f UTF-8 "$1/$Locale.UTF-8" || return 1
  done
}
if [[ ! -d $ZELK_WINE_LOCALES ]]; then
  rm -rf "$ZELK_WINE_LOCALES.new"
  mkdir -p "$ZELK_WINE_LOCALES.new"
  Stage "Windows: locales of the code pages tested" locales.log MakeLocales "$ZELK_WINE_LOCALES.new"
  mv "$ZELK_WINE_LOCALES.new" "$ZELK_WINE_LOCALES"
fi

Stage "Windows: configure" configure.log cmake --preset windows
Stage "Windows: build" build.log cmake --build --preset windows

# The tests open windows: on the caller's display, or else on one of their own.
trap EndWineSession EXIT
if [[ -z ${DISPLAY:-} ]] && ! StartDisplay; then
  echo "Xvfb did not start" >&2
  exit 1
fi
StartWineServer
rm -rf build/windows/tests/gtest
Stage "Windows: tests under Wine" ctest.log ctest --preset windows
# CTest's report (build/windows/junit.xml) has one entry per test program; each program's
# cases are in build/windows/tests/gtest/<program>.xml, in the same JUnit form.
awk -F'"' '/<testsuites / {
         for (I = 1; I < NF; I += 2) {
           Name = $I; gsub(/.* /, "", Name); gsub(/=/, "", Name)
           if (Name ~ /^(tests|failures|disabled|errors)$/) Sum[Name] += $(I + 1)
         }
       }
       END { printf "  test cases under Wine: %d, failed %d, disabled %d, errors %d\n", Sum["tests"], Sum["failures"], Sum["disabled"], Sum["errors"] }' \
  build/windows/tests/gtest/*.xml
StopWineServer

# The archive a Windows user downloads, made by cpack from the install rules, put in build/
# with its checksum, and unpacked as a user would; the real-window test runs what it holds.
MakeArchive() {
  rm -rf build/windows/package build/windows/unpacked
  (cd build/windows && cpack -C Release) || return 1
  local Zip
  Zip=$(cd build/windows/package && ls ZelkGrid-*-windows-x64.zip)
  cp "build/windows/package/$Zip" "build/windows/package/$Zip.sha256" build/
  (cd build && sha256sum -c "$Zip.sha256") || return 1
  mkdir -p build/windows/unpacked
  unzip -q "build/$Zip" -d build/windows/unpacked
  local Top
  Top=$(ls build/windows/unpacked)
  [[ $Top == "${Zip%.zip}" ]] || { echo "the archive's top folders: $Top" >&2; return 1; }
  local File
  for File in ZelkGrid.exe zelk.csv README.txt Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll imageformats/qico.dll licences/SOURCES.txt \
    licences/Qt/debian-copyright.txt licences/Qt/LICENSES/LGPL-3.0-only.txt \
    licences/MinGW-w64/gcc-runtime/debian-copyright.txt \
    licences/MinGW-w64/winpthreads/debian-copyright.txt licences/common-licenses/GPL-3.txt; do
    [[ -s build/windows/unpacked/$Top/$File ]] || { echo "the archive lacks $File" >&2; return 1; }
  done
  ! grep -n '@[A-Za-z_]*@' "build/windows/unpacked/$Top/README.txt" \
    "build/windows/unpacked/$Top/licences/SOURCES.txt" || return 1
  echo "build/$Zip: $(du -h "build/$Zip" | cut -f1), $(unzip -l "build/$Zip" | tail -n1)"
}
Stage "Windows: the archive" archive.log MakeArchive
sed -n '$s/^/  /p' "$Logs/archive.log"
Unpacked=$(echo build/windows/unpacked/ZelkGrid-*-windows-x64)

Stage "Windows: the program from the archive in a real window" e2e.log \
  tests/e2e/FillGridWindowWine.sh "$Unpacked" build/windows/e2e
Stage "Windows: the program at 150 % and 200 %" scaled.log \
  tests/e2e/ScaledWindowWine.sh "$Unpacked" build/windows/scaled
Stage "Windows: the program in a prefix without fonts" wine-fonts.log \
  tests/e2e/WineFontsWindowWine.sh "$Unpacked" build/windows/wine-fonts
