#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "bench/Figures.h"

class TStringGrid;

using Clock = std::chrono::steady_clock;

// A moment of the process: the wall clock and the process's resource use so far. The CPU time
// spent in the kernel is mostly the clearing of fresh memory pages, which on some virtual
// machines costs more than the work done in them.
struct TMark {
  Clock::time_point Wall;
  double User = 0, System = 0, MinorFaults = 0;
};

// The moment now.
TMark Now();
// Wall-clock seconds from From to To.
double Seconds(Clock::time_point From, Clock::time_point To);
// Wall-clock seconds from From to To.
inline double Seconds(const TMark& From, const TMark& To) {
  return Seconds(From.Wall, To.Wall);
}
// What the process did from From to To.
TSpan Between(const TMark& From, const TMark& To);
// The peak resident memory of this program since it started, in KiB.
double PeakRssKiB();

// The program's own window (Form1, which must have been created), shown and painted once, as
// the user first sees it.
class TShownWindow {
 public:
  TShownWindow();
  ~TShownWindow();
  TShownWindow(const TShownWindow&) = delete;
  TShownWindow& operator=(const TShownWindow&) = delete;

  // The file a press reads: "zelk.csv" beside the executable.
  static QString DataFile();

  // The window's grid.
  TStringGrid& Grid();
  // The grid's counts and the sum of its column widths.
  TGridShape Shape();
  // A click on Fill Grid, delivered through the application object like any other click.
  // Throws std::runtime_error with the error report's text when the press reported an error.
  void Press();
  // What the event loop does after a handler returns: pending layouts, then the paint. A paint
  // that the loop did not get to is forced, so that it is always part of the time. Returns
  // how many paints of the grid's cells there were.
  int SettleAndPaint();

 private:
  class TPaintCounter;
  std::unique_ptr<TPaintCounter> Painted;
};
