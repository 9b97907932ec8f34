// What the toolkit's own code throws where Qt called it never unwinds through Qt's frames, which
// are built without exception support and would be left half done: a paint that cannot have
// the memory for a cell's text draws the rest and reports once the paint is over, and a copy
// that memory cannot hold is refused with a beep. Memory runs out for real: a child process
// caps its own address space just above what it uses.

#include <gtest/gtest.h>
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/AddressSpace.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/EventLoop.h"
#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/Guard.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

constexpr std::size_t Megabyte = std::size_t{1} << 20;

// Runs in the child: ends it with Verdict on the standard error, 0 for Passed.
[[noreturn]] void Exit(bool Passed, const std::string& Verdict) {
  AddressSpace::Limit(RLIM_INFINITY);
  std::fprintf(stderr, "%s\n", Verdict.c_str());
  std::fflush(stderr);
  std::_Exit(Passed ? 0 : 1);
}

// The reports made in the child, and whether Qt was delivering an event at each.
struct TReports {
  TReports() {
    Application.SetErrorReporter([this](const TErrorReport& Report) {
      Texts.push_back(Report.Text.toStdString() +
                      (TEventLoop::Delivering() ? " (inside an event)" : ""));
    });
  }
  std::vector<std::string> Texts;
};

// A shown grid of two rows whose cells hold Units 'W' each.
class TLongCells {
 public:
  explicit TLongCells(qsizetype Units) {
    // Large blocks come from the system and go back to it when freed, rather than staying in
    // the allocator's heap, where a capped address space would still find room for them.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    Grid.SetColCount(2);
    Grid.SetRowCount(2);
    Grid.SetFixedCols(0);
    Grid.SetFixedRows(0);
    Grid.SetCells(0, 0, QString(Units, u'W'));
    Grid.SetCells(1, 0, QString(Units, u'W'));
    Grid.resize(400, 200);
    Grid.show();
  }
  TStringGrid Grid;
  QTableView& View = *Grid.View();
};

class QtCallGuard : public testing::Test {
 protected:
  void SetUp() override {
#if defined(ZELK_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory, so no address-space limit "
                    "can make one allocation fail; the plain build runs this test";
#endif
    // A fresh child process for the limit, started anew rather than forked from a process
    // that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

// Qt's own word that a paint was left half done: a painter that was never ended.
std::vector<std::string> PainterWarnings;
void RecordPainterWarnings(QtMsgType, const QMessageLogContext&, const QString& Text) {
  if (Text.contains(u"painter", Qt::CaseInsensitive)) PainterWarnings.push_back(Text.toStdString());
}

// A cell shows as much of its text as a cell may, a megabyte's worth: here there is no room to
// build it. The rest of the view is drawn, the paint ends as Qt expects, and one report follows
// once it has; with room again, the cell is drawn.
void PaintWithoutRoomForACell() {
  TLongCells Shown(2 * static_cast<qsizetype>(Megabyte));
  if (!QTest::qWaitForWindowExposed(&Shown.Grid)) Exit(false, "the grid was never shown");
  Shown.View.viewport()->repaint();
  TReports Reports;
  qInstallMessageHandler(RecordPainterWarnings);
  QWidget& Viewport = *Shown.View.viewport();
  AddressSpace::Limit(AddressSpace::InUse() + Megabyte);
  Viewport.repaint();
  AddressSpace::Limit(RLIM_INFINITY);
  if (Reports.Texts != std::vector<std::string>{"Out of memory."})
    Exit(false, "reports: " + std::to_string(Reports.Texts.size()) + " " +
                    (Reports.Texts.empty() ? "" : Reports.Texts.front()));
  if (Viewport.testAttribute(Qt::WA_WState_InPaintEvent))
    Exit(false, "the paint was left half done");
  // Each long cell is handed to drawing as far as its column shows it.
  const std::uint64_t Drawn = TGridView::UnitsDrawn();
  Viewport.repaint();
  const auto Columns =
      static_cast<std::uint64_t>(Shown.View.columnWidth(0) + Shown.View.columnWidth(1));
  if (TGridView::UnitsDrawn() - Drawn < Columns) Exit(false, "the cells were not drawn again");
  if (!PainterWarnings.empty())
    Exit(false, "a paint was left half done: " + PainterWarnings.front());
  Exit(true, "painted as wanted");
}

TEST_F(QtCallGuard, PaintWithoutRoomForACellsTextReportsOnceItIsOver) {
  EXPECT_EXIT(PaintWithoutRoomForACell(), testing::ExitedWithCode(0), "painted as wanted");
}

// Two cells of 6 million characters are within the copy limits, but here there is no room for
// their text: Ctrl+C beeps and leaves the clipboard as it was, as for a range past the limits,
// and nothing is reported. With room again, the same copy is made.
void CopyWithoutRoom() {
  constexpr qsizetype Units = 6'000'000;
  TLongCells Shown(Units);
  if (!QTest::qWaitForWindowExposed(&Shown.Grid)) Exit(false, "the grid was never shown");
  Shown.View.setFocus();
  Shown.View.selectionModel()->select(
      QItemSelection(Shown.View.model()->index(0, 0), Shown.View.model()->index(0, 1)),
      QItemSelectionModel::ClearAndSelect);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  TReports Reports;
  const int Beeps = BeepsSoFar();
  AddressSpace::Limit(AddressSpace::InUse() + 8 * Megabyte);
  QTest::keySequence(&Shown.View, QKeySequence::Copy);
  AddressSpace::Limit(RLIM_INFINITY);
  if (!Reports.Texts.empty()) Exit(false, "reported: " + Reports.Texts.front());
  if (BeepsSoFar() != Beeps + 1) Exit(false, "no beep");
  if (QGuiApplication::clipboard()->text() != QStringLiteral("before"))
    Exit(false, "the clipboard changed");
  QTest::keySequence(&Shown.View, QKeySequence::Copy);
  if (QGuiApplication::clipboard()->text().size() != 2 * Units + 3)
    Exit(false, "the copy with room was not made");
  Exit(true, "copied as wanted");
}

TEST_F(QtCallGuard, CopyThatMemoryCannotHoldBeeps) {
  EXPECT_EXIT(CopyWithoutRoom(), testing::ExitedWithCode(0), "copied as wanted");
}

// Qt splits a fill of many lines into parts for its thread pool and waits for all of them; a
// pool that had to start a thread here could not, and the paint would wait forever. Painting a
// window's worth of lines still ends with no room for another thread's stack.
void PaintWithoutRoomForAThread() {
  QImage Image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  AddressSpace::Limit(AddressSpace::InUse() + Megabyte);
  {
    QPainter Painter(&Image);
    Painter.fillRect(Image.rect(), QColor(0, 0, 255, 128));
    for (int X = 0; X < Image.width(); X += 50)
      Painter.drawLine(X, 0, X, Image.height() - 1);
  }
  if (Image.pixelColor(0, 500) != QColor(Qt::black)) Exit(false, "the lines were not drawn");
  Exit(true, "painted as wanted");
}

TEST_F(QtCallGuard, PaintEndsWithNoRoomForAThread) {
  EXPECT_EXIT(PaintWithoutRoomForAThread(), testing::ExitedWithCode(0), "painted as wanted");
}

}  // namespace
