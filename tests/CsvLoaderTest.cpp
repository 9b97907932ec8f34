/*
 * Tests LoadCsvIntoGrid on files written into a scratch directory. The field count comes from the
 * file's second line: shorter lines are padded with empty cells and longer ones cut. Row 0 is left
 * empty, so the grid gets one row per line plus one, and it is given 30 columns even when fields
 * are written past them. Quotes are deleted wherever they stand, and BOMs, UTF-16 in either byte
 * order, Windows-1252, every line end and a NUL that ends the text all give the same cells. A file
 * of fewer than two lines, or one that cannot be opened, throws and leaves the grid as it was.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "import/CsvLoader.h"
#include "tests/SystemTexts.h"
#include "tests/TestFiles.h"
#include "toolkit/text/Errors.h"

namespace {

using namespace std::string_literals;

using TRows = std::vector<QStringList>;

// Rows 0 to Rows - 1 of Grid, columns 0 to Cols - 1, shown or not.
TRows Cells(const TStringGrid& Grid, int Cols, int Rows) {
  // Reads through Grid.Cells, so columns past ColCount can be checked too.
  TRows Result;
  for (int Row = 0; Row < Rows; ++Row) {
    QStringList Line;
    for (int Col = 0; Col < Cols; ++Col)
      Line << Grid.Cells(Col, Row);
    Result.push_back(Line);
  }
  return Result;
}

struct TLoadCase {
  const char* Name;
  std::string Bytes;
  TRows Rows;  // grid rows 1 and below, each as wide as the expected field count
  friend void PrintTo(const TLoadCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class Loading : public testing::TestWithParam<TLoadCase> {};

// Checks every cell of the expected rows, the columns beyond them and the row below them.
TEST_P(Loading, LaysLinesIntoRowsByTheRules) {
  const TLoadCase& Case = GetParam();
  TScratchDir Dir;
  TStringGrid Grid;
  LoadCsvIntoGrid(Dir.Write("zelk.csv", Case.Bytes), Grid);

  // Fields is the width of the first expected row, which every expected row shares.
  const int Rows = static_cast<int>(Case.Rows.size());
  const int Fields = static_cast<int>(Case.Rows.front().size());
  EXPECT_EQ(Grid.ColCount(), 30);
  // One row per line plus the empty row 0.
  EXPECT_EQ(Grid.RowCount(), Rows + 1);
  EXPECT_EQ(Grid.FixedCols(), 0);
  // Expected is row 0 empty, then each case row followed by two empty columns, then an empty row
  // below. A stray write past the field count or past the last line therefore fails the
  // comparison.
  TRows Expected{QStringList(Fields + 2, QString())};
  for (QStringList Row : Case.Rows)
    Expected.push_back(Row << QString() << QString());
  Expected.push_back(QStringList(Fields + 2, QString()));
  EXPECT_EQ(Cells(Grid, Fields + 2, Rows + 2), Expected);
}

// For "a\n1,2,3\n..." the second line gives 3 fields, so "a" is padded to three and
// "x,y,z,extra,more" is cut to three. "x,y," counts as three fields, and an empty second line
// counts as one.
INSTANTIATE_TEST_SUITE_P(
    Fields, Loading,
    testing::Values(
        TLoadCase{"ThreeLines",
                  "a,b,c\n\"d\",e,f\ng,h,\n",
                  {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", ""}}},
        TLoadCase{"ShortLinesPaddedLongLinesCut",
                  "a\n1,2,3\nx,y,z,extra,more\n",
                  {{"a", "", ""}, {"1", "2", "3"}, {"x", "y", "z"}}},
        TLoadCase{"CommaBetweenQuotesStillSeparates",
                  "h1,h2,h3\n\"x,y\",z\n",
                  {{"h1", "h2", "h3"}, {"x", "y", "z"}}},
        TLoadCase{"QuotesDeletedAnywhere",
                  "a\"\"b,\"\",\"c\n\"q\"\"\",r,s\n",
                  {{"ab", "", "c"}, {"q", "r", "s"}}},
        TLoadCase{
            "SecondLineTrailingCommaCounts", "a,b,c,d\nx,y,\n", {{"a", "b", "c"}, {"x", "y", ""}}},
        TLoadCase{"EmptySecondLineMeansOneField", "a,b\n\nc,d\n", {{"a"}, {""}, {"c"}}},
        TLoadCase{"FirstLineIsAnOrdinaryRow",
                  "only,the,first,line,is,wide\np,q\n",
                  {{"only", "the"}, {"p", "q"}}},
        TLoadCase{"EmptyLineGivesEmptyCells",
                  "a,b\nx,y\n\nc,d",
                  {{"a", "b"}, {"x", "y"}, {"", ""}, {"c", "d"}}},
        TLoadCase{"SpacesKept", " a , b \n c ,d\n", {{" a ", " b "}, {" c ", "d"}}},
        TLoadCase{"LineEndingInQuoteAfterComma", "a,\"\nb,c\n", {{"a", ""}, {"b", "c"}}},
        TLoadCase{"OnlyCommas", ",,,\n,,\n", {{"", "", ""}, {"", "", ""}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One text in every encoding and with every kind of line end gives the same grid.
const TRows SameText{{u"Zoë"_qs, u"€ 5"_qs}, {"x", "y"}, {"", ""}, {"z", ""}};
// In Utf16LE, "\n\r" is two breaks and gives the empty row. The s literal in NulEndsTheText keeps
// the NUL and the text after it in Bytes, so that text must be dropped by the loader.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Loading,
    testing::Values(
        TLoadCase{"Utf8NoBomLf", "Zo\xC3\xAB,\xE2\x82\xAC 5\nx,y\n\nz\n", SameText},
        TLoadCase{"Utf8BomCrLf", "\xEF\xBB\xBFZo\xC3\xAB,\xE2\x82\xAC 5\r\nx,y\r\n\r\nz", SameText},
        TLoadCase{"Windows1252Cr", "Zo\xEB,\x80 5\rx,y\r\rz\r", SameText},
        TLoadCase{"Utf16LE", Utf16Bytes(u"Zoë,€ 5\r\nx,y\n\rz"_qs, false), SameText},
        TLoadCase{"Utf16BE", Utf16Bytes(u"Zoë,€ 5\nx,y\n\nz\n"_qs, true), SameText},
        TLoadCase{"NulEndsTheText", "Zo\xC3\xAB,\xE2\x82\xAC 5\nx,y\n\nz\n\0w,v\n"s, SameText}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CsvLoader, WritesFieldsBeyondTheLoadedColumns) {
  TScratchDir Dir;
  QString Wide;
  for (int Field = 0; Field < 40; ++Field)
    Wide += QStringLiteral("f%1,").arg(Field);
  Wide.chop(1);
  TStringGrid Grid;
  // The second line holds 40 fields, so all 40 are written past the 30 columns, and "extra" on the
  // first line is cut.
  LoadCsvIntoGrid(Dir.Write("zelk.csv", (Wide + ",extra\n" + Wide + "\n").toStdString()), Grid);
  EXPECT_EQ(Grid.ColCount(), 30);
  EXPECT_EQ(Grid.Cells(29, 1), "f29");
  EXPECT_EQ(Grid.Cells(39, 1), "f39");
  EXPECT_EQ(Grid.Cells(40, 1), "");
  EXPECT_EQ(Grid.Cells(39, 2), "f39");
}

TEST(CsvLoader, CellsTheFileNoLongerFillsAreEmptied) {
  TScratchDir Dir;
  TStringGrid Grid;
  // The two-field load must also empty columns 2 and 3 and row 3, which the four-field file
  // filled.
  LoadCsvIntoGrid(Dir.Write("four.csv", "a,b,c,d\ne,f,g,h\ni,j,k,l\n"), Grid);
  LoadCsvIntoGrid(Dir.Write("two.csv", "1,2\n3,4\n"), Grid);
  EXPECT_EQ(Cells(Grid, 4, 4),
            (TRows{{"", "", "", ""}, {"1", "2", "", ""}, {"3", "4", "", ""}, {"", "", "", ""}}));
}

TEST(CsvLoader, LoadingTheSameFileTwiceGivesTheSameGrid) {
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", "a,b\nc,d\n");
  TStringGrid Grid;
  LoadCsvIntoGrid(Path, Grid);
  const TRows First = Cells(Grid, 3, 4);
  LoadCsvIntoGrid(Path, Grid);
  EXPECT_EQ(Cells(Grid, 3, 4), First);
  // Two lines give three rows on both loads.
  EXPECT_EQ(Grid.RowCount(), 3);
}

// A failed load leaves the grid exactly as the previous load left it.
TEST(CsvLoader, FailuresRaiseTheirMessageAndChangeNothing) {
  TScratchDir Dir;
  const struct {
    QString Path;
    QString Message;
  } Cases[] = {
      {Dir.Path("missing.csv"), QStringLiteral("Cannot open file \"%1\". %2")
                                    .arg(Dir.Path("missing.csv"), MissingFileText())},
      {Dir.Write("empty.csv", ""), "List index out of bounds (1)"},
      {Dir.Write("one.csv", "a,b,c\n"), "List index out of bounds (1)"},
      {Dir.Write("bom.csv", "\xEF\xBB\xBF"), "List index out of bounds (1)"},
  };
  TStringGrid Grid;
  Grid.SetColCount(3);
  Grid.SetFixedRows(1);
  Grid.SetCells(40, 40, "kept");
  LoadCsvIntoGrid(Dir.Write("good.csv", "a,b\nc,d\n"), Grid);
  // The column width is set after the good load, so the check below shows that failed loads leave
  // it alone.
  Grid.SetColWidths(1, 99);
  for (const auto& Case : Cases) {
    try {
      LoadCsvIntoGrid(Case.Path, Grid);
      ADD_FAILURE() << "no error for " << Case.Path.toStdString();
    } catch (const EToolkitError& Error) {
      EXPECT_EQ(Error.Message(), Case.Message);
    }
    EXPECT_EQ(Grid.ColCount(), 30);
    EXPECT_EQ(Grid.RowCount(), 3);
    EXPECT_EQ(Grid.FixedRows(), 1);
    EXPECT_EQ(Grid.ColWidths(1), 99);
    EXPECT_EQ(Cells(Grid, 3, 4),
              (TRows{{"", "", ""}, {"a", "b", ""}, {"c", "d", ""}, {"", "", ""}}));
  }
}

}  // namespace
