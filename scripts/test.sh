#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the format check, a warnings-as-errors build
# and its tests, clang-tidy over the product code, the same build under AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests that start threads under ThreadSanitizer, a bounded fuzz
# run, and one press of the program under valgrind, the real-window tests on a private Xvfb.
# Prints one line per step with its time and the failures in full, and ends with one line
# "N passed, M failed" over every test it ran; exits non-zero when anything failed. Each step's
# whole output is kept in build/test-logs.
set -uo pipefail
cd "$(dirname "$0")/.."
Root=$PWD
Jobs=$(nproc)
Logs=$Root/build/test-logs
rm -rf "$Logs"
mkdir -p "$Logs"

Passed=0
Failed=0
StepNumber=0
Now() { date +%s%N; }
Elapsed() { printf '%d s' $((($(Now) - $1 + 500000000) / 1000000000)); }

# Runs a step that is not a test, its output to a log of its own; prints its line, and its log
# when it failed. Returns the step's exit code.
Step() {  # name, command...
  local Name=$1 Start Code
  shift
  StepNumber=$((StepNumber + 1))
  Log=$Logs/$(printf '%02d' "$StepNumber")-${Name//[^A-Za-z0-9]/-}.log
  Start=$(Now)
  "$@" >"$Log" 2>&1
  Code=$?
  if ((Code == 0)); then
    printf '%-44s ok        %s\n' "$Name" "$(Elapsed "$Start")"
  else
    printf '%-44s FAILED    %s\n' "$Name" "$(Elapsed "$Start")"
    cat "$Log"
  fi
  return "$Code"
}

# A step that is a check of its own counts as one test.
Check() {  # name, command...
  if Step "$@"; then Passed=$((Passed + 1)); else Failed=$((Failed + 1)); fi
}

# Adds the tests of a CTest JUnit report to the counts, into Total, Failures and Skipped; a
# run that failed without a failed test in its report (it stopped before) counts as one.
Count() {  # JUnit file, exit code of the run
  local Counts
  Counts=$(python3 -c 'import sys, xml.etree.ElementTree as T
Suite = T.parse(sys.argv[1]).getroot()
print(Suite.get("tests"), Suite.get("failures"), int(Suite.get("skipped")) + int(Suite.get("disabled")))' \
    "$1" 2>/dev/null)
  read -r Total Failures Skipped <<<"${Counts:-0 0 0}"
  if (($2 != 0 && Failures == 0)); then Failures=1; fi
  Passed=$((Passed + Total - Failures - Skipped))
  Failed=$((Failed + Failures))
}

# Runs a ctest preset; its tests count one by one. On failure the output of the failed tests is
# printed, without the lines of those that passed.
Tests() {  # name, test preset, ctest options...
  local Name=$1 Preset=$2 Start Code Counts
  shift 2
  StepNumber=$((StepNumber + 1))
  Log=$Logs/$(printf '%02d' "$StepNumber")-${Name//[^A-Za-z0-9]/-}.log
  Start=$(Now)
  ctest --preset "$Preset" -j "$Jobs" --output-junit "$Log.xml" "$@" >"$Log" 2>&1
  Code=$?
  Count "$Log.xml" "$Code"
  if ((Code == 0)); then
    printf '%-44s ok        %s  (%d passed, %d skipped)\n' "$Name" "$(Elapsed "$Start")" \
      $((Total - Failures - Skipped)) "$Skipped"
  else
    printf '%-44s FAILED    %s  (%d of %d failed)\n' "$Name" "$(Elapsed "$Start")" "$Failures" \
      "$Total"
    grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$Log"
  fi
  return "$Code"
}

Finish() {
  printf '\n%d passed, %d failed\n' "$Passed" "$Failed"
  ((Failed == 0))
  exit
}

if ! Step "Installing what is missing" scripts/deps.sh; then
  Failed=$((Failed + 1))
  Finish
fi

mapfile -t Sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
  find toolkit import ui app tests bench -name '*.cpp' -o -name '*.h')
Check "Format check" clang-format --dry-run --Werror "${Sources[@]}"

Build() {  # preset, targets...
  local Preset=$1
  shift
  cmake --preset "$Preset" && cmake --build --preset "$Preset" -j "$Jobs" "$@"
}
Step "Build" Build test-plain && Plain=1 || { Plain=0; Failed=$((Failed + 1)); }
Step "Build with sanitizers" Build test-sanitize && Sanitize=1 ||
  { Sanitize=0; Failed=$((Failed + 1)); }
# Only the test programs that start threads (the build preset names them).
Step "Build under ThreadSanitizer" Build test-thread && Thread=1 ||
  { Thread=0; Failed=$((Failed + 1)); }

# The product code under clang-tidy (.clang-tidy), as the plain build compiles it; files found
# clean before and unchanged since are not checked again (scripts/tidy.py).
((Plain)) && Check "clang-tidy" scripts/tidy.py build/test-plain

# The real-window tests get a display of their own, stopped again on the way out.
. scripts/wine-session.sh
trap EndWineSession EXIT
if ! StartDisplay; then
  echo "Xvfb did not start"
  Failed=$((Failed + 1))
  Finish
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$Root/tests/lsan.supp

((Plain)) && Tests "Tests" test-plain
((Sanitize)) && Tests "Tests with sanitizers" test-sanitize
# The text layer's, the cell store's, the loader's and the fitting tests under ThreadSanitizer,
# every job cut into several shares however small (the test preset sets ZELK_TEST_SHARES and
# TSAN_OPTIONS, which stop at the first report).
((Thread)) && Tests "Tests under ThreadSanitizer" test-thread

# The loader under libFuzzer for a bounded time, from the seeds in tests/fuzz/corpus and what
# earlier runs on this machine kept in build/test-fuzz/corpus. Leaks are looked for once, at
# the end of the run: after every input they would cost three quarters of the inputs.
FuzzSeconds=${FuzzSeconds:-60}
Fuzz() {
  mkdir -p build/test-fuzz/corpus build/test-fuzz/artifacts
  if ! build/test-fuzz/tests/fuzz/zelk_fuzz -max_total_time="$FuzzSeconds" -max_len=4096 \
    -detect_leaks=0 -dict=tests/fuzz/csv.dict -artifact_prefix=build/test-fuzz/artifacts/ \
    build/test-fuzz/corpus tests/fuzz/corpus >build/test-fuzz/fuzz.log 2>&1; then
    tail -n 60 build/test-fuzz/fuzz.log
    echo "The fuzz run failed; the input that did it is in build/test-fuzz/artifacts"
    return 1
  fi
  awk '/inline 8-bit counters/ { Edges = $5; sub(/\(/, "", Edges) }
       /DONE/ { Cov = $4; Features = $6; split($8, Corpus, "/") }
       /^Done/ { Runs = $2; Seconds = $5 }
       END { printf "%s inputs in %s s, no failure; %s of %s instrumented edges covered, %s features, corpus of %s inputs (%s)\n",
             Runs, Seconds, Cov, Edges, Features, Corpus[1], Corpus[2] }' build/test-fuzz/fuzz.log
}
if Step "Build of the fuzz target" Build test-fuzz; then
  Check "Fuzzing the loader for $FuzzSeconds s" Fuzz && sed 's/^/  /' "$Log"
else
  Failed=$((Failed + 1))
fi

# One real press of the program under valgrind's memcheck (tests/memcheck).
((Plain)) && Tests "One press under valgrind memcheck" memcheck

# The Windows program built with MinGW-w64 against a Qt for Windows built once per machine,
# its tests under Wine and the program in a real window there (scripts/test-windows.sh); every
# test under Wine counts, and the real window as one.
# Under Wine each test program is one CTest test; its cases are counted from its own report.
rm -rf build/windows/tests/gtest
Step "Windows: build, tests under Wine, archive, real windows" scripts/test-windows.sh
WindowsCode=$?
Counts=$(python3 -c 'import glob, xml.etree.ElementTree as T
Total = Failures = Skipped = 0
for Report in glob.glob("build/windows/tests/gtest/*.xml"):
    Suites = T.parse(Report).getroot()
    Total += int(Suites.get("tests"))
    Failures += int(Suites.get("failures")) + int(Suites.get("errors", "0"))
    Skipped += int(Suites.get("disabled")) + len(Suites.findall(".//testcase[@result=\"skipped\"]"))
print(Total, Failures, Skipped)' 2>/dev/null)
read -r Total Failures Skipped <<<"${Counts:-0 0 0}"
if ((WindowsCode != 0 && Failures == 0)); then Failures=1; fi
Passed=$((Passed + Total - Failures - Skipped))
Failed=$((Failed + Failures))
# The real window under Wine counts as one more.
((WindowsCode == 0)) && Passed=$((Passed + 1))
printf '  %d test cases under Wine: %d passed, %d failed, %d skipped\n' "$Total" \
  $((Total - Failures - Skipped)) "$Failures" "$Skipped"

Finish
