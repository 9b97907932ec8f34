#include "bench/Child.h"

#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "import/CsvLoader.h"
#include "toolkit/text/StringList.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/StringGrid.h"
#include "ui/Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double>(To - From).count();
}

// A moment of the process: the wall clock and the process's resource use so far. The CPU time
// spent in the kernel is mostly the clearing of fresh memory pages, which on some virtual
// machines costs more than the work done in them.
struct TMark {
  Clock::time_point Wall;
  double User = 0, System = 0, MinorFaults = 0;
};

double SecondsOf(const timeval& Time) {
  return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) * 1e-6;
}

TMark Now() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return {Clock::now(), SecondsOf(Usage.ru_utime), SecondsOf(Usage.ru_stime),
          static_cast<double>(Usage.ru_minflt)};
}

void Report(const char* Key, double Value) {
  std::printf("%s %.9g\n", Key, Value);
}

// Reports what happened between From and To: Name_s (wall clock), Name_sys_s and Name_user_s
// (CPU in the kernel and in the process) and Name_faults (minor page faults).
void ReportSpan(const std::string& Name, const TMark& From, const TMark& To) {
  Report((Name + "_s").c_str(), Seconds(From.Wall, To.Wall));
  Report((Name + "_sys_s").c_str(), To.System - From.System);
  Report((Name + "_user_s").c_str(), To.User - From.User);
  Report((Name + "_faults").c_str(), To.MinorFaults - From.MinorFaults);
}

long PeakRssKiB() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

constexpr int ShownColumns = 11;

// What the application object's error report was last given.
QString Reported;

// The program's own window, made by the program's start-up steps. A press is a real click on
// its button, delivered through the application object like any other.
class TBenchWindow {
 public:
  QWidget& Widget() { return *Form1; }
  TStringGrid& Grid() { return *Form1->StringGrid1; }
  void Press() {
    Reported.clear();
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    if (!Reported.isEmpty()) throw std::runtime_error(Reported.toStdString());
  }
  void AutoSizeCol(int Column) { Form1->AutoSizeCol(Grid(), Column); }
  void FocusButton() {
    Form1->Button1->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
  }
};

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
  const TMark Start = Now();
  Shown.Window.Press();
  const TMark Handled = Now();
  const int Paints = SettleAndPaint(Shown.Window.Grid(), *Shown.Painted);
  const TMark Painted = Now();
  Report("rss_kib", static_cast<double>(PeakRssKiB()));
  ReportSpan("press", Start, Painted);
  Report("handler_s", Seconds(Start.Wall, Handled.Wall));
  Report("paint_s", Seconds(Handled.Wall, Painted.Wall));
  Report("paints", Paints);
  ReportGrid(Shown.Window.Grid());
  return 0;
}

QString DataFile() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zelk.csv");
}

// The loader's first step alone. It runs in a process of its own: run before the load in the
// same process it would leave the load memory that is already mapped and cheaper to touch.
int Read() {
  TStringList Lines;
  const TMark Start = Now();
  Lines.LoadFromFile(DataFile());
  ReportSpan("read", Start, Now());
  Report("lines", Lines.Count());
  return 0;
}

// The command's steps one by one.
int Stages(TShownWindow& Shown) {
  const QString Path = DataFile();
  TStringGrid& Grid = Shown.Window.Grid();
  // A click gives the button the focus before its handler runs, and the press has been seen
  // to cost more that way; the stages are taken in the same state.
  Shown.Window.FocusButton();
  TMark Start, Loaded, Narrowed, Fitted, Unlocked;
  {
    TGridUpdateLock Lock(Grid);
    Start = Now();
    LoadCsvIntoGrid(Path, Grid);
    Loaded = Now();
    Grid.SetColCount(ShownColumns);
    Narrowed = Now();
    for (int Column = 0; Column < ShownColumns; ++Column)
      Shown.Window.AutoSizeCol(Column);
    Fitted = Now();
    Grid.SetFixedRows(1);
  }
  Unlocked = Now();
  SettleAndPaint(Grid, *Shown.Painted);
  const TMark Painted = Now();
  ReportSpan("load", Start, Loaded);
  ReportSpan("fit", Narrowed, Fitted);
  Report("publish_s", Seconds(Loaded.Wall, Narrowed.Wall) + Seconds(Fitted.Wall, Unlocked.Wall));
  Report("paint_s", Seconds(Unlocked.Wall, Painted.Wall));
  Report("total_s", Seconds(Start.Wall, Painted.Wall));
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
    const bool AtTop = Table.verticalScrollBar()->value() == 0;
    const auto Start = Clock::now();
    Table.scrollToBottom();
    SettleAndPaint(Grid, *Shown.Painted);
    Report("scroll_s", Seconds(Start, Clock::now()));
    Report("scroll_ok", AtTop && LastRowVisible(Table));
  }

  // The keyboard's way to the last row moves the current cell as well.
  Table.setFocus();
  const int LastRow = Table.model()->rowCount() - 1;
  for (int Round = 0; Round < Repeats; ++Round) {
    Table.setCurrentIndex(Table.model()->index(0, 0));
    Table.scrollToTop();
    SettleAndPaint(Grid, *Shown.Painted);
    const bool AtTop = Table.verticalScrollBar()->value() == 0;
    const auto Start = Clock::now();
    QTest::keyClick(&Table, Qt::Key_End, Qt::ControlModifier);
    SettleAndPaint(Grid, *Shown.Painted);
    Report("ctrlend_s", Seconds(Start, Clock::now()));
    Report("ctrlend_ok", AtTop && Table.currentIndex().row() == LastRow && LastRowVisible(Table));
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

int Measure(const std::string& Mode, int Repeats) {
  try {
    TShownWindow Shown;
    if (Mode == "press") return Press(Shown);
    if (Mode == "stages") return Stages(Shown);
    if (Mode == "read") return Read();
    if (Mode == "view") return View(Shown, Repeats);
    std::fprintf(stderr, "zelk_bench: no measurement called %s\n", Mode.c_str());
    return 2;
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "zelk_bench %s: %s\n", Mode.c_str(), Error.what());
    return 1;
  }
}

}  // namespace

int RunChild(int argc, char** argv, const char* Mode, int Repeats) {
  Application.TakeArguments(argc, argv);
  Application.Initialize();
  Application.SetMainFormOnTaskBar(true);
  Application.CreateForm(Form1);
  Application.SetErrorReporter([](const TErrorReport& Report) { Reported = Report.Text; });
  int Result = 1;
  // The measurement runs inside the event loop, where a user's press runs; closing the window
  // afterwards ends the loop and the program in the usual way.
  QTimer::singleShot(0, Form1, [&Result, Mode, Repeats] {
    Result = Measure(Mode, Repeats);
    std::fflush(stdout);
    Form1->close();
  });
  const int Exit = Application.Run();
  return Result != 0 ? Result : Exit;
}
