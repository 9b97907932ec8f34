#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <vector>

#include "tests/TestFiles.h"
#include "tests/support/ReportCapture.h"
#include "toolkit/text/Errors.h"
#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

// A shown grid of Cols x Rows with one fixed row, each cell holding "c<col>r<row>".
class GridInput : public testing::Test {
 protected:
  void Fill(int Cols, int Rows) {
    Grid.SetColCount(Cols);
    Grid.SetRowCount(Rows);
    Grid.SetFixedCols(0);
    Grid.SetFixedRows(1);
    for (int Row = 1; Row < Rows; ++Row)
      for (int Col = 0; Col < Cols; ++Col)
        Grid.SetCells(Col, Row, QStringLiteral("c%1r%2").arg(Col).arg(Row));
  }
  void Show() {
    Grid.resize(400, 300);
    Grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
  }
  QModelIndex At(int Col, int Row) const { return View->model()->index(Row - 1, Col); }
  void Select(int Left, int Top, int Right, int Bottom) {
    View->setCurrentIndex(At(Left, Top));
    View->selectionModel()->select(QItemSelection(At(Left, Top), At(Right, Bottom)),
                                   QItemSelectionModel::ClearAndSelect);
  }
  // What Ctrl+C leaves on the clipboard, which holds "before" until then.
  QString Copied() {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(View, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
  }
  // Whether Ctrl+C left the clipboard as it was; a failure does not print a huge text.
  bool CopyRefused() { return Copied() == QStringLiteral("before"); }
  // A double-click on the border at the right of column Col in the fixed row.
  void DoubleClickBorderOf(int Col) {
    QHeaderView* const Header = View->horizontalHeader();
    const int Border = Header->sectionViewportPosition(Col) + Header->sectionSize(Col) - 1;
    QTest::mouseDClick(Header->viewport(), Qt::LeftButton, {},
                       QPoint(Border, Header->height() / 2));
  }

  TStringGrid Grid;
  QTableView* const View = Grid.View();
};

TEST_F(GridInput, CopyTakesTheWholeRangeAsTabSeparatedRows) {
  Fill(4, 5);
  Grid.SetCells(2, 3, "with space ");
  Show();
  Select(1, 2, 2, 3);
  EXPECT_EQ(Copied(), "c1r2\tc2r2\r\nc1r3\twith space \r\n");
  // With nothing selected, the current cell alone.
  View->clearSelection();
  View->setCurrentIndex(At(3, 4));
  View->selectionModel()->clearSelection();
  EXPECT_EQ(Copied(), "c3r4\r\n");
}

TEST_F(GridInput, CopyRefusesRangesPastItsLimits) {
  Grid.SetColCount(2);
  Grid.SetRowCount(TGridView::CopyCellLimit / 2 + 2);
  Grid.SetFixedCols(0);
  Grid.SetFixedRows(1);
  Show();
  View->setFocus();
  QTest::keyClick(View, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(View->selectionModel()->selection().size(), 1);
  EXPECT_TRUE(CopyRefused());
  // One row fewer is within the limit.
  Select(0, 1, 1, TGridView::CopyCellLimit / 2);
  EXPECT_EQ(Copied().count(u'\n'), TGridView::CopyCellLimit / 2);

  // A few cells whose text is too long to copy.
  const QString Long(TGridView::CopyTextLimit / 2 + 1, u'x');
  Grid.SetCells(0, 1, Long);
  Grid.SetCells(1, 1, Long);
  Select(0, 1, 0, 1);
  EXPECT_EQ(Copied().size(), Long.size() + 2);
  Select(0, 1, 1, 1);
  EXPECT_TRUE(CopyRefused());
}

TEST_F(GridInput, FixedRowIsAHeaderNotASelector) {
  Fill(4, 5);
  Show();
  Select(1, 2, 1, 2);
  QHeaderView* const Header = View->horizontalHeader();
  QTest::mouseClick(Header->viewport(), Qt::LeftButton, {},
                    QPoint(Header->sectionViewportPosition(2) + 5, Header->height() / 2));
  EXPECT_EQ(View->selectionModel()->selectedIndexes(), QModelIndexList{At(1, 2)});
}

TEST_F(GridInput, TypingDoesNotSearch) {
  Fill(2, 5);
  Grid.SetCells(0, 3, "x marks");
  Show();
  View->setFocus();
  View->setCurrentIndex(At(0, 1));
  QTest::keyClicks(View, "x");
  EXPECT_EQ(View->currentIndex(), At(0, 1));
}

TEST_F(GridInput, CurrentCellIsSelectedFromTheFirstFocus) {
  Fill(3, 4);
  Show();
  Grid.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Grid));
  ASSERT_TRUE(View->hasFocus());
  ASSERT_EQ(View->currentIndex(), At(0, 1));
  EXPECT_EQ(View->selectionModel()->selectedIndexes(), QModelIndexList{At(0, 1)});
}

