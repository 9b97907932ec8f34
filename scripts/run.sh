#!/usr/bin/env bash
# Builds the program, puts the sample zelk.csv beside it and starts it. Installs what is
# missing first (scripts/deps.sh). Exits with the program's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_TESTS=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target ZelkGrid
cp zelk.csv build/run/zelk.csv

# Qt would abort with a long message about platform plugins; say what is wrong instead.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty); without one, run it on a virtual display: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
exec build/run/ZelkGrid
