#include <gtest/gtest.h>

#include <QStringDecoder>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/TextDecoding.h"

namespace {

// The UTF-8 DecodeFileText makes of Bytes, byte for byte (a text in UTF-8 form is to hold only
// well-formed UTF-8, which converting it to the toolkit's string type would hide).
std::string Decoded(const std::string& Bytes) {
  TFileBytes File;
  File.Block = TLargeBlock(Bytes.size() + DecodeSlack);
  std::memcpy(File.Block.Get(), Bytes.data(), Bytes.size());
  std::memset(static_cast<char*>(File.Block.Get()) + Bytes.size(), 0, DecodeSlack);
  File.Size = Bytes.size();
  const TTextBuffer Text = DecodeFileText(std::move(File));
  const TTextView View = Text.View(0, Text.Units());
  return View.Form == TTextForm::Utf8 ? std::string(View.Utf8()) : View.ToString().toStdString();
}

// What Qt's own decoder makes of UTF-8 after a byte-order mark, in UTF-8: the rule the repair
// keeps.
std::string QtDecoded(const std::string& Bytes) {
  QStringDecoder Decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  return QString(Decoder.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size()))))
      .toStdString();
}

// Bytes that start, continue and break off sequences of every length, at the edges of what is
// allowed after each lead byte (overlong forms, surrogates, values past U+10FFFF), and ASCII.
constexpr std::array<unsigned char, 20> Edges = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                                 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                                 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};

// Every sequence of up to three of those bytes after a mark, in shares cut at any byte: the
// repaired text is Qt's, each byte of an invalid sequence one U+FFFD.
TEST(Utf8Repair, EqualsQtsDecodingOfEveryShortSequence) {
  std::string Bytes;
  std::size_t Cases = 0;
  const auto Check = [&](const std::string& Tail) {
    const std::string File = "\xEF\xBB\xBF" + Tail;
    for (std::size_t Shares = 1; Shares <= 3; ++Shares) {
      const Parallel::TFixedShares Fixed(Shares);
      ASSERT_EQ(Decoded(File), QtDecoded(Tail))
          << testing::PrintToString(Tail) << ", " << Shares << " shares";
    }
    ++Cases;
  };
  Check("");
  for (const unsigned char A : Edges) {
    Check(std::string(1, static_cast<char>(A)));
    for (const unsigned char B : Edges) {
      Check(std::string{static_cast<char>(A), static_cast<char>(B)});
      for (const unsigned char C : Edges)
        Check(std::string{static_cast<char>(A), static_cast<char>(B), static_cast<char>(C)});
    }
  }
  EXPECT_EQ(Cases, 1 + Edges.size() * (1 + Edges.size() * (1 + Edges.size())));
}

// Longer texts of valid characters, invalid bytes and line breaks, cut into shares of every
// size, so that cuts fall inside characters and inside runs of invalid bytes.
TEST(Utf8Repair, EqualsQtsDecodingInAnyNumberOfShares) {
  std::mt19937 Random(24);
  const std::array<std::string, 10> Pieces = {
      "a",    "\n",       "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xFF", "\xE2\x82", "\x80",     "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  for (int Round = 0; Round < 400; ++Round) {
    std::string Tail;
    for (unsigned Count = Random() % 12; Count > 0; --Count)
      Tail += Pieces[Random() % Pieces.size()];
    for (std::size_t Shares = 1; Shares <= 7; ++Shares) {
      const Parallel::TFixedShares Fixed(Shares);
      ASSERT_EQ(Decoded("\xEF\xBB\xBF" + Tail), QtDecoded(Tail))
          << testing::PrintToString(Tail) << ", " << Shares << " shares";
    }
  }
}

// Windows-1252 as the reader maps it, for text that is not UTF-8 (see CodePage.h).
QString Windows1252(const std::string& Bytes) {
  static constexpr std::array<char16_t, 32> High = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString Text;
  for (const char Value : Bytes) {
    const auto Unit = static_cast<unsigned char>(Value);
    Text += QChar(Unit >= 0x80 && Unit < 0xA0 ? High[Unit - 0x80] : char16_t{Unit});
  }
  return Text;
}

