#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 and runs them under Wine: makes sure
# Qt for Windows and a Wine prefix are in the cache (building them the first time), builds with
# the "windows" preset, runs the tests through CTest (JUnit report in build/windows/junit.xml),
# leaves the program with everything it needs in build/windows/ZelkGrid and runs it there in a
# real window. Uses $DISPLAY when set, else a display of its own. One line per stage; a failing
# stage prints its whole log and ends the script with a non-zero exit code.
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

# The tests' Wine prefix, made once per machine; keyed by Wine's version and what is put in it.
Cache=${XDG_CACHE_HOME:-$HOME/.cache}/zelkgrid
WineKey=$( (/usr/lib/wine/wine64 --version; cat scripts/wine-prefix.sh) | sha256sum | cut -c1-12)
export WINEPREFIX=$Cache/wineprefix-$WineKey WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -d $WINEPREFIX ]]; then
  rm -rf "$WINEPREFIX.new"
  Stage "Windows: a Wine prefix for the tests" wineprefix.log scripts/wine-prefix.sh "$WINEPREFIX.new"
  mv "$WINEPREFIX.new" "$WINEPREFIX"
fi

Stage "Windows: configure" configure.log cmake --preset windows
Stage "Windows: build" build.log cmake --build --preset windows

# The tests open windows: on the caller's display, or else on one of their own.
XvfbPid=""
WineserverPid=""
Finish() {
  [[ -n $WineserverPid ]] && { /usr/lib/wine/wineserver -k 2>/dev/null || true; wait "$WineserverPid" 2>/dev/null || true; }
  [[ -n $XvfbPid ]] && kill "$XvfbPid" 2>/dev/null || true
}
trap Finish EXIT
if [[ -z ${DISPLAY:-} ]]; then
  DisplayFile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DisplayFile" >/dev/null 2>&1 &
  XvfbPid=$!
  for _ in $(seq 100); do [[ -s $DisplayFile ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$DisplayFile")"
  rm -f "$DisplayFile"
fi

# One Wine server for the whole run, rather than one started and stopped per test program.
/usr/lib/wine/wineserver -p -f &
WineserverPid=$!
# Wine's own background processes start with the first program and live as long as the server;
# started here, they hold no pipe of CTest's open, which would keep it waiting for the output.
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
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
/usr/lib/wine/wineserver -k 2>/dev/null || true
wait "$WineserverPid" 2>/dev/null || true
WineserverPid=""

Stage "Windows: the program in a real window" e2e.log \
  tests/e2e/FillGridWindowWine.sh build/windows/ZelkGrid build/windows/e2e
