// A cell of hundreds of millions of characters is an ordinary cell: it loads, its column is
// fitted to the widest a column gets, and drawing, scrolling and copying it cost no more than
// a short one's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <new>

#include "import/CsvLoader.h"
#include "tests/TestFiles.h"
#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

constexpr qint64 Megabyte = 1 << 20;

// "a,b", then a line whose first field is Size bytes of W, then "last,row".
QString WriteFileWithHugeField(const TScratchDir& Dir, qint64 Size) {
  const QString Path = Dir.Path("zelk.csv");
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly)) return {};
  File.write("a,b\n");
  const QByteArray Chunk(Megabyte, 'W');
  for (qint64 Written = 0; Written < Size; Written += Megabyte)
    File.write(Chunk);
  File.write(",x\nlast,row\n");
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
  EXPECT_EQ(Grid.ColWidths(1), Grid.Canvas().TextWidth(QStringLiteral("row")) + 7);
  EXPECT_EQ(Grid.Cells(1, 2), "x");
  EXPECT_EQ(Grid.Cells(0, 3), "last");

  Grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
  QTableView& View = *Grid.View();
  View.setFocus();
  View.setCurrentIndex(View.model()->index(0, 0));
  // Across the huge cell and back, and down and up past it, each step drawn at once.
  const Qt::Key Steps[] = {Qt::Key_Down,  Qt::Key_Right, Qt::Key_Left, Qt::Key_Down,
                           Qt::Key_Right, Qt::Key_Up,    Qt::Key_Left, Qt::Key_Up};
  for (const Qt::Key Key : Steps) {
    QElapsedTimer Timer;
    Timer.start();
    QTest::keyClick(&View, Key);
    View.viewport()->repaint();
    EXPECT_LT(Timer.elapsed(), 100) << "key " << Key;
  }
  for (const int Value : {1, 0, View.horizontalScrollBar()->maximum(), 0}) {
    QElapsedTimer Timer;
    Timer.start();
    View.horizontalScrollBar()->setValue(Value);
    View.viewport()->repaint();
    EXPECT_LT(Timer.elapsed(), 100) << "scroll to " << Value;
  }

  // Past the copy limit: refused with a beep, the clipboard as it was.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  View.setCurrentIndex(View.model()->index(1, 0));
  QTest::keySequence(&View, QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

}  // namespace
