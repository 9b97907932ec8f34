// Measures the Fill Grid command on generated files of 10 MB to 1 GB against the bar the
// project has set for it, and prints the figures with the bar beside each.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Child.h"
#include "bench/DataGen.h"
#include "bench/Spawn.h"

namespace {

constexpr double Mega = 1e6;

struct TOptions {
  int Runs = 3;
  std::string DataFolder = ZELK_BENCH_DATA_DIR;
  std::string Only;  // file names that do not contain it are left out
  std::string Markdown;
  bool Pandas = true;
  bool View = true;
};

std::string ExecutablePath() {
  char Buffer[4096];
  const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
  if (Length <= 0) return {};
  return std::string(Buffer, static_cast<std::size_t>(Length));
}

std::string Folder(const std::string& Path) {
  return Path.substr(0, Path.rfind('/'));
}

double Median(std::vector<double> Values) {
  if (Values.empty()) return NAN;
  std::sort(Values.begin(), Values.end());
  const std::size_t Half = Values.size() / 2;
  return Values.size() % 2 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
}

// Collected runs of one figure.
struct TSeries {
  std::vector<double> Values;
  void Add(double Value) { Values.push_back(Value); }
  void Add(const std::multimap<std::string, std::string>& From, const std::string& Key) {
    const auto [First, Last] = From.equal_range(Key);
    for (auto It = First; It != Last; ++It)
      Values.push_back(std::strtod(It->second.c_str(), nullptr));
  }
  bool Empty() const { return Values.empty(); }
  double Mid() const { return Median(Values); }
  double Low() const {
    return Values.empty() ? NAN : *std::min_element(Values.begin(), Values.end());
  }
  double High() const {
    return Values.empty() ? NAN : *std::max_element(Values.begin(), Values.end());
  }
};

double First(const std::multimap<std::string, std::string>& From, const std::string& Key) {
  const auto Found = From.find(Key);
  return Found == From.end() ? NAN : std::strtod(Found->second.c_str(), nullptr);
}

// Whether every value given for Key is 1.
bool AllSet(const std::multimap<std::string, std::string>& From, const std::string& Key) {
  TSeries Flags;
  Flags.Add(From, Key);
  return std::all_of(Flags.Values.begin(), Flags.Values.end(),
                     [](double Flag) { return Flag == 1; });
}

// Runs this program in one of its child modes (Mode and its arguments) and gives what the
// child printed; when it fails, nothing, with "<What> failed" in Problem.
std::optional<std::multimap<std::string, std::string>> RunChild(const std::string& Exe,
                                                                std::vector<std::string> Mode,
                                                                const std::string& What,
                                                                const std::string& ErrorLog,
                                                                std::string& Problem) {
  Mode.insert(Mode.begin(), {Exe, "--child"});
  const TSpawned Child = Spawn(Mode, ErrorLog);
  if (Child.Status != 0) {
    Problem = What + " failed (see " + ErrorLog + ")";
    return std::nullopt;
  }
  return Child.Values();
}

struct TFileResult {
  TDataFile File;
  TDataStats Stats;
  bool Measured = false;
  std::string Problem;  // a check that failed, empty when all held
  TSeries Wc, Press, Handler, Paint, PeakRss, Read, Load, Fit, Publish, StagePaint, StageTotal;
  // CPU time in the kernel and in the process, and page faults
  TSeries PressSystem, PressUser, PressFaults, ReadSystem, LoadSystem, FitSystem;
  double Rows = NAN;
};

struct TViewResult {
  bool Measured = false;
  std::string Problem;
  double Rows = NAN;
  TSeries Scroll, CtrlEnd, Drag;
  bool ScrollOk = true, CtrlEndOk = true, DragOk = true;
};

struct TPandasResult {
  bool Measured = false;
  std::string Note;
  TSeries Read;
  double PeakRss = NAN;
};

// Reads the whole file once, so that every reader after it finds it in the page cache.
void WarmUp(const std::string& Path) {
  const int Handle = open(Path.c_str(), O_RDONLY);
  if (Handle < 0) return;
  static char Buffer[1 << 20];
  while (read(Handle, Buffer, sizeof Buffer) > 0) {
  }
  close(Handle);
}

// The command reads "zelk.csv" beside the executable.
bool PlaceAsDataFile(const std::string& ExeFolder, const std::string& Path) {
  const std::string Link = ExeFolder + "/zelk.csv";
  if (unlink(Link.c_str()) != 0 && errno != ENOENT) return false;
  return symlink(Path.c_str(), Link.c_str()) == 0;
}

std::string Fixed(double Value, int Digits) {
  if (std::isnan(Value)) return "–";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Digits, Value);
  return Text;
}

