#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the workflows of CMakePresets.json, step by
# step. On Linux: the format check, a warnings-as-errors build, clang-tidy, its tests and one
# press under valgrind (test-plain); the same under AddressSanitizer and
# UndefinedBehaviorSanitizer (test-sanitize); the tests that start threads under
# ThreadSanitizer (test-thread); a bounded fuzz run (test-fuzz); the text layer's tests and the
# fuzz corpus without SSE2 (test-scalar). For Windows, beside them from the start and at a
# lower priority: Qt for Windows (built once per machine), then the program built with
# MinGW-w64, its archive, its tests under Wine and the program from the archive in real windows
# (windows).
# Prints one line per step with its time, the failures in full, and ends with one line
# "N passed, M failed" over every test it ran; exits non-zero when anything failed. Each step's
# whole output is kept in build/test-logs. Everything it starts, it stops, also when it fails
# or is interrupted: the displays and Wine servers of its test sessions are its own.
# Given names of workflows (scripts/test.sh test-sanitize windows), it runs only those.
set -uo pipefail
cd "$(dirname "$0")/.."
Root=$PWD
Jobs=$(nproc)
Logs=$Root/build/test-logs
Lane=""
[[ ${1:-} == --windows ]] && Lane=$1
Flows=("$@")
((${#Flows[@]})) || Flows=(test-plain test-sanitize test-thread test-fuzz test-scalar windows)
Wanted() { [[ " ${Flows[*]} " == *" $1 "* ]]; }

# The run's own output, which a trap writes to whatever a step redirected.
exec 3>&1
Passed=0
Failed=0
StepNumber=0
Current=""
Now() { date +%s%N; }
Elapsed() { printf '%d s' $((($(Now) - $1 + 500000000) / 1000000000)); }

# Runs a command in a process group of its own, so that an interruption ends all of it, and
# waits for it.
Run() {
  setsid "$@" </dev/null 3>&- &
  Current=$!
  wait "$Current"
  local Code=$?
  Current=""
  return "$Code"
}

NewLog() {  # name
  StepNumber=$((StepNumber + 1))
  Log=$Logs/${Lane:+${Lane#--}-}$(printf '%02d' "$StepNumber")-${1//[^A-Za-z0-9]/-}.log
}

# Runs a step that is not a test, its output to a log of its own; prints its line, and its log
# when it failed. Started is when the step began, when something before it belongs to it.
# Returns the step's exit code.
Step() {  # name, started, command...
  local Name=$1 Start=$2 Code
  shift 2
  NewLog "$Name"
  Run "$@" >>"$Log" 2>&1
  Code=$?
  if ((Code == 0)); then
    printf '%-44s ok        %s\n' "$Name" "$(Elapsed "$Start")"
  else
    printf '%-44s FAILED    %s\n' "$Name" "$(Elapsed "$Start")"
    cat "$Log"
  fi
  return "$Code"
}

# Runs a test preset; its tests count one by one (a test program under Wine counts as its
# cases). On failure the output of the failed tests is printed, without the lines of those that
# passed.
Tests() {  # name, started, test preset, build folder
  local Name=$1 Start=$2 Preset=$3 Build=$4 Code Total Failures Skipped Lines
  NewLog "$Name"
  rm -rf "$Build/tests/gtest"
  Run ctest --preset "$Preset" -j "$Jobs" --output-junit "$Log.xml" >>"$Log" 2>&1
  Code=$?
  {
    read -r Total Failures Skipped
    Lines=$(cat)
  } < <(python3 scripts/junit-counts.py "$Log.xml" "$Build/tests/gtest")
  Total=${Total:-0} Failures=${Failures:-0} Skipped=${Skipped:-0}
  # A run that failed without a failed test in its report stopped before it.
  if ((Code != 0 && Failures == 0)); then
    Failures=1
    Total=$((Total + 1))
  fi
  Passed=$((Passed + Total - Failures - Skipped))
  Failed=$((Failed + Failures))
  if ((Code == 0)); then
    printf '%-44s ok        %s  (%d passed, %d skipped)\n' "$Name" "$(Elapsed "$Start")" \
      $((Total - Failures - Skipped)) "$Skipped"
  else
    printf '%-44s FAILED    %s  (%d of %d failed)\n' "$Name" "$(Elapsed "$Start")" "$Failures" \
      "$Total"
    grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$Log"
  fi
  [[ -n $Lines ]] && printf '%s\n' "$Lines"
  return "$Code"
}

# Runs a workflow preset's steps: a configure belongs to the step after it, a build or package
# is a step, each test preset is a step whose tests count one by one. A failed configure, build
# or package ends the workflow, counted as one failure; after a failed test step the next ones
# still run.
Workflow() {  # workflow preset
  local Type Name Title Build="" Start
  while IFS=$'\t' read -r Type Name Title; do
    [[ -n $Type ]] || continue
    case $Type in
      configure)
        Build=$Root/build/$Name
        Start=$(Now)
        NewLog "Configure $Name"
        if ! Run cmake --preset "$Name" >"$Log" 2>&1; then
          printf '%-44s FAILED    %s\n' "Configure $Name" "$(Elapsed "$Start")"
          cat "$Log"
          Failed=$((Failed + 1))
          return 1
        fi
        continue
        ;;
      build) Step "$Title" "$Start" cmake --build --preset "$Name" -j "$Jobs" ;;
      package) Step "$Title" "$Start" cpack --preset "$Name" ;;
      test) Tests "$Title" "$Start" "$Name" "$Build" ;;
    esac
    local Code=$?
    Start=$(Now)
    if ((Code != 0)) && [[ $Type != test ]]; then
      Failed=$((Failed + 1))
      return 1
    fi
  done < <(python3 -c 'import json, sys
Presets = json.load(open("CMakePresets.json"))
Kinds = {"configure": "configurePresets", "build": "buildPresets", "test": "testPresets",
         "package": "packagePresets"}
Titles = {(Kind, Preset["name"]): Preset.get("displayName", Preset["name"])
          for Kind, Key in Kinds.items() for Preset in Presets.get(Key, [])}
Flow = next((Flow for Flow in Presets["workflowPresets"] if Flow["name"] == sys.argv[1]), None)
if Flow is None:
    sys.exit(f"No workflow preset {sys.argv[1]} in CMakePresets.json")
for Step in Flow["steps"]:
    print(Step["type"], Step["name"], Titles[Step["type"], Step["name"]], sep="\t")' "$1")
}

# The displays and Wine servers of the run's test sessions (each workflow's build has one),
# whatever state the run left them in.
StopSessions() {
  local Flow
  for Flow in "${Flows[@]}"; do
    [[ -d $Root/build/$Flow/session ]] &&
      scripts/test-session.sh stop "$Root/build/$Flow/session" >/dev/null 2>&1
  done
  return 0
}

# The Windows lane: run by the main one as a process of its own, at a lower priority, so that
# the Linux steps come first and it takes the rest of the machine. Its lines go to the main
# one's output; its counts to a file.
if [[ $Lane == --windows ]]; then
  renice -n 10 $$ >/dev/null
  trap '[[ -n $Current ]] && kill -TERM -- "-$Current" 2>/dev/null; exit 130' INT TERM HUP
  # Qt for Windows: built once per machine, then taken from the cache.
  Start=$(Now)
  if Step "Qt for Windows (built once per machine)" "$Start" scripts/windows-qt.sh; then
    Workflow windows
  else
    Failed=$((Failed + 1))
  fi
  echo "$Passed $Failed" >"$Logs/windows.counts"
  exit 0
fi

rm -rf "$Logs"
mkdir -p "$Logs"
WindowsLane=""
Finish() {
  printf '\n%d passed, %d failed\n' "$Passed" "$Failed"
  ((Failed == 0))
  exit
}
# An interrupted run ends what it started; every run stops its sessions at the end.
Interrupted() {
  trap - INT TERM HUP
  [[ -n $Current ]] && kill -TERM -- "-$Current" 2>/dev/null
  [[ -n $WindowsLane ]] && kill -TERM "$WindowsLane" 2>/dev/null && wait "$WindowsLane"
  printf '\nInterrupted\n' >&3
  exit 130
}
trap Interrupted INT TERM HUP
trap StopSessions EXIT

if ! Step "Installing what is missing" "$(Now)" scripts/deps.sh; then
  Failed=$((Failed + 1))
  Finish
fi

: >"$Logs/windows.lines"
if Wanted windows; then
  setsid "$0" --windows >"$Logs/windows.lines" 2>&1 3>&- &
  WindowsLane=$!
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$Root/tests/lsan.supp

for Flow in "${Flows[@]}"; do
  [[ $Flow == windows ]] || Workflow "$Flow"
done

# The Windows lane's lines so far, then as they come until it ends.
if [[ -n $WindowsLane ]]; then
  tail -n +1 --pid="$WindowsLane" -f "$Logs/windows.lines" &
  Current=$!
  wait "$WindowsLane"
  wait "$Current"
  Current=""
  WindowsLane=""
  read -r LanePassed LaneFailed <"$Logs/windows.counts" 2>/dev/null ||
    { LanePassed=0 LaneFailed=1; }
  Passed=$((Passed + LanePassed))
  Failed=$((Failed + LaneFailed))
fi
Finish
