#pragma once

#include <string>

#include "bench/DataGen.h"
#include "bench/Options.h"
#include "bench/Processes.h"
#include "bench/Series.h"

// Every run of the measurements on one file.
struct TFileResult {
  TDataFile File;
  TDataStats Stats;
  bool Measured = false;
  std::string Problem;  // a check that failed, empty when all held
  // wc -l, and the floor: the file read into fresh memory of one's own (zelk_read_floor)
  TSeries Wc, Floor, Press, Handler, Paint, PeakRss, Read, Load, Fit, Publish, StagePaint,
      StageTotal;
  // CPU time in the kernel and in the process, and page faults
  TSeries PressSystem, PressUser, PressFaults, ReadSystem, LoadSystem, FitSystem;
  double Rows = NAN;
};

// Scrolling and dragging on the grid of one file.
struct TViewResult {
  TDataFile File;
  bool Measured = false;
  std::string Problem;
  double Rows = NAN;
  TSeries Scroll, CtrlEnd, Drag;
  bool ScrollOk = true, CtrlEndOk = true, DragOk = true;
};

// pandas' read_csv on one file, as a yardstick.
struct TPandasResult {
  bool Measured = false;
  std::string Note;  // why it was not measured
  TSeries Read;
  double PeakRss = NAN;
};

// Options.Runs runs of wc -l, the read floor, the press, the stages and the reading on File, each
// in a process of its own, and the checks of the grid the press left.
TFileResult MeasureFile(const TDataFile& File, const TOptions& Options,
                        const TChildSpawner& Children);
// Scrolling and column dragging on File's grid, max(Options.Runs, 3) rounds in one process.
TViewResult MeasureView(const TDataFile& File, const TOptions& Options,
                        const TChildSpawner& Children);
// Runs read_csv on Path Runs times in /usr/bin/python3; the machine may not have pandas.
TPandasResult MeasurePandas(const std::string& Path, int Runs, const QString& ErrorLog);
