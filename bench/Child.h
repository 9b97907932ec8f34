#pragma once

#include "bench/Figures.h"

// Runs Measurement in this process, as the child the benchmark spawns for it: starts the
// program's window on the data file "zelk.csv" beside the executable, measures inside its
// event loop, where a user's press runs, and prints the figures on stdout (see Figures.h).
// View repeats its rounds Repeats times. Returns the process's exit code: 0 when measured,
// 1, having said why on stderr, when not.
int RunAsChild(int ArgCount, char** ArgValues, TMeasurement Measurement, int Repeats);
