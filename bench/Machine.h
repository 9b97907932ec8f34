#pragma once

#include <QString>
#include <chrono>
#include <string>

// The machine's CPU time so far, all programs together, and the part of it that this
// benchmark and its children took: the difference is what other programs took while it ran.
struct TCpuUse {
  double Busy = 0, Steal = 0, Ours = 0;
  std::chrono::steady_clock::time_point Wall = std::chrono::steady_clock::now();
};

// The use up to now.
TCpuUse CpuUse();
// Cores that other programs kept busy on average between From and To.
double OthersCores(const TCpuUse& From, const TCpuUse& To);
// Cores the hypervisor took on average between From and To.
double StealCores(const TCpuUse& From, const TCpuUse& To);
// The one-minute load average, NaN when unknown.
double LoadAverage();
// The report's line on the machine: cores, CPU, memory and the load.
std::string MachineLine(double LoadAtStart, double Others, double Steal);
// The commit measured, marked when the work tree had changes on top of it; a copy of the
// sources outside the repository names its commit in ZELK_BENCH_COMMIT.
std::string Revision(const QString& ErrorLog);
