// A cell of hundreds of millions of characters is an ordinary cell: it loads, its column is
// fitted to the widest a column gets, and drawing, scrolling and copying it cost no more than
// a short one's. What a step costs is counted in the work it does (the text handed to Qt's
// drawing, the text read to find cells), not timed: the benchmark times it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <new>

#include "import/CsvLoader.h"
#include "tests/TestFiles.h"
#include "toolkit/widgets/CellStore.h"
#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

constexpr qint64 Megabyte = 1 << 20;

// "a,b", then a line whose first field is Size bytes of W, then Short lines "r<n>,v".
QString WriteFileWithHugeField(const TScratchDir& Dir, qint64 Size, int Short = 1) {
  const QString Path = Dir.Path("zelk.csv");
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly)) return {};
  File.write("a,b\n");
  const QByteArray Chunk(Megabyte, 'W');
  for (qint64 Written = 0; Written < Size; Written += Megabyte)
    File.write(Chunk);
  File.write(",x\n");
  for (int Line = 0; Line < Short; ++Line)
    File.write(QStringLiteral("r%1,v\n").arg(Line).toUtf8());
  return Path;
}

// As the Fill Grid command leaves it.
void Fill(TStringGrid& Grid, const QString& Path) {
  LoadCsvIntoGrid(Path, Grid);
  Grid.SetColCount(11);
  for (int Col = 0; Col < 11; ++Col)
    Grid.SetColWidths(Col, Grid.WidestText(Col) + 7);
  Grid.SetFixedRows(1);
}

// The work of one step of the view, drawn at once: the units of cell text handed to Qt's
// drawing, and those read to find cells.
struct TStepWork {
  std::uint64_t Drawn = 0, Read = 0;
};

template <typename Step>
TStepWork WorkOf(QTableView& View, Step&& Do) {
  const std::uint64_t Drawn = TGridView::UnitsDrawn(), Read = TCellStore::UnitsReadToSplit();
  Do();
  View.viewport()->repaint();
  return {TGridView::UnitsDrawn() - Drawn, TCellStore::UnitsReadToSplit() - Read};
}

TEST(HugeCell, LoadsFitsScrollsAndIsNotCopied) {
  TScratchDir Dir;
  const QString Path = WriteFileWithHugeField(Dir, 300 * Megabyte);
  TStringGrid Grid;
  Grid.resize(784, 536);
  try {
    Fill(Grid, Path);
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "not enough memory here for a 300 MB field";
  }
  ASSERT_EQ(Grid.RowCount(), 4);
  EXPECT_EQ(Grid.ColWidths(0), TStringGrid::MaxColWidth);
  const TCanvas& Canvas = Grid.Canvas();
  EXPECT_EQ(Grid.ColWidths(1),
            std::max({Canvas.TextWidth(QStringLiteral("b")), Canvas.TextWidth(QStringLiteral("x")),
                      Canvas.TextWidth(QStringLiteral("v"))}) +
                7);
  EXPECT_EQ(Grid.Cells(1, 2), "x");
  EXPECT_EQ(Grid.Cells(0, 3), "r0");

  Grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
  QTableView& View = *Grid.View();
  View.setFocus();
  View.setCurrentIndex(View.model()->index(0, 0));
  View.viewport()->repaint();
  // Each cell in sight is handed to Qt's drawing as far as it can be seen, and a few more.
  const std::uint64_t DrawnAtMost =
      static_cast<std::uint64_t>(View.model()->rowCount() * View.model()->columnCount()) *
      static_cast<std::uint64_t>(View.viewport()->width() + 64);
  // Across the huge cell and back, and down and up past it: the rows' cells are found once,
  // not at every step.
  const Qt::Key Steps[] = {Qt::Key_Down,  Qt::Key_Right, Qt::Key_Left, Qt::Key_Down,
                           Qt::Key_Right, Qt::Key_Up,    Qt::Key_Left, Qt::Key_Up};
  for (const Qt::Key Key : Steps) {
    const TStepWork Work = WorkOf(View, [&] { QTest::keyClick(&View, Key); });
    EXPECT_LE(Work.Drawn, DrawnAtMost) << "key " << Key;
    EXPECT_EQ(Work.Read, 0u) << "key " << Key;
  }
  for (const int Value : {1, 0, View.horizontalScrollBar()->maximum(), 0}) {
    const TStepWork Work = WorkOf(View, [&] { View.horizontalScrollBar()->setValue(Value); });
    EXPECT_LE(Work.Drawn, DrawnAtMost) << "scroll to " << Value;
    EXPECT_EQ(Work.Read, 0u) << "scroll to " << Value;
  }

  // Past the copy limit: refused with a beep, the clipboard as it was.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  View.setCurrentIndex(View.model()->index(1, 0));
  QTest::keySequence(&View, QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Finding a row's cells means reading its line, all of it for a huge one. Paging through short
// rows, each kept split as it is read, must not make the huge row's line be read again when the
// view comes back to it.
TEST(HugeCell, HugeRowIsNotReadAgainAfterManyShortRows) {
  constexpr int ShortLines = 397;
  constexpr qint64 Huge = 8 * Megabyte;
  TScratchDir Dir;
  TStringGrid Grid;
  Grid.resize(784, 536);
  Fill(Grid, WriteFileWithHugeField(Dir, Huge, ShortLines));
  ASSERT_EQ(Grid.RowCount(), ShortLines + 3);
  Grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
  QTableView& View = *Grid.View();
  View.setFocus();
  QTest::mouseClick(View.viewport(), Qt::LeftButton, {},
                    View.visualRect(View.model()->index(0, 1)).center());
  for (const Qt::Key Key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown,
                            Qt::Key_PageDown, Qt::Key_PageDown})
    WorkOf(View, [&] { QTest::keyClick(&View, Key); });
  ASSERT_GT(Grid.Row(), 64) << "the rows passed by did not fill the cache of recent rows";

  const TStepWork Back =
      WorkOf(View, [&] { QTest::keyClick(&View, Qt::Key_Home, Qt::ControlModifier); });
  EXPECT_EQ(Grid.Row(), 1);
  EXPECT_LT(Back.Read, static_cast<std::uint64_t>(Huge)) << "the huge row was read again";
}

}  // namespace
