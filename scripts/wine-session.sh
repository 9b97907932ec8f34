# Sourced, not run: the display and the Wine server that the Windows tests and the benchmark
# share, and where the tests' Wine prefix is cached. Uses XvfbPid and WineserverPid.
XvfbPid=""
WineserverPid=""

# The tests' Wine prefix in the cache, keyed by Wine's version and what is put in it.
CachedWinePrefix() {
  local Key
  Key=$( (/usr/lib/wine/wine64 --version; cat scripts/wine-prefix.sh tests/fonts.conf) |
    sha256sum | cut -c1-12)
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/zelkgrid/wineprefix-$Key"
}

# Starts a display of its own and exports DISPLAY; returns non-zero when Xvfb gave none.
StartDisplay() {
  local DisplayFile Number
  DisplayFile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DisplayFile" >/dev/null 2>&1 &
  XvfbPid=$!
  for _ in $(seq 100); do [[ -s $DisplayFile ]] && break; sleep 0.1; done
  Number=$(head -n1 "$DisplayFile")
  rm -f "$DisplayFile"
  [[ -n $Number ]] || return 1
  export DISPLAY=":$Number"
}

# One Wine server for a whole run, rather than one started and stopped per program. Wine's own
# background processes start with the first program and live as long as the server; started
# here, they hold no pipe of a caller's open, which would keep it waiting for the output.
StartWineServer() {
  /usr/lib/wine/wineserver -p -f &
  WineserverPid=$!
  /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
}

StopWineServer() {
  [[ -n $WineserverPid ]] || return 0
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  wait "$WineserverPid" 2>/dev/null || true
  WineserverPid=""
}

# Ends whatever of the two was started; for an EXIT trap.
EndWineSession() {
  StopWineServer
  [[ -n $XvfbPid ]] && kill "$XvfbPid" 2>/dev/null || true
}
