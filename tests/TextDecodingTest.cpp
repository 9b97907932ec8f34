#include <gtest/gtest.h>

#include <QStringDecoder>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/TextDecoding.h"

namespace {

// The text DecodeFileText makes of Bytes, as the toolkit's string type.
QString Decoded(const std::string& Bytes) {
  TFileBytes File;
  File.Block = TLargeBlock(Bytes.size() + DecodeSlack);
  std::memcpy(File.Block.Get(), Bytes.data(), Bytes.size());
  std::memset(static_cast<char*>(File.Block.Get()) + Bytes.size(), 0, DecodeSlack);
  File.Size = Bytes.size();
  const TTextBuffer Text = DecodeFileText(std::move(File));
  return Text.View(0, Text.Units()).ToString();
}

// What Qt's own decoder makes of UTF-8 after a byte-order mark: the rule the repair keeps.
QString QtDecoded(const std::string& Bytes) {
  QStringDecoder Decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  return Decoder.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
}

// Bytes that start, continue and break off sequences of every length, at the edges of what is
// allowed after each lead byte (overlong forms, surrogates, values past U+10FFFF), and ASCII.
constexpr std::array<unsigned char, 19> Edges = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                                 0xC0, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF,
                                                 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};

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

// Valid UTF-8 after a mark is kept as it is, a mark inside the text included.
TEST(Utf8Repair, LeavesValidTextAsItIs) {
  const std::string Text = "a,\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xEF\xBB\xBFz";
  EXPECT_EQ(Decoded("\xEF\xBB\xBF" + Text), u"a,é€\U0001F600\r\n\uFEFFz"_qs);
}

}  // namespace
