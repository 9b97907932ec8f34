// libFuzzer target: any bytes, saved as the data file, go through the file reader and the
// loader into a grid, and the grid must then be exactly what the plain reference of the rules
// gives, or, when the load fails, exactly what it was.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/CsvLoader.h"
#include "tests/support/CsvReference.h"
#include "toolkit/text/Errors.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

QApplication* Application = nullptr;
TStringGrid* Grid = nullptr;
std::string Folder;
std::string FilePath;

void RemoveScratch() {
  unlink(FilePath.c_str());
  rmdir(Folder.c_str());
}

void Fail(const std::string& What) {
  std::fprintf(stderr, "\n*** %s\n", What.c_str());
  std::fflush(stderr);
  std::abort();
}

void WriteFile(const std::uint8_t* Data, std::size_t Size) {
  const int File = open(FilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (File < 0) Fail("cannot write " + FilePath + ": " + std::strerror(errno));
  while (Size > 0) {
    const ssize_t Put = write(File, Data, Size);
    if (Put <= 0) Fail("cannot write " + FilePath + ": " + std::strerror(errno));
    Data += Put;
    Size -= static_cast<std::size_t>(Put);
  }
  close(File);
}

// The same earlier state before every input, so that a finding replays alone: a narrowed grid
// with a fixed row, a set width, and text in cells inside and beyond the counts.
void PrepareGrid() {
  Grid->ReplaceCells(nullptr, 0);
  Grid->SetColCount(7);
  Grid->SetRowCount(4);
  Grid->SetFixedCols(1);
  Grid->SetFixedRows(1);
  Grid->SetColWidths(2, 99);
  for (int Row = 0; Row < 6; ++Row)
    for (int Col = 0; Col < 34; Col += 3)
      Grid->SetCells(Col, Row, QStringLiteral("old %1/%2").arg(Col).arg(Row));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
    qputenv("FONTCONFIG_FILE", ZELK_FONTCONFIG_FILE);
  static int Argc = 1;
  static char Name[] = "zelk_fuzz";
  static char* Argv[] = {Name, nullptr};
  Application = new QApplication(Argc, Argv);
  Grid = new TStringGrid;

  // Memory-backed where there is such a place: every input is written to disk once.
  std::string Pattern =
      (QDir("/dev/shm").exists() ? std::string("/dev/shm") : QDir::tempPath().toStdString()) +
      "/zelk-fuzz-XXXXXX";
  if (!mkdtemp(Pattern.data())) Fail("cannot make a scratch folder: " + Pattern);
  Folder = Pattern;
  FilePath = Folder + "/zelk.csv";
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // No event loop runs here: what the view queued for itself last time is delivered now, as
  // the program's loop would, rather than piling up input after input.
  QCoreApplication::sendPostedEvents();
  WriteFile(Data, Size);
  PrepareGrid();
  const CsvReference::TGridSnapshot Before = CsvReference::TGridSnapshot::Take(*Grid, 36, 8);
  const CsvReference::TLoad Expected =
      CsvReference::Load(QByteArrayView(Data, static_cast<qsizetype>(Size)));

  // Large files are read, checked and split in shares on several threads; cut every input in
  // a number of shares of its own, so that a finding replays alone.
  const Parallel::TFixedShares Fixed(1 + Size % 4);
  try {
    LoadCsvIntoGrid(QString::fromStdString(FilePath), *Grid);
  } catch (const EListIndexError& Error) {
    if (!Expected.TooFewLines)
      Fail("list index error on a file of " + std::to_string(Expected.LineCount) + " lines");
    if (std::strcmp(Error.what(), "List index out of bounds (1)") != 0)
      Fail(std::string("wrong message: ") + Error.what());
    if (!(CsvReference::TGridSnapshot::Take(*Grid, Before.Cols, Before.Rows) == Before))
      Fail("the failed load changed the grid");
    return 0;
  }
  // Any other exception escapes, and libFuzzer reports it as a crash.

  const std::string Difference = CsvReference::CheckLoaded(*Grid, Expected, Before);
  if (!Difference.empty()) Fail(Difference);

  // Fitting passes over the cells that cannot be wider than their column's widest so far;
  // what it comes to must be what measuring every cell gives.
  for (int Col = 0; Col <= Expected.ExpectedFields && Col < Grid->ColCount(); ++Col) {
    int Widest = 0;
    for (int Row = 0; Row < Grid->RowCount(); ++Row)
      Widest = std::max(Widest, Grid->Canvas().TextWidth(Grid->Cells(Col, Row)));
    if (Grid->WidestText(Col) != Widest)
      Fail("column " + std::to_string(Col) + " fits to " + std::to_string(Grid->WidestText(Col)) +
           " pixels, its widest cell is " + std::to_string(Widest));
  }
  return 0;
}
