#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The runs of one figure.
struct TSeries {
  std::vector<double> Values;

  // Adds one run, or several.
  void Add(double Value) { Values.push_back(Value); }
  void Add(const std::vector<double>& More) {
    Values.insert(Values.end(), More.begin(), More.end());
  }
  bool Empty() const { return Values.empty(); }
  // The median; NaN when there are no runs.
  double Mid() const {
    if (Values.empty()) return NAN;
    std::vector<double> Sorted = Values;
    std::sort(Sorted.begin(), Sorted.end());
    const std::size_t Half = Sorted.size() / 2;
    return Sorted.size() % 2 ? Sorted[Half] : (Sorted[Half - 1] + Sorted[Half]) / 2;
  }
  // The smallest and the largest; NaN when there are no runs.
  double Low() const {
    return Values.empty() ? NAN : *std::min_element(Values.begin(), Values.end());
  }
  double High() const {
    return Values.empty() ? NAN : *std::max_element(Values.begin(), Values.end());
  }
};
