#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/SystemTexts.h"
#include "tests/TestFiles.h"
#include "tests/support/CsvReference.h"
#include "tests/support/ReportCapture.h"
#include "toolkit/text/Errors.h"
#include "toolkit/widgets/Application.h"
#include "ui/Unit1.h"

namespace {

// "zelk.csv" beside the test program, where the Fill Grid command looks for it; gone before
// and after each test.
class TDataFile {
 public:
  TDataFile() { QFile::remove(Path()); }
  ~TDataFile() { QFile::remove(Path()); }
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  static QString Path() {
    return QFileInfo(Application.ExeName()).absoluteDir().filePath("zelk.csv");
  }
  bool Write(std::string_view Bytes) const {
    QFile File(Path());
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(Bytes.data(), static_cast<qint64>(Bytes.size())) ==
               static_cast<qint64>(Bytes.size());
  }
};

using TTable = std::vector<QStringList>;

using CsvReference::TGridSnapshot;

// Everything of a grid that a press may change: counts, widths and stored cells (every column
// a load may fill and one more, every row and one more).
TGridSnapshot StateOf(const TStringGrid& Grid) {
  return TGridSnapshot::Take(Grid, 31, Grid.RowCount() + 1);
}

// The grid as designed: 11 empty columns of the default width in 2 rows, nothing fixed.
TGridSnapshot DesignedState() {
  return {11, 2, 0, 0, std::vector<int>(11, 64), 31, 3, std::vector<QString>(31 * 3)};
}

std::string CsvOf(const TTable& Lines) {
  std::string Bytes;
  for (const QStringList& Line : Lines)
    Bytes += Line.join(',').toStdString() + "\r\n";
  return Bytes;
}

// The width Fill Grid must give a column holding these texts: the widest as the grid measures
// it, plus 7.
int FittedWidth(const TStringGrid& Grid, const QStringList& Texts) {
  int Widest = 0;
  for (const QString& Text : Texts)
    Widest = std::max(Widest, Grid.Canvas().TextWidth(Text));
  return Widest + 7;
}

QStringList Column(const TTable& Lines, int Col) {
  QStringList Texts;
  for (const QStringList& Line : Lines)
    Texts << Line.value(Col);
  return Texts;
}

// Checks the grid after a press on a file of Lines: the first 11 fields of each line in rows 1
// and below, an empty fixed row 0, and every shown column fitted to its text.
void ExpectFilledWith(const TStringGrid& Grid, const TTable& Lines) {
  const int Count = static_cast<int>(Lines.size());
  EXPECT_EQ(Grid.ColCount(), 11);
  EXPECT_EQ(Grid.RowCount(), Count + 1);
  EXPECT_EQ(Grid.FixedRows(), 1);
  EXPECT_EQ(Grid.FixedCols(), 0);
  for (int Col = 0; Col < 11; ++Col) {
    EXPECT_EQ(Grid.Cells(Col, 0), QString()) << "column " << Col;
    for (int Row = 1; Row <= Count; ++Row)
      EXPECT_EQ(Grid.Cells(Col, Row), Lines[static_cast<std::size_t>(Row - 1)].value(Col))
          << "column " << Col << ", row " << Row;
    EXPECT_EQ(Grid.ColWidths(Col), FittedWidth(Grid, Column(Lines, Col))) << "column " << Col;
  }
}

// Lines whose widest text is not their longest, in the fast-measured Latin range and beyond it.
const TTable Sample = {
    {"Zone", "Element", "WWWWWW", "", "Ελληνικά", "AVAVAV", "1", "x y", "Grüße", "", "k"},
    {"iiiiiiiiiiii", "Steel beam", "iiiiiiii", "", "Αα", "", "22", " lead", "", "", "kk"},
    {"North", "\xC3\x98ster", "mmm", "", "", "fi fl", "333", "trail ", "", "", ""},
    {"A. Novak", "", "", "", "", "", "", "", "", "", ""},
};

class FillGrid : public testing::Test {
 protected:
  void SetUp() override {
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }
  // A real click on the button, which runs the command only through the designed binding.
  void Press() { QTest::mouseClick(Form.Button1, Qt::LeftButton); }

