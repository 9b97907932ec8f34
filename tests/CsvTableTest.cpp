#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "import/CsvTable.h"
#include "tests/support/DistinctTerms.h"
#include "toolkit/text/UnitSums.h"

// Walking a table's rows splits whole stretches of lines at once and may add up each cell's
// terms on the way; what it hands over must be what splitting each line alone gives, the sums
// what adding up each cell's characters gives, and a row may be left out only when none of its
// sums matters.

namespace {

template <typename Unit>
TTextBuffer BufferOf(const std::basic_string<Unit>& Text) {
  // Read-ahead of line feeds: a scan that reads past the end would see breaks there.
  TLargeBlock Block(Text.size() * sizeof(Unit) + UnitScan::ReadAhead);
  std::memcpy(Block.Get(), Text.data(), Text.size() * sizeof(Unit));
  std::memset(static_cast<char*>(Block.Get()) + Text.size() * sizeof(Unit), '\n',
              UnitScan::ReadAhead);
  return TTextBuffer(std::move(Block), 0, Text.size(),
                     sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16);
}

std::u16string Utf16Of(const std::string& Utf8) {
  std::u16string Text;
  for (std::size_t At = 0; At < Utf8.size();) {
    const auto Lead = static_cast<unsigned char>(Utf8[At]);
    const std::size_t Length = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
    char32_t Char = Length == 1 ? Lead : Lead & (0x7F >> Length);
    for (std::size_t Next = 1; Next < Length; ++Next)
      Char = (Char << 6) | (static_cast<unsigned char>(Utf8[At + Next]) & 0x3F);
    if (Char > 0xFFFF) {
      Text += static_cast<char16_t>(0xD800 + ((Char - 0x10000) >> 10));
      Text += static_cast<char16_t>(0xDC00 + ((Char - 0x10000) & 0x3FF));
    } else {
      Text += static_cast<char16_t>(Char);
    }
    At += Length;
  }
  return Text;
}

// The sum of Terms over a cell, a character at a time.
template <typename Unit>
std::uint64_t SumOf(const Unit* Cell, std::size_t Units, const TUnitTerms& Terms) {
  const auto Term = [&Terms](char32_t Char, std::size_t UnitCount) {
    if (Char < TUnitTerms::Beyond) return Terms.Of[Char];
    if (Char <= 0xFFFF && Terms.Pages[Char >> 8]) return (*Terms.Pages[Char >> 8])[Char & 0xFF];
    return UnitCount * Terms.Of[TUnitTerms::Beyond];
  };
  std::uint64_t Sum = 0;
  for (std::size_t At = 0; At < Units;) {
    if constexpr (sizeof(Unit) == 2) {
      const char16_t Value = Cell[At++];
      Sum += Value >= 0xD800 && Value <= 0xDFFF ? Terms.Of[TUnitTerms::Beyond] : Term(Value, 1);
      continue;
    }
    const auto Lead = static_cast<unsigned char>(Cell[At]);
    const std::size_t Length = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
    char32_t Char = Length == 1 ? Lead : Lead & (0x7F >> Length);
    for (std::size_t Next = 1; Next < Length; ++Next)
      Char = (Char << 6) | (static_cast<unsigned char>(Cell[At + Next]) & 0x3F);
    Sum += Term(Char, Length);
    At += Length;
  }
  return Sum;
}

// Lines of random fields, among them empty ones, quotes, characters of one to four UTF-8 bytes,
// lines longer than a stretch and lines that end right at a stretch's edge, with every kind of
// break.
std::string MixedLines(unsigned Seed) {
  std::mt19937 Random(Seed);
  const std::vector<std::string> Pieces = {
      "", "a", "0.5", "\"q, r\"", "Zürich", "Ωμέγα", "中文", "文中", "😀", "x y", "\"", "Ā", "ß"};
  const std::vector<std::string> Breaks = {"\n", "\r\n", "\r", "\n\r", "\n\n"};
  std::string Text;
  while (Text.size() < 5 * TTextLines::StretchUnits) {
    const std::size_t Fields = Random() % 16;
    for (std::size_t Field = 0; Field < Fields; ++Field) {
      if (Field > 0) Text += ',';
      Text += Pieces[Random() % Pieces.size()];
    }
    if (Random() % 40 == 0) Text += std::string(TTextLines::StretchUnits + Random() % 64, 'w');
    if (Random() % 7 == 0) Text += ',';
    Text += Breaks[Random() % Breaks.size()];
  }
  return Text;
}

struct TWalked {
  std::size_t Row;
  std::vector<std::u16string> Cells;
  std::vector<std::uint64_t> Sums;
};

class TRecorder final : public TRowVisitor {  // NOLINT(cppcoreguidelines-virtual-class-destructor)
 public:
  TRecorder(std::span<TTextView> Cells, TCellSums Summing) : Views(Cells), Asked(Summing) {}
  void Row(std::size_t Row, std::size_t Count, const std::uint64_t* Sums) override {
    TWalked Walked{Row, {}, {}};
    for (std::size_t Cell = 0; Cell < Count; ++Cell) {
      Walked.Cells.push_back(Views[Cell].ToString().toStdU16String());
      if (Sums) Walked.Sums.push_back(Sums[Cell]);
    }
    Rows.push_back(std::move(Walked));
  }
  TCellSums Summing() const noexcept override { return Asked; }
  std::vector<TWalked> Rows;

