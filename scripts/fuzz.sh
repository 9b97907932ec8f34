#!/usr/bin/env bash
# The loader's fuzz target (tests/fuzz), as the fuzz tests run it.
#   fuzz.sh run TARGET FOLDER     fuzzes for FuzzSeconds seconds (60 unless set), from the seeds
#                                 in tests/fuzz/corpus and what earlier runs kept in
#                                 FOLDER/corpus; an input that fails is kept in FOLDER/artifacts.
#                                 Leaks are looked for once, at the end of the run: after every
#                                 input they would cost three quarters of the inputs.
#   fuzz.sh replay TARGET FOLDER...  runs every input of the folders once, fuzzing nothing.
# Its last line sums the run up ("Summary: ...").
set -euo pipefail
Root=$(cd "$(dirname "$0")/.." && pwd)
Action=$1
Target=$2
shift 2
Options=(-max_len=4096 -detect_leaks=0)

case $Action in
  run)
    Folder=$1
    Seconds=${FuzzSeconds:-60}
    mkdir -p "$Folder/corpus" "$Folder/artifacts"
    if ! "$Target" "${Options[@]}" -max_total_time="$Seconds" -dict="$Root/tests/fuzz/csv.dict" \
      -artifact_prefix="$Folder/artifacts/" "$Folder/corpus" "$Root/tests/fuzz/corpus" \
      >"$Folder/fuzz.log" 2>&1; then
      tail -n 60 "$Folder/fuzz.log"
      echo "The fuzz run failed; the input that did it is in $Folder/artifacts"
      exit 1
    fi
    awk '/inline 8-bit counters/ { Edges = $5; sub(/\(/, "", Edges) }
         /DONE/ { Cov = $4; Features = $6; split($8, Corpus, "/") }
         /^Done/ { Runs = $2; Seconds = $5 }
         END { printf "Summary: %s inputs in %s s, no failure; %s of %s instrumented edges covered, %s features, corpus of %s inputs (%s)\n",
               Runs, Seconds, Cov, Edges, Features, Corpus[1], Corpus[2] }' "$Folder/fuzz.log"
    ;;
  replay)
    Folders=()
    for Folder in "$@"; do [[ -d $Folder ]] && Folders+=("$Folder"); done
    # The first folder is where libFuzzer would keep new inputs: an empty one of its own.
    Scratch=$(mktemp -d)
    trap 'rm -rf "$Scratch"' EXIT
    "$Target" "${Options[@]}" -runs=0 "$Scratch" "${Folders[@]}" >"$Scratch.log" 2>&1 ||
      { cat "$Scratch.log"; rm -f "$Scratch.log"; exit 1; }
    Inputs=$(find "${Folders[@]}" -type f | wc -l)
    rm -f "$Scratch.log"
    echo "Summary: the $Inputs inputs of ${Folders[*]#"$Root/"}, each once, no failure"
    ;;
  *)
    echo "usage: fuzz.sh run TARGET FOLDER | replay TARGET FOLDER..." >&2
    exit 2
    ;;
esac
