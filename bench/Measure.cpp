/*
 * Measures one data file at a time. It points a zelk.csv symlink beside the benchmark's executable
 * at the file and warms the page cache. Then, for each run, it times wc -l and the read floor as
 * baselines and spawns children for the press, the stages and the read, adding every figure to its
 * series. MeasureView spawns one child for scrolling, Ctrl+End and column dragging, and
 * MeasurePandas times read_csv in Python. A failed step sets Problem or Note and returns at once
 * with Measured false. A failed grid check sets Problem but lets the runs go on, so a result can
 * be Measured and still carry a Problem.
 */
#include "bench/Measure.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads the whole file once, so that every reader after it finds it in the page cache.
void WarmUp(const std::string& Path) {
  const int Handle = open(Path.c_str(), O_RDONLY);
  if (Handle < 0) return;
  // Static, so that 1 MiB does not sit on the stack; what it holds is thrown away, since only the
  // reading matters.
  static char Buffer[1 << 20];
  // Stops at end of file (0) or on an error (-1).
  while (read(Handle, Buffer, sizeof Buffer) > 0) {
  }
  close(Handle);
}

// The command reads "zelk.csv" beside the executable.
bool PlaceAsDataFile(const TChildSpawner& Children, const std::string& Path) {
  const std::string Link =
      QFileInfo(Children.Executable()).absolutePath().toStdString() + "/zelk.csv";
  // symlink fails when the name exists, so any old link is removed first. A missing one (ENOENT)
  // is fine; any other failure to remove it gives false.
  if (unlink(Link.c_str()) != 0 && errno != ENOENT) return false;
  return symlink(Path.c_str(), Link.c_str()) == 0;
}

bool AllSet(const std::vector<bool>& Flags) {
  // An empty vector counts as all set.
  return std::all_of(Flags.begin(), Flags.end(), [](bool Flag) { return Flag; });
}

}  // namespace

TFileResult MeasureFile(const TDataFile& File, const TOptions& Options,
                        const TChildSpawner& Children) {
  TFileResult Result;
  Result.File = File;
  Result.Stats = StoredStats(Options.DataFolder, File);
  const std::string Path = Options.DataFolder + "/" + File.Name;
  if (!PlaceAsDataFile(Children, Path)) {
    Result.Problem = "cannot place zelk.csv beside the executable";
    return Result;
  }
  // Done once before the runs, so that the first run's wc does not pay for the disk alone.
  WarmUp(Path);
  std::fprintf(stderr, "measuring %s", File.Label.c_str());
  for (int Run = 0; Run < Options.Runs; ++Run) {
    std::fprintf(stderr, " .");
    const TFinished Wc =
        RunProgram("wc", {"-l", QString::fromStdString(Path)}, Children.ErrorLog());
    if (Wc.Status != 0) {
      Result.Problem = "wc -l failed";
      return Result;
    }
    Result.Wc.Add(Wc.Seconds);
    // wc prints the count and then the path; strtod stops at the space. Output that does not start
    // with a number gives 0, which then fails the row check below.
    const double WcLines = std::strtod(Wc.Out.constData(), nullptr);
    const TFinished Floor =
        RunProgram(ZELK_READ_FLOOR, {QString::fromStdString(Path)}, Children.ErrorLog());
    if (Floor.Status != 0) {
      Result.Problem = "the read floor failed";
      return Result;
    }
    Result.Floor.Add(Floor.Seconds);

    TPressFigures Press;
    // Each child is given Options.Runs as its --runs. On failure, Spawn has set Problem; the
    // figures of earlier runs stay in Result, but Measured stays false.
    if (!Children.Spawn(Press, Options.Runs, Result.Problem)) return Result;
    Result.Press.Add(Press.Press.Seconds);
    Result.PressSystem.Add(Press.Press.SystemSeconds);
    Result.PressUser.Add(Press.Press.UserSeconds);
    Result.PressFaults.Add(Press.Press.Faults);
    Result.Handler.Add(Press.HandlerSeconds);
    Result.Paint.Add(Press.PaintSeconds);
    // The child reports KiB; the series holds bytes.
    Result.PeakRss.Add(Press.PeakRssKiB * 1024);
    Result.Rows = Press.Grid.Rows;
    // Every file ends in a line break, so it has as many lines as wc counts and as the
    // generator wrote; row 0 is the header.
    if (Result.Rows != WcLines + 1 || Result.Rows != static_cast<double>(File.Lines) + 1 ||
        Press.Grid.Cols != 11 || Press.Grid.FixedRows != 1)
      Result.Problem = "grid after the press is not lines + 1 rows, 11 columns, 1 fixed row";
    if (Press.Paints < 1) Result.Problem = "the press did not repaint the grid";

    TStageFigures Stages;
    if (!Children.Spawn(Stages, Options.Runs, Result.Problem)) return Result;
    TReadFigures Read;
    if (!Children.Spawn(Read, Options.Runs, Result.Problem)) return Result;
    Result.Read.Add(Read.Read.Seconds);
    Result.ReadSystem.Add(Read.Read.SystemSeconds);
    Result.LoadSystem.Add(Stages.Load.SystemSeconds);
    Result.FitSystem.Add(Stages.Fit.SystemSeconds);
    Result.Load.Add(Stages.Load.Seconds);
    Result.Fit.Add(Stages.Fit.Seconds);
    Result.Publish.Add(Stages.PublishSeconds);
    Result.StagePaint.Add(Stages.PaintSeconds);
    Result.StageTotal.Add(Stages.TotalSeconds);
  }
  std::fprintf(stderr, "\n");
  Result.Measured = true;
  return Result;
}

