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

// Files in which fitting may pass over most cells, each with the cell that must still widen
// its column far down: after stretches of lines it passed over whole, after cells it passed
// over by their length or by the shape of one measured before. Each file is read as UTF-8 and
// as UTF-16, in shares on several threads, where those shortcuts are taken.
struct TFitCase {
  const char* Name;
  std::string Body;  // repeated to make most of the file
  std::string Late;  // the lines that come after it
  friend void PrintTo(const TFitCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

std::string Repeated(const std::string& Text, std::size_t Times) {
  std::string All;
  for (std::size_t Time = 0; Time < Times; ++Time)
    All += Text;
  return All;
}

class FitPassesOver : public testing::TestWithParam<TFitCase> {};

TEST_P(FitPassesOver, ComesToTheWidestOfEveryCell) {
  const TFitCase& Case = GetParam();
  const std::string Utf8 =
      "a,b,c\n" + Repeated(Case.Body, 20'000 / Case.Body.size() + 1) + Case.Late;
  TScratchDir Dir;
  for (const bool Utf16 : {false, true}) {
    const QString Path =
        Dir.Write("fit.csv", Utf16 ? Utf16Bytes(QString::fromStdString(Utf8), false) : Utf8);
    for (const std::size_t Shares : {2, 3}) {
      const Parallel::TFixedShares Fixed(Shares);
      TStringGrid Grid;
      LoadCsvIntoGrid(Path, Grid);
      Grid.SetColCount(4);
      for (int Col = 0; Col < Grid.ColCount(); ++Col)
        EXPECT_EQ(Grid.WidestText(Col), WidestByCell(Grid, Col))
            << (Utf16 ? "UTF-16" : "UTF-8") << ", " << Shares << " shares, column " << Col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitPassesOver,
    testing::Values(
        // Stretches of one-digit cells, then a longer cell, or one as long with a wider letter.
        TFitCase{"LongerDigits", "1,2\n7,0\n", "11,2\n"},
        TFitCase{"WiderLetter", "1,2\n7,0\n", "1,W\n"},
        TFitCase{"WiderPunctuation", "1,2\n", "1,@\n"},
        // Nothing but breaks and empty cells, then a cell.
        TFitCase{"AfterEmptyLines", "\n\r\n,,\n", ",,x\n"},
        // A column empty in every early line.
        TFitCase{"ColumnEmptyAtFirst", "1,,3\n", "1,.,3\n"},
        // The same shape with other digits, then the same length with a wider character.
        TFitCase{"TimesThenAWiderOne", "12:34:56.789,12.34\n01:02:03.456,98.76\n",
                 "12:34:56.78W,12.34\n"},
        TFitCase{"DigitsThenMinus", "1234,5\n", "-123,5\n"},
        // Values that repeat, then one that differs by a letter.
        TFitCase{"RepeatedWords", "open,paid,EUR\nshipped,paid,USD\n", "open,paiD,EUR\n"},
        // Quotes are left out of the width; a late cell is wide only without them.
        TFitCase{"QuotesLeftOut", "\"1\",\"\"\"\"\"\"2\n", "\"1\",WW\n"},
        // Cells at and past the longest a shape holds, in UTF-8 and in UTF-16.
        TFitCase{"SixteenAndSeventeen", "aaaaaaaaaaaaaaaa,aaaaaaaa\n",
                 "aaaaaaaaaaaaaaaaa,aaaaaaaaa\n"},
        TFitCase{"ThirtyTwoAndThirtyThree", std::string(32, 'a') + ",1\n",
                 std::string(31, 'a') + "b," + std::string(33, 'a') + "\n"},
        TFitCase{"ShortThenLong", "ab,cd\n",
                 std::string(40, 'i') + "," + std::string(3000, 'l') + "\n"},
        // Characters that are not printable ASCII in a stretch, or only late.
        TFitCase{"TabLate", "1,2\n", "1,\t\n"},
        TFitCase{"TabInAColumnOfLongCells", "1,WWWW\n", "1,\t\n"},
        TFitCase{"AccentLate", "e,2\n", "\xC3\xA9\xC3\xA9,2\n"},
        TFitCase{"CjkThroughout", "\xE4\xB8\xAD,1\n", "\xE4\xB8\xAD\xE4\xB8\xAD,1\n"},
        TFitCase{"ControlInEveryLine", "a\x01,b\n", "a\x01\x01,b\n"},
        // Other line ends, and lines with more or fewer fields than the count.
        TFitCase{"CrLfAndCr", "1,2\r\n3,4\r", "5,66\r\n"},
        TFitCase{"ShortAndLongLines", "1\n1,2,3,4,5,6\n", "1,2,3,WWWW\n"},
        // Text mostly beyond ASCII, whose cells are passed over by their shapes rather than
        // summed: a letter wider at the end, digits that count alike beside it, a difference
        // past the first 16 bytes. Greek letters are loaded as the text first needs them, so
        // each cell's shape is first met before its width can be known.
        TFitCase{"GreekThenAWiderLetter", "\xCE\xB9\xCE\xB9\xCE\xB9\xCE\xB9,12\n",
                 "\xCE\xB9\xCE\xB9\xCE\xB9\xCE\xA9,12\n"},
        TFitCase{"GreekBesideTimes", "\xCE\xA9\xCE\xBC,12:34\n09:59\xCE\xBC,1\n",
                 "\xCE\xA9\xCE\xBC,12:3W\n"},
        TFitCase{"GreekPastTheFirstBlock",
                 Repeated("\xCE\xB9", 8) + "," + Repeated("\xCE\xB9", 9) + "\n",
                 Repeated("\xCE\xB9", 8) + "," + Repeated("\xCE\xB9", 8) + "\xCE\xA9\n"},
        // U+0169 is a UTF-16 unit whose low byte is an 'i': summed over a row as that, it
        // would seem no wider.
        TFitCase{"BeyondAsciiWithANarrowLowByte", "1,2,3,ii\n", "1,2,3,\xC5\xA9\xC5\xA9\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