 private:
  std::span<TTextView> Views;
  TCellSums Asked;
};

template <typename Unit>
void ExpectWalksAsLinesSplitAlone(const std::basic_string<Unit>& Text) {
  const TUnitTerms& Terms = DistinctTerms();
  for (const std::size_t Fields : {1u, 3u, 11u}) {
    const TCsvTable Table(TTextLines(BufferOf(Text)), Fields);
    // Limits that some cells of the first columns pass and others do not.
    std::vector<std::uint64_t> Limits(Fields, std::uint64_t{0x70} << 20);
    Limits[0] = std::uint64_t{0x300} << 20;
    // Shapes the walk puts in, of cells whose sums did not matter: with digits not folded, a
    // cell of one of them has the same sum, so the same rows come and with the same sums.
    std::vector<TTextShapes> Shapes(Fields);
    // No sums; every sum matters; sums judged by limits; the same with shapes.
    for (const int Mode : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << Fields << " fields, mode " << Mode);
      const TCellSums Summing =
          Mode == 0 ? TCellSums{}
                    : TCellSums{&Terms, 0xFFFFF, Mode >= 2 ? Limits.data() : nullptr,
                                Mode == 3 ? Shapes.data() : nullptr, false};
      for (std::size_t First = 0; First < Table.Rows(); First += 173) {
        const std::size_t Last = std::min(Table.Rows(), First + 700);
        std::vector<TTextView> Views(Fields + 2);
        TRecorder Recorder(Views, Summing);
        Table.ForEachRow(First, Last, Views, Recorder);
        std::size_t Next = 0;
        for (std::size_t Row = First; Row < Last; ++Row) {
          std::size_t Read = 0;
          std::vector<TTextView> Alone(Fields);
          const std::size_t Count = Table.RowCells(Row, Alone, Read);
          if (Count == 0) continue;
          bool Matters = Mode < 2;
          std::vector<std::uint64_t> Sums;
          for (std::size_t Cell = 0; Cell < Count; ++Cell) {
            Sums.push_back(
                SumOf(static_cast<const Unit*>(Alone[Cell].Data), Alone[Cell].Units, Terms));
            Matters |= (Sums.back() & 0xFFFFF) != 0 || Sums.back() > Limits[Cell];
          }
          // A line longer than a stretch comes alone, unsummed and unjudged.
          const bool Long = Read > TTextLines::StretchUnits;
          if (!Matters && !Long) continue;
          ASSERT_LT(Next, Recorder.Rows.size()) << "row " << Row;
          const TWalked& Walked = Recorder.Rows[Next++];
          ASSERT_EQ(Walked.Row, Row);
          ASSERT_EQ(Walked.Cells.size(), Count) << "row " << Row;
          for (std::size_t Cell = 0; Cell < Count; ++Cell) {
            EXPECT_EQ(Walked.Cells[Cell], Alone[Cell].ToString().toStdU16String())
                << "row " << Row << " cell " << Cell;
            if (Mode > 0 && !Long) {
              EXPECT_EQ(Walked.Sums.at(Cell), Sums[Cell]) << "row " << Row;
            }
          }
        }
        EXPECT_EQ(Next, Recorder.Rows.size()) << "rows visited beyond those that matter";
      }
    }
  }
}

