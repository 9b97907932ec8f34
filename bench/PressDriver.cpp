// One press of Fill Grid in the program's own window, as the benchmark times it: the window is
// shown, the button is clicked (a mouse event through the application object, as a user's
// click goes), and the figures of the press up to the end of its repaint, its stages among
// them, are printed as one line of JSON. With --kept the command runs as a click runs it but
// without the mouse's events, and with --unkept its handler is called alone, without keeping
// the window alive meanwhile: those two differ by keeping the window alive alone. With --read,
// only the reading of the file into lines (TStringList), the first stage of a press, in a
// process of its own. Every mode reads "zelk.csv" beside the executable.

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "toolkit/text/Stages.h"
#include "toolkit/text/StringList.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/StringGrid.h"
#include "ui/Unit1.h"

#ifdef _WIN32
#include <windows.h>
// windows.h before psapi.h, which uses its types.
#include <psapi.h>
#else
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace {

struct TMemory {
  double Peak = 0, Now = 0;  // bytes: the peak resident set (working set) so far, and now
};

struct TCpu {
  double User = 0, System = 0;  // seconds of CPU time in the process and in the kernel
};

#ifdef _WIN32
TMemory Memory() {
  PROCESS_MEMORY_COUNTERS Counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters);
  return {static_cast<double>(Counters.PeakWorkingSetSize),
          static_cast<double>(Counters.WorkingSetSize)};
}

TCpu Cpu() {
  FILETIME Created, Ended, Kernel, User;
  GetProcessTimes(GetCurrentProcess(), &Created, &Ended, &Kernel, &User);
  auto InSeconds = [](const FILETIME& Time) {
    return static_cast<double>(ULARGE_INTEGER{{Time.dwLowDateTime, Time.dwHighDateTime}}.QuadPart) *
           1e-7;
  };
  return {InSeconds(User), InSeconds(Kernel)};
}
#else
// VmHWM rather than getrusage's maximum, which Linux carries over from the parent process.
TMemory Memory() {
  QFile Status(QStringLiteral("/proc/self/status"));
  TMemory Figures;
  if (!Status.open(QIODevice::ReadOnly)) return Figures;
  for (const QByteArray& Line : Status.readAll().split('\n')) {
    const QList<QByteArray> Parts = Line.simplified().split(' ');
    if (Parts.size() < 2) continue;
    if (Parts[0] == "VmHWM:") Figures.Peak = Parts[1].toDouble() * 1024;
    if (Parts[0] == "VmRSS:") Figures.Now = Parts[1].toDouble() * 1024;
  }
  return Figures;
}

TCpu Cpu() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  auto InSeconds = [](const timeval& Time) {
    return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) * 1e-6;
  };
  return {InSeconds(Usage.ru_utime), InSeconds(Usage.ru_stime)};
}
#endif

QString DataFile() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zelk.csv");
}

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

double Seconds(qint64 From, qint64 To) {
  return static_cast<double>(To - From) * 1e-9;
}

// When each stage of a press began and ended, in nanoseconds on Clock, as the loader and the
// grid mark them; a stage may be marked on another thread, whose end the press waits for.
class TStageMarks final : public TStageObserver {
 public:
  explicit TStageMarks(const QElapsedTimer& Clock)
      : Clock(Clock), Previous(SetStageObserver(this)) {}
  ~TStageMarks() override { SetStageObserver(Previous); }
  TStageMarks(const TStageMarks&) = delete;
  TStageMarks& operator=(const TStageMarks&) = delete;

  void Began(TStage Stage) noexcept override { At(Stage).first = Clock.nsecsElapsed(); }
  void Ended(TStage Stage) noexcept override { At(Stage).second = Clock.nsecsElapsed(); }
  // When Stage began and ended; throws std::runtime_error unless it was marked.
  std::pair<qint64, qint64> Of(TStage Stage) {
    const auto& [Begin, End] = At(Stage);
    if (!Begin || !End) throw std::runtime_error("the press did not mark each of its stages");
    return {*Begin, *End};
  }

 private:
  std::pair<std::optional<qint64>, std::optional<qint64>>& At(TStage Stage) {
    return Marks.at(static_cast<std::size_t>(Stage));
  }

  const QElapsedTimer& Clock;
  // One a TStage.
  std::array<std::pair<std::optional<qint64>, std::optional<qint64>>,
             static_cast<std::size_t>(TStage::Publish) + 1>
      Marks;
  TStageObserver* Previous;
};