// Without a mark, text is UTF-8 exactly when Qt finds no error in it, wherever the sequences
// fall among the sixteen-byte blocks the check reads.
TEST(Utf8Check, TellsUtf8FromWindows1252AsQtDoes) {
  // One share: the cuts between shares are the repair tests' part; this one has many texts.
  const Parallel::TFixedShares Fixed(1);
  const auto Check = [](const std::string& Tail) {
    for (const std::size_t Before : {0, 14, 15})
      for (const std::size_t After : {0, 2}) {
        const std::string Text = std::string(Before, 'a') + Tail + std::string(After, 'z');
        QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString AsUtf8 =
            Decoder.decode(QByteArrayView(Text.data(), static_cast<qsizetype>(Text.size())));
        ASSERT_EQ(Decoded(Text), (Decoder.hasError() ? Windows1252(Text) : AsUtf8).toStdString())
            << testing::PrintToString(Text);
      }
  };
  for (const unsigned char A : Edges) {
    Check(std::string(1, static_cast<char>(A)));
    for (const unsigned char B : Edges) {
      Check(std::string{static_cast<char>(A), static_cast<char>(B)});
      for (const unsigned char C : Edges)
        for (const unsigned char D : {0x41, 0x80, 0xBF})
          Check(std::string{static_cast<char>(A), static_cast<char>(B), static_cast<char>(C),
                            static_cast<char>(D)});
    }
  }
}

