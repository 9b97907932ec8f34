#!/usr/bin/env bash
# Builds the benchmark (Release, in build/bench) and the Windows press driver (build/bench-windows),
# and runs bench/bench.py: hyperfine over the whole commands, the press drivers' figures, Google
# Benchmark over the stages, the bars and the report. Options (bench/bench.py --help): --runs N,
# --only NAME-PART (repeatable), --list, --markdown FILE, --no-pandas, --no-stages; and here
# --no-windows, which leaves out the Windows press. The input, about 5 GB, is generated on the
# first run into build/bench/data and kept there. Run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$PWD

Windows=1
Arguments=()
for Argument in "$@"; do
  case $Argument in
    --no-windows) Windows=0 ;;
    --list | --help | -h) Windows=0 Arguments+=("$Argument") ;;  # nothing is measured
    *) Arguments+=("$Argument") ;;
  esac
done

scripts/deps.sh --bench
cmake --preset bench >/dev/null
# Two jobs at most: the machine is shared.
cmake --build --preset bench -j 2

WindowsDriver=()
Helpers=""
if ((Windows)); then
  scripts/deps.sh windows
  cmake --preset bench-windows >/dev/null
  cmake --build --preset bench-windows -j 2
  WindowsDriver=(--windows "$Root/build/bench-windows/bench/zelk_press.exe")

  # A test session of the benchmark's own (scripts/test-session.sh): a display, and a copy of
  # the tests' Wine prefix with a server of its own, so that tests running under Wine at the
  # same time share neither. The program's real window is on that display; the server is
  # started before the first press so that none pays for it.
  Session=$Root/build/bench/session
  trap 'scripts/test-session.sh stop "$Session"' EXIT
  scripts/test-session.sh display-start "$Session" >/dev/null ||
    { echo "Xvfb did not start" >&2; exit 1; }
  scripts/test-session.sh run "$Session" \
    scripts/test-session.sh wine-start "$Session" "$Root/tests/fonts.conf" >/dev/null
  set -a
  . "$Session/display.env"
  . "$Session/wine.env"
  set +a
  Helpers="$(cat "$Session/xvfb.pid" "$Session/wineserver.pid")"
fi

# Not exec: the Wine server and the display end when the report is written.
ZELK_BENCH_HELPERS=$Helpers python3 bench/bench.py "${WindowsDriver[@]}" "${Arguments[@]}"