TEST_F(GridInput, BorderDoubleClickIsLeftToTheGridsOwner) {
  Fill(3, 4);
  Grid.SetColSizing(true);
  Show();
  std::vector<int> Handled;
  Grid.SetOnColumnBorderDoubleClick([&Handled](int Col) { Handled.push_back(Col); });
  DoubleClickBorderOf(1);
  EXPECT_EQ(Handled, std::vector<int>{1});
  // Qt's own fitting stays out of it.
  EXPECT_EQ(Grid.ColWidths(1), 64);
}

// The grid calls its handler itself: what the handler throws is shown by the standard report
// right there, never unwound through Qt's event delivery, and the grid goes on working.
TEST_F(GridInput, WhatTheBorderHandlerThrowsIsReported) {
  Fill(3, 4);
  Grid.SetColSizing(true);
  Show();
  Grid.SetOnColumnBorderDoubleClick(
      [](int Col) { throw EGridError(QStringLiteral("Grid index out of range (%1)").arg(Col)); });
  TCapturedReports Captured;
  DoubleClickBorderOf(1);
  ASSERT_EQ(Captured.Reports.size(), 1u);
  EXPECT_EQ(Captured.Reports.front().Text, "Grid index out of range (1)");
  EXPECT_EQ(Grid.ColWidths(1), 64);
}

// A grid of more rows than its row window shows its view a window of them at a time; keys,
// the grid's scroll bar and copying reach every row as in a small grid.
TEST_F(GridInput, RowsBeyondTheWindowAreReachedByKeysAndTheScrollBar) {
  Grid.SetRowWindow(64);
  Fill(2, 1000);
  Show();
  View->setFocus();
  const auto CurrentText = [&] { return View->currentIndex().data().toString(); };
  View->setCurrentIndex(View->model()->index(0, 0));
  for (int Step = 0; Step < 150; ++Step)
    QTest::keyClick(View, Qt::Key_Down);
  EXPECT_EQ(Grid.Row(), 151);
  EXPECT_EQ(CurrentText(), "c0r151");
  EXPECT_EQ(Copied(), "c0r151\r\n");
  QTest::keyClick(View, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Grid.Row(), 999);
  EXPECT_EQ(CurrentText(), "c1r999");
  EXPECT_EQ(Grid.TopRow() + Grid.VisibleRowCount(), 1000);
  QTest::keyClick(View, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Grid.Row(), 1);
  EXPECT_EQ(CurrentText(), "c0r1");
  EXPECT_EQ(Grid.TopRow(), 1);

  QScrollBar* const Bar = Grid.RowScrollBar();
  ASSERT_TRUE(Bar->isVisible());
  EXPECT_FALSE(View->verticalScrollBar()->isVisible());
  Bar->setValue(500);
  EXPECT_EQ(Grid.TopRow(), 501);
  EXPECT_EQ(View->indexAt(QPoint(5, 2)).data().toString(), "c0r501");
  Bar->setValue(Bar->maximum());
  EXPECT_EQ(Grid.TopRow() + Grid.VisibleRowCount(), 1000);
  // Keys move on from the current cell, though the window left it behind.
  QTest::keyClick(View, Qt::Key_Down);
  EXPECT_EQ(Grid.Row(), 2);
  EXPECT_EQ(CurrentText(), "c0r2");
  EXPECT_LE(Grid.TopRow(), 2);
  Bar->setValue(Bar->maximum());
  // The wheel scrolls the view itself; the grid's bar follows it.
  View->verticalScrollBar()->setValue(0);
  EXPECT_EQ(Bar->value(), Grid.TopRow() - 1);
  EXPECT_EQ(View->indexAt(QPoint(5, 2)).data().toString(),
            QStringLiteral("c0r%1").arg(Grid.TopRow()));
}

