#!/usr/bin/env bash
# Builds the program, puts the sample zelk.csv beside it unless a zelk.csv is there already, and
# starts it. Installs what is missing first (scripts/deps.sh). Exits with the program's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh run
if [[ -f build/run/ZelkGrid ]]; then
  echo "Building the program"
else
  echo "Building the program; the first build takes a minute or two"
fi
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"
# The data file beside the program is the user's: the sample only fills an empty place.
if [[ ! -e build/run/zelk.csv ]]; then
  cp zelk.csv build/run/zelk.csv
  echo "Put the sample zelk.csv beside the program: build/run/zelk.csv"
fi

# Qt would abort with a long message about platform plugins; say what is wrong instead.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty); without one, run it on a virtual display: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
exec build/run/ZelkGrid
