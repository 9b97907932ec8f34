#!/usr/bin/env bash
# Builds the benchmark (Release, in build/bench) and runs it; arguments go to the benchmark,
# e.g. --runs 5, --only 100mb, --markdown FILE. Its input, about 1.5 GB, is generated on the
# first run into build/bench/data and kept there. Run it on a quiet machine: with other builds
# running the figures are noise.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

# pandas is only the benchmark's yardstick, so it is installed here and not with the build's
# packages. Without it the benchmark still runs and says that it left pandas out.
if ! /usr/bin/python3 -c 'import pandas' >/dev/null 2>&1; then
  Sudo=""
  [[ $(id -u) -ne 0 ]] && Sudo="sudo"
  echo "Installing python3-pandas"
  { $Sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq --no-install-recommends \
      python3-pandas >/dev/null; } || echo "python3-pandas could not be installed; going on without it"
fi

cmake --preset bench >/dev/null
# Two jobs at most: the machine is shared.
cmake --build --preset bench -j 2
exec build/bench/bench/zelk_bench "$@"