  TDataFile File;
  TForm1 Form;
};

}  // namespace

TEST(FormDesign, ShowsTheDesignedWindow) {
  TForm1 Form;
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));

  EXPECT_EQ(Form.objectName(), "Form1");
  EXPECT_EQ(Form.windowTitle(), "Fill Data ZELK CSV to Grid Proto1");
  EXPECT_EQ(Form.size(), QSize(784, 561));
  EXPECT_EQ(Form.backgroundRole(), QPalette::Button);
  EXPECT_EQ(Form.font().family(), "Tahoma");
  EXPECT_EQ(Form.font().pixelSize(), 11);
  EXPECT_EQ(Form.StringGrid1->View()->font().pixelSize(), 11);
  EXPECT_EQ(Form.Button1->font().pixelSize(), 11);

  EXPECT_EQ(Form.StringGrid1->geometry(), QRect(0, 0, 784, 536));
  EXPECT_EQ(StateOf(*Form.StringGrid1), DesignedState());
  EXPECT_EQ(Form.StringGrid1->DefaultRowHeight(), 24);
  EXPECT_TRUE(Form.StringGrid1->GridLines());
  EXPECT_TRUE(Form.StringGrid1->RangeSelect());
  EXPECT_TRUE(Form.StringGrid1->ColSizing());
  EXPECT_FALSE(Form.StringGrid1->Editing());

  EXPECT_EQ(Form.Button1->geometry(), QRect(0, 536, 784, 25));
  EXPECT_EQ(Form.Button1->text(), "Fill Grid");
  EXPECT_FALSE(Form.Button1->isDefault());
  EXPECT_FALSE(Form.Button1->autoDefault());
}

// A screen whose free area is smaller than the designed window, as a small screen or a large
// display scale gives: the window opens at the free area's size, the grid takes the room the
// button leaves, and the button shows whole.
TEST(FormDesign, OpensAtTheScreensSizeWhereTheDesignDoesNotFit) {
  const QList<QScreen*> Screens = QGuiApplication::screens();
  const auto Tiny = std::find_if(Screens.begin(), Screens.end(),
                                 [](const QScreen* Screen) { return Screen->name() == "Tiny"; });
  if (Tiny == Screens.end()) GTEST_SKIP() << "no screen smaller than the window";
  TForm1 Form;
  Form.setScreen(*Tiny);
  Form.move((*Tiny)->geometry().topLeft());
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));

  const QRect Available = (*Tiny)->availableGeometry();
  EXPECT_EQ(Form.frameGeometry(), Available);
  const int Height = Form.height();
  EXPECT_EQ(Form.StringGrid1->geometry(), QRect(0, 0, Form.width(), Height - 25));
  EXPECT_EQ(Form.Button1->geometry(), QRect(0, Height - 25, Form.width(), 25));
  EXPECT_TRUE(
      Available.contains(QRect(Form.Button1->mapToGlobal(QPoint(0, 0)), QSize(Form.width(), 25))));
}

