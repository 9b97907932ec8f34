#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "toolkit/text/Errors.h"
#include "toolkit/text/StringList.h"
#include "toolkit/text/SystemPath.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {

struct TPathCase {
  const char* Name;
  QByteArray Bytes;
  QString Shown;  // as a person is to read it
  friend void PrintTo(const TPathCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class SystemPaths : public testing::TestWithParam<TPathCase> {};

// Every path the system gives comes back to it as the same bytes, whatever they hold.
TEST_P(SystemPaths, ComeBackAsTheSameBytes) {
  const TPathCase& Case = GetParam();
  const QString Text = PathFromSystem(Case.Bytes);
  EXPECT_EQ(PathToSystem(Text), Case.Bytes);
  EXPECT_EQ(PathToShow(Text), Case.Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SystemPaths,
    testing::Values(TPathCase{"Ascii", "/opt/zelk/ZelkGrid", "/opt/zelk/ZelkGrid"},
                    TPathCase{"Utf8", "/home/\xC3\xBC\xE2\x82\xAC/\xF0\x9F\x98\x80", "/home/ü€/😀"},
                    TPathCase{"Latin1Folder", "/data/d\xFF\xFE/zelk.csv",
                              "/data/d\uFFFD\uFFFD/zelk.csv"},
                    TPathCase{"CutSequence", "/a\xE2\x82/b", "/a\uFFFD\uFFFD/b"},
                    TPathCase{"Surrogate", "/x\xED\xA0\x80", "/x\uFFFD\uFFFD\uFFFD"},
                    TPathCase{"Overlong", "/\xC0\xAF", "/\uFFFD\uFFFD"},
                    TPathCase{"AllHighBytes", "\x80\xBF\xF5\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<TPathCase>& Info) { return Info.param.Name; });

#if !defined(_WIN32)

// A folder whose name is not UTF-8, made on another system or by a program that did not care:
// its file is read as it is, and an error names it as far as it can be shown.
TEST(SystemPaths, FolderNamedInBytesThatAreNotText) {
  QTemporaryDir Scratch;
  const QByteArray Folder = QFile::encodeName(Scratch.path()) + "/d\xFF\xFE";
  ASSERT_EQ(mkdir(Folder.constData(), 0755), 0);
  const QByteArray File = Folder + "/zelk.csv";
  FILE* Out = std::fopen(File.constData(), "w");
  ASSERT_NE(Out, nullptr);
  std::fputs("a,b\nc,d\n", Out);
  std::fclose(Out);

  TStringList Lines;
  Lines.LoadFromFile(PathFromSystem(File));
  EXPECT_EQ(Lines.Count(), 2);
  EXPECT_EQ(Lines.Strings(1), "c,d");

  const QString Missing = PathFromSystem(Folder + "/gone.csv");
  try {
    Lines.LoadFromFile(Missing);
    ADD_FAILURE() << "no error";
  } catch (const EFileOpenError& Error) {
    EXPECT_EQ(Error.Message(), QStringLiteral("Cannot open file \"%1/d\uFFFD\uFFFD/gone.csv\". "
                                              "No such file or directory")
                                   .arg(Scratch.path()));
  }
  unlink(File.constData());
  rmdir(Folder.constData());
}

#endif

}  // namespace
