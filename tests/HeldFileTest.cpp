// A large file is shown in place rather than copied. Whatever another program then does to
// it, what was loaded stays as it was loaded, and the other program is not held up for long.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>
#include <string>
#include <system_error>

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

TEST(HeldFile, TruncatedByAnotherProgramWhileShownStaysWhole) {
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", LargeFile());
  TStringList List;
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

TEST(HeldFile, OneThatAnotherProgramWritesIsReadInstead) {
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", LargeFile());
  QFile Writer(Path);
  ASSERT_TRUE(Writer.open(QIODevice::WriteOnly | QIODevice::Append));
  TStringList List;
  List.LoadFromFile(Path);
  EXPECT_FALSE(IsMapped(Path));
  ExpectWhole(List);
}

// Should the system take the lease back before the content is copied (it waits 45 s by
// default), a file cut short under the mapping reads as empty rather than end the program.
TEST(HeldFile, CutShortAfterTheLeaseIsGoneReadsAsEmpty) {
  TScratchDir Dir;
  const QString Path = Dir.Write("zelk.csv", LargeFile());
  TStringList List;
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
