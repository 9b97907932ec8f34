#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/TextLines.h"

namespace {

// Text of Units units in the given form with the read-ahead its owner keeps after it, filled
// with 0x0A0A units so that a scan reading past the end would see line feeds.
template <typename Unit>
TTextBuffer BufferOf(const std::basic_string<Unit>& Text) {
  constexpr std::size_t ReadAhead = UnitScan::ReadAhead;
  TLargeBlock Block(Text.size() * sizeof(Unit) + ReadAhead);
  std::memcpy(Block.Get(), Text.data(), Text.size() * sizeof(Unit));
  std::memset(static_cast<char*>(Block.Get()) + Text.size() * sizeof(Unit), '\n', ReadAhead);
  return TTextBuffer(std::move(Block), 0, Text.size(),
                     sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16);
}

// The lines as the rules give them, one unit at a time.
template <typename Unit>
std::vector<std::basic_string<Unit>> ReferenceLines(std::basic_string<Unit> Text) {
  Text = Text.substr(0, Text.find(Unit(0)));
  std::vector<std::basic_string<Unit>> Lines;
  std::size_t Start = 0;
  for (std::size_t At = 0; At < Text.size(); ++At) {
    if (Text[At] != Unit('\r') && Text[At] != Unit('\n')) continue;
    Lines.push_back(Text.substr(Start, At - Start));
    if (Text[At] == Unit('\r') && At + 1 < Text.size() && Text[At + 1] == Unit('\n')) ++At;
    Start = At + 1;
  }
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

template <typename Unit>
std::basic_string<Unit> Of(TTextView View) {
  return {static_cast<const Unit*>(View.Data), View.Units};
}

// Lines of random length and break, many of them empty, with CR LF pairs, lone CRs and lone
// LFs put across and on both sides of block edges, ending in a CR.
template <typename Unit>
std::basic_string<Unit> MixedText(std::size_t Blocks, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::basic_string<Unit> Text;
  const auto Edge = [](std::size_t Block) { return Block * TTextLines::BlockUnits; };
  for (std::size_t Block = 1; Text.size() < Edge(Blocks); ++Block) {
    while (Text.size() + 40 < Edge(Block)) {
      Text.append(Random() % 3 == 0 ? 0 : Random() % 30, Unit('a' + Random() % 26));
      static const std::basic_string<Unit> Breaks[] = {
          {Unit('\n')}, {Unit('\r')}, {Unit('\r'), Unit('\n')}};
      Text += Breaks[Random() % 3];
    }
    Text.append(Edge(Block) - Text.size() - Block % 3, Unit('x'));
    Text += Block % 2 ? std::basic_string<Unit>{Unit('\r'), Unit('\n'), Unit('\r')}
                      : std::basic_string<Unit>{Unit('\n'), Unit('\n'), Unit('\r')};
  }
  return Text;
}

template <typename Unit>
void ExpectSameLines(const std::basic_string<Unit>& Text) {
  const auto Expected = ReferenceLines(Text);
  for (std::size_t Shares = 1; Shares <= 4; ++Shares) {
    SCOPED_TRACE(testing::Message() << Shares << " shares");
    const Parallel::TFixedShares Fixed(Shares);
    const TTextLines Lines(BufferOf(Text));
    ASSERT_EQ(Lines.Count(), Expected.size());
    for (std::size_t Index = 0; Index < Expected.size(); ++Index)
      ASSERT_EQ(Of<Unit>(Lines.Line(Index)), Expected[Index]) << "line " << Index;
    // Walking from any line on gives the lines that follow it.
    for (std::size_t First = 0; First < Expected.size(); First += 97) {
      std::size_t Next = First;
      Lines.ForEachLine(First, std::min(First + 300, Expected.size()),
                        [&](std::size_t Index, TTextView Line) {
                          ASSERT_EQ(Index, Next++);
                          ASSERT_EQ(Of<Unit>(Line), Expected[Index]) << "line " << Index;
                        });
      ASSERT_EQ(Next, std::min(First + 300, Expected.size()));
    }
  }
}

// Walking lines a stretch at a time: each stretch handed over starts at the next line and
// holds whole lines, which BreaksIn counts; the walk goes on after the lines the stretch's
// visitor says it took, and lines longer than a stretch come alone, in order, with their
// indices.
template <typename Unit>
void ExpectStretchesOfWholeLines(const std::basic_string<Unit>& Text) {
  const auto Expected = ReferenceLines(Text);
  const TTextLines Lines(BufferOf(Text));
  ASSERT_EQ(Lines.Count(), Expected.size());
  for (std::size_t First = 0; First < Expected.size(); First += 331) {
    const std::size_t Last = std::min(First + 9000, Expected.size());
    std::size_t Next = First;
    Lines.ForEachStretch(
        First, Last,
        [&](std::size_t Index, TTextView Stretch, std::size_t Most) {
          EXPECT_EQ(Index, Next);
          EXPECT_EQ(Most, Last - Index);
          const std::basic_string<Unit> Whole = Of<Unit>(Stretch);
          EXPECT_LE(Whole.size(), TTextLines::StretchUnits + 1);
          EXPECT_TRUE(Whole.back() == Unit('\n') || Whole.back() == Unit('\r'));
          const auto Held = ReferenceLines(Whole);
          EXPECT_FALSE(Held.empty());
          EXPECT_EQ(TTextLines::BreaksIn(Stretch), Held.size());
          const std::size_t Taken = std::min(Held.size(), Most);
          for (std::size_t Line = 0; Line < Taken; ++Line)
            EXPECT_EQ(Held[Line], Expected[Next + Line]) << "line " << Next + Line;
          Next += Taken;
          return Taken;
        },
        [&](std::size_t Index, TTextView Line) {
          ASSERT_EQ(Index, Next++);
          ASSERT_EQ(Of<Unit>(Line), Expected[Index]) << "line " << Index;
        });
    ASSERT_EQ(Next, Last);
  }
}

TEST(TextLines, WalksStretchesOfWholeLines) {
  ExpectStretchesOfWholeLines(MixedText<char>(9, 4));
  ExpectStretchesOfWholeLines(MixedText<char16_t>(9, 5));
  // Lines longer than a stretch are visited alone, and CR LF pairs at a stretch's end stay
  // whole.
  std::string Long(3 * TTextLines::StretchUnits, 'y');
  for (std::size_t Cut = TTextLines::StretchUnits - 3; Cut <= TTextLines::StretchUnits + 2; ++Cut)
    Long += std::string(Cut, 'a') + "\r\n" + std::string(5, 'b') + "\r";
  ExpectStretchesOfWholeLines(Long);
  ExpectStretchesOfWholeLines(std::string(3 * TTextLines::StretchUnits + 5, '\n'));
}

// Counting sixteen bytes at a time gives what counting one unit at a time gives, for runs of
// every length and start, in both forms, past 255 blocks of nothing but the unit counted too:
// commas, and units below 0x80 among units just above it and units whose low byte is ASCII.
TEST(UnitScan, CountsEveryMatch) {
  std::mt19937 Random(9);
  const auto Check = [&](auto Unit) {
    using TUnit = decltype(Unit);
    using TValue = std::make_unsigned_t<TUnit>;
    std::basic_string<TUnit> Text(5000, TUnit(','));
    const std::basic_string<TUnit> Others = {
        TUnit('a'), TUnit('\x7F'), static_cast<TUnit>(0x80), static_cast<TUnit>(0xFF),
        static_cast<TUnit>(sizeof(TUnit) == 1 ? 0xC3 : 0x0169)};
    for (std::size_t At = 0; At < Text.size(); ++At)
      if (At > 4200 && Random() % 3 == 0) Text[At] = Others[Random() % Others.size()];
    for (int Round = 0; Round < 300; ++Round) {
      const std::size_t First = Random() % Text.size();
      const std::size_t Last = First + Random() % (Text.size() - First + 1);
      ASSERT_EQ(UnitScan::Count(Text.data() + First, Text.data() + Last, TUnit(',')),
                static_cast<std::size_t>(
                    std::count(Text.begin() + First, Text.begin() + Last, TUnit(','))))
          << First << " to " << Last;
      ASSERT_EQ(UnitScan::CountAscii(Text.data() + First, Text.data() + Last),
                static_cast<std::size_t>(
                    std::count_if(Text.begin() + First, Text.begin() + Last,
                                  [](TUnit Value) { return static_cast<TValue>(Value) < 0x80; })))
          << First << " to " << Last;
    }
  };
  Check(char{});
  Check(char16_t{});
}

TEST(TextLines, AnyLineIsFoundAcrossBlocksInBothForms) {
  ExpectSameLines(MixedText<char>(7, 1));
  ExpectSameLines(MixedText<char16_t>(7, 2));
}

// Every unit a break: as many breaks in a block as it has units, which counting must hold.
TEST(TextLines, BlocksOfNothingButBreaks) {
  ExpectSameLines(std::string(3 * TTextLines::BlockUnits + 7, '\n'));
  ExpectSameLines(std::u16string(2 * TTextLines::BlockUnits + 3, u'\r'));
}

TEST(TextLines, NulInALaterBlockEndsTheText) {
  std::string Text = MixedText<char>(6, 3);
  Text[4 * TTextLines::BlockUnits + 100] = '\0';
  ExpectSameLines(Text);
  Text[2 * TTextLines::BlockUnits] = '\0';
  ExpectSameLines(Text);
}

TEST(TextLines, LinesLongerThanABlock) {
  std::u16string Text(3 * TTextLines::BlockUnits, u'y');
  Text += u"\r\n\r\n";
  Text.append(2 * TTextLines::BlockUnits + 5, u'z');
  ExpectSameLines(Text);
  // Their ends are found from the blocks' counts, also where the text ends in a break.
  ExpectSameLines(Text + u"\r\n");
  ExpectSameLines(std::string(5 * TTextLines::BlockUnits + 3, 'w') + "\r" +
                  std::string(TTextLines::BlockUnits * 2, 'v') + "\n\r");
}

}  // namespace