struct TFitCase {
  const char* Name;
  QSize Designed;
  QRect Available;
  QMargins Frame;
  QSize Expected;
  friend void PrintTo(const TFitCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class WindowFit : public testing::TestWithParam<TFitCase> {};

TEST_P(WindowFit, KeepsTheDesignWhereItFits) {
  const TFitCase& Case = GetParam();
  EXPECT_EQ(FittedClientSize(Case.Designed, Case.Available, Case.Frame), Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowFit,
    testing::Values(
        TFitCase{"Fits", {784, 561}, {0, 0, 1280, 1024}, {4, 30, 4, 4}, {784, 561}},
        TFitCase{"FitsExactly", {784, 561}, {0, 0, 792, 595}, {4, 30, 4, 4}, {784, 561}},
        // A scale of 2 on a 1000-pixel-high screen: 1568 x 1122 on 1920 x 1000.
        TFitCase{"TooHighAtScaleTwo", {784, 561}, {0, 0, 960, 500}, {2, 15, 2, 2}, {956, 483}},
        TFitCase{"TooWide", {784, 561}, {0, 24, 640, 1000}, {}, {640, 1000}},
        TFitCase{"FrameAlonePushesItOut", {784, 561}, {0, 0, 784, 561}, {1, 1, 1, 1}, {782, 559}}),
    [](const testing::TestParamInfo<TFitCase>& Info) { return Info.param.Name; });

TEST(FormDesign, TabMovesBetweenGridAndButtonStartingOnTheGrid) {
  TForm1 Form;
  QWidget* const Grid = Form.StringGrid1->View();
  Form.show();
  // Already before the window is activated, which without a window manager may never happen.
  EXPECT_EQ(Form.focusWidget(), Grid);
  Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  EXPECT_EQ(QApplication::focusWidget(), Grid);
  // Cells do not take the Tab key, even with a current cell to move from.
  Form.StringGrid1->View()->setCurrentIndex(Form.StringGrid1->View()->model()->index(0, 0));
  QWidget* const Button = Form.Button1;
  for (QWidget* const Next : {Button, Grid, Button}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Next);
  }
}

TEST_F(FillGrid, PressLaysTheFileIntoTheGridAndFitsEveryColumn) {
  ASSERT_TRUE(File.Write(CsvOf(Sample)));
  Press();
  ExpectFilledWith(*Form.StringGrid1, Sample);
  // The empty columns are fitted too, to the margin alone.
  EXPECT_EQ(Form.StringGrid1->ColWidths(3), 7);
  EXPECT_EQ(Form.StringGrid1->ColWidths(9), 7);
}

class FillGridFields : public FillGrid, public testing::WithParamInterface<int> {};

// Fewer fields leave the columns after the last one empty and 7 wide; more are cut at 11.
TEST_P(FillGridFields, ShowsTheFirstElevenFields) {
  const int Fields = GetParam();
  TTable Lines;
  for (const QString Stem : {"a", "Wide text ", "q"}) {
    QStringList Line;
    for (int Field = 0; Field < Fields; ++Field)
      Line << Stem + QString::number(Field * 7);
    Lines.push_back(Line);
  }
  ASSERT_TRUE(File.Write(CsvOf(Lines)));
  Press();
  ExpectFilledWith(*Form.StringGrid1, Lines);
  for (int Col = Fields; Col < 11; ++Col)
    EXPECT_EQ(Form.StringGrid1->ColWidths(Col), 7) << "column " << Col;
}

INSTANTIATE_TEST_SUITE_P(Counts, FillGridFields, testing::Values(1, 4, 11, 12, 40));

TEST_F(FillGrid, SecondPressOnTheSameFileChangesNothing) {
  ASSERT_TRUE(File.Write(CsvOf(Sample)));
  Press();
  const TGridSnapshot Once = StateOf(*Form.StringGrid1);
  Press();
  EXPECT_EQ(StateOf(*Form.StringGrid1), Once);
}

TEST_F(FillGrid, PressAfterTheFileChangedFollowsTheNewFile) {
  ASSERT_TRUE(File.Write(CsvOf(Sample)));
  Press();
  const TTable Shorter = {{"one", "two"}, {"three", "WWWWWWWW"}};
  ASSERT_TRUE(File.Write(CsvOf(Shorter)));
  Press();
  ExpectFilledWith(*Form.StringGrid1, Shorter);
}

struct TFailureCase {
  const char* Name;
  const char* Bytes;  // null: no file at all
  QString Message;    // as reported; the path stands for %1
  friend void PrintTo(const TFailureCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class FillGridFailure : public FillGrid, public testing::WithParamInterface<TFailureCase> {
 protected:
  // Presses the button and returns the one error report that followed.
  QString ReportOfPress() {
    TCapturedReports Captured;
    Press();
    return Captured.Reports.size() == 1 ? Captured.Reports.front().Text
                                        : QStringLiteral("%1 reports").arg(Captured.Reports.size());
  }
};

// A failing press reports the error and leaves the grid as it was: the designed grid on a first
// press, the loaded one after a good press.
TEST_P(FillGridFailure, ReportsTheErrorAndLeavesTheGridAsItWas) {
  const TFailureCase& Case = GetParam();
  const QString Expected = QString(Case.Message)
                               .replace("%1", QDir::toNativeSeparators(TDataFile::Path()))
                               .replace("%2", MissingFileText());
  const auto Place = [&] { return !Case.Bytes || File.Write(Case.Bytes); };

  ASSERT_TRUE(Place());
  EXPECT_EQ(ReportOfPress(), Expected);
  EXPECT_EQ(StateOf(*Form.StringGrid1), DesignedState());

  ASSERT_TRUE(File.Write(CsvOf(Sample)));
  Press();
  const TGridSnapshot Loaded = StateOf(*Form.StringGrid1);
  QFile::remove(TDataFile::Path());
  ASSERT_TRUE(Place());
  EXPECT_EQ(ReportOfPress(), Expected);
  EXPECT_EQ(StateOf(*Form.StringGrid1), Loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FillGridFailure,
    testing::Values(TFailureCase{"Missing", nullptr, "Cannot open file \"%1\". %2."},
                    TFailureCase{"Empty", "", "List index out of bounds (1)"},
                    TFailureCase{"OneLine", "a,b,c\r\n", "List index out of bounds (1)"}),
    [](const testing::TestParamInfo<TFailureCase>& Info) { return Info.param.Name; });

TEST_F(FillGrid, WidthsSetByDraggingAreReplacedByTheNextPress) {
  ASSERT_TRUE(File.Write(CsvOf(Sample)));
  Press();
  const TGridSnapshot Fitted = StateOf(*Form.StringGrid1);

  // Drags the right border of column 1 in the header 40 pixels to the right.
  QHeaderView* const Header = Form.StringGrid1->View()->horizontalHeader();
  const int Border = Header->sectionViewportPosition(1) + Header->sectionSize(1) - 1;
  const int Middle = Header->height() / 2;
  QTest::mousePress(Header->viewport(), Qt::LeftButton, {}, QPoint(Border, Middle));
  QMouseEvent Move(QEvent::MouseMove, QPointF(Border + 40, Middle),
                   Header->viewport()->mapToGlobal(QPointF(Border + 40, Middle)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Header->viewport(), &Move);
  QTest::mouseRelease(Header->viewport(), Qt::LeftButton, {}, QPoint(Border + 40, Middle));
  ASSERT_EQ(Form.StringGrid1->ColWidths(1), Fitted.Widths[1] + 40);

  Press();
  EXPECT_EQ(StateOf(*Form.StringGrid1), Fitted);
}

struct TKeyCase {
  const char* Name;
  bool OnButton;  // the key goes to the focused button, else to the focused grid
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  bool Presses;
  friend void PrintTo(const TKeyCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class FillGridKeys : public FillGrid, public testing::WithParamInterface<TKeyCase> {};

// Enter presses the focused button, as Space does; the button is no default button, so Enter
// in the grid does not.
TEST_P(FillGridKeys, PressTheFocusedButtonOnly) {
  const TKeyCase& Case = GetParam();
  ASSERT_TRUE(File.Write(CsvOf(Sample)));
  QWidget* const Target =
      Case.OnButton ? static_cast<QWidget*>(Form.Button1) : Form.StringGrid1->View();
  Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  Target->setFocus();
  ASSERT_TRUE(Target->hasFocus());
  QTest::keyClick(Target, Case.Key, Case.Modifiers);
  EXPECT_EQ(Form.StringGrid1->RowCount(), Case.Presses ? 5 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FillGridKeys,
    testing::Values(TKeyCase{"ReturnOnButton", true, Qt::Key_Return, {}, true},
                    TKeyCase{"KeypadEnterOnButton", true, Qt::Key_Enter, Qt::KeypadModifier, true},
                    TKeyCase{"SpaceOnButton", true, Qt::Key_Space, {}, true},
                    TKeyCase{"ReturnInGrid", false, Qt::Key_Return, {}, false},
                    TKeyCase{"KeypadEnterInGrid", false, Qt::Key_Enter, Qt::KeypadModifier, false}),
    [](const testing::TestParamInfo<TKeyCase>& Info) { return Info.param.Name; });

// A double-click on a column's border in the fixed row fits it as a press does: to its widest
// text over every row, here one far below the rows Qt would sample, plus 7.
TEST_F(FillGrid, DoubleClickOnAColumnBorderFitsThatColumn) {
  TTable Lines(3000, QStringList{"a", "b", "c"});
  Lines[2500][1] = "the widest text of column 1 and far down";
  ASSERT_TRUE(File.Write(CsvOf(Lines)));
  Press();
  TStringGrid& Grid = *Form.StringGrid1;
  const int Fitted = Grid.ColWidths(1);
  ASSERT_EQ(Fitted, FittedWidth(Grid, {Lines[2500][1]}));
  Grid.SetColWidths(1, 20);
  Grid.SetColWidths(2, 90);

  QHeaderView* const Header = Grid.View()->horizontalHeader();
  const int Border = Header->sectionViewportPosition(1) + Header->sectionSize(1) - 1;
  QTest::mouseDClick(Header->viewport(), Qt::LeftButton, {}, QPoint(Border, Header->height() / 2));
  EXPECT_EQ(Grid.ColWidths(1), Fitted);
  EXPECT_EQ(Grid.ColWidths(2), 90);
}

// A fitted column must show its widest text whole: not elided, wrapped or cut. Each cell is
// drawn as it is in the fitted column and again in a far wider one, and the pictures compared.
TEST_F(FillGrid, FittedColumnsShowTheirTextWhole) {
  ASSERT_TRUE(File.Write(CsvOf(Sample)));
  Press();
  TStringGrid& Grid = *Form.StringGrid1;
  QTableView* const View = Grid.View();
  View->clearSelection();
  View->setCurrentIndex(QModelIndex());
  const auto Picture = [&](int Row, int Col) {
    const QModelIndex Index = View->model()->index(Row, Col);
    return View->viewport()->grab(View->visualRect(Index)).toImage();
  };
  for (int Col = 0; Col < 11; ++Col) {
    const int Fitted = Grid.ColWidths(Col);
    std::vector<QImage> Drawn;
    for (int Row = 0; Row < View->model()->rowCount(); ++Row)
      Drawn.push_back(Picture(Row, Col));
    Grid.SetColWidths(Col, Fitted + 100);
    for (int Row = 0; Row < View->model()->rowCount(); ++Row) {
      const QImage& Narrow = Drawn[static_cast<std::size_t>(Row)];
      EXPECT_EQ(Narrow, Picture(Row, Col).copy(Narrow.rect()))
          << Grid.Cells(Col, Row + 1).toStdString() << " in column " << Col;
    }
    Grid.SetColWidths(Col, Fitted);
  }
}

TEST(AutoSizeCol, FitsToTheFixedRowToo) {
  TForm1 Form;
  TStringGrid& Grid = *Form.StringGrid1;
  Grid.SetFixedRows(1);
  Grid.SetCells(2, 0, "A header wider than the data");
  Grid.SetCells(2, 1, "data");
  Grid.SetCells(2, 9, "beyond the rows, not measured at all");
  Form.AutoSizeCol(Grid, 2);
  EXPECT_EQ(Grid.ColWidths(2), FittedWidth(Grid, {"A header wider than the data"}));
  EXPECT_EQ(Grid.ColWidths(1), 64);
}
