// Small files of each shape the benchmark measures, loaded by the real loader: the grid must
// be what the plain reference of the rules gives. The benchmark's own generator stays out of
// the tests; each shape is made again here, a few KB of it.

#include <gtest/gtest.h>

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "import/CsvLoader.h"
#include "tests/TestFiles.h"
#include "tests/support/CsvReference.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

// Any text of the shape will do: the reference says what the grid must hold for it.
using TRandom = std::mt19937;

template <std::size_t N>
std::string_view Pick(TRandom& Random, const std::array<std::string_view, N>& Pool) {
  return Pool[Random() % N];
}

std::string Padded(std::uint32_t Value, std::size_t Width) {
  std::string Digits = std::to_string(Value);
  if (Digits.size() < Width) Digits.insert(0, Width - Digits.size(), '0');
  return Digits;
}

std::string Letters(TRandom& Random, std::uint32_t Count) {
  static constexpr std::string_view Alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string Text;
  for (std::uint32_t K = 0; K < Count; ++K)
    Text += Alphabet[Random() % Alphabet.size()];
  return Text;
}

// The words of the typical line's text fields, in one script or several.
struct TWords {
  std::array<std::string_view, 4> Names, Towns, Words, Statuses;
};

constexpr TWords Latin = {{"Anna", "Jürgen", "Łukasz", "Zoë"},
                          {"Berlin, DE", "Łódź, PL", "São Paulo, BR", "Genève, CH"},
                          {"red", "café", "pack of 6", "naïve"},
                          {"open", "paid", "on hold", "shipped"}};
constexpr TWords GreekCyrillic = {{"Ελένη", "Дмитрий", "Γιώργος", "Ольга"},
                                  {"Αθήνα, GR", "Москва, RU", "Київ, UA", "Λευκωσία, CY"},
                                  {"κόκκινο", "синий", "набор из 6", "εύθραυστο"},
                                  {"ανοιχτή", "оплачен", "возвращён", "ακυρωμένη"}};
constexpr TWords Cjk = {{"志明", "花子", "민준", "欧阳"},
                        {"北京, CN", "東京, JP", "서울, KR", "名古屋, JP"},
                        {"红色", "新しい", "세일", "六件装"},
                        {"已付款", "発送済み", "保留中", "已取消"}};

// A header and Lines lines of the typical 13 fields, quoted towns and descriptions among them;
// each text field is taken from Other OtherInFour times in four.
std::string Typical(int Lines, const TWords& Other, std::uint32_t OtherInFour,
                    std::string_view Break = "\n") {
  TRandom Random(5);
  auto Text = [&](auto Member) {
    return Pick(Random, (Random() % 4 < OtherInFour ? Other : Latin).*Member);
  };
  std::string File = "id,code,date,time,first_name,last_name,city,amount,qty,description,status,";
  File += "currency,ratio";
  File += Break;
  for (int Line = 1; Line <= Lines; ++Line) {
    File += std::to_string(Line) + ',' + Letters(Random, 6) + ",2024-" +
            Padded(1 + Random() % 12, 2) + '-' + Padded(1 + Random() % 28, 2) + ',' +
            Padded(Random() % 24, 2) + ':' + Padded(Random() % 60, 2) + ":00,";
    File += std::string(Text(&TWords::Names)) + ',' + std::string(Text(&TWords::Names)) + ",\"" +
            std::string(Text(&TWords::Towns)) + "\"," + std::to_string(Random() % 10000) + '.' +
            Padded(Random() % 100, 2) + ',' + std::to_string(1 + Random() % 12) + ",\"" +
            std::string(Text(&TWords::Words)) + ", " + std::string(Text(&TWords::Words)) + "\"," +
            std::string(Text(&TWords::Statuses)) + ",EUR,0." + Padded(Random() % 10000, 4);
    File += Break;
  }
  return File;
}