// What the event loop does after a handler returns: pending layouts, then the paint. A paint
// the loop did not get to is forced, so that it is always part of the time.
void SettleAndPaint(TPaintCounter& Painted) {
  const int Before = Painted.Count;
  QCoreApplication::processEvents();
  if (Painted.Count == Before) Form1->StringGrid1->View()->viewport()->repaint();
}

// The longest time the event loop went without taking its messages, from when it is made: a
// timer that fires whenever the loop looks at its messages notes the gaps between firings.
class TQuietWatch {
 public:
  explicit TQuietWatch(const QElapsedTimer& Clock) : Clock(Clock), Last(Clock.nsecsElapsed()) {
    Timer.setInterval(0);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Note(); });
    Timer.start();
  }
  // The longest gap, the one still open included.
  qint64 Longest() {
    Note();
    return Gap;
  }

 private:
  void Note() {
    const qint64 Now = Clock.nsecsElapsed();
    Gap = std::max(Gap, Now - Last);
    Last = Now;
  }

  const QElapsedTimer& Clock;
  QTimer Timer;
  qint64 Last = 0, Gap = 0;
};

// How a press is made: a mouse click on the button, as a user's click goes; the button's
// command run as a click runs it, keeping the window alive, without the mouse's events and the
// button's pressed look; or the command's handler called alone, as before the window was kept
// alive. The last two differ only by keeping the window alive.
enum class TPressBy : std::uint8_t { Mouse, Command, HandlerAlone };

// The press's figures; throws std::runtime_error with the error report's text when the press
// reported an error.
QJsonObject Press(TPressBy By) {
  TStringGrid& Grid = *Form1->StringGrid1;
  TPaintCounter Painted(Grid.View()->viewport());
  for (int Round = 0; Round < 3; ++Round)
    QCoreApplication::processEvents();
  QString Reported;
  Application.SetErrorReporter([&Reported](const TErrorReport& Report) { Reported = Report.Text; });
  QElapsedTimer Clock;
  TStageMarks Marks(Clock);

  const TMemory Idle = Memory();
  const TCpu CpuBefore = Cpu();
  Clock.start();
  TQuietWatch Quiet(Clock);
  switch (By) {
    case TPressBy::Mouse:
      QTest::mouseClick(Form1->Button1, Qt::LeftButton);
      break;
    case TPressBy::Command:
      Form1->Button1->click();
      break;
    case TPressBy::HandlerAlone:
      Form1->Button1Click(Form1->Button1);
      break;
  }
  const qint64 Handled = Clock.nsecsElapsed();
  const qint64 LongestQuiet = Quiet.Longest();
  const int PaintsBefore = Painted.Count;
  SettleAndPaint(Painted);
  const qint64 End = Clock.nsecsElapsed();
  const TCpu CpuAfter = Cpu();
  const TMemory After = Memory();
  if (!Reported.isEmpty()) throw std::runtime_error(Reported.toStdString());
  const auto [LoadBegan, LoadEnded] = Marks.Of(TStage::Load);
  const auto [FitBegan, FitEnded] = Marks.Of(TStage::Fit);
  const auto [ReadBegan, ReadEnded] = Marks.Of(TStage::Read);
  double Widths = 0;
  for (int Column = 0; Column < Grid.ColCount(); ++Column)
    Widths += Grid.ColWidths(Column);
  return {
      {"press_s", Seconds(0, End)},
      {"stages",
       QJsonObject{
           {"read_s", Seconds(ReadBegan, ReadEnded)},
           {"load_s", Seconds(LoadBegan, LoadEnded)},
           {"fit_s", Seconds(FitBegan, FitEnded)},
           // Showing 11 columns, the fixed row, the view's update and the repaint.
           {"view_s", Seconds(LoadEnded, FitBegan) + Seconds(FitEnded, End)},
           {"paint_s", Seconds(Handled, End)},
       }},
      // The longest the window went without taking its messages while the command ran.
      {"longest_quiet_s", Seconds(0, LongestQuiet)},
      {"user_s", CpuAfter.User - CpuBefore.User},
      {"system_s", CpuAfter.System - CpuBefore.System},
      {"idle_bytes", Idle.Now},
      {"idle_peak_bytes", Idle.Peak},
      {"peak_bytes", After.Peak},
      {"rows", Grid.RowCount()},
      {"cols", Grid.ColCount()},
      {"fixed_rows", Grid.FixedRows()},
      {"width_sum", Widths},
      {"paints", Painted.Count - PaintsBefore},
  };
}

