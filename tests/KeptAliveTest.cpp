// A long press keeps the window alive: it repaints, showing the grid as it was, and shows how
// far the press has come, while the user's input waits for the press and is handled after it,
// in order; a press of Fill Grid made meanwhile is dropped, and a request to close the window
// stops the press and closes it. The press is made long by an observer that sleeps as each
// piece of one stage's work is done (the file's read unless said), on the threads that do it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/TestFiles.h"
#include "tests/support/ReportCapture.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/Stages.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/GridView.h"
#include "ui/Unit1.h"

namespace {

// Slows the read of a file down and records what the press tells of its stages.
class TSlowPress final : public TStageObserver {
 public:
  TSlowPress() : Previous(SetStageObserver(this)) {}
  ~TSlowPress() override { SetStageObserver(Previous); }
  TSlowPress(const TSlowPress&) = delete;
  TSlowPress& operator=(const TSlowPress&) = delete;

  void Began(TStage Stage) noexcept override {
    const std::lock_guard Guard(Lock);
    Begun.push_back(Stage);
    if (Stage == TStage::Load) ++Loads;
  }
  void Ended(TStage) noexcept override {}
  void Progressed(const TStageProgress& Now) noexcept override {
    bool First = false;
    {
      const std::lock_guard Guard(Lock);
      std::vector<TStageProgress>& OfStage = Seen[Now.Stage];
      OfStage.push_back(Now);
      First = Now.Stage == Slowed && Now.Done > 0 && std::exchange(Told, true) == false;
    }
    if (First && OnFirstPiece) OnFirstPiece();
    if (Now.Stage == Slowed && Now.Done > 0) std::this_thread::sleep_for(Pause);
  }

  TStage Slowed = TStage::Read;
  std::chrono::milliseconds Pause{300};
  // Called on the thread that did the slowed stage's first piece of work.
  std::function<void()> OnFirstPiece;
  std::mutex Lock;
  int Loads = 0;
  std::vector<TStage> Begun;
  std::map<TStage, std::vector<TStageProgress>> Seen;

 private:
  bool Told = false;
  TStageObserver* Previous;
};

QString DataPath() {
  return QFileInfo(Application.ExeName()).absoluteDir().filePath("zelk.csv");
}

void WriteData(const std::string& Bytes) {
  QFile File(DataPath());
  ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(File.write(Bytes.data(), static_cast<qint64>(Bytes.size())),
            static_cast<qint64>(Bytes.size()));
}

// About 24 MB: six pieces of the read, at least a second slowed down.
std::string LargeFile() {
  std::string Bytes;
  Bytes.reserve(std::size_t{24} << 20);
  for (int Line = 0; Bytes.size() < (std::size_t{24} << 20); ++Line)
    Bytes += "row " + std::to_string(Line) + ",some text,\"quoted, with a comma\",42\n";
  return Bytes;
}

class LongPress : public testing::Test {
 protected:
  void SetUp() override {
    Form.setAttribute(Qt::WA_QuitOnClose, false);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    WriteData("Zone,Element\nNorth,Steel beam\nYard,Pipe\n");
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    ASSERT_EQ(Form.StringGrid1->RowCount(), 4);
    WriteData(LargeFile());
  }
  void TearDown() override { QFile::remove(DataPath()); }

  QImage Picture(QWidget& Of) { return Of.grab().toImage(); }
  // The window's point at the middle of Of, where the system would put a click on it.
  QPoint Middle(const QWidget& Of) { return Of.mapTo(&Form, Of.rect().center()); }

  TForm1 Form;
};

TEST_F(LongPress, KeepsTheWindowAliveAndHandlesInputAfterItInOrder) {
  QTableView& View = *Form.StringGrid1->View();
  QWindow& Window = *Form.windowHandle();
  const QImage GridBefore = Picture(*View.viewport());
  const QImage IdleButton = Picture(*Form.Button1);
  TSlowPress Slow;
  TCapturedReports Reports;
  std::vector<QImage> GridDuring;
  QImage ButtonDuring;
  // While the press runs: keys on the grid, a second press of the button, and a repaint.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(&Window, Qt::LeftButton, {}, Middle(*View.viewport()) + QPoint(-300, -150));
    for (const Qt::Key Key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right})
      QTest::keyClick(&Window, Key);
    QTest::mouseClick(&Window, Qt::LeftButton, {}, Middle(*Form.Button1));
    QTest::keyClick(&Window, Qt::Key_Space);
  });
  QTimer::singleShot(100, [&] {
    View.viewport()->repaint();
    GridDuring.push_back(Picture(*View.viewport()));
  });
  QTimer::singleShot(700, [&] { ButtonDuring = Picture(*Form.Button1); });

  QTest::mouseClick(Form.Button1, Qt::LeftButton);

  EXPECT_TRUE(Reports.Reports.empty());
  EXPECT_EQ(Slow.Loads, 1) << "the press made during the press was not dropped";
  ASSERT_EQ(GridDuring.size(), 1u);
  EXPECT_EQ(GridDuring.front(), GridBefore) << "the grid did not show what it showed before";
  ASSERT_FALSE(ButtonDuring.isNull()) << "the press was over before it showed its progress";
  EXPECT_NE(ButtonDuring, IdleButton) << "the button showed no progress";
  EXPECT_NE(Picture(*Form.Button1), ButtonDuring) << "the progress was still shown after the press";
  // The click and the keys made during the press moved the current cell afterwards, in order.
  const QModelIndex Current = View.currentIndex();
  const QModelIndex Clicked = View.indexAt(View.viewport()->rect().center() + QPoint(-300, -150));
  ASSERT_TRUE(Clicked.isValid());
  EXPECT_EQ(Current.row(), Clicked.row() + 2);
  EXPECT_EQ(Current.column(), Clicked.column() + 1);
  EXPECT_GT(Form.StringGrid1->RowCount(), 100'000);
}