// A short header, then one line of fields of 1 to 9 characters; EndBreak ends it.
std::string OneLongLine(std::size_t Length, std::string_view EndBreak) {
  TRandom Random(7);
  std::string Line;
  while (Line.size() < Length)
    Line += (Line.empty() ? "" : ",") + Letters(Random, 1 + Random() % 9);
  Line.resize(Length);
  return "a,b,c\n" + Line + std::string(EndBreak);
}

struct TShapeCase {
  const char* Name;
  std::function<std::string()> Make;
  // What the rules find in the file. A comma between quotes still separates fields: the typical
  // second line has 15, its town's and its two words' commas among them.
  int Lines, Fields;
  friend void PrintTo(const TShapeCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

const TShapeCase Shapes[] = {
    {"Typical", [] { return Typical(40, Latin, 0); }, 41, 15},
    {"TypicalCrLf", [] { return Typical(40, Latin, 0, "\r\n"); }, 41, 15},
    {"TypicalUtf16Le",
     [] { return Utf16Bytes(QString::fromStdString(Typical(40, Latin, 0)), false); }, 41, 15},
    {"FourByteLines",
     [] {
       TRandom Random(1);
       std::string File;
       for (int Line = 0; Line < 1000; ++Line)
         File.append({static_cast<char>('0' + Random() % 10), ',',
                      static_cast<char>('0' + Random() % 10), '\n'});
       return File;
     },
     1000, 2},
    {"NineteenByteLines",
     [] {
       TRandom Random(2);
       std::string File;
       for (int Line = 0; Line < 200; ++Line)
         File += Padded(Random() % 24, 2) + ':' + Padded(Random() % 60, 2) + ':' +
                 Padded(Random() % 60, 2) + '.' + Padded(Random() % 1000, 3) + ',' +
                 Padded(10 + Random() % 90, 2) + '.' + Padded(Random() % 100, 2) + '\n';
       return File;
     },
     200, 2},
    {"EmptyLines", [] { return std::string(4000, '\n'); }, 4000, 1},
    {"ThousandFields",
     [] {
       TRandom Random(3);
       std::string File;
       for (int Line = 0; Line < 4; ++Line) {
         for (int Field = 0; Field < 1000; ++Field)
           File += (Field ? "," : "") + Letters(Random, Random() % 3);
         File += '\n';
       }
       return File;
     },
     4, 1000},
    {"OneLongLine", [] { return OneLongLine(8000, "\n"); }, 2, 0},
    {"OneLongLineWithoutBreak", [] { return OneLongLine(8000, ""); }, 2, 0},
    {"HalfGreekAndCyrillic", [] { return Typical(40, GreekCyrillic, 2); }, 41, 15},
    {"Cjk", [] { return Typical(40, Cjk, 4); }, 41, 15},
};

class FileShapes : public testing::TestWithParam<TShapeCase> {};

TEST_P(FileShapes, LoadAsTheRulesSay) {
  const TShapeCase& Case = GetParam();
  const std::string Bytes = Case.Make();
  const CsvReference::TLoad Expected =
      CsvReference::Load(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
  ASSERT_EQ(Expected.LineCount, Case.Lines) << "the file is not of its shape";
  // The long line's field count is whatever its commas make it.
  if (Case.Fields) {
    ASSERT_EQ(Expected.ExpectedFields, Case.Fields) << "the file is not of its shape";
  }
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", Bytes);
  // Whole, and cut in three shares as large files are, so that the cuts fall in the shape.
  for (const std::size_t Shares : {1, 3}) {
    const Parallel::TFixedShares Fixed(Shares);
    TStringGrid Grid;
    const auto Before = CsvReference::TGridSnapshot::Take(Grid, 40, 8);
    LoadCsvIntoGrid(Path, Grid);
    EXPECT_EQ(CsvReference::CheckLoaded(Grid, Expected, Before), "") << Shares << " shares";
  }
}

INSTANTIATE_TEST_SUITE_P(All, FileShapes, testing::ValuesIn(Shapes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
