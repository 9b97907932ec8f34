# Sourced by the real-window scripts. FindWindow SECONDS SEARCH... prints the first visible
# window that `xdotool search` finds with SEARCH, waiting up to SECONDS for one; fails if none
# shows. xdotool's own waiting search (--sync) gives up on an X error when a window it looks
# at goes away meanwhile, as Wine's passing windows do while a program starts, so the search
# is made anew until it finds one.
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