struct TKey {
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
};
const Qt::KeyboardModifiers ShiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;

// Keys pressed from a current cell, and the range they leave selected, as Ctrl+C copies it.
struct TSelectCase {
  const char* Name;
  int RowWindow;  // the grid's row window; 1000 rows fit the default one whole
  int StartCol, StartRow;
  std::vector<TKey> Keys;
  int Left, Top, Right, Bottom;
  friend void PrintTo(const TSelectCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class ShiftSelects : public GridInput, public testing::WithParamInterface<TSelectCase> {};

TEST_P(ShiftSelects, FromTheAnchorToWhereTheKeysLead) {
  const TSelectCase& Case = GetParam();
  if (Case.RowWindow) Grid.SetRowWindow(Case.RowWindow);
  Fill(3, 1000);
  Show();
  View->setFocus();
  View->setCurrentIndex(At(Case.StartCol, Case.StartRow));
  for (const TKey& Key : Case.Keys)
    QTest::keyClick(View, Key.Key, Key.Modifiers);
  QString Expected;
  for (int Row = Case.Top; Row <= Case.Bottom; ++Row)
    for (int Col = Case.Left; Col <= Case.Right; ++Col)
      Expected += QStringLiteral("c%1r%2").arg(Col).arg(Row) + (Col < Case.Right ? "\t" : "\r\n");
  const QString Text = Copied();
  EXPECT_EQ(Text.left(40), Expected.left(40));
  EXPECT_EQ(Text.right(40), Expected.right(40));
  EXPECT_TRUE(Text == Expected);
  // The view shows the current cell selected, wherever the window went.
  EXPECT_TRUE(View->selectionModel()->isSelected(View->currentIndex()));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShiftSelects,
    testing::Values(
        TSelectCase{"ToTheLastCell", 0, 1, 3, {{Qt::Key_End, ShiftCtrl}}, 1, 3, 2, 999},
        TSelectCase{"ToTheFirstCell", 0, 1, 3, {{Qt::Key_Home, ShiftCtrl}}, 0, 1, 1, 3},
        TSelectCase{"AndBackByAStep",
                    0,
                    1,
                    3,
                    {{Qt::Key_End, ShiftCtrl}, {Qt::Key_Up, Qt::ShiftModifier}},
                    1,
                    3,
                    2,
                    998},
        TSelectCase{"CtrlEndAloneSelectsNothingMore",
                    0,
                    1,
                    3,
                    {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_End, Qt::ControlModifier}},
                    2,
                    999,
                    2,
                    999},
        TSelectCase{
            "PastTheWindowToTheLastCell", 64, 1, 10, {{Qt::Key_End, ShiftCtrl}}, 1, 10, 2, 999},
        TSelectCase{"PastTheWindowToTheFirstCell",
                    64,
                    2,
                    1,
                    {{Qt::Key_End, Qt::ControlModifier},
                     {Qt::Key_Up, Qt::NoModifier},
                     {Qt::Key_Up, Qt::NoModifier},
                     {Qt::Key_Home, ShiftCtrl}},
                    0,
                    1,
                    2,
                    997},
        TSelectCase{"PastTheWindowAndBackByAStep",
                    64,
                    1,
                    10,
                    {{Qt::Key_End, ShiftCtrl}, {Qt::Key_Up, Qt::ShiftModifier}},
                    1,
                    10,
                    2,
                    998},
        TSelectCase{"PastTheWindowByPages",
                    64,
                    0,
                    5,
                    {{Qt::Key_Down, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_PageDown, Qt::ShiftModifier},
                     {Qt::Key_Home, ShiftCtrl}},
                    0,
                    1,
                    0,
                    5},
        TSelectCase{"PastTheWindowThenCtrlHomeAlone",
                    64,
                    1,
                    10,
                    {{Qt::Key_End, ShiftCtrl}, {Qt::Key_Home, Qt::ControlModifier}},
                    0,
                    1,
                    0,
                    1}),
    [](const testing::TestParamInfo<TSelectCase>& Info) { return Info.param.Name; });

// Select All and Shift+Ctrl+End on a grid of more rows than its window take every row, as one
// range, and copying keeps to its limits over all of them.
TEST_F(GridInput, RangesPastTheWindowAreOneRangeCopiedWithinTheLimits) {
  Grid.SetRowWindow(64);
  Grid.SetColCount(2);
  Grid.SetRowCount(TGridView::CopyCellLimit / 2 + 2);
  Grid.SetFixedCols(0);
  Grid.SetFixedRows(1);
  Show();
  View->setFocus();
  View->setCurrentIndex(At(0, 1));
  QTest::keyClick(View, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(View->selectionModel()->selection().size(), 1);
  EXPECT_EQ(View->selectionModel()->selection().front().height(), 64);
  EXPECT_TRUE(CopyRefused());
  // Still all of them once the window has moved.
  Grid.RowScrollBar()->setValue(Grid.RowScrollBar()->maximum());
  ASSERT_EQ(View->selectionModel()->selection().size(), 1);
  EXPECT_EQ(View->selectionModel()->selection().front().height(), 64);
  EXPECT_TRUE(CopyRefused());

  QTest::keyClick(View, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(View, Qt::Key_End, ShiftCtrl);
  EXPECT_TRUE(CopyRefused());
  // One row fewer is within the limit.
  QTest::keyClick(View, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(View, Qt::Key_Down);
  QTest::keyClick(View, Qt::Key_End, ShiftCtrl);
  EXPECT_EQ(Copied().count(u'\n'), TGridView::CopyCellLimit / 2);
}

// The rows under the fixed one after scrolling to the end, by key or by the scroll bar: the
// top one lines up with the header, the last one shows whole.
class WholeRows : public GridInput, public testing::WithParamInterface<const char*> {};

TEST_P(WholeRows, ShowAtTheEndOfTheGrid) {
  Fill(2, 1000);
  Show();
  View->setFocus();
  // Rows that do not fill the view evenly.
  ASSERT_NE(View->viewport()->height() % Grid.DefaultRowHeight(), 0);
  if (GetParam() == std::string("CtrlEnd"))
    QTest::keyClick(View, Qt::Key_End, Qt::ControlModifier);
  else
    View->verticalScrollBar()->setValue(View->verticalScrollBar()->maximum());
  QApplication::processEvents();

  const int Top = View->rowAt(0);
  EXPECT_EQ(View->rowViewportPosition(Top), 0);
  const int Last = View->model()->rowCount() - 1;
  EXPECT_LE(View->rowViewportPosition(Last) + View->rowHeight(Last), View->viewport()->height());
  EXPECT_GE(View->rowViewportPosition(Last), 0);

  // In the picture, the top row's first grid line is where a whole row's is.
  const QImage Picture = View->viewport()->grab().toImage();
  const QRgb Line = Picture.pixel(View->columnViewportPosition(1) - 1, 5);
  int FirstLine = 0;
  while (FirstLine < Picture.height() && Picture.pixel(20, FirstLine) != Line)
    ++FirstLine;
  EXPECT_EQ(FirstLine, View->rowHeight(Top) - 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, WholeRows, testing::Values("CtrlEnd", "ScrollBar"));

// The same for columns, after a column wider than the view: the left one in view lines up
// with the view's left edge.
TEST_P(WholeRows, AndColumnsShowAtTheRightEndOfTheGrid) {
  Fill(6, 3);
  Grid.SetColWidths(1, 5000);
  Show();
  View->setFocus();
  View->setCurrentIndex(At(0, 1));
  if (GetParam() == std::string("CtrlEnd"))
    QTest::keyClick(View, Qt::Key_End, Qt::ControlModifier);
  else
    View->horizontalScrollBar()->setValue(View->horizontalScrollBar()->maximum());
  QApplication::processEvents();

  EXPECT_EQ(View->columnViewportPosition(View->columnAt(0)), 0);
  EXPECT_GE(View->columnViewportPosition(5), 0);
}

}  // namespace
