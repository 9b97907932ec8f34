#!/usr/bin/env bash
# Builds everything and runs the whole test suite: a warnings-as-errors build, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the real-window tests under a private Xvfb,
# a bounded fuzz run, the format check and one press of the program under valgrind. Exits
# non-zero on the first failure.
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

# The loader under libFuzzer for a bounded time, from the seeds in tests/fuzz/corpus and what
# earlier runs on this machine kept in build/test-fuzz/corpus. Leaks are looked for once, at
# the end of the run: after every input they would cost three quarters of the inputs.
FuzzSeconds=${FuzzSeconds:-60}
Step "Fuzzing the loader for $FuzzSeconds s"
cmake -S "$Root" -B build/test-fuzz -G Ninja -DZELK_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_FUZZ=ON -DZELK_TESTS=OFF >/dev/null
cmake --build build/test-fuzz -j "$Jobs" --target zelk_fuzz
mkdir -p build/test-fuzz/corpus build/test-fuzz/artifacts
if ! build/test-fuzz/tests/fuzz/zelk_fuzz -max_total_time="$FuzzSeconds" -max_len=4096 \
  -detect_leaks=0 -dict=tests/fuzz/csv.dict -artifact_prefix=build/test-fuzz/artifacts/ \
  build/test-fuzz/corpus tests/fuzz/corpus >build/test-fuzz/fuzz.log 2>&1; then
  tail -n 60 build/test-fuzz/fuzz.log
  echo "The fuzz run failed; the input that did it is in build/test-fuzz/artifacts" >&2
  exit 1
fi
awk '/inline 8-bit counters/ { Edges = $5; sub(/\(/, "", Edges) }
     /DONE/ { Cov = $4; Features = $6; split($8, Corpus, "/") }
     /^Done/ { Runs = $2; Seconds = $5 }
     END { printf "%s inputs in %s s, no failure; %s of %s instrumented edges covered, %s features, corpus of %s inputs (%s)\n",
           Runs, Seconds, Cov, Edges, Features, Corpus[1], Corpus[2] }' build/test-fuzz/fuzz.log

# One real press of Fill Grid under valgrind's memcheck, with the plain build's program on the
# private display: it must end without a memory error or a leak of its own, and with exit
# code 0 after its window is closed as a window manager would close it.
if [[ -f app/main.cpp ]]; then
  Step "One press of Fill Grid under valgrind memcheck"
  # A folder of its own, since another run of this script may be checking at the same time.
  Memcheck=$(mktemp -d "${TMPDIR:-/tmp}/zelk-memcheck.XXXXXX")
  cp build/test-plain/ZelkGrid "$Memcheck/"
  printf 'Name,City,Note\n"M\xC3\xBCller, A.",Z\xC3\xBCrich,first\nB,K\xC3\xB6ln,"x,y"\n' >"$Memcheck/zelk.csv"
  timeout 600 valgrind --error-exitcode=99 --leak-check=full --child-silent-after-fork=yes \
    --suppressions=tests/valgrind/zelk.supp --log-file="$Memcheck/memcheck.log" \
    "$Memcheck/ZelkGrid" >"$Memcheck/program.log" 2>&1 &
  Program=$!
  MemcheckFailed() {
    echo "$*; the program, its log and the screenshots are in $Memcheck" >&2
    kill "$Program" 2>/dev/null || true
    tail -n 40 "$Memcheck/memcheck.log" >&2
    exit 1
  }
  Window=$(timeout 300 xdotool search --sync --onlyvisible --name '^Fill Data ZELK CSV to Grid Proto1$' |
    head -n1) || true
  [[ -n $Window ]] || MemcheckFailed "The program's window did not appear"
  Shot() { import -window "$Window" "$Memcheck/$1.png"; }
  Differs() { [[ $(compare -metric AE "$Memcheck/$1.png" "$Memcheck/$2.png" null: 2>&1) != 0 ]]; }
  # Waits, up to two minutes, until two screenshots a second apart agree.
  Settle() {
    Shot settled
    for _ in $(seq 120); do
      sleep 1
      Shot now
      Differs settled now || return 0
      mv "$Memcheck/now.png" "$Memcheck/settled.png"
    done
    MemcheckFailed "The window kept changing"
  }
  Settle
  mv "$Memcheck/settled.png" "$Memcheck/before.png"
  eval "$(xdotool getwindowgeometry --shell "$Window")"
  # The button spans the bottom of the window, 25 pixels high.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1
  Settle
  Differs before settled || MemcheckFailed "The press did not change the window"
  build/test-plain/tests/zelk_close_window "$Window"
  Verdict=0
  wait "$Program" || Verdict=$?
  grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost' "$Memcheck/memcheck.log" |
    sed 's/^==[0-9]*== *//'
  ((Verdict == 0)) || MemcheckFailed "memcheck or the program failed (exit code $Verdict)"
  rm -rf "$Memcheck"
else
  Step "No program to check under valgrind yet (app/main.cpp is missing)"
fi

Step "Windows: the program and its tests built with MinGW-w64 and run under Wine"
scripts/test-windows.sh
