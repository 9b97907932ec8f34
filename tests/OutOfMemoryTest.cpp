// Running out of memory at any step of a load gives std::bad_alloc and leaves the grid exactly
// as it was. Allocations are made to fail for real: a child process caps its own address space
// just above what it uses, and then loads a file too big for the room left.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "import/CsvLoader.h"
#include "tests/TestFiles.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/CsvReference.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/StringList.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

using CsvReference::TGridSnapshot;

constexpr std::size_t Megabyte = std::size_t{1} << 20;
// The size of every test file. Each stage's room is counted in multiples of it, plus the small
// change that the test's own bookkeeping needs.
constexpr std::size_t FileSize = 32 * Megabyte;
constexpr std::size_t Bookkeeping = 16 * Megabyte;

QString Folder;  // the child's scratch folder, which its quick exit would leave behind

[[noreturn]] void Exit(int Code, const char* Verdict) {
  AddressSpace::Limit(RLIM_INFINITY);
  QDir(Folder).removeRecursively();
  std::fprintf(stderr, "%s\n", Verdict);
  std::fflush(stderr);
  _exit(Code);
}

// Runs in the child. Loads Path into a grid that holds an earlier file, with Room bytes of
// address space to spare, and exits 0 with "as wanted" when the outcome is the one wanted.
[[noreturn]] void LoadWithRoom(const QString& Earlier, const QString& Path, std::size_t Room,
                               bool ReadingFits, bool LoadFits, std::size_t Shares) {
  Folder = QFileInfo(Path).absolutePath();
  // Threads take address space of their own (stacks, allocator arenas) in amounts that depend
  // on the machine's cores; in a fixed number of shares each stage needs the same room on
  // every machine.
  const Parallel::TFixedShares Fixed(Shares);
  TStringGrid Grid;
  LoadCsvIntoGrid(Earlier, Grid);
  Grid.SetColCount(11);
  Grid.SetFixedRows(1);
  const TGridSnapshot Before = TGridSnapshot::Take(Grid, 40, 8);
  AddressSpace::Limit(AddressSpace::InUse() + Room);

  // Reading the file into lines fits, so a failure below comes from a later step.
  if (ReadingFits) {
    try {
      TStringList Lines;
      Lines.LoadFromFile(Path);
    } catch (const std::bad_alloc&) {
      Exit(1, "reading the file alone ran out of memory");
    }
  }
  try {
    LoadCsvIntoGrid(Path, Grid);
  } catch (const std::bad_alloc&) {
    AddressSpace::Limit(RLIM_INFINITY);
    if (LoadFits) Exit(2, "ran out of memory with room to spare");
    if (!(TGridSnapshot::Take(Grid, 40, 8) == Before)) Exit(3, "the failed load changed the grid");
    Exit(0, "out of memory as wanted, grid unchanged");
  } catch (const std::exception& Error) {
    Exit(4, Error.what());
  }
  if (!LoadFits) Exit(5, "the load fitted in a room that should have been too small");
  if (Grid.RowCount() < 3) Exit(6, "the load gave too few rows");
  Exit(0, "loaded as wanted");
}

struct TStage {
  const char* Name;
  std::function<std::string()> Content;  // FileSize bytes
  double Room;                           // in multiples of FileSize
  bool ReadingFits, LoadFits;
  std::size_t Shares = 1;  // threads for each pass
  friend void PrintTo(const TStage& Stage, std::ostream* Out) { *Out << Stage.Name; }
};

std::string Lines(std::string_view Line) {
  std::string Bytes;
  Bytes.reserve(FileSize);
  while (Bytes.size() + Line.size() <= FileSize)
    Bytes += Line;
  Bytes.resize(FileSize, '\n');
  return Bytes;
}

// Lines of 63 commas: as many cells as bytes.
std::string ManyCells() {
  return Lines(std::string(63, ',') + "\n");
}

const TStage Stages[] = {
    // The file's bytes do not fit.
    {"Reading", [] { return Lines("a,b,c\n"); }, 0.5, false, false},
    // The bytes fit, but as Windows-1252 every one of them becomes three bytes of UTF-8.
    {"Decoding", [] { return std::string(FileSize, '\x80'); }, 2, false, false},
    // A line per byte: the lines need next to no room beside their text, and the view room
    // for no more rows than it holds at once, however many the grid has.
    {"LinePerByte", [] { return std::string(FileSize, '\n'); }, 1.25, true, true},
    // The same on two threads.
    {"LinePerByteOnTwoThreads", [] { return std::string(FileSize, '\n'); }, 1.25, true, true, 2},
    // The same file with room enough loads, so it is the room that made the stages above fail.
    {"EnoughRoom", ManyCells, 8, true, true},
};

class OutOfMemory : public testing::TestWithParam<TStage> {};

TEST_P(OutOfMemory, LeavesTheGridAsItWas) {
#if defined(ZELK_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory, so no address-space limit "
                  "can make one allocation fail; the plain build runs this test";
#endif
  // A fresh child process for the limit, started anew rather than forked from a process that
  // has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TStage& Stage = GetParam();
  TScratchDir Dir;
  const QString Earlier = Dir.Write("earlier.csv", "p,q,r\ns,t,u\n");
  const QString Path = Dir.Write("zelk.csv", Stage.Content());
  ASSERT_EQ(QFile(Path).size(), static_cast<qint64>(FileSize));
  const auto Room = static_cast<std::size_t>(Stage.Room * FileSize) + Bookkeeping;
  EXPECT_EXIT(LoadWithRoom(Earlier, Path, Room, Stage.ReadingFits, Stage.LoadFits, Stage.Shares),
              testing::ExitedWithCode(0), "as wanted");
}

INSTANTIATE_TEST_SUITE_P(All, OutOfMemory, testing::ValuesIn(Stages),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
