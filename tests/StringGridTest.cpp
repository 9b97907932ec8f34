#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include "import/CsvLoader.h"
#include "tests/TestFiles.h"
#include "toolkit/text/Errors.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

TEST(StringGrid, CellTextOutlivesCountChanges) {
  TStringGrid Grid;
  Grid.SetColCount(3);
  Grid.SetRowCount(3);
  Grid.SetCells(5, 9, "beyond");
  Grid.SetCells(2, 2, "corner");
  Grid.SetRowCount(1);
  Grid.SetColCount(1);
  EXPECT_EQ(Grid.Cells(2, 2), "corner");
  Grid.SetColCount(6);
  Grid.SetRowCount(10);
  EXPECT_EQ(Grid.Cells(2, 2), "corner");
  EXPECT_EQ(Grid.Cells(5, 9), "beyond");
  EXPECT_EQ(Grid.View()->model()->index(9 - Grid.FixedRows(), 5 - Grid.FixedCols()).data(),
            "beyond");
}

TEST(StringGrid, NewColumnsStartAtTheDefaultWidth) {
  TStringGrid Grid;
  Grid.SetColCount(2);
  Grid.SetColWidths(1, 10);
  Grid.SetColCount(1);
  Grid.SetColCount(4);
  for (int Col = 1; Col < 4; ++Col)
    EXPECT_EQ(Grid.ColWidths(Col), 64) << Col;
  EXPECT_THROW(Grid.ColWidths(4), EGridError);
  EXPECT_THROW(Grid.SetColWidths(-1, 5), EGridError);
}

TEST(StringGrid, FixedCountsStayBelowTheirCounts) {
  TStringGrid Grid;
  Grid.SetRowCount(2);
  Grid.SetColCount(2);
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  try {
    Grid.SetFixedRows(2);
    ADD_FAILURE() << "no error";
  } catch (const EGridError& Error) {
    EXPECT_STREQ(Error.what(), "Fixed row count must be less than row count (2)");
  }
  EXPECT_THROW(Grid.SetFixedCols(2), EGridError);
  EXPECT_THROW(Grid.SetFixedRows(-1), EGridError);
  EXPECT_THROW(Grid.SetRowCount(0), EGridError);
  EXPECT_EQ(Grid.FixedRows(), 0);
  EXPECT_EQ(Grid.FixedCols(), 0);
  EXPECT_EQ(Grid.RowCount(), 2);

  Grid.SetFixedRows(1);
  Grid.SetRowCount(1);
  EXPECT_EQ(Grid.FixedRows(), 0);
}