TViewResult MeasureView(const TDataFile& File, const TOptions& Options,
                        const TChildSpawner& Children) {
  TViewResult Result;
  Result.File = File;
  const std::string Path = Options.DataFolder + "/" + File.Name;
  if (!PlaceAsDataFile(Children, Path)) {
    Result.Problem = "cannot place zelk.csv beside the executable";
    return Result;
  }
  std::fprintf(stderr, "measuring scrolling and column dragging on %s\n", File.Label.c_str());
  TViewFigures View;
  // At least 3 rounds, all in one child process.
  if (!Children.Spawn(View, std::max(Options.Runs, 3), Result.Problem)) return Result;
  Result.Rows = View.Grid.Rows;
  // Checked only against the generator's line count, with no wc here, and a mismatch ends the
  // measurement rather than going on.
  if (Result.Rows != static_cast<double>(File.Lines) + 1) {
    Result.Problem = "the grid has " + std::to_string(static_cast<std::uint64_t>(Result.Rows)) +
                     " rows, not the file's lines + 1 (see " + Children.ErrorLog().toStdString() +
                     ")";
    return Result;
  }
  Result.Scroll.Add(View.ScrollSeconds);
  Result.CtrlEnd.Add(View.CtrlEndSeconds);
  Result.Drag.Add(View.DragSeconds);
  // Holds one flag per round; any false round marks that kind of movement as failed.
  Result.ScrollOk = AllSet(View.ScrollOk);
  Result.CtrlEndOk = AllSet(View.CtrlEndOk);
  Result.DragOk = AllSet(View.DragOk);
  Result.Measured = true;
  return Result;
}

TPandasResult MeasurePandas(const std::string& Path, int Runs, const QString& ErrorLog) {
  // When pandas cannot be imported, the script prints "missing 1" and exits with 0, so this case
  // reaches the parsing loop instead of the status check. Each run prints read_s and rows, and one
  // rss_kib line at the end gives ru_maxrss in KiB.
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
  // Needs execute permission, not just that the file exists.
  if (access("/usr/bin/python3", X_OK) != 0) {
    Result.Note = "/usr/bin/python3 not found";
    return Result;
  }
  const TFinished Python =
      RunProgram("/usr/bin/python3",
                 {"-c", Script, QString::fromStdString(Path), QString::number(Runs)}, ErrorLog);
  if (Python.Status != 0) {
    Result.Note = "pandas failed (see " + ErrorLog.toStdString() + ")";
    return Result;
  }
  // The script's "name value" lines.
  for (const QByteArray& Line : Python.Out.split('\n')) {
    const QList<QByteArray> Parts = Line.split(' ');
    // Skips lines that are not two words, such as the empty one after the last line break; the
    // "rows" lines are read but not used.
    if (Parts.size() != 2) continue;
    if (Parts[0] == "missing") {
      Result.Note = "pandas is not installed for /usr/bin/python3 (Debian: python3-pandas)";
      return Result;
    }
    if (Parts[0] == "read_s") Result.Read.Add(Parts[1].toDouble());
    if (Parts[0] == "rss_kib") Result.PeakRss = Parts[1].toDouble() * 1024;
  }
  // A NaN PeakRss means that no rss_kib line came.
  if (Result.Read.Empty() || std::isnan(Result.PeakRss)) {
    Result.Note = "pandas printed no figures (see " + ErrorLog.toStdString() + ")";
    return Result;
  }
  Result.Measured = true;
  return Result;
}
