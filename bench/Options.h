#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/Figures.h"

struct TOptions {
  int Runs = 3;  // runs of each measurement; a child's rounds of the view
  std::string DataFolder = ZELK_BENCH_DATA_DIR;
  std::vector<std::string> Only;  // a file is measured when its name contains one; all if none
  std::string Markdown;           // where to write the bar table too, or empty
  bool Pandas = true;
  bool View = true;
  bool List = false;                  // only list the files, with the shape and lines of each
  std::optional<TMeasurement> Child;  // run as the child that takes this measurement
};

// Reads the benchmark's command line into Options; needs no Qt application object. Returns the
// exit code to stop with when the command line asks for help (0, the help on stdout) or is
// wrong (2, what is wrong and the help on stderr), and nothing to go on.
std::optional<int> ReadCommandLine(int ArgCount, char** ArgValues, TOptions& Options);