// The first stage alone: in a process of its own, since after a load in the same process it
// would find memory already mapped and cheaper to touch.
QJsonObject Read() {
  TStringList Lines;
  const TMemory Idle = Memory();
  const TCpu Before = Cpu();
  QElapsedTimer Clock;
  Clock.start();
  Lines.LoadFromFile(DataFile());
  const double Taken = Seconds(0, Clock.nsecsElapsed());
  const TCpu After = Cpu();
  return {{"read_s", Taken},
          {"user_s", After.User - Before.User},
          {"system_s", After.System - Before.System},
          {"lines", static_cast<double>(Lines.Count())},
          {"idle_bytes", Idle.Now},
          {"peak_bytes", Memory().Peak}};
}

// Appends Figures as one line to the file named, or prints it when none is.
bool Write(const QJsonObject& Figures, const QString& FileName) {
  const QByteArray Line = QJsonDocument(Figures).toJson(QJsonDocument::Compact) + '\n';
  if (FileName.isEmpty()) return std::fwrite(Line.constData(), 1, Line.size(), stdout) != 0;
  QFile File(FileName);
  return File.open(QIODevice::Append) && File.write(Line) == Line.size();
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // Headless unless told otherwise, so that the figures do not depend on a desktop.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  Application.TakeArguments(argc, argv);
  Application.Initialize();
  QCommandLineParser Parser;
  Parser.setApplicationDescription(
      "Presses Fill Grid once on zelk.csv beside this program and prints the press's figures "
      "as JSON.");
  const QCommandLineOption Help({"h", "help"}, "Shows this help.");
  const QCommandLineOption ReadOnly("read", "Only reads the file into lines, timing that.");
  const QCommandLineOption Json("json", "Appends the figures to FILE rather than printing them.",
                                "FILE");
  const QCommandLineOption Unkept(
      "unkept", "Calls the command's handler alone, without keeping the window alive meanwhile.");
  const QCommandLineOption Kept(
      "kept",
      "Runs the command as a click does, keeping the window alive, without the mouse's events.");
  Parser.addOptions({Help, ReadOnly, Json, Unkept, Kept});
#ifndef _WIN32
  // Wine gives a Windows program no way to ask for huge pages, so its memory comes in small
  // pages only; this puts the Linux press on the same footing, to show what that costs.
  const QCommandLineOption SmallPages(
      "small-pages", "Gives this process no transparent huge pages, as Wine's programs get none.");
  Parser.addOption(SmallPages);
#endif
  // The toolkit hands Qt the program's name alone.
  QStringList Arguments;
  for (int Index = 0; Index < argc; ++Index)
    Arguments << QString::fromLocal8Bit(argv[Index]);
  // Not process(): on Windows without a console it would answer in a message box.
  if (!Parser.parse(Arguments)) {
    std::fprintf(stderr, "zelk_press: %s\n", qPrintable(Parser.errorText()));
    return 2;
  }
  if (Parser.isSet(Help)) {
    std::fputs(qPrintable(Parser.helpText()), stdout);
    return 0;
  }

#ifndef _WIN32
  if (Parser.isSet(SmallPages) && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    std::perror("zelk_press: prctl(PR_SET_THP_DISABLE)");
    return 2;
  }
#endif
  Application.SetMainFormOnTaskBar(true);
  Application.CreateForm(Form1);
  int Result = 1;
  // Closing the window after the measurement ends the loop and the program in the usual way.
  QTimer::singleShot(0, Form1, [&] {
    try {
      const TPressBy By = Parser.isSet(Unkept) ? TPressBy::HandlerAlone
                          : Parser.isSet(Kept) ? TPressBy::Command
                                               : TPressBy::Mouse;
      const QJsonObject Figures = Parser.isSet(ReadOnly) ? Read() : Press(By);
      Result = Write(Figures, Parser.value(Json)) ? 0 : 1;
    } catch (const std::exception& Error) {
      std::fprintf(stderr, "zelk_press: %s\n", Error.what());
    }
    std::fflush(stdout);
    Form1->close();
  });
  const int Exit = Application.Run();
  return Result != 0 ? Result : Exit;
}
