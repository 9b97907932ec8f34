# Sourced by the real-window scripts under Wine, after Out (the screenshots' folder) is set:
# . WineWindow.sh NAME. Scratch is a folder of the script's own, removed at exit; the process
# in Program, the Wine server of WINEPREFIX and a display started by OwnDisplay are stopped at
# exit, after the commands in AtExit. Failed MESSAGE ends the script with the program's output.
Scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelk-wine-$1.XXXXXX")
Program=""
XvfbPid=""
AtExit=()
Finish() {
  local Step
  [[ -n $Program ]] && kill "$Program" 2>/dev/null || true
  for Step in "${AtExit[@]}"; do eval "$Step" || true; done
  [[ -n ${WINEPREFIX:-} ]] && { "${ZELK_WINESERVER:-wineserver}" -k 2>/dev/null || true; }
  [[ -n $XvfbPid ]] && kill "$XvfbPid" 2>/dev/null || true
  rm -rf "$Scratch"
}
trap Finish EXIT
Failed() {
  echo "FAILED: $*; screenshots in $Out; the program's output:" >&2
  cat "$Scratch/program.log" >&2 2>/dev/null || true
  exit 1
}

# OwnDisplay WxH: an Xvfb of that size on a free display number, made the DISPLAY.
OwnDisplay() {
  local DisplayFile=$Scratch/display
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$DisplayFile" >/dev/null 2>&1 &
  XvfbPid=$!
  for _ in $(seq 100); do [[ -s $DisplayFile ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$DisplayFile")"
}

# FindWindow SECONDS SEARCH... prints the first visible window that `xdotool search` finds
# with SEARCH, waiting up to SECONDS for one; fails if none shows. xdotool's own waiting search
# (--sync) gives up on an X error when a window it looks at goes away meanwhile, as Wine's
# passing windows do while a program starts, so the search is made anew until it finds one.
FindWindow() {
  local Seconds=$1 Found Tries
  shift
  for ((Tries = Seconds * 5; Tries > 0; Tries--)); do
    Found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n1) || true
    [[ -n $Found ]] && { echo "$Found"; return 0; }
    sleep 0.2
  done
  return 1
}