// What the press tells of how far it has come: for each stage that tells it, from nothing to
// all of its work, each piece of work counted once. Pieces end on several threads at once, so
// the sums are told in no set order; what the window shows, read as it takes its messages,
// goes through the stages in order and never back.
TEST_F(LongPress, ShowsEachStageFromNothingToTheEnd) {
  TSlowPress Slow;
  Slow.Pause = std::chrono::milliseconds(20);
  std::vector<TStageProgress> Shown;
  QTimer Looking;
  Looking.setInterval(0);
  QObject::connect(&Looking, &QTimer::timeout, [&] { Shown.push_back(StageWork()); });
  Looking.start();
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  Looking.stop();
  ASSERT_EQ(Slow.Loads, 1);
  ASSERT_FALSE(Shown.empty()) << "the window took no messages during the press";
  for (std::size_t At = 1; At < Shown.size(); ++At) {
    const TStageProgress &Before = Shown[At - 1], &Now = Shown[At];
    if (Now.Stage == Before.Stage && Now.Total == Before.Total) {
      EXPECT_GE(Now.Done, Before.Done) << "at " << At;
    } else {
      EXPECT_GT(static_cast<int>(Now.Stage), static_cast<int>(Before.Stage)) << "at " << At;
    }
  }
  ASSERT_TRUE(Slow.Seen.count(TStage::Read));
  for (const auto& [Stage, Seen] : Slow.Seen) {
    SCOPED_TRACE(static_cast<int>(Stage));
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.front().Done, 0u);
    std::vector<std::uint64_t> Sums;
    for (const TStageProgress& Now : Seen) {
      EXPECT_EQ(Now.Total, Seen.front().Total);
      Sums.push_back(Now.Done);
    }
    std::sort(Sums.begin(), Sums.end());
    EXPECT_EQ(std::adjacent_find(Sums.begin(), Sums.end()), Sums.end());
    EXPECT_EQ(Sums.back(), Seen.front().Total);
  }
}

// Closing the window stops the press within a piece of the work of the stage it is in, and
// closes the window once the press is over, leaving nothing of it and reporting nothing. The
// close is asked for as the stage's first piece of work is done.
class CloseDuring : public LongPress, public testing::WithParamInterface<TStage> {};

TEST_P(CloseDuring, StopsThePressAndClosesTheWindow) {
  // UTF-8 and UTF-16 in the machine's order are split into lines as they are read; text that
  // is decoded first, as big-endian UTF-16 is, is split in a stage of its own.
  if (GetParam() == TStage::Split) WriteData(Utf16Bytes(QString::fromLatin1(LargeFile()), true));
  // Shares enough that fitting runs in shares on any machine.
  const Parallel::TFixedShares Shares(4);
  TSlowPress Slow;
  Slow.Slowed = GetParam();
  TCapturedReports Reports;
  QWindow& Window = *Form.windowHandle();
  Slow.OnFirstPiece = [&Window] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&Window] { Window.close(); }, Qt::QueuedConnection);
  };
  QTest::mouseClick(Form.Button1, Qt::LeftButton);

  EXPECT_TRUE(Reports.Reports.empty());
  EXPECT_FALSE(Form.isVisible());
  EXPECT_EQ(Form.StringGrid1->RowCount(), 4);
  const std::vector<TStageProgress>& Stopped = Slow.Seen[GetParam()];
  ASSERT_GE(Stopped.size(), 2u) << "the stage told no work";
  // Its start, the piece that asked for the close, and at most the piece each share was on.
  EXPECT_LE(Stopped.size(), 2u + 4u);
  std::uint64_t Done = 0;
  for (const TStageProgress& Now : Stopped)
    Done = std::max(Done, Now.Done);
  EXPECT_LT(Done, Stopped.front().Total);
  EXPECT_EQ(std::count(Slow.Begun.begin(), Slow.Begun.end(), TStage::Publish), 0);
  if (GetParam() != TStage::Fit) {
    EXPECT_FALSE(Slow.Seen.count(TStage::Fit));
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, CloseDuring,
                         testing::Values(TStage::Read, TStage::Split, TStage::Fit),
                         [](const testing::TestParamInfo<TStage>& Info) {
                           switch (Info.param) {
                             case TStage::Read:
                               return "Read";
                             case TStage::Split:
                               return "Split";
                             default:
                               return "Fit";
                           }
                         });

}  // namespace
