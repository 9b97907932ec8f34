// Measures the Fill Grid command on generated files of 10 MB to 1 GB and of several shapes
// against the bars the project has set for it, and prints the figures with the bar beside each.
// Each measurement runs in a child process of its own: this program again, with --child.

#include <sys/stat.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/Bars.h"
#include "bench/Child.h"
#include "bench/Machine.h"
#include "bench/Options.h"
#include "bench/Report.h"

namespace {

bool Chosen(const TDataFile& File, const TOptions& Options) {
  if (Options.Only.empty()) return true;
  return std::any_of(Options.Only.begin(), Options.Only.end(), [&File](const std::string& Part) {
    return File.Name.find(Part) != std::string::npos;
  });
}

// The chosen files, one a line, marked where they are written already.
void List(const std::vector<TDataFile>& Files, const TOptions& Options) {
  for (const TDataFile& File : Files)
    std::printf("%-32s %-40s %15s lines%s\n", File.Name.c_str(), File.Label.c_str(),
                Grouped(File.Lines).c_str(),
                StoredStats(Options.DataFolder, File).Bytes ? "" : "  (not written yet)");
}

}  // namespace

int main(int argc, char** argv) {
  // Headless, and in the same fonts as the tests, so that widths and times compare.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("FONTCONFIG_FILE", ZELK_FONTCONFIG_FILE, 1);
  TOptions Options;
  if (const std::optional<int> Exit = ReadCommandLine(argc, argv, Options)) return *Exit;
  // The child starts the program's own application object, so no other may exist before.
  if (Options.Child) return RunAsChild(argc, argv, *Options.Child, Options.Runs);
  std::vector<TDataFile> Files;
  for (const TDataFile& File : BenchFiles())
    if (Chosen(File, Options)) Files.push_back(File);
  if (Files.empty()) {
    std::fprintf(stderr, "zelk_bench: no input file's name contains what --only gives\n");
    return 2;
  }
  if (Options.List) {
    List(Files, Options);
    return 0;
  }
  const QCoreApplication Parent(argc, argv);  // for QProcess

  const double LoadAtStart = LoadAverage();
  const TCpuUse UseAtStart = CpuUse();
  mkdir(Options.DataFolder.c_str(), 0755);
  const TChildSpawner Children(QCoreApplication::applicationFilePath(),
                               QString::fromStdString(Options.DataFolder + "/children.log"));
  if (!EnsureDataFiles(Options.DataFolder, Files)) return 1;

  TBenchResults Results;
  for (const TDataFile& File : Files)
    Results.Files.push_back(MeasureFile(File, Options, Children));
  const auto Yardstick = std::find_if(Results.Files.begin(), Results.Files.end(), [](auto& Each) {
    return Each.File.Name == YardstickFile && Each.Measured && Each.Problem.empty();
  });
  if (!Options.Pandas)
    Results.Pandas.Note = "left out (--no-pandas)";
  else if (Yardstick == Results.Files.end())
    Results.Pandas.Note = "the 100 MB file was not measured";
  else
    Results.Pandas = MeasurePandas(Options.DataFolder + "/" + Yardstick->File.Name, Options.Runs,
                                   Children.ErrorLog());
  // The largest grid: 100 million rows of the empty lines.
  const auto Viewed = std::find_if(Files.begin(), Files.end(),
                                   [](const TDataFile& File) { return File.Name == ViewFile; });
  const bool ViewRuns = Options.View && Viewed != Files.end();
  if (ViewRuns)
    Results.View = MeasureView(*Viewed, Options, Children);
  else
    Results.View.Problem = Options.View ? "left out (" + std::string(ViewFile) + " not chosen)"
                                        : "left out (--no-view)";
  const TCpuUse UseAtEnd = CpuUse();
  const double Others = OthersCores(UseAtStart, UseAtEnd);
  const std::string Machine = MachineLine(LoadAtStart, Others, StealCores(UseAtStart, UseAtEnd));
  const std::string Commit = Revision(Children.ErrorLog());

  std::printf("\nzelk_bench %s — Fill Grid on generated files, medians of %d runs\n",
              Today().c_str(), Options.Runs);
  std::printf("machine: %s\n", Machine.c_str());
  std::printf("commit: %s; data: %s; MB = 10^6 bytes\n", Commit.c_str(),
              Options.DataFolder.c_str());
  // The benchmark keeps one core busy itself; anything beyond a tenth of a core taken by other
  // programs shows in the figures. (The load average at the start counts earlier runs too.)
  if (Others > 0.1)
    std::printf("NOTE: other programs ran during the measurement: figures are noisy\n");
  PrintFigures(Results, stdout);
  const std::string Table = BarTable(Results);
  const std::string Shapes = ShapeTable(Results);
  std::printf("\n== The bars (medians of %d runs; %s)\n\n%s", Options.Runs, Today().c_str(),
              Table.c_str());
  std::printf("\n== The files\n\n%s", Shapes.c_str());
  if (!Options.Markdown.empty())
    std::ofstream(Options.Markdown) << "Measured " << Today() << " at " << Commit << " on "
                                    << Machine << ", medians of " << Options.Runs << " runs.\n\n"
                                    << Shapes << "\n"
                                    << Table;
  bool Sound = !ViewRuns || Results.View.Measured;
  for (const TFileResult& Result : Results.Files)
    Sound = Sound && Result.Measured && Result.Problem.empty();
  return Sound ? 0 : 1;
}
