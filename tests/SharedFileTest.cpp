// The program only reads its data file, into memory of its own: whatever another program then
// does to the file, that program goes on at once and the grid keeps what it read.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <string>

#include "import/CsvLoader.h"
#include "tests/TestFiles.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

constexpr int LineCount = 300'000;

std::string LineText(int Index) {
  return "row " + std::to_string(Index) + ",alpha,\"be,ta\",gamma delta epsilon zeta eta theta";
}

// Well above the size at which a file might be worth mapping rather than reading.
std::string LargeFile() {
  std::string Bytes;
  for (int Index = 0; Index < LineCount; ++Index)
    Bytes += LineText(Index) + "\n";
  return Bytes;
}

bool IsMapped(const QString& Path) {
  QFile Maps(QStringLiteral("/proc/self/maps"));
  if (!Maps.open(QIODevice::ReadOnly)) return false;
  return Maps.readAll().contains(QFileInfo(Path).canonicalFilePath().toUtf8());
}

struct TOtherProgram {
  const char* Name;
  const char* Script;  // run by sh with the shown file as $0 and another file as $1
};

class AnotherProgram : public testing::TestWithParam<TOtherProgram> {};

TEST_P(AnotherProgram, ChangesTheShownFileAtOnceAndTheGridKeepsWhatItRead) {
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", LargeFile());
  const QString Other = Dir.Write("other.csv", "x,y\nz\n");
  TStringGrid Grid;
  LoadCsvIntoGrid(Path, Grid);
  EXPECT_FALSE(IsMapped(Path));

  // Nothing of ours stands in its way: a program that waited on us would not be done in time.
  QProcess Program;
  Program.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QString::fromLatin1(GetParam().Script), Path, Other});
  ASSERT_TRUE(Program.waitForFinished(10'000)) << "still waiting";
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.exitCode(), 0) << Program.readAllStandardError().toStdString();
  EXPECT_LT(QFileInfo(Path).size(), 100);

  ASSERT_EQ(Grid.RowCount(), LineCount + 1);
  for (const int Index : {0, 1, LineCount / 2, LineCount - 1}) {
    EXPECT_EQ(Grid.Cells(0, Index + 1).toStdString(), "row " + std::to_string(Index));
    EXPECT_EQ(Grid.Cells(3, Index + 1).toStdString(), "ta");
  }
}

const TOtherProgram OtherPrograms[] = {
    {"ShellEmptiesIt", ": > \"$0\""},
    {"TruncateEmptiesIt", "truncate -s 0 \"$0\""},
    {"CopyWritesOverIt", "cp \"$1\" \"$0\""},
};

INSTANTIATE_TEST_SUITE_P(All, AnotherProgram, testing::ValuesIn(OtherPrograms),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
