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
  export ZELK_WINDOWS_QT
  ZELK_WINDOWS_QT=$(scripts/windows-qt.sh)
  cmake --preset bench-windows >/dev/null
  cmake --build --preset bench-windows -j 2
  WindowsDriver=(--windows "$Root/build/bench-windows/bench/zelk_press.exe")

  # A prefix of the benchmark's own, copied once from the tests' (scripts/test-windows.sh makes
  # that one), so that tests running under Wine at the same time do not share its server; under
  # the same key, so that a change to what the tests' prefix holds makes a new copy.
  . scripts/wine-session.sh
  Shared=$(CachedWinePrefix)
  Prefix=$Root/build/bench/$(basename "$Shared")
  if [[ ! -d $Prefix ]]; then
    rm -rf "$Root"/build/bench/wineprefix*
    if [[ -d $Shared ]]; then
      cp -a "$Shared" "$Prefix.new"
    else
      scripts/wine-prefix.sh "$Prefix.new"
    fi
    mv "$Prefix.new" "$Prefix"
  fi
  export WINEPREFIX=$Prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export FONTCONFIG_FILE=$Root/tests/fonts.conf

  # The program's real window on a display of its own, as the Windows tests have it; one Wine
  # server for the whole run, started before the first press so that none pays for it.
  trap EndWineSession EXIT
  StartDisplay || { echo "Xvfb did not start" >&2; exit 1; }
  StartWineServer
  Helpers="$XvfbPid $WineserverPid"
fi

# Not exec: the Wine server and the display end when the report is written.
ZELK_BENCH_HELPERS=$Helpers python3 bench/bench.py "${WindowsDriver[@]}" "${Arguments[@]}"
