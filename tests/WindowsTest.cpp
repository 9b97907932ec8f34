// What only the Windows program has: share modes, Windows paths, the executable's name and the
// system's own text measurement.
#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QVersionNumber>
#include <cstdio>
#include <string>
#include <vector>

#include "import/CsvLoader.h"
#include "tests/SystemTexts.h"
#include "tests/TestFiles.h"
#include "toolkit/text/Errors.h"
#include "toolkit/widgets/Application.h"
#include "ui/Unit1.h"

namespace {

// A header row and two data rows, each ended by CR LF, with non-ASCII letters in UTF-8; the tests
// expect four grid rows when it loads.
const char SampleCsv[] = "Name,City\r\nM\xC3\xBCller,Z\xC3\xBCrich\r\nNovak,Brno\r\n";

// Everything of a grid that a press may change.
QStringList StateOf(const TStringGrid& Grid) {
  // The four counts come first, so a change in size or in the fixed parts shows even where the
  // cells match.
  QStringList State{QString::number(Grid.ColCount()), QString::number(Grid.RowCount()),
                    QString::number(Grid.FixedCols()), QString::number(Grid.FixedRows())};
  for (int Col = 0; Col < Grid.ColCount(); ++Col)
    State << QString::number(Grid.ColWidths(Col));
  // Rows run through RowCount inclusive and columns to 31 whatever ColCount is, so text left in
  // cells beyond the counts is compared too.
  for (int Row = 0; Row <= Grid.RowCount(); ++Row)
    for (int Col = 0; Col < 31; ++Col)
      State << Grid.Cells(Col, Row);
  return State;
}

// Another Windows process that holds a file open until the object goes.
class THolder {
 public:
  // Under load Wine has been seen to refuse the other process's open once, for a reason not
  // yet found; it is tried again a few times, and what the process said each time is kept.
  THolder(const QString& Mode, const QString& Path) {
    // The loop ends at the first attempt that holds or after five; if none holds, Held stays false
    // and the test stops with Said as its message.
    for (int Attempt = 0; Attempt < 5 && !Held; ++Attempt) {
      if (Attempt > 0) {
        // Before a retry, the previous process must end so its whole error output can be read and
        // the same QProcess started again.
        Process.waitForFinished(-1);
        Said += QString::fromLocal8Bit(Process.readAllStandardError());
        QThread::msleep(200);
      }
      Process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelk_hold_file.exe"),
                    {Mode, QDir::toNativeSeparators(Path)});
      // Waits until a whole line has come or the process closes its output; in that case readLine
      // gives no "held" and the attempt counts as failed.
      while (Process.waitForReadyRead(-1) && !Process.canReadLine()) {
      }
      // Only a first line that is exactly "held" once trimmed counts as holding.
      Held = Process.readLine().trimmed() == "held";
    }
  }
  // Closes the other process's input and waits without limit for it to end, so the destructor
  // blocks for as long as that process runs.
  ~THolder() {
    Process.closeWriteChannel();
    Process.waitForFinished(-1);
  }
  // Copying is deleted, so each holder owns its one process.
  THolder(const THolder&) = delete;
  THolder& operator=(const THolder&) = delete;
  bool Held = false;
  QString Said;  // what the other process wrote to its error output before it held the file

 private:
  QProcess Process;
};

