#!/usr/bin/env bash
# Builds the benchmark (Release, in build/bench) and runs it; arguments go to the benchmark,
# e.g. --runs 5, --only 100mb, --list, --markdown FILE. Its input, about 5 GB, is generated on the
# first run into build/bench/data and kept there. Run it on a quiet machine: with other builds
# running the figures are noise.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --bench

cmake --preset bench >/dev/null
# Two jobs at most: the machine is shared.
cmake --build --preset bench -j 2
exec build/bench/bench/zelk_bench "$@"
