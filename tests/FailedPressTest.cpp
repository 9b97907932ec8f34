// A press that fails at any of its stages for want of memory leaves the grid and what its view
// shows exactly as they were, and gives one report. The failure is real: this program takes the
// place of operator new and of the system's mmap, and fails the first allocation that the
// user-interface thread makes once the chosen stage has begun.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/support/CsvReference.h"
#include "tests/support/ReportCapture.h"
#include "toolkit/text/Stages.h"
#include "toolkit/widgets/Application.h"
#include "ui/Unit1.h"

namespace {

// Set on the thread whose next allocation is to fail.
thread_local bool FailNext = false;

bool TakeFailure() noexcept {
  if (!FailNext) return false;
  FailNext = false;
  return true;
}

void* Allocate(std::size_t Size) {
  if (TakeFailure()) throw std::bad_alloc();
  if (void* Block = std::malloc(Size == 0 ? 1 : Size)) return Block;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t Size, std::align_val_t Alignment) {
  if (TakeFailure()) throw std::bad_alloc();
  const auto Align = static_cast<std::size_t>(Alignment);
  if (void* Block = std::aligned_alloc(Align, (Size + Align - 1) / Align * Align)) return Block;
  throw std::bad_alloc();
}

}  // namespace

// The program's allocations, every form of them, for the whole test program.
void* operator new(std::size_t Size) {
  return Allocate(Size);
}
void* operator new[](std::size_t Size) {
  return Allocate(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  return TakeFailure() ? nullptr : std::malloc(Size == 0 ? 1 : Size);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  return TakeFailure() ? nullptr : std::malloc(Size == 0 ? 1 : Size);
}
void* operator new(std::size_t Size, std::align_val_t Alignment) {
  return AllocateAligned(Size, Alignment);
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) {
  return AllocateAligned(Size, Alignment);
}
void operator delete(void* Block) noexcept {
  std::free(Block);
}
void operator delete[](void* Block) noexcept {
  std::free(Block);
}
void operator delete(void* Block, std::size_t) noexcept {
  std::free(Block);
}
void operator delete[](void* Block, std::size_t) noexcept {
  std::free(Block);
}
void operator delete(void* Block, std::align_val_t) noexcept {
  std::free(Block);
}
void operator delete[](void* Block, std::align_val_t) noexcept {
  std::free(Block);
}
void operator delete(void* Block, std::size_t, std::align_val_t) noexcept {
  std::free(Block);
}
void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept {
  std::free(Block);
}

// The large blocks the text is read into.
extern "C" void* mmap(void* Address, std::size_t Length, int Protection, int Flags, int Descriptor,
                      off_t Offset) {
  if (TakeFailure()) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return reinterpret_cast<void*>(
      syscall(SYS_mmap, Address, Length, Protection, Flags, Descriptor, Offset));
}
extern "C" void* mmap64(void* Address, std::size_t Length, int Protection, int Flags,
                        int Descriptor, off_t Offset) {
  return mmap(Address, Length, Protection, Flags, Descriptor, Offset);
}

namespace {

using CsvReference::TGridSnapshot;

// Arms the failure when Stage begins, or when it ends.
class TFailAt final : public TStageObserver {
 public:
  TFailAt(TStage Stage, bool AtEnd) : Stage(Stage), AtEnd(AtEnd) { SetStageObserver(this); }
  ~TFailAt() override {
    SetStageObserver(nullptr);
    FailNext = false;
  }
  TFailAt(const TFailAt&) = delete;
  TFailAt& operator=(const TFailAt&) = delete;

  void Began(TStage Now) noexcept override {
    if (Now == Stage && !AtEnd) Arm();
  }
  void Ended(TStage Now) noexcept override {
    if (Now == Stage && AtEnd) Arm();
  }
  bool Armed() const noexcept { return Times > 0; }

 private:
  void Arm() noexcept {
    if (Times++ == 0) FailNext = true;
  }

  TStage Stage;
  bool AtEnd;
  int Times = 0;
};

struct TStageCase {
  const char* Name;
  TStage Stage;
  bool AtEnd;
  friend void PrintTo(const TStageCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// What the view shows: its counts and headers, and the text of the cells in it.
std::string ViewOf(const TStringGrid& Grid) {
  const QAbstractItemModel& Model = *Grid.View()->model();
  std::string Shown = std::to_string(Model.rowCount()) + "x" + std::to_string(Model.columnCount());
  for (int Row = 0; Row < Model.rowCount(); ++Row)
    for (int Col = 0; Col < Model.columnCount(); ++Col)
      Shown += "|" + Model.data(Model.index(Row, Col)).toString().toStdString();
  for (int Col = 0; Col < Model.columnCount(); ++Col)
    Shown += "|" + std::to_string(Grid.View()->columnWidth(Col));
  return Shown;
}

class FailedPress : public testing::TestWithParam<TStageCase> {
 protected:
  static QString DataPath() {
    return QFileInfo(Application.ExeName()).absoluteDir().filePath("zelk.csv");
  }
  static void WriteData(const std::string& Bytes) {
    QFile File(DataPath());
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(File.write(Bytes.data(), static_cast<qint64>(Bytes.size())),
              static_cast<qint64>(Bytes.size()));
  }
  void TearDown() override { QFile::remove(DataPath()); }
  void Press() { QTest::mouseClick(Form.Button1, Qt::LeftButton); }

  TForm1 Form;
};

TEST_P(FailedPress, LeavesTheGridAsItWasAndReportsOnce) {
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  WriteData("Zone,Element,Weight\nNorth,\"Steel, beam\",260\nYard,Pipe,31\n");
  Press();
  TStringGrid& Grid = *Form.StringGrid1;
  ASSERT_EQ(Grid.RowCount(), 4);
  const TGridSnapshot Before = TGridSnapshot::Take(Grid, 31, 6);
  const std::string ShownBefore = ViewOf(Grid);

  // More rows than the view holds records for in a small block, so that every stage has work.
  std::string Bigger = "a,b,c,d\n";
  for (int Line = 0; Line < 200'000; ++Line)
    Bigger += "r" + std::to_string(Line) + ",xyz,\"q\",Ελλάδα\n";
  WriteData(Bigger);
  TCapturedReports Captured;
  {
    TFailAt Failure(GetParam().Stage, GetParam().AtEnd);
    Press();
    ASSERT_TRUE(Failure.Armed()) << "the press never reached the stage";
  }
  ASSERT_EQ(Captured.Reports.size(), 1u);
  EXPECT_EQ(Captured.Reports.front().Text, "Out of memory.");
  EXPECT_EQ(TGridSnapshot::Take(Grid, 31, 6), Before);
  EXPECT_EQ(ViewOf(Grid), ShownBefore);

  // Nothing of the failed press is left over: the next one loads the file.
  Press();
  EXPECT_EQ(Grid.RowCount(), 200'002);
  EXPECT_EQ(Grid.Cells(2, 200'001), "q");
}

INSTANTIATE_TEST_SUITE_P(Stages, FailedPress,
                         testing::Values(TStageCase{"Read", TStage::Read, false},
                                         TStageCase{"Split", TStage::Split, false},
                                         TStageCase{"Store", TStage::Split, true},
                                         TStageCase{"Fit", TStage::Fit, false},
                                         TStageCase{"Publish", TStage::Publish, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
