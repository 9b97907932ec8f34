// Regular files whose content is hostile: a load shows them by the rules or refuses them
// with a clear message, on every system.

#include <gtest/gtest.h>

#include <QByteArrayView>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "tests/HostileFile.h"
#include "tests/support/CsvReference.h"

namespace {

using HostileFiles::HostileFile;

// Regular files whose content is hostile. Lines says how many lines the rules find, when the
// case is small enough to say so by hand; the reference gives every cell.

std::string RandomBytes(unsigned Seed, std::size_t Size, bool WithNuls) {
  // The generator is seeded with Seed, so each random case yields the same bytes on every run and
  // system, and a failing case can be rerun exactly.
  std::mt19937 Random(Seed);
  std::string Bytes(Size, '\0');
  // Each byte is the low eight bits of a draw; without WithNuls a zero is drawn again, so the
  // string keeps its full Size but holds no NUL.
  for (char& Byte : Bytes)
    do
      Byte = static_cast<char>(Random() & 0xFF);
    while (!WithNuls && Byte == '\0');
  return Bytes;
}

// Concatenates Piece Times times, e.g. Repeat("\r\n", 3000) gives 6000 bytes; zero Times gives
// empty text.
std::string Repeat(std::string_view Piece, int Times) {
  std::string Bytes;
  for (int I = 0; I < Times; ++I)
    Bytes += Piece;
  return Bytes;
}

struct TContentCase {
  const char* Name;
  std::string Bytes;
  // Left empty for the random cases, whose line count is left to the reference alone.
  std::optional<int> Lines;
  friend void PrintTo(const TContentCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// The fixture supplies a grid already holding an earlier load, which a refused load must leave
// unchanged.
class HostileContent : public HostileFile, public testing::WithParamInterface<TContentCase> {};

TEST_P(HostileContent, IsShownByTheRulesOrRefused) {
  const TContentCase& Case = GetParam();
  // The hand-written count is checked against the reference's own split first, so a wrong
  // expectation fails here instead of being blamed on the loader; OnlyLfCr, for one, expects 3001
  // lines from 3000 pairs.
  if (Case.Lines) {
    const QString Decoded = CsvReference::Decode(
        QByteArrayView(Case.Bytes.data(), static_cast<qsizetype>(Case.Bytes.size())));
    ASSERT_EQ(CsvReference::SplitLines(Decoded).size(), *Case.Lines);
  }
  ExpectShownByTheRules(Dir.Write("zelk.csv", Case.Bytes), Case.Bytes);
}

// The last case has (1 << 16) + 1 bytes after its mark, leaving one odd byte; test names come from
// each case's Name.
INSTANTIATE_TEST_SUITE_P(
    All, HostileContent,
    testing::Values(
        TContentCase{"Utf8BomOnly", "\xEF\xBB\xBF", 0},
        TContentCase{"Utf16LEBomOnly", "\xFF\xFE", 0},
        TContentCase{"Utf16BEBomOnly", "\xFE\xFF", 0},
        TContentCase{"Nuls", std::string(4096, '\0'), 0},
        TContentCase{"NulsAfterUtf16Bom", "\xFF\xFE" + std::string(4096, '\0'), 0},
        TContentCase{"OnlyCommas", std::string(5000, ','), 1},
        TContentCase{"OnlyQuotes", std::string(5000, '"'), 1},
        TContentCase{"OnlyLf", std::string(3000, '\n'), 3000},
        TContentCase{"OnlyCr", std::string(3000, '\r'), 3000},
        TContentCase{"OnlyCrLf", Repeat("\r\n", 3000), 3000},
        TContentCase{"OnlyLfCr", Repeat("\n\r", 3000), 3001},
        TContentCase{"CommasOnEveryLine", Repeat(",,,\n,\n,,,,,,,,\n", 500), 1500},
        TContentCase{"QuotesOnEveryLine", Repeat("\"\"\"\n\"\n\",\"\n", 500), 1500},
        TContentCase{"RandomBinary", RandomBytes(1, 1 << 16, true), std::nullopt},
        TContentCase{"RandomBinaryWithoutNuls", RandomBytes(2, 1 << 16, false), std::nullopt},
        TContentCase{"RandomUtf8BomAndBinary", "\xEF\xBB\xBF" + RandomBytes(3, 1 << 16, false),
                     std::nullopt},
        TContentCase{"RandomUtf16LE", "\xFF\xFE" + RandomBytes(4, 1 << 16, true), std::nullopt},
        TContentCase{"RandomUtf16BE", "\xFE\xFF" + RandomBytes(5, (1 << 16) + 1, true),
                     std::nullopt}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
