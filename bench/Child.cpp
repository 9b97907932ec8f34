#include "bench/Child.h"

#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "import/CsvLoader.h"
#include "toolkit/StringGrid.h"
#include "toolkit/StringList.h"

#if defined(ZELK_BENCH_FORM)
#include "ui/Unit1.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double>(To - From).count();
}

long PeakRssKiB() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

void Report(const char* Key, double Value) {
  std::printf("%s %.9g\n", Key, Value);
}

constexpr int ShownColumns = 11;

#if defined(ZELK_BENCH_FORM)

// The program's own window; the press is its button's handler.
class TBenchWindow {
 public:
  TBenchWindow() : Form(std::make_unique<TForm1>()) {}
  QWidget& Widget() { return *Form; }
  TStringGrid& Grid() { return *Form->StringGrid1; }
  void Press() { Form->Button1Click(Form->Button1); }
  void AutoSizeCol(int Column) { Form->AutoSizeCol(Grid(), Column); }
  static constexpr const char* Kind = "form";

 private:
  std::unique_ptr<TForm1> Form;
};

#else

// Until the program's window exists: a window of the same layout whose button runs the same
// steps as the program's command.
class TBenchWindow {
 public:
  TBenchWindow() {
    Window.setWindowTitle(QStringLiteral("Fill Data ZELK CSV to Grid Proto1"));
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPixelSize(11);
    Window.setFont(Font);
    Window.resize(784, 561);
    auto* Layout = new QVBoxLayout(&Window);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    StringGrid = new TStringGrid(&Window);
    StringGrid->SetColCount(ShownColumns);
    StringGrid->SetRowCount(2);
    StringGrid->SetFixedCols(0);
    StringGrid->SetFixedRows(0);
    StringGrid->SetColSizing(true);
    Layout->addWidget(StringGrid);
    auto* Button = new QPushButton(QStringLiteral("Fill Grid"), &Window);
    Button->setFixedHeight(25);
    Layout->addWidget(Button);
  }
  QWidget& Widget() { return Window; }
  TStringGrid& Grid() { return *StringGrid; }
  void Press() {
    const QString Path = QCoreApplication::applicationDirPath() + QStringLiteral("/zelk.csv");
    TGridUpdateLock Lock(*StringGrid);
    LoadCsvIntoGrid(Path, *StringGrid);
    StringGrid->SetColCount(ShownColumns);
    for (int Column = 0; Column < ShownColumns; ++Column)
      AutoSizeCol(Column);
    StringGrid->SetFixedRows(1);
  }
  void AutoSizeCol(int Column) {
    int Widest = 0;
    for (int Row = 0; Row < StringGrid->RowCount(); ++Row)
      Widest = std::max(Widest, StringGrid->Canvas().TextWidth(StringGrid->CellText(Column, Row)));
    StringGrid->SetColWidths(Column, Widest + 7);
  }
  static constexpr const char* Kind = "replica";

 private:
  QWidget Window;
  TStringGrid* StringGrid = nullptr;
};

#endif

// Counts the paints of the grid's cells, so that a repaint is known to have happened.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* Watched) { Watched->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Count;
    return QObject::eventFilter(Watched, Event);
  }
};

// What the event loop does after a handler returns: pending layouts, then the paint. A paint
// that the loop did not get to is forced, so that it is always part of the time.
int SettleAndPaint(TStringGrid& Grid, TPaintCounter& Painted) {
  const int Before = Painted.Count;
  QCoreApplication::processEvents();
  if (Painted.Count == Before) Grid.View()->viewport()->repaint();
  return Painted.Count - Before;
}

// The window shown and painted once, as it is when the user first sees it.
struct TShownWindow {
  TBenchWindow Window;
  std::unique_ptr<TPaintCounter> Painted;

  TShownWindow() {
    Window.Widget().show();
    Painted = std::make_unique<TPaintCounter>(Window.Grid().View()->viewport());
    for (int Round = 0; Round < 3; ++Round)
      QCoreApplication::processEvents();
  }
};

void ReportGrid(TStringGrid& Grid) {
  Report("rows", Grid.RowCount());
  Report("cols", Grid.ColCount());
  Report("fixedrows", Grid.FixedRows());
  long Widths = 0;
  for (int Column = 0; Column < Grid.ColCount(); ++Column)
    Widths += Grid.ColWidths(Column);
  Report("widthsum", static_cast<double>(Widths));
}

int Press(TShownWindow& Shown) {
  Report("baserss_kib", static_cast<double>(PeakRssKiB()));
  const auto Start = Clock::now();
  Shown.Window.Press();
  const auto Handled = Clock::now();
  const int Paints = SettleAndPaint(Shown.Window.Grid(), *Shown.Painted);
  const auto Painted = Clock::now();
  Report("rss_kib", static_cast<double>(PeakRssKiB()));
  Report("press_s", Seconds(Start, Painted));
  Report("handler_s", Seconds(Start, Handled));
  Report("paint_s", Seconds(Handled, Painted));
  Report("paints", Paints);
  ReportGrid(Shown.Window.Grid());
  return 0;
}

