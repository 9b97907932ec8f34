#pragma once

#include <string>

#include "bench/Report.h"

// The table of the bars the project has set, in Markdown: each bar with the figure it is
// judged on and "pass", "FAIL" or why it was not measured.
std::string BarTable(const TBenchResults& Results);
// The table of the files measured, in Markdown: shape, size, lines, press against wc -l, peak
// RSS against the size, and the verdict of each bar on the file.
std::string ShapeTable(const TBenchResults& Results);