struct TShareCase {
  const char* Name;
  const char* Mode;    // how the other process holds zelk.csv
  bool PressSucceeds;  // else: the sharing violation is reported and the grid kept
  // Lets gtest print a case by its Name instead of by its bytes.
  friend void PrintTo(const TShareCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class SharedFile : public testing::TestWithParam<TShareCase> {
 protected:
  // A file left from an earlier run is removed first, and the form must be shown and exposed
  // before a click can reach its button.
  void SetUp() override {
    QFile::remove(Path());
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }
  void TearDown() override { QFile::remove(Path()); }
  // zelk.csv lies in the folder of the executable named by Application.ExeName.
  static QString Path() {
    return QFileInfo(Application.ExeName()).absoluteDir().filePath("zelk.csv");
  }
  // Truncates first; true only if the file opened and every byte was written.
  static bool Write(const std::string& Bytes) {
    QFile File(Path());
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(Bytes.data(), static_cast<qint64>(Bytes.size())) ==
               static_cast<qint64>(Bytes.size());
  }
  // The reports of one real click on Fill Grid.
  std::vector<QString> Press() {
    std::vector<QString> Reports;
    // Reports are collected for this one click only; the reporter that was set before is put back
    // afterwards.
    TErrorReporter Previous = Application.SetErrorReporter(
        [&](const TErrorReport& Report) { Reports.push_back(Report.Text); });
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    Application.SetErrorReporter(std::move(Previous));
    return Reports;
  }

  TForm1 Form;
};

// Rule 1 of the reading: the file cannot be read while another program holds it open for
// writing; readers do not stand in each other's way.
TEST_P(SharedFile, PressFollowsTheOtherProgramsShareMode) {
  const TShareCase& Case = GetParam();
  // A first good load with no reports gives the grid known content for comparison if the later
  // press fails.
  ASSERT_TRUE(Write("a,b\r\nc,d\r\n"));
  ASSERT_TRUE(Press().empty());
  const QStringList Before = StateOf(*Form.StringGrid1);
  // The file then changes to the sample, so a second press that succeeds shows in the cells.
  ASSERT_TRUE(Write(SampleCsv));

  // The holder lives to the end of the test, so the second press happens while the other process
  // holds the file.
  THolder Other(Case.Mode, Path());
  ASSERT_TRUE(Other.Held) << Other.Said.toStdString();
  // What the other process said is printed even when it held, to record retries that finally
  // worked.
  if (!Other.Said.isEmpty()) std::fprintf(stderr, "other process: %s\n", qPrintable(Other.Said));
  const std::vector<QString> Reports = Press();
  if (Case.PressSucceeds) {
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(Form.StringGrid1->Cells(0, 2), QString::fromUtf8("M\xC3\xBCller"));
    EXPECT_EQ(Form.StringGrid1->RowCount(), 4);
  } else {
    ASSERT_EQ(Reports.size(), 1u);
    // The expected text is built from the path with native separators and SystemText for the
    // sharing-violation code, so it follows the system's own wording.
    EXPECT_EQ(Reports.front(),
              QStringLiteral("Cannot open file \"%1\". %2.")
                  .arg(QDir::toNativeSeparators(Path()), SystemText(ERROR_SHARING_VIOLATION)));
    // A refused press must leave everything StateOf records unchanged.
    EXPECT_EQ(StateOf(*Form.StringGrid1), Before);
  }
}

// The name function makes the test names end in Writer and Reader.
INSTANTIATE_TEST_SUITE_P(Holders, SharedFile,
                         testing::Values(TShareCase{"Writer", "write", false},
                                         TShareCase{"Reader", "read", true}),
                         [](const testing::TestParamInfo<TShareCase>& Info) {
                           return std::string(Info.param.Name);
                         });

struct TPathCase {
  const char* Name;
  QStringList Folders;  // below a scratch folder
};

class WindowsPath : public testing::TestWithParam<TPathCase> {};

TEST_P(WindowsPath, Loads) {
  TScratchDir Dir;
  const QString Folder = Dir.Path(GetParam().Folders.join(u'/'));
  // Every level of the folder chain is made, including the long case's six levels.
  ASSERT_TRUE(QDir().mkpath(Folder));
  // The file name itself has a space and non-ASCII letters, and is handed over with backslashes.
  const QString Path = QDir::toNativeSeparators(Folder + QStringLiteral("/zelk \u00e9t\u00e9.csv"));
  {
    // The inner scope closes the file, so the bytes are written out and the handle let go before
    // the load.
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(SampleCsv);
  }
  TStringGrid Grid;
  // The load goes straight into a bare grid, with no form around it.
  LoadCsvIntoGrid(Path, Grid);
  EXPECT_EQ(Grid.RowCount(), 4);
  EXPECT_EQ(Grid.Cells(1, 2), QString::fromUtf8("Z\xC3\xBCrich"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPath,
    testing::Values(TPathCase{"NonAsciiLetters",
                              {QString::fromUtf8("Z\xC3\xBCrich \xC3\x86r\xC3\xB8"),
                               QString::fromUtf8("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
                                                 "\xE6\x97\xA5\xE6\x9C\xAC")}},
                    TPathCase{"LongerThan260Characters", QStringList(6, QString(50, u'd'))}),
    [](const testing::TestParamInfo<TPathCase>& Info) { return std::string(Info.param.Name); });

// Checks that the long case's full path, file name included, really passes 260 characters; six
// folders of 50 characters with their separators do that alone.
TEST(WindowsPath, TheLongCaseIsLongerThan260Characters) {
  TScratchDir Dir;
  EXPECT_GT(Dir.Path(QStringList(6, QString(50, u'd')).join(u'/') + "/zelk.csv").size(), 260);
}

TEST(WindowsApplication, ExeNameIsTheSystemsFullPathOfTheProgram) {
  // 32768 wide characters covers the longest path the system allows; the resize then trims to the
  // count GetModuleFileNameW returns.
  std::wstring Module(32768, L'\0');
  Module.resize(GetModuleFileNameW(nullptr, Module.data(), static_cast<DWORD>(Module.size())));
  const QString ExeName = Application.ExeName();
  EXPECT_EQ(ExeName, QString::fromStdWString(Module));
  // A full path with a drive letter and backslashes, ending in the test program's own name.
  EXPECT_TRUE(ExeName.contains(QRegularExpression(R"(^[A-Za-z]:\\.+\\zelk_ui_tests\.exe$)")))
      << ExeName.toStdString();
}

struct TTitleCase {
  const char* ExeName;
  const char* Title;
};

class WindowsTitle : public testing::TestWithParam<TTitleCase> {};

TEST_P(WindowsTitle, ComesFromTheExecutablesName) {
  EXPECT_EQ(TExecutable::TitleOf(QString::fromUtf8(GetParam().ExeName)), GetParam().Title);
}

// The expected titles keep the text before the first dot, the first letter as it stands and the
// rest in lower case: FiLLgRID.bin.EXE gives Fillgrid, while zelkgrid.exe stays zelkgrid.
INSTANTIATE_TEST_SUITE_P(Names, WindowsTitle,
                         testing::Values(TTitleCase{R"(C:\Program Files\Zelk\ZelkGrid.exe)",
                                                    "Zelkgrid"},
                                         TTitleCase{R"(Z:\zelk.d\FiLLgRID.bin.EXE)", "Fillgrid"},
                                         TTitleCase{R"(\\server\share\zelkgrid.exe)", "zelkgrid"}));

// Width of Text as the system measures it in Face at Pixels; the face it used into Used.
int SystemWidth(const QString& Face, int Pixels, const QString& Text, QString& Used) {
  const HDC Screen = GetDC(nullptr);
  // A negative height asks for the character height in pixels, not the cell height.
  const HFONT Font = CreateFontW(-Pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH, reinterpret_cast<const wchar_t*>(Face.utf16()));
  const HGDIOBJ Old = SelectObject(Screen, Font);
  wchar_t Name[LF_FACESIZE] = {};
  // The face actually selected is read back, since the system may substitute another when the
  // asked one is missing.
  GetTextFaceW(Screen, LF_FACESIZE, Name);
  Used = QString::fromWCharArray(Name);
  SIZE Size{};
  GetTextExtentPoint32W(Screen, reinterpret_cast<const wchar_t*>(Text.utf16()),
                        static_cast<int>(Text.size()), &Size);
  // Our font is taken out of the device context before it is deleted, and the screen context is
  // released last.
  SelectObject(Screen, Old);
  DeleteObject(Font);
  ReleaseDC(nullptr, Screen);
  return Size.cx;
}

TEST(WindowsFont, TheFormIsDrawnInTahomaAt11Pixels) {
  TForm1 Form;
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  for (const QWidget* Widget :
       {static_cast<const QWidget*>(&Form), static_cast<const QWidget*>(Form.StringGrid1->View()),
        static_cast<const QWidget*>(Form.Button1)}) {
    // QFontInfo gives the font actually resolved, not only the one asked for.
    const QFontInfo Used(Widget->font());
    EXPECT_EQ(Used.family(), "Tahoma") << Widget->metaObject()->className();
    EXPECT_EQ(Used.pixelSize(), 11) << Widget->metaObject()->className();
  }
}

class WindowsTextWidth : public testing::TestWithParam<QString> {};

// The grid measures as the system does in the same font, so fitted columns are as wide as on
// the designer's machine.
TEST_P(WindowsTextWidth, IsTheSystemsWidthInTahoma) {
  TForm1 Form;
  QString Face;
  // The face is asserted, so a fallback font cannot turn the width comparison into one between two
  // different fonts.
  const int Expected = SystemWidth("Tahoma", 11, GetParam(), Face);
  ASSERT_EQ(Face, "Tahoma");
  EXPECT_EQ(Form.StringGrid1->Canvas().TextWidth(GetParam()), Expected);
}

// The texts mix wide and narrow letters, pairs often kerned, ligature pairs and non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(Texts, WindowsTextWidth,
                         testing::Values(QStringLiteral("Fill Grid"), QStringLiteral("Name"),
                                         QString::fromUtf8("M\xC3\xBCller, Z\xC3\xBCrich"),
                                         QStringLiteral("WWWWWW iiiiiiii"),
                                         QStringLiteral("AVAVAV fi fl 333")));

// What Explorer shows under Properties, Details: the program's name, description and the
// project's version.
TEST(WindowsProgram, CarriesItsVersion) {
  const std::wstring Path = QDir::toNativeSeparators(QStringLiteral(ZELK_PROGRAM)).toStdWString();
  DWORD Unused = 0;
  // A size of 0 means the program has no version resource.
  const DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Unused);
  ASSERT_GT(Size, 0u) << "no version resource in " << ZELK_PROGRAM;
  std::vector<char> Info(Size);
  ASSERT_TRUE(GetFileVersionInfoW(Path.c_str(), 0, Size, Info.data()));
  const auto Text = [&](const wchar_t* Name) {
    // Only the string table under this one language and code page key is read.
    const std::wstring Key = std::wstring(L"\\StringFileInfo\\040904B0\\") + Name;
    void* Value = nullptr;
    UINT Length = 0;
    // A missing value gives an empty string, so the equality checks fail instead of reading a null
    // pointer.
    if (!VerQueryValueW(Info.data(), Key.c_str(), &Value, &Length)) return QString();
    return QString::fromWCharArray(static_cast<const wchar_t*>(Value));
  };
  EXPECT_EQ(Text(L"ProductName"), QStringLiteral("ZelkGrid"));
  EXPECT_EQ(Text(L"OriginalFilename"), QStringLiteral("ZelkGrid.exe"));
  EXPECT_EQ(Text(L"ProductVersion"), QStringLiteral(ZELK_VERSION));
  EXPECT_EQ(Text(L"FileVersion"), QStringLiteral(ZELK_VERSION));
  EXPECT_FALSE(Text(L"FileDescription").isEmpty());

  void* Fixed = nullptr;
  UINT Length = 0;
  // The root key gives the fixed block of binary version numbers.
  ASSERT_TRUE(VerQueryValueW(Info.data(), L"\\", &Fixed, &Length));
  const auto* Numbers = static_cast<const VS_FIXEDFILEINFO*>(Fixed);
  const QVersionNumber Version = QVersionNumber::fromString(QStringLiteral(ZELK_VERSION));
  // Each most-significant dword holds major in its high word and minor in its low word: version
  // 2.7 expects 2 and 7, for file and product alike.
  for (const DWORD Both : {Numbers->dwFileVersionMS, Numbers->dwProductVersionMS}) {
    EXPECT_EQ(HIWORD(Both), Version.majorVersion());
    EXPECT_EQ(LOWORD(Both), Version.minorVersion());
  }
}

}  // namespace
