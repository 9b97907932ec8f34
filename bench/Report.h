#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/Measure.h"

// Everything one run of the benchmark measured.
struct TBenchResults {
  std::vector<TFileResult> Files;  // smallest first
  TPandasResult Pandas;            // on the yardstick file
  TViewResult View;                // on ViewFile
};

// The file that pandas reads and that the other line ends and encodings are compared with.
constexpr std::string_view YardstickFile = "zelk-100mb-lf.csv";
// The file whose grid is scrolled and whose column is dragged: 100 million empty lines.
constexpr std::string_view ViewFile = "zelk-100mb-empty.csv";

// Value with Digits decimals, or "–" for NaN.
std::string Fixed(double Value, int Digits);
// Seconds to three significant digits (0.187, 1.71), or "–" for NaN.
std::string ThreeDigits(double Seconds);
// The median of Series times Scale with Unit, and the range when there are several runs;
// "–" when there are none.
std::string Spread(const TSeries& Series, double Scale, int Digits, const char* Unit);
// Value with a comma between groups of three digits.
std::string Grouped(std::uint64_t Value);
// The local date and time, as "2026-12-15 13:05".
std::string Today();

// Prints the figures of every file, then pandas' and the view's, to Out.
void PrintFigures(const TBenchResults& Results, std::FILE* Out);
