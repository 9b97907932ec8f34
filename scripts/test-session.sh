#!/usr/bin/env bash
# The display and the Wine server of one test run, kept in a session folder of that run's own
# (build/<preset>/session): they are started and stopped by the tests' fixtures, which CTest
# runs before and after the tests that need them, and a run that is cut short stops them
# through "stop". Whatever else runs on the machine, another test run's display and Wine server
# among it, is left alone: a display is stopped by the process id it was started with, and
# the Wine server serves a copy of the tests' Wine prefix that belongs to the session alone.
#
#   test-session.sh display-start FOLDER    an Xvfb on a free display number
#   test-session.sh display-stop FOLDER
#   test-session.sh wine-start FOLDER FONTS  a copy of the cached Wine prefix and its server,
#                                            with FONTS as fontconfig's configuration
#   test-session.sh wine-stop FOLDER
#   test-session.sh stop FOLDER              both stops, whichever was started
#   test-session.sh run FOLDER COMMAND...    COMMAND with the session's display and Wine
#   test-session.sh wine-prefix              the cached Wine prefix (made the first time)
#
# Wine and its server are ZELK_WINE and ZELK_WINESERVER, else the first wine and wineserver on
# the path.
set -euo pipefail
Root=$(cd "$(dirname "$0")/.." && pwd)
Wine=${ZELK_WINE:-wine}
export WINEDEBUG=-all
Server=${ZELK_WINESERVER:-wineserver}
Action=$1
shift

# The tests' Wine prefix in the machine's cache, keyed by Wine's version and what is put in it;
# made once, by whichever run needs it first, while the others wait. Wine takes the fonts it
# registers in a new prefix from fontconfig: the tests' fixed set (tests/fonts.conf), as the
# tests then run with it, so that which font stands in for a script does not depend on what
# else is installed.
CachedWinePrefix() {
  local Key Prefix Fonts=$Root/tests/fonts.conf
  Key=$( ("$Wine" --version; cat "$Root/scripts/wine-prefix.sh" "$Fonts"; echo "fonts: tests/fonts.conf") |
    sha256sum | cut -c1-12)
  Prefix=${XDG_CACHE_HOME:-$HOME/.cache}/zelkgrid/wineprefix-$Key
  if [[ ! -d $Prefix ]]; then
    mkdir -p "$(dirname "$Prefix")"
    (
      flock 9
      if [[ ! -d $Prefix ]]; then
        rm -rf "$Prefix.new"
        FONTCONFIG_FILE=$Fonts ZELK_WINE=$Wine ZELK_WINESERVER=$Server \
          "$Root/scripts/wine-prefix.sh" "$Prefix.new" >&2
        mv "$Prefix.new" "$Prefix"
      fi
    ) 9>"$Prefix.lock"
  fi
  echo "$Prefix"
}

DisplayStart() {
  local Folder=$1 Number=""
  DisplayStop "$Folder"
  mkdir -p "$Folder"
  # Its own session, so that a signal to the run's process group reaches it only through stop;
  # no descriptor of the caller's open, so that CTest does not wait for it to end. No reset
  # when its last client leaves: a client that connects during one is refused.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$Folder/display.number" </dev/null >/dev/null 2>&1 &
  echo $! >"$Folder/xvfb.pid"
  for _ in $(seq 100); do
    Number=$(head -n1 "$Folder/display.number" 2>/dev/null || true)
    [[ -n $Number ]] && break
    sleep 0.1
  done
  [[ -n $Number ]] || { echo "Xvfb gave no display" >&2; DisplayStop "$Folder"; return 1; }
  echo "DISPLAY=:$Number" >"$Folder/display.env"
  echo "display :$Number"
}

DisplayStop() {
  local Folder=$1 Pid
  rm -f "$Folder/display.env" "$Folder/display.number"
  [[ -f $Folder/xvfb.pid ]] || return 0
  Pid=$(cat "$Folder/xvfb.pid")
  rm -f "$Folder/xvfb.pid"
  [[ $(cat "/proc/$Pid/comm" 2>/dev/null) == Xvfb ]] || return 0
  kill "$Pid" 2>/dev/null || true
  for _ in $(seq 50); do [[ -d /proc/$Pid ]] || return 0; sleep 0.1; done
  kill -KILL "$Pid" 2>/dev/null || true
}

WineStart() {
  local Folder=$1 Fonts=$2 Template
  WineStop "$Folder"
  mkdir -p "$Folder"
  Template=$(CachedWinePrefix)
  rm -rf "$Folder/wineprefix"
  cp -a "$Template" "$Folder/wineprefix"
  cat >"$Folder/wine.env" <<ENV
WINEPREFIX=$Folder/wineprefix
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
FONTCONFIG_FILE=$Fonts
ENV
  # One server for the whole run, rather than one started and stopped per program; Wine's own
  # background processes start with wineboot and live as long as it. Started as a daemon, the
  # server returns once it listens; its process is the one working in the folder named after
  # the prefix's device and inode.
  local Name Process
  # shellcheck disable=SC2046
  Name=$(printf 'server-%x-%x' $(stat -c '%d %i' "$Folder/wineprefix"))
  (
    Load "$Folder"
    setsid "$Server" -p </dev/null >/dev/null 2>&1 || { echo "The Wine server did not start" >&2; exit 1; }
    for Process in /proc/[0-9]*; do
      [[ $(readlink "$Process/cwd" 2>/dev/null) == */"$Name" ]] && echo "${Process#/proc/}" >"$Folder/wineserver.pid"
    done
    "$Wine" wineboot </dev/null >/dev/null 2>&1
  )
  echo "Wine server for $Folder/wineprefix"
}

WineStop() {
  local Folder=$1
  [[ -d $Folder/wineprefix ]] || { rm -f "$Folder/wine.env"; return 0; }
  (
    export WINEPREFIX=$Folder/wineprefix
    "$Server" -k 2>/dev/null || true
    "$Server" -w 2>/dev/null || true
  )
  rm -rf "$Folder/wineprefix" "$Folder/wine.env" "$Folder/wineserver.pid"
}

# The session's variables, exported.
Load() {
  local File
  set -a
  for File in "$1"/*.env; do
    [[ -f $File ]] && . "$File"
  done
  set +a
}

case $Action in
  display-start) DisplayStart "$1" ;;
  display-stop) DisplayStop "$1" ;;
  wine-start) WineStart "$1" "$2" ;;
  wine-stop) WineStop "$1" ;;
  stop)
    WineStop "$1"
    DisplayStop "$1"
    ;;
  run)
    Load "$1"
    shift
    exec "$@"
    ;;
  wine-prefix) CachedWinePrefix ;;
  *)
    echo "usage: test-session.sh display-start|display-stop|wine-start|wine-stop|stop|run|wine-prefix ..." >&2
    exit 2
    ;;
esac
