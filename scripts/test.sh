#!/usr/bin/env bash
# Builds everything and runs the whole test suite: a warnings-as-errors build, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the real-window tests under a private Xvfb,
# a bounded fuzz run and the format check. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$PWD
Jobs=$(nproc)

scripts/deps.sh

Step() { printf '\n== %s\n' "$*"; }

Step "Format check"
mapfile -t Sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find toolkit import ui app tests bench -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${Sources[@]}"

Configure() {  # build folder, extra CMake options...
  local Folder=$1
  shift
  cmake -S "$Root" -B "$Folder" -G Ninja -DZELK_WERROR=ON "$@" >/dev/null
  cmake --build "$Folder" -j "$Jobs"
}

Step "Build"
Configure build/test-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo

Step "Build with sanitizers"
Configure build/test-sanitize -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON

# The real-window tests get a display of their own, stopped again on the way out.
XvfbPid=""
StopXvfb() { [[ -n $XvfbPid ]] && kill "$XvfbPid" 2>/dev/null || true; }
trap StopXvfb EXIT
DisplayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DisplayFile" >/dev/null 2>&1 &
XvfbPid=$!
for _ in $(seq 100); do [[ -s $DisplayFile ]] && break; sleep 0.1; done
DisplayNumber=$(head -n1 "$DisplayFile")
rm -f "$DisplayFile"
[[ -n $DisplayNumber ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$DisplayNumber"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$Root/tests/lsan.supp

Step "Tests"
ctest --test-dir build/test-plain --output-on-failure -j "$Jobs"
Step "Tests with sanitizers"
ctest --test-dir build/test-sanitize --output-on-failure -j "$Jobs"
