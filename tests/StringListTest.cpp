#include <gtest/gtest.h>

#include <QStringList>
#include <cstring>
#include <random>
#include <string>

#include "tests/SystemTexts.h"
#include "tests/TestFiles.h"
#include "toolkit/text/Errors.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/StringList.h"
#include "toolkit/text/TextDecoding.h"
#include "toolkit/text/TextLines.h"

namespace {

QStringList ReadLines(const std::string& Bytes) {
  TScratchDir Dir;
  TStringList List;
  List.LoadFromFile(Dir.Write("lines.txt", Bytes));
  QStringList Lines;
  for (int I = 0; I < List.Count(); ++I)
    Lines << List.Strings(I);
  return Lines;
}

struct TLinesCase {
  const char* Name;
  std::string Bytes;
  QStringList Lines;
  friend void PrintTo(const TLinesCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class LineSplitting : public testing::TestWithParam<TLinesCase> {};

TEST_P(LineSplitting, GivesTheLinesOfTheRules) {
  EXPECT_EQ(ReadLines(GetParam().Bytes), GetParam().Lines);
}

// Large files are read, checked and split in shares on several threads. Cutting these small
// texts into shares of every size puts the cuts between any two bytes: inside characters, CR
// LF pairs and runs of invalid bytes, and on both sides of a NUL.
TEST_P(LineSplitting, GivesTheSameLinesCutIntoShares) {
  for (std::size_t Shares = 2; Shares <= 9; ++Shares) {
    const Parallel::TFixedShares Fixed(Shares);
    EXPECT_EQ(ReadLines(GetParam().Bytes), GetParam().Lines) << Shares << " shares";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, LineSplitting,
    testing::Values(
        TLinesCase{"CrLf", "a\r\nb\r\nc", {"a", "b", "c"}},
        TLinesCase{"LoneLf", "a\nb\nc", {"a", "b", "c"}},
        TLinesCase{"LoneCr", "a\rb\rc", {"a", "b", "c"}},
        TLinesCase{"Mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        TLinesCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
        TLinesCase{"FinalBreakAddsNoLine", "a\nb\n", {"a", "b"}},
        TLinesCase{"FinalCrLf", "a\r\n", {"a"}},
        TLinesCase{"EmptyLinesKept", "\n\na\n\n", {"", "", "a", ""}},
        TLinesCase{"EmptyFile", "", {}}, TLinesCase{"OnlyBreak", "\n", {""}},
        TLinesCase{"NulEndsText", std::string("a\nb\0c\nd", 7), {"a", "b"}},
        TLinesCase{"NulFirst", std::string("\0a\nb", 4), {}},
        TLinesCase{"SpacesKept", " a \n\tb\t", {" a ", "\tb\t"}},
        TLinesCase{"LongLine", std::string(100000, 'x') + "\ny", {QString(100000, u'x'), "y"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The same text in every encoding the reader knows gives the same lines.
INSTANTIATE_TEST_SUITE_P(
    Encodings, LineSplitting,
    testing::Values(
        TLinesCase{"Utf8Bom",
                   "\xEF\xBB\xBF"
                   "a,\xC3\xA9\xE2\x82\xAC\r\nb",
                   {u"a,é€"_qs, "b"}},
        TLinesCase{"Utf8NoBom", "a,\xC3\xA9\xE2\x82\xAC\r\nb", {u"a,é€"_qs, "b"}},
        TLinesCase{"Windows1252", "a,\xE9\x80\r\nb", {u"a,é€"_qs, "b"}},
        TLinesCase{"Utf16LE", Utf16Bytes(u"a,é€\r\nb"_qs, false), {u"a,é€"_qs, "b"}},
        TLinesCase{"Utf16BE", Utf16Bytes(u"a,é€\r\nb"_qs, true), {u"a,é€"_qs, "b"}},
        TLinesCase{"Windows1252Unassigned",
                   "\x81\x8D\x8F\x90\x9D",
                   {u"\u0081\u008D\u008F\u0090\u009D"_qs}},
        TLinesCase{"OneInvalidByteMakesAllWindows1252", "\xC3\xA9\xFF", {u"Ã©ÿ"_qs}},
        TLinesCase{"SequenceCutShort",
                   "ab\xE2\x82"
                   "cd",
                   {u"abâ‚cd"_qs}},
        TLinesCase{"StrayContinuationBytes",
                   "a\x80\x80\x80\x80"
                   "b",
                   {u"a€€€€b"_qs}},
        TLinesCase{"BomOnly", "\xEF\xBB\xBF", {}}, TLinesCase{"Utf16BomOnly", "\xFF\xFE", {}},
        TLinesCase{"SecondBomIsText", "\xEF\xBB\xBF\xEF\xBB\xBFx", {u"\uFEFFx"_qs}},
        TLinesCase{"BomLessNoMarkSkipped", "\xEF\xBB", {u"ï»"_qs}},
        TLinesCase{"InvalidUtf8AfterBom",
                   "\xEF\xBB\xBF"
                   "a\xFF"
                   "b\xE2\x82",
                   {u"a\uFFFDb\uFFFD\uFFFD"_qs}},
        TLinesCase{"InvalidUtf8MidText",
                   "\xEF\xBB\xBF"
                   "\xE2\x82"
                   "A\xC0\xAF",
                   {u"\uFFFD\uFFFDA\uFFFD\uFFFD"_qs}},
        TLinesCase{"Utf16OddLastByte", Utf16Bytes("ab", false) + "c", {u"ab\uFFFD"_qs}},
        TLinesCase{"Utf16LoneSurrogateKept",
                   Utf16Bytes(QString(QChar(0xD800)) + "x", false),
                   {QString(QChar(0xD800)) + "x"}},
        TLinesCase{"Utf16Nul", Utf16Bytes(QString("a\nb") + QChar(0) + "c", false), {"a", "b"}},
        TLinesCase{
            "Utf16BreakForms", Utf16Bytes("a\r\nb\rc\n\rd", true), {"a", "b", "c", "", "d"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Random text of many blocks: runs of letters and commas, characters of two to four bytes and
// every form of break, with breaks and characters put across the edges of the file's blocks and
// of those of the text after a mark, three bytes further on; a CR LF pair across every 16th
// edge, where a piece of the read may end.
std::string BlocksOfText(std::size_t Blocks, unsigned Seed) {
  std::mt19937 Random(Seed);
  static const std::string Pieces[] = {
      "\n", "\r", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", ","};
  std::string Text;
  while (Text.size() < Blocks * TTextLines::BlockUnits) {
    const std::size_t ToEdge = TTextLines::BlockUnits - Text.size() % TTextLines::BlockUnits;
    if (ToEdge <= 8 && (Text.size() / TTextLines::BlockUnits + 1) % 16 == 0) {
      Text.append(ToEdge - 1, 'x');
      Text += "\r\n";
      continue;
    }
    if (ToEdge <= 8) {
      const std::string& Piece = Pieces[Random() % 6];
      const std::size_t Before = 1 + Random() % Piece.size();  // of its bytes, before the edge
      const std::size_t Edge = ToEdge + (Random() % 2) * 3;
      if (Edge >= Before) {
        Text.append(Edge - Before, 'x');
        Text += Piece;
        continue;
      }
    }
    Text.append(Random() % 12, static_cast<char>('a' + Random() % 26));
    Text += Pieces[Random() % 7];
  }
  return Text;
}

// Each line's units, each followed by a bar.
std::string Joined(std::size_t Count, const auto& LineAt) {
  std::string All;
  for (std::size_t Index = 0; Index < Count; ++Index) {
    const TTextView Line = LineAt(Index);
    All.append(static_cast<const char*>(Line.Data),
               Line.Units * (Line.Form == TTextForm::Utf8 ? 1 : 2));
    All += '|';
  }
  return All;
}

// Large files are checked and split into lines as they are read, a block at a time on each
// share's thread, and what lies across the cuts between shares after the read. The lines must
// be those of the whole text decoded and split afterwards, in any number of shares: UTF-8 with
// and without a mark, and where a byte that is not UTF-8 or a NUL sends the text down the paths
// that decode, repair (after a mark: only where the read did not find the bytes well-formed) or
// split it anew; UTF-16 in the machine's order, counted as it is read, and with a NUL, in the
// other order or with an odd last byte, split after it is decoded.
TEST(StringList, LinesFoundAsTheFileIsReadAreThoseOfTheWholeText) {
  TScratchDir Dir;
  const auto Check = [&](const char* Shape, unsigned Seed, const std::string& Bytes) {
    TFileBytes File;
    File.Block = TLargeBlock(Bytes.size() + DecodeSlack);
    File.Size = Bytes.size();
    std::memcpy(File.Block.Get(), Bytes.data(), Bytes.size());
    std::memset(static_cast<char*>(File.Block.Get()) + Bytes.size(), 0, DecodeSlack);
    const TTextLines Whole(DecodeFileText(std::move(File)));
    const std::string Expected =
        Joined(Whole.Count(), [&](std::size_t Index) { return Whole.Line(Index); });
    const QString Path = Dir.Write("blocks.txt", Bytes);
    for (const std::size_t Shares : {1, 2, 3, 7}) {
      const Parallel::TFixedShares Fixed(Shares);
      TStringList List;
      List.LoadFromFile(Path);
      EXPECT_EQ(Joined(static_cast<std::size_t>(List.Count()),
                       [&](std::size_t Index) { return List.Line(static_cast<int>(Index)); }),
                Expected)
          << Shape << ", seed " << Seed << ", " << Shares << " shares";
    }
  };
  const struct {
    const char* Name;
    std::string Mark, Inserted;  // Inserted a third of the way in
    bool CutAtTheMiddle;         // a character cut short where two shares meet
  } Shapes[] = {{"plain", "", "", false},
                {"after a mark", "\xEF\xBB\xBF", "", false},
                {"a byte that is not UTF-8", "", "\xFF", false},
                {"a character cut short, after a mark", "\xEF\xBB\xBF", "\xE2\x82", false},
                {"a character cut short where shares meet", "", "", true},
                {"the same after a mark", "\xEF\xBB\xBF", "", true},
                {"a NUL", "\xEF\xBB\xBF", std::string(1, '\0'), false}};
  for (unsigned Seed = 1; Seed <= 2; ++Seed) {
    for (const auto& Shape : Shapes) {
      std::string Bytes = Shape.Mark + BlocksOfText(80, Seed);
      Bytes.insert(Bytes.size() / 3 + Seed * 1000, Shape.Inserted);
      if (Shape.CutAtTheMiddle) {
        const std::size_t Middle = Parallel::ShareStart(Bytes.size(), 2, 1);
        Bytes[Middle - 1] = '\xC3';
        Bytes[Middle] = 'x';
      }
      Check(Shape.Name, Seed, Bytes);
    }
    const QString Text = QString::fromStdString(BlocksOfText(40, Seed));
    const std::string Utf16 = Utf16Bytes(Text, false);
    Check("UTF-16", Seed, Utf16);
    std::string WithNul = Utf16;
    WithNul.insert(WithNul.size() / 3 & ~std::size_t{1}, std::string(2, '\0'));
    Check("UTF-16 with a NUL", Seed, WithNul);
    Check("UTF-16 big-endian", Seed, Utf16Bytes(Text, true));
    Check("UTF-16 with an odd last byte", Seed, Utf16 + "\n");
  }
}

TEST(StringList, IndexOutsideTheLinesRaisesTheListError) {
  TScratchDir Dir;
  TStringList List;
  List.LoadFromFile(Dir.Write("one.txt", "only line"));
  ASSERT_EQ(List.Count(), 1);
  for (const int Index : {1, -1, 7}) {
    try {
      List.Strings(Index);
      FAIL() << "no error for index " << Index;
    } catch (const EListIndexError& Error) {
      EXPECT_STREQ(Error.what(),
                   QStringLiteral("List index out of bounds (%1)").arg(Index).toUtf8().constData());
    }
  }
}

TEST(StringList, OpenFailuresNameTheFullPathAndTheCause) {
  TScratchDir Dir;
  const struct {
    QString Path;
    QString Cause;
  } Cases[] = {{Dir.Path("missing.csv"), MissingFileText()}, {Dir.Path(""), FolderText()}};
  for (const auto& Case : Cases) {
    TStringList List;
    try {
      List.LoadFromFile(Case.Path);
      FAIL() << "no error for " << Case.Path.toStdString();
    } catch (const EFileOpenError& Error) {
      EXPECT_EQ(Error.Message(),
                QStringLiteral("Cannot open file \"%1\". %2").arg(Case.Path, Case.Cause));
    }
  }
}

TEST(StringList, CauseLosesTrailingBlanksControlsAndFullStops) {
  EXPECT_STREQ(EFileOpenError("C:\\x.csv", "Access is denied. \r\n").what(),
               "Cannot open file \"C:\\x.csv\". Access is denied");
  EXPECT_STREQ(EFileOpenError("f", "Odd... .\t").what(), "Cannot open file \"f\". Odd");
  EXPECT_STREQ(EFileOpenError("%2", "%1").what(), "Cannot open file \"%2\". %1");
}

TEST(StringList, FailedLoadKeepsEarlierLines) {
  TScratchDir Dir;
  TStringList List;
  List.LoadFromFile(Dir.Write("two.txt", "a\nb"));
  EXPECT_THROW(List.LoadFromFile(Dir.Path("missing.csv")), EFileOpenError);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Strings(1), "b");
}

}  // namespace