std::string Spread(const TSeries& Series, double Scale, int Digits, const char* Unit) {
  if (Series.Empty()) return "–";
  std::string Text = Fixed(Series.Mid() * Scale, Digits) + Unit;
  if (Series.Values.size() > 1)
    Text += "  (" + Fixed(Series.Low() * Scale, Digits) + "–" +
            Fixed(Series.High() * Scale, Digits) + ")";
  return Text;
}

std::string Grouped(std::uint64_t Value) {
  const std::string Digits = std::to_string(Value);
  std::string Text;
  for (std::size_t I = 0; I < Digits.size(); ++I) {
    if (I > 0 && (Digits.size() - I) % 3 == 0) Text += ',';
    Text += Digits[I];
  }
  return Text;
}

TFileResult MeasureFile(const TDataFile& File, const TOptions& Options, const std::string& Exe,
                        const std::string& ErrorLog) {
  TFileResult Result;
  Result.File = File;
  Result.Stats = StoredStats(Options.DataFolder, File);
  const std::string Path = Options.DataFolder + "/" + File.Name;
  if (!PlaceAsDataFile(Folder(Exe), Path)) {
    Result.Problem = "cannot place zelk.csv beside the executable";
    return Result;
  }
  WarmUp(Path);
  std::fprintf(stderr, "measuring %s", File.Label.c_str());
  for (int Run = 0; Run < Options.Runs; ++Run) {
    std::fprintf(stderr, " .");
    const TSpawned Wc = Spawn({"wc", "-l", Path}, ErrorLog);
    if (Wc.Status != 0) {
      Result.Problem = "wc -l failed";
      return Result;
    }
    Result.Wc.Add(Wc.Seconds);
    const double WcLines = std::strtod(Wc.Out.c_str(), nullptr);

    const auto Press = RunChild(Exe, {"press"}, "press", ErrorLog, Result.Problem);
    if (!Press) return Result;
    const auto& PressValues = *Press;
    Result.Press.Add(PressValues, "press_s");
    Result.PressSystem.Add(PressValues, "press_sys_s");
    Result.PressUser.Add(PressValues, "press_user_s");
    Result.PressFaults.Add(PressValues, "press_faults");
    Result.Handler.Add(PressValues, "handler_s");
    Result.Paint.Add(PressValues, "paint_s");
    Result.PeakRss.Add(First(PressValues, "rss_kib") * 1024);
    Result.Rows = First(PressValues, "rows");
    // A file that ends in a line break has as many lines as wc counts; row 0 is the header.
    if (Result.Rows != WcLines + 1 || First(PressValues, "cols") != 11 ||
        First(PressValues, "fixedrows") != 1)
      Result.Problem = "grid after the press is not lines + 1 rows, 11 columns, 1 fixed row";
    if (First(PressValues, "paints") < 1) Result.Problem = "the press did not repaint the grid";

    const auto Stages = RunChild(Exe, {"stages"}, "stages", ErrorLog, Result.Problem);
    if (!Stages) return Result;
    const auto& StageValues = *Stages;
    const auto Read = RunChild(Exe, {"read"}, "reading", ErrorLog, Result.Problem);
    if (!Read) return Result;
    const auto& ReadValues = *Read;
    Result.Read.Add(ReadValues, "read_s");
    Result.ReadSystem.Add(ReadValues, "read_sys_s");
    Result.LoadSystem.Add(StageValues, "load_sys_s");
    Result.FitSystem.Add(StageValues, "fit_sys_s");
    Result.Load.Add(StageValues, "load_s");
    Result.Fit.Add(StageValues, "fit_s");
    Result.Publish.Add(StageValues, "publish_s");
    Result.StagePaint.Add(StageValues, "paint_s");
    Result.StageTotal.Add(StageValues, "total_s");
  }
  std::fprintf(stderr, "\n");
  Result.Measured = true;
  return Result;
}

