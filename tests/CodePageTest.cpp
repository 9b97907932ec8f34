#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "tests/CodePageTexts.h"
#include "toolkit/text/CodePage.h"
#include "toolkit/text/Parallel.h"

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