// A long text is checked in stretches and repaired one byte at a time only where it is not
// well-formed: invalid bytes on both sides of the stretches' edges and far from them.
TEST(Utf8Repair, RepairsLongTextsAroundTheEdgesOfWhatIsChecked) {
  std::string Tail;
  while (Tail.size() < 50'000)
    Tail += "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80,\n";
  for (const std::size_t At : {std::size_t{5}, std::size_t{16383}, std::size_t{16384},
                               std::size_t{16385}, std::size_t{32768 + 2}, std::size_t{49'990}})
    Tail[At] = '\xFF';
  Tail.insert(16384 - 2, "\xE2\x82");  // cut short just before an edge
  for (std::size_t Shares = 1; Shares <= 4; ++Shares) {
    const Parallel::TFixedShares Fixed(Shares);
    ASSERT_EQ(Decoded("\xEF\xBB\xBF" + Tail), QtDecoded(Tail)) << Shares << " shares";
  }
}

// Repaired where the bytes are: mostly valid texts with runs of invalid bytes, among them runs
// of continuation bytes that a cut between shares moves past, so that a share may be empty and
// the text of the one before it reach past the next one whole.
TEST(Utf8Repair, RepairsWhereTheBytesAreAcrossShares) {
  std::mt19937 Random(27);
  for (int Round = 0; Round < 300; ++Round) {
    std::string Tail;
    while (Tail.size() < 40 + Random() % 400) {
      const unsigned Kind = Random() % 10;
      if (Kind == 0)
        Tail.append(1 + Random() % 40, '\x80');
      else if (Kind == 1)
        Tail += "\xFF";
      else if (Kind == 2)
        Tail += "\xE2\x82\xAC";
      else
        Tail.append(1 + Random() % 30, static_cast<char>('a' + Random() % 26));
    }
    for (std::size_t Shares = 2; Shares <= 8; Shares += 3) {
      const Parallel::TFixedShares Fixed(Shares);
      ASSERT_EQ(Decoded("\xEF\xBB\xBF" + Tail), QtDecoded(Tail))
          << testing::PrintToString(Tail) << ", " << Shares << " shares";
    }
  }
}

#if !defined(_WIN32)
// Windows-1252 is decoded where the bytes are as well: every byte value, in shares.
TEST(Windows1252, DecodesEveryByteWhereTheBytesAreInAnyNumberOfShares) {
  std::mt19937 Random(52);
  for (int Round = 0; Round < 200; ++Round) {
    std::string Text;
    for (unsigned Count = 20 + Random() % 600; Count > 0; --Count)
      Text += Random() % 4 == 0 ? static_cast<char>(0x80 + Random() % 128)
                                : static_cast<char>(0x20 + Random() % 0x5F);
    Text += "\xFF";  // never UTF-8
    for (std::size_t Shares = 1; Shares <= 7; Shares += 2) {
      const Parallel::TFixedShares Fixed(Shares);
      ASSERT_EQ(Decoded(Text), Windows1252(Text).toStdString())
          << testing::PrintToString(Text) << ", " << Shares << " shares";
    }
  }
}
#endif

// Valid UTF-8 after a mark is kept as it is, a mark inside the text included.
TEST(Utf8Repair, LeavesValidTextAsItIs) {
  const std::string Text = "a,\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xEF\xBB\xBFz";
  EXPECT_EQ(Decoded("\xEF\xBB\xBF" + Text), Text);
}

}  // namespace

namespace {

// Every form of the UTF-8 check the processor runs, beside the scalar one that defines it.
std::vector<bool> Utf8CheckForms(const std::string& Text) {
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Text.data());
  std::vector<bool> Forms{IsWellFormedUtf8Scalar(Bytes, Text.size()),
                          IsWellFormedUtf8(Bytes, Text.size())};
#if defined(ZELK_SSE2)
  Forms.push_back(IsWellFormedUtf8Sse2(Bytes, Text.size()));
#endif
#if defined(ZELK_AVX512)
  if (Avx512::Runs()) Forms.push_back(IsWellFormedUtf8Avx512(Bytes, Text.size()));
#endif
  return Forms;
}

}  // namespace

// Each kind of well-formed and ill-formed sequence, at every offset across the 16- and 64-byte
// blocks of the vector forms, with and without ASCII after it, and random mixes of them: every
// form answers as the scalar one does.
TEST(Utf8Check, EveryFormAgreesWithTheScalarOne) {
  const std::vector<std::pair<std::string, bool>> Sequences = {
      {"\xC3\xA9", true},
      {"\xE4\xB8\xAD", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\x80", false},
      {"\xBF", false},
      {"\xC0\x80", false},
      {"\xC1\xBF", false},
      {"\xC2", false},
      {"\xE0\x80\x80", false},
      {"\xE0\x9F\xBF", false},
      {"\xED\xA0\x80", false},
      {"\xF0\x80\x80\x80", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE4\xB8", false},
      {"\xF0\x9F\x98", false},
      {"\xC3\x41", false},
      {"\xE4\x41\xAD", false},
      {"\xC3\xA9\xA9", false},
  };
  for (const auto& [Sequence, WellFormed] : Sequences) {
    for (std::size_t Offset = 0; Offset < 140; ++Offset) {
      for (const std::size_t After : {0u, 5u}) {
        const std::string Text = std::string(Offset, 'a') + Sequence + std::string(After, 'b');
        for (const bool Form : Utf8CheckForms(Text))
          ASSERT_EQ(Form, WellFormed) << "sequence at byte " << Offset << ", " << After << " after";
      }
    }
  }
  std::mt19937 Random(11);
  for (int Round = 0; Round < 3000; ++Round) {
    std::string Text;
    const std::size_t Pieces = Random() % 60;
    for (std::size_t Piece = 0; Piece < Pieces; ++Piece) {
      if (Random() % 4 == 0) {
        Text += Sequences[Random() % Sequences.size()].first;
      } else {
        Text += std::string(Random() % 20, 'x');
      }
    }
    const std::vector<bool> Forms = Utf8CheckForms(Text);
    for (const bool Form : Forms)
      ASSERT_EQ(Form, Forms[0]) << "round " << Round;
  }
}
