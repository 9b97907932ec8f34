#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <iterator>

#include "import/CsvLoader.h"
#include "tests/CodePageTexts.h"
#include "tests/TestFiles.h"
#include "toolkit/text/CodePage.h"

namespace {

QStringList CellsOf(const TStringGrid& Grid) {
  QStringList Cells;
  for (int Row = 0; Row < 4; ++Row)
    for (int Col = 0; Col < 3; ++Col)
      Cells << Grid.Cells(Col, Row);
  return Cells;
}

// A file without a mark that is not UTF-8 is in the system's ANSI code page: the same text in
// that code page and in UTF-8 gives the same cells. The test command runs this under Wine in
// the locales that give each code page, naming the one expected in ZELK_EXPECTED_CODE_PAGE.
TEST(SystemCodePage, FileGivesTheCellsOfTheSameTextInUtf8) {
  const unsigned CodePage = AnsiCodePage();
  if (qEnvironmentVariableIsSet("ZELK_EXPECTED_CODE_PAGE")) {
    ASSERT_EQ(CodePage,
              static_cast<unsigned>(qEnvironmentVariableIntValue("ZELK_EXPECTED_CODE_PAGE")));
  }
  const auto Text =
      std::find_if(std::begin(CodePageTexts), std::end(CodePageTexts),
                   [&](const TCodePageText& Text) { return Text.CodePage == CodePage; });
  if (Text == std::end(CodePageTexts)) GTEST_SKIP() << "no text for code page " << CodePage;

  TScratchDir Dir;
  TStringGrid FromCodePage, FromUtf8;
  LoadCsvIntoGrid(Dir.Write("code-page.csv", Text->Bytes), FromCodePage);
  LoadCsvIntoGrid(Dir.Write("utf-8.csv", Text->Utf8), FromUtf8);
  EXPECT_EQ(CellsOf(FromCodePage), CellsOf(FromUtf8));
  const std::string_view Utf8 = Text->Utf8;
  EXPECT_EQ(FromCodePage.Cells(0, 1), QString::fromUtf8(Utf8.substr(0, Utf8.find(','))));
}

}  // namespace