// The command's steps one by one, with the reading of the file timed on its own first.
int Stages(TShownWindow& Shown) {
  const QString Path = QCoreApplication::applicationDirPath() + QStringLiteral("/zelk.csv");
  TStringGrid& Grid = Shown.Window.Grid();
  {
    TStringList Lines;
    const auto Start = Clock::now();
    Lines.LoadFromFile(Path);
    Report("read_s", Seconds(Start, Clock::now()));
    Report("lines", Lines.Count());
  }
  Clock::time_point Start, Loaded, Narrowed, Fitted, Unlocked;
  {
    TGridUpdateLock Lock(Grid);
    Start = Clock::now();
    LoadCsvIntoGrid(Path, Grid);
    Loaded = Clock::now();
    Grid.SetColCount(ShownColumns);
    Narrowed = Clock::now();
    for (int Column = 0; Column < ShownColumns; ++Column)
      Shown.Window.AutoSizeCol(Column);
    Fitted = Clock::now();
    Grid.SetFixedRows(1);
  }
  Unlocked = Clock::now();
  SettleAndPaint(Grid, *Shown.Painted);
  const auto Painted = Clock::now();
  Report("load_s", Seconds(Start, Loaded));
  Report("fit_s", Seconds(Narrowed, Fitted));
  Report("publish_s", Seconds(Loaded, Narrowed) + Seconds(Fitted, Unlocked));
  Report("paint_s", Seconds(Unlocked, Painted));
  Report("total_s", Seconds(Start, Painted));
  return 0;
}

bool LastRowVisible(QTableView& View) {
  const QModelIndex Last = View.model()->index(View.model()->rowCount() - 1, 0);
  return View.viewport()->rect().intersects(View.visualRect(Last));
}

int View(TShownWindow& Shown, int Repeats) {
  Shown.Window.Press();
  SettleAndPaint(Shown.Window.Grid(), *Shown.Painted);
  ReportGrid(Shown.Window.Grid());
  QTableView& Table = *Shown.Window.Grid().View();
  TStringGrid& Grid = Shown.Window.Grid();

  for (int Round = 0; Round < Repeats; ++Round) {
    Table.scrollToTop();
    SettleAndPaint(Grid, *Shown.Painted);
    const auto Start = Clock::now();
    Table.scrollToBottom();
    SettleAndPaint(Grid, *Shown.Painted);
    Report("scroll_s", Seconds(Start, Clock::now()));
    Report("scroll_ok", LastRowVisible(Table));
  }

  // The keyboard's way to the last row moves the current cell as well.
  Table.setFocus();
  for (int Round = 0; Round < Repeats; ++Round) {
    QTest::keyClick(&Table, Qt::Key_Home, Qt::ControlModifier);
    SettleAndPaint(Grid, *Shown.Painted);
    const auto Start = Clock::now();
    QTest::keyClick(&Table, Qt::Key_End, Qt::ControlModifier);
    SettleAndPaint(Grid, *Shown.Painted);
    Report("ctrlend_s", Seconds(Start, Clock::now()));
    Report("ctrlend_ok", LastRowVisible(Table));
  }

  // A drag on the border after column 0 in the header, as the mouse does it, alternately
  // wider and narrower so that the column stays in view.
  QHeaderView& Header = *Table.horizontalHeader();
  QWidget* HeaderArea = Header.viewport();
  constexpr int Step = 24;
  for (int Round = 0; Round < Repeats; ++Round) {
    const int Before = Header.sectionSize(0);
    const int Border = Header.sectionViewportPosition(0) + Before;
    const int Y = Header.height() / 2;
    const int Move = Round % 2 == 0 ? Step : -Step;
    const auto Start = Clock::now();
    QTest::mousePress(HeaderArea, Qt::LeftButton, {}, QPoint(Border - 2, Y));
    QTest::mouseMove(HeaderArea, QPoint(Border - 2 + Move / 2, Y));
    QTest::mouseMove(HeaderArea, QPoint(Border - 2 + Move, Y));
    QTest::mouseRelease(HeaderArea, Qt::LeftButton, {}, QPoint(Border - 2 + Move, Y));
    SettleAndPaint(Grid, *Shown.Painted);
    Report("drag_s", Seconds(Start, Clock::now()));
    Report("drag_ok", Header.sectionSize(0) == Before + Move && Grid.ColWidths(0) == Before + Move);
  }
  return 0;
}

}  // namespace

int RunChild(int argc, char** argv, const char* Mode, int Repeats) {
  QApplication Application(argc, argv);
  try {
    TShownWindow Shown;
    std::printf("window %s\n", TBenchWindow::Kind);
    const std::string Which = Mode;
    int Result = 2;
    if (Which == "press")
      Result = Press(Shown);
    else if (Which == "stages")
      Result = Stages(Shown);
    else if (Which == "view")
      Result = View(Shown, Repeats);
    std::fflush(stdout);
    return Result;
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "zelk_bench %s: %s\n", Mode, Error.what());
    return 1;
  }
}