TViewResult MeasureView(const TDataFile& File, const TOptions& Options, const std::string& Exe,
                        const std::string& ErrorLog) {
  TViewResult Result;
  const std::string Path = Options.DataFolder + "/" + File.Name;
  if (!PlaceAsDataFile(Folder(Exe), Path)) {
    Result.Problem = "cannot place zelk.csv beside the executable";
    return Result;
  }
  std::fprintf(stderr, "measuring scrolling and column dragging on %s\n", File.Label.c_str());
  const auto View = RunChild(Exe, {"view", std::to_string(std::max(Options.Runs, 3))},
                             "view measurement", ErrorLog, Result.Problem);
  if (!View) return Result;
  const auto& Values = *View;
  Result.Rows = First(Values, "rows");
  if (Result.Rows != static_cast<double>(File.Lines) + 1) {
    Result.Problem = "the press did not load the file (see " + ErrorLog + ")";
    return Result;
  }
  Result.Scroll.Add(Values, "scroll_s");
  Result.CtrlEnd.Add(Values, "ctrlend_s");
  Result.Drag.Add(Values, "drag_s");
  Result.ScrollOk = AllSet(Values, "scroll_ok");
  Result.CtrlEndOk = AllSet(Values, "ctrlend_ok");
  Result.DragOk = AllSet(Values, "drag_ok");
  Result.Measured = true;
  return Result;
}

// pandas is only a yardstick; the machine may not have it.
TPandasResult MeasurePandas(const std::string& Path, int Runs, const std::string& ErrorLog) {
  static const char* Script = R"(
import resource, sys, time
try:
    import pandas
except ImportError:
    print("missing 1")
    sys.exit(0)
path, runs = sys.argv[1], int(sys.argv[2])
for _ in range(runs):
    start = time.perf_counter()
    frame = pandas.read_csv(path, header=None, dtype=str, keep_default_na=False)
    print("read_s", time.perf_counter() - start)
    print("rows", len(frame))
    del frame
print("rss_kib", resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
)";
  TPandasResult Result;
  std::fprintf(stderr, "measuring pandas read_csv\n");
  if (access("/usr/bin/python3", X_OK) != 0) {
    Result.Note = "/usr/bin/python3 not found";
    return Result;
  }
  const TSpawned Python =
      Spawn({"/usr/bin/python3", "-c", Script, Path, std::to_string(Runs)}, ErrorLog);
  const auto Values = Python.Values();
  if (Python.Status != 0) {
    Result.Note = "pandas failed (see " + ErrorLog + ")";
    return Result;
  }
  if (Values.count("missing")) {
    Result.Note = "pandas is not installed for /usr/bin/python3 (Debian: python3-pandas)";
    return Result;
  }
  Result.Read.Add(Values, "read_s");
  Result.PeakRss = First(Values, "rss_kib") * 1024;
  Result.Measured = true;
  return Result;
}

// One line of the bar table.
struct TBarLine {
  std::string File, What, Measured, Bar, Verdict;
};

std::string Verdict(double Value, double Limit, bool Strict = false) {
  if (std::isnan(Value)) return "not measured";
  return (Strict ? Value < Limit : Value <= Limit) ? "pass" : "FAIL";
}

// The machine's CPU time so far, all programs together, and the part of it that this
// benchmark and its children took: the difference is what other programs took while it ran.
struct TCpuUse {
  double Busy = 0, Steal = 0, Ours = 0;
  std::chrono::steady_clock::time_point Wall = std::chrono::steady_clock::now();
};

TCpuUse CpuUse() {
  TCpuUse Use;
  std::ifstream Stat("/proc/stat");
  std::string Label;
  double User = 0, Nice = 0, System = 0, Idle = 0, IoWait = 0, Irq = 0, SoftIrq = 0, Steal = 0;
  Stat >> Label >> User >> Nice >> System >> Idle >> IoWait >> Irq >> SoftIrq >> Steal;
  const double Tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  Use.Busy = (User + Nice + System + Irq + SoftIrq) / Tick;
  Use.Steal = Steal / Tick;
  auto Seconds = [](const timeval& Time) {
    return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) * 1e-6;
  };
  rusage Self{}, Children{};
  getrusage(RUSAGE_SELF, &Self);
  getrusage(RUSAGE_CHILDREN, &Children);
  Use.Ours = Seconds(Self.ru_utime) + Seconds(Self.ru_stime) + Seconds(Children.ru_utime) +
             Seconds(Children.ru_stime);
  return Use;
}