TEST(CsvTable, WalkingRowsSplitsAndSumsAsEachLineAlone) {
  for (unsigned Seed = 1; Seed <= 3; ++Seed) {
    const std::string Text = MixedLines(Seed);
    ExpectWalksAsLinesSplitAlone(Text);
    ExpectWalksAsLinesSplitAlone(Utf16Of(Text));
  }
}

// Rows passed over for their cells' sums count toward the walk's rows like any other: a walk
// that ends among them visits no row past its last, and one that starts among them numbers
// the rows it visits from its first.
TEST(CsvTable, PassingOverRowsKeepsToTheWalksRows) {
  std::string Text;
  for (int Row = 0; Row < 60; ++Row)
    Text += Row % 5 == 4 ? "aaaaaa,b\n" : "a,b\r\n";
  const TCsvTable Table(TTextLines(BufferOf(Text)), 2);
  const std::vector<std::uint64_t> Limits(2, std::uint64_t{100} << 20);  // 'a' counts 98
  const TCellSums Summing{&DistinctTerms(), 0xFFFFF, Limits.data()};
  for (std::size_t First = 0; First < 12; ++First) {
    for (std::size_t Last = First; Last <= 60; ++Last) {
      std::vector<TTextView> Views(2);
      TRecorder Recorder(Views, Summing);
      Table.ForEachRow(First, Last, Views, Recorder);
      std::vector<std::size_t> Visited, Expected;
      for (const TWalked& Walked : Recorder.Rows)
        Visited.push_back(Walked.Row);
      for (std::size_t Row = First; Row < Last; ++Row)
        if (Row % 5 == 4) Expected.push_back(Row);
      ASSERT_EQ(Visited, Expected) << "rows " << First << " to " << Last;
    }
  }
}

// Running sums of each form, and the sum of each prefix alone, against adding up each prefix a
// character at a time, with runs of ASCII long and short between other characters, and every
// length up to a few blocks.
TEST(UnitSums, RunningSumsAreThoseOfEachPrefix) {
  const TUnitTerms& Terms = DistinctTerms();
  const std::string Text = "plain ASCII, then Zürich; Ωμέγα and ß, 中文 😀 \"quoted\" Ā" +
                           std::string(40, 'x') + "é" + std::string(7, 'y') + "ŉ";
  std::vector<std::size_t> Cuts;  // character boundaries
  for (std::size_t At = 0; At <= Text.size(); ++At)
    if (At == Text.size() || (static_cast<unsigned char>(Text[At]) & 0xC0) != 0x80)
      Cuts.push_back(At);
  std::vector<std::uint64_t> Out(Text.size() + 1);
  RunningSums(Text.data(), Text.size(), Terms, Out.data());
  for (const std::size_t Cut : Cuts) {
    EXPECT_EQ(Out[Cut], SumOf(Text.data(), Cut, Terms)) << "after byte " << Cut;
    EXPECT_EQ(SumOfTerms(Text.data(), Cut, Terms), Out[Cut]) << "alone, after byte " << Cut;
  }
  const std::u16string Wide = Utf16Of(Text);
  Out.assign(Wide.size() + 1, 0);
  RunningSums(Wide.data(), Wide.size(), Terms, Out.data());
  for (std::size_t Cut = 0; Cut <= Wide.size(); ++Cut) {
    EXPECT_EQ(Out[Cut], SumOf(Wide.data(), Cut, Terms)) << "after unit " << Cut;
    EXPECT_EQ(SumOfTerms(Wide.data(), Cut, Terms), Out[Cut]) << "alone, after unit " << Cut;
  }
}

}  // namespace
