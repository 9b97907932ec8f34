// A large file is shown in place rather than copied. Whatever another program then does to
// it, what was loaded stays as it was loaded, and the other program is not held up for long.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/TestFiles.h"
#include "toolkit/text/LeasedFile.h"
#include "toolkit/text/StringList.h"

namespace {

constexpr int LineCount = 300'000;

std::string LineText(int Index) {
  return "row " + std::to_string(Index) + ",alpha,\"be,ta\",gamma delta epsilon zeta eta theta";
}

// Large enough to be shown in place.
std::string LargeFile() {
  std::string Bytes;
  for (int Index = 0; Index < LineCount; ++Index)
    Bytes += LineText(Index) + "\n";
  EXPECT_GE(Bytes.size(), TLeasedFiles::MapFrom);
  return Bytes;
}

bool IsMapped(const QString& Path) {
  QFile Maps(QStringLiteral("/proc/self/maps"));
  if (!Maps.open(QIODevice::ReadOnly)) return false;
  return Maps.readAll().contains(QFileInfo(Path).canonicalFilePath().toUtf8());
}

void ExpectWhole(const TStringList& List) {
  ASSERT_EQ(List.Count(), LineCount);
  for (const int Index : {0, 1, LineCount / 2, LineCount - 1})
    EXPECT_EQ(List.Strings(Index).toStdString(), LineText(Index)) << "line " << Index;
}

// Every form of text is decoded from a shown file as from a read one (which a file open for
// writing is); the forms that must be changed in place get memory of their own.
struct TShownCase {
  const char* Name;
  std::function<std::string()> Bytes;  // at least MapFrom of them
  bool StaysShown;
  friend void PrintTo(const TShownCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

std::string Utf8Lines() {
  std::string Text;
  for (int Index = 0; Text.size() < TLeasedFiles::MapFrom; ++Index)
    Text += "r" + std::to_string(Index) + ",Zürich,\"Ελένη, Пётр\",東京\r\n";
  return Text;
}

// The same lines in UTF-16, mark first; built a unit at a time only for the swap.
std::string Utf16Lines(bool BigEndian) {
  const std::u16string Text = QString::fromStdString(Utf8Lines()).toStdU16String();
  std::string Bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
  Bytes.reserve(2 + Text.size() * 2);
  for (const char16_t Unit : Text) {
    const char High = static_cast<char>(Unit >> 8), Low = static_cast<char>(Unit & 0xFF);
    Bytes += BigEndian ? High : Low;
    Bytes += BigEndian ? Low : High;
  }
  return Bytes;
}

const TShownCase ShownCases[] = {
    // The slack after the text lies past the file's last page, with no break before it.
    {"EndingOnAPageEdge",
     [] {
       std::string Text = Utf8Lines();
       Text.resize((Text.size() / 4096 + 1) * 4096, 'x');
       return Text;
     },
     true},
    {"Utf8WithMark", [] { return "\xEF\xBB\xBF" + Utf8Lines(); }, true},
    {"NulPartway",
     [] {
       std::string Text = Utf8Lines();
       Text[Text.find('\n', Text.size() / 2) + 1] = '\0';
       return Text;
     },
     true},
    {"Utf16LittleEndian", [] { return Utf16Lines(false); }, true},
    {"Utf16OddByte", [] { return Utf16Lines(false) + "!"; }, false},
    {"Utf16BigEndian", [] { return Utf16Lines(true); }, false},
    {"Windows1252", [] { return Utf8Lines() + "caf\xE9\n"; }, false},
};

std::string_view AsBytes(TTextView Line) {
  return {static_cast<const char*>(Line.Data), Line.Units * (Line.Form == TTextForm::Utf8 ? 1 : 2)};
}

class ShownFile : public testing::TestWithParam<TShownCase> {};

TEST_P(ShownFile, ReadsAsTheSameFileRead) {
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", GetParam().Bytes());
  ASSERT_GE(QFileInfo(Path).size(), static_cast<qint64>(TLeasedFiles::MapFrom));
  TStringList Shown;
  Shown.LoadFromFile(Path);
  EXPECT_EQ(IsMapped(Path), GetParam().StaysShown);

  QFile Writer(Path);
  ASSERT_TRUE(Writer.open(QIODevice::WriteOnly | QIODevice::Append));
  TStringList Read;
  Read.LoadFromFile(Path);
  ASSERT_EQ(Shown.Count(), Read.Count());
  // Walked in order: finding each line on its own would scan its block every time.
  std::vector<std::string_view> Expected;
  Read.Lines().ForEachLine(0, Read.Lines().Count(),
                           [&](std::size_t, TTextView Line) { Expected.push_back(AsBytes(Line)); });
  std::size_t Differing = 0;
  Shown.Lines().ForEachLine(0, Shown.Lines().Count(), [&](std::size_t Index, TTextView Line) {
    if (AsBytes(Line) != Expected[Index] && Differing++ == 0) ADD_FAILURE() << "line " << Index;
  });
  EXPECT_EQ(Differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(All, ShownFile, testing::ValuesIn(ShownCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A large file beside the test, and a list to load it into.
class HeldFile : public testing::Test {
 protected:
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", LargeFile());
  TStringList List;
};

TEST_F(HeldFile, TruncatedByAnotherProgramWhileShownStaysWhole) {
  List.LoadFromFile(Path);
  ASSERT_TRUE(IsMapped(Path));

  // The truncation waits until the content is our own, then goes on.
  QProcess Truncate;
  Truncate.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral(": > \"$0\""), Path});
  ASSERT_TRUE(Truncate.waitForFinished(30'000));
  EXPECT_EQ(Truncate.exitCode(), 0) << Truncate.readAllStandardError().toStdString();
  EXPECT_EQ(QFileInfo(Path).size(), 0);
  EXPECT_FALSE(IsMapped(Path));
  ExpectWhole(List);
}

TEST_F(HeldFile, OneThatAnotherProgramWritesIsReadInstead) {
  QFile Writer(Path);
  ASSERT_TRUE(Writer.open(QIODevice::WriteOnly | QIODevice::Append));
  List.LoadFromFile(Path);
  EXPECT_FALSE(IsMapped(Path));
  ExpectWhole(List);
}

// Should the system take the lease back before the content is copied (it waits 45 s by
// default), a file cut short under the mapping reads as empty rather than end the program.
TEST_F(HeldFile, CutShortAfterTheLeaseIsGoneReadsAsEmpty) {
  List.LoadFromFile(Path);
  ASSERT_TRUE(IsMapped(Path));
  // As the system would: the lease is ended on the descriptor that holds it.
  const QString Target = QFileInfo(Path).canonicalFilePath();
  int Released = 0;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code Error;
    if (std::filesystem::read_symlink(Entry.path(), Error) != Target.toStdString()) continue;
    const int Descriptor = std::stoi(Entry.path().filename().string());
    if (fcntl(Descriptor, F_GETLEASE) == F_RDLCK && fcntl(Descriptor, F_SETLEASE, F_UNLCK) == 0)
      ++Released;
  }
  ASSERT_EQ(Released, 1);
  ASSERT_EQ(truncate(QFile::encodeName(Path).constData(), 0), 0);

  ASSERT_EQ(List.Count(), LineCount);
  EXPECT_TRUE(List.Strings(LineCount - 1).isEmpty());
  EXPECT_TRUE(List.Strings(1).isEmpty());
}

}  // namespace