// Cores that other programs kept busy on average between From and To.
double OthersCores(const TCpuUse& From, const TCpuUse& To) {
  const double Wall = std::chrono::duration<double>(To.Wall - From.Wall).count();
  return std::max(0.0, (To.Busy - From.Busy) - (To.Ours - From.Ours)) / std::max(Wall, 1e-9);
}

double StealCores(const TCpuUse& From, const TCpuUse& To) {
  const double Wall = std::chrono::duration<double>(To.Wall - From.Wall).count();
  return (To.Steal - From.Steal) / std::max(Wall, 1e-9);
}

std::string MachineLine(double LoadAtStart, double Others, double Steal) {
  std::string Cpu = "unknown CPU";
  std::ifstream Info("/proc/cpuinfo");
  std::string Line;
  while (std::getline(Info, Line))
    if (Line.rfind("model name", 0) == 0) {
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

// The commit measured, marked when the work tree had changes on top of it. A copy of the
// sources outside the repository names its commit in ZELK_BENCH_COMMIT.
std::string Revision(const std::string& ErrorLog) {
  if (const char* Named = std::getenv("ZELK_BENCH_COMMIT")) return Named;
  const TSpawned Git =
      Spawn({"git", "-C", ZELK_SOURCE_DIR, "describe", "--always", "--dirty"}, ErrorLog);
  std::string Text = Git.Status == 0 ? Git.Out : "unknown";
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
    Text.pop_back();
  return Text;
}

double LoadAverage() {
  double Load[1] = {NAN};
  getloadavg(Load, 1);
  return Load[0];
}

void PrintFile(const TFileResult& Result, const TPandasResult* Pandas, std::FILE* Out) {
  const TDataStats& Stats = Result.Stats;
  const double Size = static_cast<double>(Stats.Bytes);
  std::fprintf(Out,
               "\n== %s: %s, %.1f MB, %s lines, %.2f %% non-ASCII letters (%.3f %% beyond "
               "Latin-1)\n",
               Result.File.Label.c_str(), Result.File.Name.c_str(), Size / Mega,
               Grouped(Stats.Lines).c_str(),
               100.0 * static_cast<double>(Stats.NonAsciiLetters) /
                   static_cast<double>(std::max<std::uint64_t>(Stats.Letters, 1)),
               100.0 * static_cast<double>(Stats.BeyondLatin1) /
                   static_cast<double>(std::max<std::uint64_t>(Stats.Letters, 1)));
  if (!Result.Measured) {
    std::fprintf(Out, "   not measured: %s\n", Result.Problem.c_str());
    return;
  }
  if (!Result.Problem.empty()) std::fprintf(Out, "   CHECK FAILED: %s\n", Result.Problem.c_str());
  const double Press = Result.Press.Mid();
  const double Split = Result.Load.Mid() - Result.Read.Mid();
  auto Row = [Out](const char* What, const std::string& Value, const std::string& Note = {}) {
    std::fprintf(Out, "   %-52s %-28s %s\n", What, Value.c_str(), Note.c_str());
  };
  Row("press: handler + repaint, median (min–max)", Spread(Result.Press, 1, 3, " s"),
      Fixed(Size / Mega / Press, 0) + " MB/s");
  Row("  of which the handler", Spread(Result.Handler, 1, 3, " s"));
  Row("  of which the repaint after it", Spread(Result.Paint, 1000, 1, " ms"));
  Row("  CPU in the process / in the kernel",
      Fixed(Result.PressUser.Mid(), 3) + " s / " + Fixed(Result.PressSystem.Mid(), 3) + " s",
      Fixed(Result.PressFaults.Mid(), 0) + " page faults");
  Row("stages, each timed in processes of their own:", "");
  Row("  (a) read, decode, split lines (LoadFromFile)", Spread(Result.Read, 1, 3, " s"),
      Fixed(Size / Mega / Result.Read.Mid(), 0) + " MB/s; kernel " +
          Fixed(Result.ReadSystem.Mid(), 3) + " s");
  Row("  (b) split fields and store (loader minus (a))", Fixed(Split, 3) + " s",
      "kernel " + Fixed(Result.LoadSystem.Mid() - Result.ReadSystem.Mid(), 3) + " s; loader " +
          Spread(Result.Load, 1, 3, " s"));
  Row("  (c) column fitting, 11 columns", Spread(Result.Fit, 1, 3, " s"),
      "kernel " + Fixed(Result.FitSystem.Mid(), 3) + " s");
  Row("  (d) 11 columns, fixed row, view update, repaint",
      Fixed((Result.Publish.Mid() + Result.StagePaint.Mid()) * 1000, 1) + " ms",
      "repaint " + Spread(Result.StagePaint, 1000, 1, " ms"));
  Row("  sum of the stages", Spread(Result.StageTotal, 1, 3, " s"));
  Row("wc -l on the same file", Spread(Result.Wc, 1000, 1, " ms"));
  Row("press / wc -l", Fixed(Press / Result.Wc.Mid(), 1) + " ×");
  if (Pandas && Pandas->Measured)
    Row("press / pandas read_csv", Fixed(Press / Pandas->Read.Mid(), 3) + " ×",
        "pandas " + Spread(Pandas->Read, 1, 3, " s"));
  Row("peak RSS of the press process", Spread(Result.PeakRss, 1 / Mega, 0, " MB"),
      Fixed(Result.PeakRss.Mid() / Size, 2) + " × the file");
}

std::string Today() {
  const std::time_t Now = std::time(nullptr);
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M", std::localtime(&Now));
  return Text;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zelk_bench [--runs N] [--data FOLDER] [--only NAME-PART] [--no-pandas]\n"
               "                  [--no-view] [--markdown FILE]\n"
               "Generates its input once into the data folder (about 1.5 GB) and measures the\n"
               "Fill Grid command on it. Each measurement runs N times (at least 3 for figures\n"
               "worth quoting) and the medians are reported.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Headless, and in the same fonts as the tests, so that widths and times compare.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("FONTCONFIG_FILE", ZELK_FONTCONFIG_FILE, 1);
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return RunChild(argc, argv, argv[2], argc >= 4 ? std::atoi(argv[3]) : 3);

  TOptions Options;
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    const bool HasValue = I + 1 < argc;
    if (Arg == "--runs" && HasValue)
      Options.Runs = std::max(1, std::atoi(argv[++I]));
    else if (Arg == "--data" && HasValue)
      Options.DataFolder = argv[++I];
    else if (Arg == "--only" && HasValue)
      Options.Only = argv[++I];
    else if (Arg == "--markdown" && HasValue)
      Options.Markdown = argv[++I];
    else if (Arg == "--no-pandas")
      Options.Pandas = false;
    else if (Arg == "--no-view")
      Options.View = false;
    else
      return Usage();
  }

  const double LoadAtStart = LoadAverage();
  const TCpuUse UseAtStart = CpuUse();
  const std::string Exe = ExecutablePath();
  mkdir(Options.DataFolder.c_str(), 0755);
  const std::string ErrorLog = Options.DataFolder + "/children.log";
  std::vector<TDataFile> Files;
  for (const TDataFile& File : BenchFiles())
    if (File.Name.find(Options.Only) != std::string::npos) Files.push_back(File);
  if (Files.empty()) return Usage();
  if (!EnsureDataFiles(Options.DataFolder, Files)) return 1;

  std::vector<TFileResult> Results;
  for (const TDataFile& File : Files)
    Results.push_back(MeasureFile(File, Options, Exe, ErrorLog));

  auto Find = [&Results](const std::string& Name) -> const TFileResult* {
    for (const TFileResult& Result : Results)
      if (Result.File.Name == Name && Result.Measured && Result.Problem.empty()) return &Result;
    return nullptr;
  };
  const TFileResult* Lf100 = Find("zelk-100mb-lf.csv");
  const TFileResult* CrLf100 = Find("zelk-100mb-crlf.csv");
  const TFileResult* Utf16 = Find("zelk-100mb-utf16le.csv");
  const TFileResult* Lf1g = Find("zelk-1gb-lf.csv");

  TPandasResult Pandas;
  if (!Options.Pandas)
    Pandas.Note = "left out (--no-pandas)";
  else if (!Lf100)
    Pandas.Note = "the 100 MB file was not measured";
  else
    Pandas = MeasurePandas(Options.DataFolder + "/" + Lf100->File.Name, Options.Runs, ErrorLog);

  TViewResult View;
  if (!Options.View) {
    View.Problem = "left out (--no-view)";
  } else {
    // The largest file measured; the 1 GB file gives a grid of 10 million rows.
    View = MeasureView(Results.back().File, Options, Exe, ErrorLog);
  }
  const TCpuUse UseAtEnd = CpuUse();
  const double Others = OthersCores(UseAtStart, UseAtEnd);
  const std::string Machine = MachineLine(LoadAtStart, Others, StealCores(UseAtStart, UseAtEnd));

  std::FILE* Out = stdout;
  std::fprintf(Out, "\nzelk_bench %s — Fill Grid on generated files, medians of %d runs\n",
               Today().c_str(), Options.Runs);
  std::fprintf(Out, "machine: %s\n", Machine.c_str());
  const std::string Commit = Revision(ErrorLog);
  std::fprintf(Out, "commit: %s; data: %s; MB = 10^6 bytes\n", Commit.c_str(),
               Options.DataFolder.c_str());
  // The benchmark keeps one core busy itself; anything beyond a tenth of a core taken by other
  // programs shows in the figures. (The load average at the start counts earlier runs too.)
  if (Others > 0.1)
    std::fprintf(Out, "NOTE: other programs ran during the measurement: figures are noisy\n");
  for (const TFileResult& Result : Results)
    PrintFile(Result, Result.File.Name == "zelk-100mb-lf.csv" ? &Pandas : nullptr, Out);
  if (!Pandas.Measured)
    std::fprintf(Out, "\npandas: %s\n", Pandas.Note.c_str());
  else
    std::fprintf(Out, "\npandas read_csv on the 100 MB file: %s, peak RSS %.0f MB\n",
                 Spread(Pandas.Read, 1, 3, " s").c_str(), Pandas.PeakRss / Mega);
  if (View.Measured) {
    std::fprintf(Out, "\n== View on a grid of %s rows (%s)\n",
                 Grouped(static_cast<std::uint64_t>(View.Rows)).c_str(),
                 Results.back().File.Label.c_str());
    std::fprintf(Out, "   %-52s %s%s\n", "scroll to the last row (scrollToBottom + repaint)",
                 Spread(View.Scroll, 1000, 2, " ms").c_str(),
                 View.ScrollOk ? "" : "  LAST ROW NOT IN VIEW");
    std::fprintf(Out, "   %-52s %s%s\n", "Ctrl+End to the last cell + repaint",
                 Spread(View.CtrlEnd, 1000, 2, " ms").c_str(),
                 View.CtrlEndOk ? "" : "  LAST ROW NOT IN VIEW");
    std::fprintf(Out, "   %-52s %s%s\n", "drag a column border (mouse events) + repaint",
                 Spread(View.Drag, 1000, 2, " ms").c_str(),
                 View.DragOk ? "" : "  COLUMN DID NOT FOLLOW THE DRAG");
  } else {
    std::fprintf(Out, "\nview: %s\n", View.Problem.c_str());
  }

  // The bar, each line with the figure it is judged on.
  std::vector<TBarLine> Bars;
  auto Ratio = [](const TFileResult* Result, double Other) {
    return Result ? Result->Press.Mid() / Other : NAN;
  };
  auto RssRatio = [](const TFileResult* Result) {
    return Result ? Result->PeakRss.Mid() / static_cast<double>(Result->Stats.Bytes) : NAN;
  };
  const double Lf100Press = Lf100 ? Lf100->Press.Mid() : NAN;
  {
    const double Value = Lf100 ? Ratio(Lf100, Lf100->Wc.Mid()) : NAN;
    Bars.push_back(
        {"100 MB, UTF-8, LF", "press / wc -l",
         Fixed(Value, 1) + " × (" + Fixed(Lf100Press, 3) + " s, " +
             (Lf100 ? Fixed(static_cast<double>(Lf100->Stats.Bytes) / Mega / Lf100Press, 0) : "–") +
             " MB/s)",
         "≤ 15 ×", Verdict(Value, 15)});
  }
  {
    const double Value = Pandas.Measured ? Ratio(Lf100, Pandas.Read.Mid()) : NAN;
    Bars.push_back({"100 MB, UTF-8, LF", "press / pandas read_csv",
                    Fixed(Value, 3) + " × (pandas " + Fixed(Pandas.Read.Mid(), 2) + " s)",
                    "≤ 0.1 ×", Pandas.Measured ? Verdict(Value, 0.1) : Pandas.Note});
  }
  {
    const double Value = CrLf100 ? CrLf100->Press.Mid() / Lf100Press : NAN;
    Bars.push_back(
        {"100 MB, UTF-8, CR LF", "press / LF press",
         Fixed(Value, 2) + " × (" + (CrLf100 ? Fixed(CrLf100->Press.Mid(), 3) : "–") + " s)",
         "≤ 1.5 ×", Verdict(Value, 1.5)});
  }
  {
    const double Value = Utf16 ? Utf16->Press.Mid() / Lf100Press : NAN;
    Bars.push_back({"100 MB, UTF-16 LE", "press / LF press",
                    Fixed(Value, 2) + " × (" + (Utf16 ? Fixed(Utf16->Press.Mid(), 3) : "–") + " s)",
                    "≤ 1.5 ×", Verdict(Value, 1.5)});
  }
  {
    const double Value = Lf1g ? Ratio(Lf1g, Lf1g->Wc.Mid()) : NAN;
    Bars.push_back(
        {"1 GB, UTF-8, LF", "press / wc -l",
         Fixed(Value, 1) + " × (" + (Lf1g ? Fixed(Lf1g->Press.Mid(), 2) : "–") + " s, " +
             (Lf1g ? Fixed(static_cast<double>(Lf1g->Stats.Bytes) / Mega / Lf1g->Press.Mid(), 0)
                   : "–") +
             " MB/s)",
         "≤ 15 ×", Verdict(Value, 15)});
    const double Rss = RssRatio(Lf1g);
    Bars.push_back(
        {"1 GB, UTF-8, LF", "peak RSS / file size",
         Fixed(Rss, 2) + " × (" + (Lf1g ? Fixed(Lf1g->PeakRss.Mid() / Mega, 0) : "–") + " MB)",
         "≤ 2.5 ×", Verdict(Rss, 2.5)});
  }
  {
    const double Rss = RssRatio(Lf100);
    Bars.push_back(
        {"100 MB, UTF-8, LF", "peak RSS / file size",
         Fixed(Rss, 2) + " × (" + (Lf100 ? Fixed(Lf100->PeakRss.Mid() / Mega, 0) : "–") + " MB)",
         "≤ 2.5 ×", Verdict(Rss, 2.5)});
  }
  {
    const std::string Grid =
        View.Measured ? Grouped(static_cast<std::uint64_t>(View.Rows)) + "-row grid" : "grid";
    const double Scroll = View.Measured && View.ScrollOk ? View.Scroll.Mid() * 1000 : NAN;
    Bars.push_back({Grid, "scroll to the last row", Fixed(Scroll, 1) + " ms", "< 50 ms",
                    Verdict(Scroll, 50, true)});
    const double Key = View.Measured && View.CtrlEndOk ? View.CtrlEnd.Mid() * 1000 : NAN;
    Bars.push_back({Grid, "Ctrl+End to the last row", Fixed(Key, 1) + " ms", "< 50 ms",
                    Verdict(Key, 50, true)});
    const double Drag = View.Measured && View.DragOk ? View.Drag.Mid() * 1000 : NAN;
    Bars.push_back({Grid, "drag a column border (real mouse drag)", Fixed(Drag, 1) + " ms",
                    "< 50 ms", Verdict(Drag, 50, true)});
  }

  std::ostringstream Table;
  Table << "| file | what | measured | bar | result |\n|---|---|---|---|---|\n";
  for (const TBarLine& Line : Bars)
    Table << "| " << Line.File << " | " << Line.What << " | " << Line.Measured << " | " << Line.Bar
          << " | " << Line.Verdict << " |\n";
  std::fprintf(Out, "\n== The bar (medians of %d runs; %s)\n\n%s", Options.Runs, Today().c_str(),
               Table.str().c_str());
  if (!Options.Markdown.empty()) {
    std::ofstream(Options.Markdown) << "Measured " << Today() << " at " << Commit << " on "
                                    << Machine << ", medians of " << Options.Runs << " runs.\n\n"
                                    << Table.str();
  }
  bool Sound = true;
  for (const TFileResult& Result : Results)
    Sound = Sound && Result.Measured && Result.Problem.empty();
  if (Options.View) Sound = Sound && View.Measured;
  return Sound ? 0 : 1;
}
