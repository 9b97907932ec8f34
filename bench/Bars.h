#pragma once

#include <string>

#include "bench/Report.h"

// The table of the bars the project has set, in Markdown: each bar with the figure it is
// judged on and "pass", "FAIL" or why it was not measured.
std::string BarTable(const TBenchResults& Results);
