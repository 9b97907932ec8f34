#include "bench/ChildWindow.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/StringGrid.h"
#include "ui/Unit1.h"

namespace {

double SecondsOf(const timeval& Time) {
  return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) * 1e-6;
}

// What the application object's error report was last given.
QString Reported;

}  // namespace

TMark Now() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return {Clock::now(), SecondsOf(Usage.ru_utime), SecondsOf(Usage.ru_stime),
          static_cast<double>(Usage.ru_minflt)};
}

double Seconds(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double>(To - From).count();
}

TSpan Between(const TMark& From, const TMark& To) {
  return {Seconds(From, To), To.System - From.System, To.User - From.User,
          To.MinorFaults - From.MinorFaults};
}

// Not getrusage's ru_maxrss: Linux carries that over from the process that started this one,
// so a child of a benchmark that has just written a long line in memory would report the
// parent's peak. VmHWM is this program's own, from its start.
double PeakRssKiB() {
  std::ifstream Status("/proc/self/status");
  std::string Key;
  double KiB = 0;
  while (Status >> Key) {
    if (Key == "VmHWM:" && Status >> KiB) return KiB;
    Status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_maxrss);
}

// Counts the paints of the grid's cells, so that a repaint is known to have happened.
class TShownWindow::TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* Watched) { Watched->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Count;
    return QObject::eventFilter(Watched, Event);
  }
};

TShownWindow::TShownWindow() {
  Application.SetErrorReporter([](const TErrorReport& Report) { Reported = Report.Text; });
  Painted = std::make_unique<TPaintCounter>(Grid().View()->viewport());
  for (int Round = 0; Round < 3; ++Round)
    QCoreApplication::processEvents();
}

TShownWindow::~TShownWindow() = default;

QString TShownWindow::DataFile() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zelk.csv");
}

TStringGrid& TShownWindow::Grid() {
  return *Form1->StringGrid1;
}

TGridShape TShownWindow::Shape() {
  TStringGrid& Shown = Grid();
  double Widths = 0;
  for (int Column = 0; Column < Shown.ColCount(); ++Column)
    Widths += Shown.ColWidths(Column);
  return {static_cast<double>(Shown.RowCount()), static_cast<double>(Shown.ColCount()),
          static_cast<double>(Shown.FixedRows()), Widths};
}

void TShownWindow::Press() {
  Reported.clear();
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  if (!Reported.isEmpty()) throw std::runtime_error(Reported.toStdString());
}

int TShownWindow::SettleAndPaint() {
  const int Before = Painted->Count;
  QCoreApplication::processEvents();
  if (Painted->Count == Before) Grid().View()->viewport()->repaint();
  return Painted->Count - Before;
}
