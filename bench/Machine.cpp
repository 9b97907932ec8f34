/*
 * Samples the CPU time of the whole machine from /proc/stat, and the CPU time of this process and
 * its finished children from getrusage. Two samples taken around a run give the cores that other
 * programs kept busy and the cores the hypervisor stole, each per second of wall time. MachineLine
 * joins those figures with the core count, the CPU model and the memory. Revision names the
 * measured commit from ZELK_BENCH_COMMIT or else from git describe.
 */
#include "bench/Machine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/Processes.h"
#include "bench/Report.h"

TCpuUse CpuUse() {
  TCpuUse Use;
  std::ifstream Stat("/proc/stat");
  std::string Label;
  double User = 0, Nice = 0, System = 0, Idle = 0, IoWait = 0, Irq = 0, SoftIrq = 0, Steal = 0;
  // Only the first line is read: the machine-wide "cpu" sum in clock ticks. Idle and IoWait are
  // read only to reach Steal.
  Stat >> Label >> User >> Nice >> System >> Idle >> IoWait >> Irq >> SoftIrq >> Steal;
  const double Tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  Use.Busy = (User + Nice + System + Irq + SoftIrq) / Tick;
  Use.Steal = Steal / Tick;
  auto Seconds = [](const timeval& Time) {
    return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) * 1e-6;
  };
  rusage Self{}, Children{};
  getrusage(RUSAGE_SELF, &Self);
  // RUSAGE_CHILDREN counts only children that have ended and been waited for.
  getrusage(RUSAGE_CHILDREN, &Children);
  Use.Ours = Seconds(Self.ru_utime) + Seconds(Self.ru_stime) + Seconds(Children.ru_utime) +
             Seconds(Children.ru_stime);
  return Use;
}

double OthersCores(const TCpuUse& From, const TCpuUse& To) {
  const double Wall = std::chrono::duration<double>(To.Wall - From.Wall).count();
  // Busy minus our own time leaves the other programs' time, never below 0. Wall time is floored
  // at 1 ns so that samples taken at the same instant do not divide by zero. Example: 8 s busy
  // minus 6 s ours over 4 s of wall time gives 0.5 cores.
  return std::max(0.0, (To.Busy - From.Busy) - (To.Ours - From.Ours)) / std::max(Wall, 1e-9);
}

double StealCores(const TCpuUse& From, const TCpuUse& To) {
  const double Wall = std::chrono::duration<double>(To.Wall - From.Wall).count();
  return (To.Steal - From.Steal) / std::max(Wall, 1e-9);
}

double LoadAverage() {
  double Load[1] = {NAN};
  // When getloadavg fails, the NaN set above is returned.
  getloadavg(Load, 1);
  return Load[0];
}

std::string MachineLine(double LoadAtStart, double Others, double Steal) {
  std::string Cpu = "unknown CPU";
  std::ifstream Info("/proc/cpuinfo");
  std::string Line;
  while (std::getline(Info, Line))
    if (Line.rfind("model name", 0) == 0) {
      // Skips the colon and the space after it.
      Cpu = Line.substr(Line.find(':') + 2);
      break;
    }
  const double Memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) *
                        static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024 * 1024);
  std::ostringstream Text;
  Text << sysconf(_SC_NPROCESSORS_ONLN) << " cores (" << Cpu << "), " << Fixed(Memory, 0)
       << " GiB; load average " << Fixed(LoadAtStart, 2) << " at start; other programs used "
       << Fixed(Others, 2) << " cores during the run (steal " << Fixed(Steal, 2) << ")";
  return Text.str();
}

std::string Revision(const QString& ErrorLog) {
  // The environment variable wins, and git is not run.
  if (const char* Named = std::getenv("ZELK_BENCH_COMMIT")) return Named;
  const TFinished Git =
      RunProgram("git", {"-C", ZELK_SOURCE_DIR, "describe", "--always", "--dirty"}, ErrorLog);
  std::string Text = Git.Status == 0 ? Git.Out.toStdString() : "unknown";
  // Strips the line break at the end of git's output; a failed git gives "unknown".
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
    Text.pop_back();
  return Text;
}