// The first fixed row is the view's header; the view's rows are the rows below it.
TEST(StringGrid, ViewShowsTheFixedRowAsItsHeader) {
  TStringGrid Grid;
  Grid.SetColCount(2);
  Grid.SetRowCount(3);
  Grid.SetFixedCols(0);
  Grid.SetFixedRows(0);
  Grid.SetCells(1, 0, "head");
  Grid.SetCells(1, 1, "body");
  QAbstractItemModel& Model = *Grid.View()->model();
  EXPECT_TRUE(Grid.View()->horizontalHeader()->isHidden());
  EXPECT_EQ(Model.rowCount(), 3);
  EXPECT_EQ(Model.index(0, 1).data(), "head");

  Grid.SetFixedRows(1);
  EXPECT_FALSE(Grid.View()->horizontalHeader()->isHidden());
  EXPECT_TRUE(Grid.View()->verticalHeader()->isHidden());
  EXPECT_EQ(Model.rowCount(), 2);
  EXPECT_EQ(Model.columnCount(), 2);
  EXPECT_EQ(Model.headerData(1, Qt::Horizontal), "head");
  EXPECT_EQ(Model.index(0, 1).data(), "body");
  EXPECT_FALSE(Model.flags(Model.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model.index(5, 5).isValid());
}

TEST(StringGrid, ColumnWidthsFollowTheHeaderBothWays) {
  TStringGrid Grid;
  Grid.SetFixedCols(0);
  Grid.SetColWidths(2, 7);
  QHeaderView& Header = *Grid.View()->horizontalHeader();
  EXPECT_EQ(Header.sectionSize(2), 7);
  EXPECT_EQ(Header.sectionSize(0), 64);
  Grid.SetColWidths(3, 0);
  EXPECT_EQ(Header.sectionSize(3), 0);
  // A border dragged by the user.
  Header.resizeSection(1, 120);
  EXPECT_EQ(Grid.ColWidths(1), 120);
}

// A whole change is one model reset, however many members it sets.
TEST(StringGrid, ChangeResetsTheViewOnce) {
  TStringGrid Grid;
  QSignalSpy Resets(Grid.View()->model(), &QAbstractItemModel::modelReset);
  {
    TGridChange Change(Grid);
    Grid.SetColCount(30);
    Grid.SetRowCount(1000);
    Grid.SetFixedCols(0);
    for (int Row = 0; Row < 1000; ++Row)
      Grid.SetCells(0, Row, "x");
    Grid.SetColCount(11);
    Grid.SetColWidths(3, 9);
    EXPECT_EQ(Resets.count(), 0);
    Change.Commit();
  }
  EXPECT_EQ(Resets.count(), 1);
  EXPECT_EQ(Grid.View()->model()->rowCount(), 999);
  EXPECT_EQ(Grid.View()->model()->columnCount(), 11);
  EXPECT_EQ(Grid.View()->horizontalHeader()->sectionSize(3), 9);
}

// The widest text of a column, measured cell by cell in the plainest way.
int WidestByCell(const TStringGrid& Grid, int Col) {
  int Widest = 0;
  for (int Row = 0; Row < Grid.RowCount(); ++Row)
    Widest = std::max(Widest, Grid.Canvas().TextWidth(Grid.Cells(Col, Row)));
  return Widest;
}

// Large grids are measured in shares of rows on several threads; cells beyond plain Latin are
// left to the grid's own thread.
class WidestText : public testing::TestWithParam<std::size_t> {};

TEST_P(WidestText, IsTheWidestOfEveryRowAndFollowsChanges) {
  const Parallel::TFixedShares Fixed(GetParam());
  TScratchDir Dir;
  TStringGrid Grid;
  LoadCsvIntoGrid(Dir.Write("w.csv",
                            "id,name,note\n1,Zoë,short\n22,WWWWWWWW,\"quoted, comma\"\n"
                            "333,\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D,n\xC3\xA0\xCC\x80\n\n"
                            "\"\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\",x,y\n"),
                  Grid);
  Grid.SetColCount(4);
  const auto ExpectAllColumns = [&](const char* When) {
    for (int Col = 0; Col < Grid.ColCount(); ++Col)
      EXPECT_EQ(Grid.WidestText(Col), WidestByCell(Grid, Col)) << When << ", column " << Col;
  };
  ExpectAllColumns("loaded");
  EXPECT_GT(Grid.WidestText(1), Grid.Canvas().TextWidth(QStringLiteral("WWWWWWW")));
  EXPECT_EQ(Grid.WidestText(3), 0);
  EXPECT_EQ(Grid.WidestText(0), Grid.Canvas().TextWidth(u"\u2014\u2014\u2014\u2014"_qs));

  Grid.SetCells(2, 0, QStringLiteral("a header much wider than any field"));
  ExpectAllColumns("header written");
  Grid.SetRowCount(2);
  ExpectAllColumns("rows hidden");
  QFont Larger = Grid.font();
  Larger.setPixelSize(Larger.pixelSize() > 0 ? Larger.pixelSize() * 2 : 24);
  Grid.setFont(Larger);
  ExpectAllColumns("font changed");
  EXPECT_THROW(Grid.WidestText(4), EGridError);
}

// Threads stop where they meet characters whose advances are not loaded yet, and go on once
// the grid's thread has loaded them: characters of new pages far down, in every share, and
// some that only full measurement can take. Cells too short to be the widest are passed over.
TEST_P(WidestText, CharactersMetFarDownCountAsMuchAsTheFirst) {
  const Parallel::TFixedShares Fixed(GetParam());
  std::string Csv = "a,b,c\n";
  for (int Row = 1; Row < 30000; ++Row) {
    if (Row % 7001 == 0)
      Csv +=
          "\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9,\xD0\x96\xD0\x96,\xE2\x80\x94\n";  // Greek,
                                                                                       // Cyrillic
    else if (Row % 9001 == 0)
      Csv +=
          "\xD8\xB4\xD8\xB4\xD8\xB4\xD8\xB4\xD8\xB4\xD8\xB4,"
          "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD,x\n";  // Arabic, CJK
    else if (Row == 2)
      Csv += "2,iiiiiiiiiiiiiiiiiiii,y\n";  // long and narrow: a bound from the length must hold
    else if (Row == 3)
      Csv += "3,WWWWWWW,y\n";  // shorter, and wider all the same
    else
      Csv += std::to_string(Row) + ",x,\"y\"\n";
  }
  TScratchDir Dir;
  TStringGrid Grid;
  LoadCsvIntoGrid(Dir.Write("far.csv", Csv), Grid);
  Grid.SetColCount(3);
  for (int Col = 0; Col < Grid.ColCount(); ++Col)
    EXPECT_EQ(Grid.WidestText(Col), WidestByCell(Grid, Col)) << "column " << Col;
}

INSTANTIATE_TEST_SUITE_P(Shares, WidestText, testing::Values(1, 2, 3, 7));

}  // namespace
