#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "import/CellBounds.h"
#include "tests/support/DistinctTerms.h"
#include "toolkit/text/UnitSums.h"

// A walk passes over every row before the first byte that CellBounds::FirstAbove finds, so that
// byte must come no later than the first cell that matters; and for ASCII, whose bounds are
// exact, no earlier either. The vector form must find the very byte the scalar form finds.

namespace {

constexpr std::uint64_t Flags = 0xFFFFF;

std::uint64_t Advance(std::uint64_t Units) {
  return Units << 20;
}

// One unit for printable ASCII, three for 'W'; two for every character of two bytes but the
// combining marks from U+0300, which are measured in full, like the controls.
const TUnitTerms& NarrowAndWide() {
  static const TUnitTerms Terms = [] {
    TUnitTerms Made;
    Made.Of.fill(1);
    for (char16_t Char = 0x20; Char < 0x7F; ++Char)
      Made.Of[Char] = Advance(Char == u'W' ? 3 : 1);
    for (char16_t Char = 0x80; Char < TUnitTerms::Beyond; ++Char)
      if (Char < 0x300 || Char > 0x36F) Made.Of[Char] = Advance(2);
    Made.Of[TUnitTerms::Nothing] = 0;
    return Made;
  }();
  return Terms;
}

std::vector<CellBounds::TFound> FormsFound(const std::string& Text, const TCellBounds& Bounds) {
  std::vector<CellBounds::TFound> Found{
      CellBounds::FirstAboveScalar(Text.data(), Text.size(), Bounds)};
#if defined(ZELK_AVX512)
  if (Avx512::Runs())
    Found.push_back(CellBounds::FirstAboveAvx512(Text.data(), Text.size(), Bounds));
  if (Avx512::RunsVbmi())
    Found.push_back(CellBounds::FirstAboveVbmi(Text.data(), Text.size(), Bounds));
#endif
  return Found;
}

struct TBoundCase {
  const char* Name;
  std::string Text;
  std::vector<std::uint64_t> Limits;  // in units, one a wanted column
  std::size_t Found;                  // std::string::npos: none
};

}  // namespace

TEST(CellBounds, FindsTheFirstByteWhoseCellMayMatter) {
  const std::string Long(40, 'a'), Longer(150, 'a'), Capped(TCellBounds::Cap + 40, 'a');
  std::string ManyColumns;
  for (int Col = 0; Col < 40; ++Col)
    ManyColumns += "a,";
  const std::vector<TBoundCase> Cases = {
      {"every cell within its limit", "abc,de\nfg,h\n", {3, 2}, std::string::npos},
      {"over in the second column", "abc,def\n", {3, 2}, 6},
      {"a wide letter", "aW,b\n", {3, 5}, 1},
      {"columns past the wanted", "a,bcdefgh\n", {1}, std::string::npos},
      {"a control character", "a\tb\n", {10}, 1},
      {"a control character past the wanted", "a,\t\n", {1}, std::string::npos},
      {"a break starts the columns again", "ab,c\nabc\n", {2, 5}, 7},
      {"CR LF", "ab,c\r\nabc\r\n", {2, 5}, 8},
      {"a lone CR", "ab,c\rabc\r", {2, 5}, 7},
      {"three bytes", "a,\xE4\xB8\xAD\n", {10, 10}, 2},
      {"two bytes counted at the lead", "\xC3\xA9\xC3\xA9\n", {3}, 2},
      {"a lead of characters measured in full", "\xCC\x81\n", {100}, 0},
      {"a cell across blocks", Long + "\n", {39}, 39},
      {"a cell across blocks, within", Long + "\n", {40}, std::string::npos},
      {"a cell across blocks of 64", "a," + Longer + "\n", {1, 149}, 151},
      {"columns past the wanted across blocks of 64", "a," + Longer + "\nab\n", {1}, 154},
      {"a last line without a break", "a," + Longer, {1, 149}, 151},
      {"a control in a last line without a break", "a," + Longer + "\t", {1, 200}, 152},
      {"a control in a cell across blocks of 64", "a," + Longer + "\t\n", {1, 200}, 152},
      {"a cell that reaches the cap", Capped + "\n", {1u << 30}, TCellBounds::Cap - 1},
      {"the last column with a limit", ManyColumns + "\n", std::vector<std::uint64_t>(31, 1),
       std::string::npos},
      {"the last column with a limit, over", ManyColumns.substr(0, 60) + "aa\n",
       std::vector<std::uint64_t>(31, 1), 61},
      {"a column far past the wanted", ManyColumns + "aaaa\n", std::vector<std::uint64_t>(31, 1),
       std::string::npos},
  };
  for (const TBoundCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<std::uint64_t> Limits;
    for (const std::uint64_t Units : Case.Limits)
      Limits.push_back(Advance(Units));
    const TCellBounds Bounds(TCellSums{&NarrowAndWide(), Flags, Limits.data()}, Limits.size());
    ASSERT_TRUE(Bounds.Usable);
    const std::size_t Expected = Case.Found == std::string::npos ? Case.Text.size() : Case.Found;
    for (const CellBounds::TFound& Found : FormsFound(Case.Text, Bounds))
      EXPECT_EQ(Found.Above, Expected);
  }
}

