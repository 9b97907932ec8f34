#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/CodePageTexts.h"
#include "toolkit/text/CodePage.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/SingleByteText.h"

namespace {

using namespace std::string_view_literals;

std::string Decoded(unsigned CodePage, std::string_view Bytes) {
  TFileBytes File;
  File.Block = TLargeBlock(Bytes.size() + 16);
  std::memcpy(File.Block.Get(), Bytes.data(), Bytes.size());
  File.Size = Bytes.size();
  const TTextBuffer Text = DecodeCodePage(CodePage, std::move(File));
  return std::string(Text.View(0, Text.Units()).Utf8());
}

class CodePages : public testing::TestWithParam<TCodePageText> {};

// However the text is cut into shares for the cores, no character is cut in two.
TEST_P(CodePages, DecodeToTheirUtf8InAnyNumberOfShares) {
  const TCodePageText& Text = GetParam();
  for (std::size_t Shares = 1; Shares <= 7; ++Shares) {
    const Parallel::TFixedShares Fixed(Shares);
    EXPECT_EQ(Decoded(Text.CodePage, Text.Bytes), Text.Utf8) << Shares << " shares";
  }
}

// Every code page is the system's on Windows; elsewhere only Windows-1252 can be decoded.
#if defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(All, CodePages, testing::ValuesIn(CodePageTexts),
                         [](const auto& Info) { return std::to_string(Info.param.CodePage); });
#else
INSTANTIATE_TEST_SUITE_P(All, CodePages, testing::Values(CodePageTexts[0]),
                         [](const auto& Info) { return std::to_string(Info.param.CodePage); });
#endif

// Bytes 0x80 to 0x9F as characters of three bytes in UTF-8 (U+2000 on) but 0x83, of two
// (U+0192), and 0xA0 on as the Latin-1 characters of their value, of two: as Windows-1252 is.
TByteTable ShapedLikeWindows1252() {
  TByteTable Table;
  for (char32_t Byte = 0x80; Byte <= 0xFF; ++Byte) {
    const char32_t Code = Byte >= 0xA0 ? Byte : Byte == 0x83 ? 0x192 : 0x2000 + Byte;
    auto& Utf8 = Table.Utf8[Byte - 0x80];
    if (Code < 0x800) {
      Utf8 = {static_cast<char>(0xC0 | (Code >> 6)), static_cast<char>(0x80 | (Code & 0x3F))};
      Table.Length[Byte - 0x80] = 2;
    } else {
      Utf8 = {static_cast<char>(0xE0 | (Code >> 12)),
              static_cast<char>(0x80 | ((Code >> 6) & 0x3F)),
              static_cast<char>(0x80 | (Code & 0x3F))};
      Table.Length[Byte - 0x80] = 3;
    }
  }
  return Table;
}

// Random runs of ASCII, of Latin-1 letters and of bytes of three in UTF-8, cut at every length
// up to 300: every form writes the scalar form's text and counts its extra bytes alike.
TEST(SingleByteText, EveryFormWritesWhatTheScalarOneWrites) {
  const TByteTable Table = ShapedLikeWindows1252();
  std::mt19937 Random(5);
  for (int Round = 0; Round < 2000; ++Round) {
    std::string Bytes;
    const std::size_t Size = Random() % 300;
    const unsigned Kind = Random() % 4;  // none beyond ASCII, Latin-1 only, mixed, dense
    while (Bytes.size() < Size) {
      const unsigned Roll = Random() % 100;
      if (Kind == 0 || Roll < (Kind == 3 ? 20u : 90u))
        Bytes += static_cast<char>(Random() % 0x80);
      else if (Kind == 1 || Roll < 97)
        Bytes += static_cast<char>(0xA0 + Random() % 0x60);
      else
        Bytes += static_cast<char>(0x80 + Random() % 0x20);
    }
    const auto* Data = reinterpret_cast<const unsigned char*>(Bytes.data());
    std::vector<char> Scalar(SingleByteText::MostUtf8(Size));
    const std::size_t Length = SingleByteText::ToUtf8Scalar(Data, Size, Table, Scalar.data());
    ASSERT_EQ(SingleByteText::ExtraScalar(Data, Size, Table), Length - Size);
#if defined(ZELK_AVX512)
    if (Avx512::RunsVbmi()) {
      SCOPED_TRACE(testing::Message() << "round " << Round << ", " << Size << " bytes");
      std::vector<char> Vbmi(SingleByteText::MostUtf8(Size));
      ASSERT_EQ(SingleByteText::ToUtf8Vbmi(Data, Size, Table, Vbmi.data()), Length);
      ASSERT_EQ(std::string_view(Vbmi.data(), Length), std::string_view(Scalar.data(), Length));
      ASSERT_EQ(SingleByteText::ExtraVbmi(Data, Size, Table), Length - Size);
    }
#endif
  }
  // The scalar form is the table's text: Latin-1 in two bytes, 0x80 in three.
  const std::string_view Bytes = "Z\xFCrich \x80,\x83\n";
  std::vector<char> Text(SingleByteText::MostUtf8(Bytes.size()));
  const std::size_t Length = SingleByteText::ToUtf8Scalar(
      reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(), Table, Text.data());
  EXPECT_EQ(std::string_view(Text.data(), Length), "Z\u00FCrich \u2080,\u0192\n");
}

#if defined(_WIN32)

struct TLoneLeadCase {
  const char* Name;
  unsigned CodePage;
  std::string_view Bytes;
  std::string_view Utf8;
  friend void PrintTo(const TLoneLeadCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class LoneLeadBytes : public testing::TestWithParam<TLoneLeadCase> {};

// A lead byte with no second byte after it stands for one unknown character; the byte after it
// (which the system would swallow as the second byte of that character) is kept.
TEST_P(LoneLeadBytes, BecomeReplacementCharactersAndLoseNothing) {
  const TLoneLeadCase& Case = GetParam();
  EXPECT_EQ(Decoded(Case.CodePage, Case.Bytes), Case.Utf8);
}

INSTANTIATE_TEST_SUITE_P(
    All, LoneLeadBytes,
    testing::Values(TLoneLeadCase{"BeforeLineBreaks", 932, "\x81\r\n\x93\n", "\uFFFD\r\n\uFFFD\n"},
                    TLoneLeadCase{"BeforeACommaAndAQuote", 936, "\xB1,\xB1\"x", "\uFFFD,\uFFFD\"x"},
                    TLoneLeadCase{"BeforeAByteNoCharacterEndsIn", 949, "\xB0[\xB0\x7F",
                                  "\uFFFD[\uFFFD\x7F"},
                    TLoneLeadCase{"BeforeANul", 950, "\xA4\0x"sv, "\uFFFD\0x"sv},
                    TLoneLeadCase{"AtTheEnd", 932, "a\x81", "a\uFFFD"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

#endif

}  // namespace