TEST(CellBounds, HasNoBoundsWhereTermsDoNotFit) {
  std::vector<std::uint64_t> Limits(3, Advance(10));
  TUnitTerms Huge = NarrowAndWide();
  Huge.Of['m'] = Advance(TCellBounds::MostTerm + 1);
  EXPECT_FALSE(TCellBounds(TCellSums{&Huge, Flags, Limits.data()}, 3).Usable);
  // A flag above a term's lowest bit could be set by a sum's carry.
  // Two terms of 0b100 add up to a flag of 0b1010.
  TUnitTerms Small;
  Small.Of.fill(0b100);
  Small.Of['\t'] = 0b1;
  EXPECT_FALSE(TCellBounds(TCellSums{&Small, 0b1010, Limits.data()}, 3).Usable);
  EXPECT_TRUE(TCellBounds(TCellSums{&Small, 0b11, Limits.data()}, 3).Usable);
  EXPECT_FALSE(
      TCellBounds(TCellSums{&NarrowAndWide(), Flags, Limits.data()}, TCellBounds::Columns).Usable);
  EXPECT_FALSE(TCellBounds(TCellSums{&NarrowAndWide(), Flags, nullptr}, 3).Usable);
}

// Random lines of ASCII, characters of two, three and four bytes, controls and every kind of
// break, under random limits and wanted columns: the forms agree, no row before the byte found
// holds a cell that matters, and in ASCII the row of the byte found holds one.
TEST(CellBounds, NeverPassesOverARowThatMatters) {
  const std::vector<std::string> Pieces = {"",        "a",  "0.5",      "Wide", "\"q",   "z y",
                                           "Zürich",  "ß",  "\xCC\x81", "中",   "😀",     "\t",
                                           "aaaaaaa", "WW", "Ā",        "ω",    "1,2,3", "ab"};
  const std::vector<std::string> Breaks = {"\n", "\r\n", "\r", "\n\r", "\n\n"};
  std::mt19937 Random(7);
  for (int Round = 0; Round < 400; ++Round) {
    const bool Ascii = Round % 2 == 0;
    std::string Text;
    const std::size_t Lines = 1 + Random() % 40;
    for (std::size_t Line = 0; Line < Lines; ++Line) {
      const std::size_t Fields = Random() % 40;
      for (std::size_t Field = 0; Field < Fields; ++Field) {
        if (Field > 0) Text += ',';
        const std::string& Piece = Pieces[Random() % (Ascii ? 6 : Pieces.size())];
        for (std::size_t Copies = Random() % 3; Copies > 0; --Copies)
          Text += Piece;
      }
      Text += Breaks[Random() % Breaks.size()];
    }
    const TUnitTerms& Terms = Round % 3 == 2 ? DistinctTerms() : NarrowAndWide();
    const std::size_t Wanted = 1 + Random() % (TCellBounds::Columns - 1);
    std::vector<std::uint64_t> Limits(Wanted);
    for (std::uint64_t& Limit : Limits)
      Limit = Advance(Random() % 200) | (Random() % 2 == 0 ? 0 : Random() % 0x100000);
    const TCellBounds Bounds(TCellSums{&Terms, Flags, Limits.data()}, Wanted);
    ASSERT_TRUE(Bounds.Usable);
    const std::vector<CellBounds::TFound> Forms = FormsFound(Text, Bounds);
    const std::size_t Found = Forms[0].Above;
    SCOPED_TRACE(testing::Message() << "round " << Round << ", found " << Found);
    for (const CellBounds::TFound& Other : Forms)
      ASSERT_EQ(Other, Forms[0]);
    // Where its line starts, and the lines before, a CR LF pair counted once.
    const std::size_t LineStart =
        Found == Text.size() ? Found : Text.find_last_of("\r\n", Found) + 1;
    std::size_t Ended = 0;
    for (std::size_t At = 0; At < LineStart; ++At)
      Ended += Text[At] == '\r' || (Text[At] == '\n' && (At == 0 || Text[At - 1] != '\r'));
    EXPECT_EQ(Forms[0].LineStart, LineStart);
    EXPECT_EQ(Forms[0].Lines, Ended);

    // Rows in turn, each with whether it ends before the byte found and whether it matters.
    std::size_t Start = 0;
    while (Start < Text.size()) {
      std::size_t End = Text.find_first_of("\r\n", Start);
      bool Matters = false;
      std::size_t Col = 0;
      for (std::size_t Cell = Start; Cell <= End; ++Col) {
        const std::size_t Comma = std::min(Text.find(',', Cell), End);
        if (Col < Wanted) {
          const std::uint64_t Sum = SumOfTerms(Text.data() + Cell, Comma - Cell, Terms);
          Matters |= (Sum & Flags) != 0 || Sum > Limits[Col];
        }
        Cell = Comma + 1;
      }
      if (End < Found) {
        ASSERT_FALSE(Matters) << "the row at byte " << Start << " is passed over";
      } else {
        if (Ascii) {
          EXPECT_TRUE(Matters) << "the row at byte " << Start << " does not matter";
        }
        break;
      }
      Start = End + 1;
    }
  }
}
