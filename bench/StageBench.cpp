// The stages of a press, each repeated in one warm process by Google Benchmark, on the file
// given: reading, decoding and splitting it into lines; the whole loader; fitting the 11
// columns; the fixed row, the view's update and the repaint. Then, on the grid that file
// gave, what a user does next: scrolling to the last row with the scroll bar, Ctrl+End,
// dragging a column border in the header and Ctrl+A; last, arrow keys around a cell of
// 100,000,000 characters, on a file of its own.
//
//   zelk_stages [--benchmark_...] FILE

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "import/CsvLoader.h"
#include "toolkit/text/StringList.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/StringGrid.h"
#include "ui/Unit1.h"

namespace {

QString File;

TStringGrid& Grid() {
  return *Form1->StringGrid1;
}

// Pending layouts, then the paint, which is forced when the loop did not get to it.
void SettleAndPaint() {
  QCoreApplication::processEvents();
  Grid().View()->viewport()->repaint();
}

bool LastRowVisible() {
  return Grid().TopRow() + Grid().VisibleRowCount() >= Grid().RowCount();
}

void Read(benchmark::State& State) {
  for (auto _ : State) {
    TStringList Lines;
    Lines.LoadFromFile(File);
    benchmark::DoNotOptimize(Lines.Count());
  }
}

// The loader, reading included; the report takes the reading off.
void Load(benchmark::State& State) {
  for (auto _ : State)
    LoadCsvIntoGrid(File, Grid());
  Grid().SetColCount(11);
  State.counters["rows"] = Grid().RowCount();
}

void Fit(benchmark::State& State) {
  for (auto _ : State) {
    // The grid keeps the widths it measured until its cells or its font change: a font change
    // and back makes it measure afresh, as after a load.
    State.PauseTiming();
    const QFont Font = Grid().font();
    Grid().setFont(QFont(Font.family(), Font.pointSize() + 1));
    Grid().setFont(Font);
    State.ResumeTiming();
    TGridChange Change(Grid());
    for (int Column = 0; Column <= 10; ++Column)
      Form1->AutoSizeCol(Grid(), Column);
    Change.Commit();
  }
}

void View(benchmark::State& State) {
  for (auto _ : State) {
    Grid().SetFixedRows(1);
    SettleAndPaint();
  }
}

void Scroll(benchmark::State& State) {
  QScrollBar& Bar = *Grid().RowScrollBar();
  for (auto _ : State) {
    State.PauseTiming();
    Bar.setValue(0);
    SettleAndPaint();
    State.ResumeTiming();
    Bar.setValue(Bar.maximum());
    SettleAndPaint();
    if (!LastRowVisible()) State.SkipWithError("the last row is not in view");
  }
}

void CtrlEnd(benchmark::State& State) {
  QTableView& Table = *Grid().View();
  Table.setFocus();
  for (auto _ : State) {
    State.PauseTiming();
    Grid().RowScrollBar()->setValue(0);
    Table.setCurrentIndex(Table.model()->index(0, 0));
    SettleAndPaint();
    State.ResumeTiming();
    QTest::keyClick(&Table, Qt::Key_End, Qt::ControlModifier);
    SettleAndPaint();
    if (Grid().Row() != Grid().RowCount() - 1 || !LastRowVisible())
      State.SkipWithError("Ctrl+End did not reach the last row");
  }
}

// A drag on the border after column 0 in the header, as the mouse does it, alternately wider
// and narrower so that the column stays in view.
void Drag(benchmark::State& State) {
  QHeaderView& Header = *Grid().View()->horizontalHeader();
  QWidget* Area = Header.viewport();
  int Move = 24;
  for (auto _ : State) {
    const int Before = Header.sectionSize(0);
    const int Border = Header.sectionViewportPosition(0) + Before - 2;
    const int Y = Header.height() / 2;
    QTest::mousePress(Area, Qt::LeftButton, {}, QPoint(Border, Y));
    QTest::mouseMove(Area, QPoint(Border + Move / 2, Y));
    QTest::mouseMove(Area, QPoint(Border + Move, Y));
    QTest::mouseRelease(Area, Qt::LeftButton, {}, QPoint(Border + Move, Y));
    SettleAndPaint();
    if (Grid().ColWidths(0) != Before + Move) State.SkipWithError("the column kept its width");
    Move = -Move;
  }
}

// Ctrl+A on the grid the file gave, with its repaint.
void SelectAll(benchmark::State& State) {
  QTableView& Table = *Grid().View();
  Table.setFocus();
  for (auto _ : State) {
    State.PauseTiming();
    Table.setCurrentIndex(Table.model()->index(1, 0));
    SettleAndPaint();
    State.ResumeTiming();
    QTest::keyClick(&Table, Qt::Key_A, Qt::ControlModifier);
    SettleAndPaint();
  }
}

// Arrow keys around a cell of 100,000,000 characters, one step and its repaint each: what a
// user meets stepping across a huge field. The file is written and loaded once, untimed.
void HugeCellStep(benchmark::State& State) {
  QTemporaryDir Scratch;
  const QString Path = Scratch.filePath(QStringLiteral("zelk.csv"));
  {
    QFile Out(Path);
    if (!Out.open(QIODevice::WriteOnly)) return State.SkipWithError("no scratch file");
    Out.write("a,b\n");
    Out.write(QByteArray(100'000'000, 'x'));
    Out.write(",y\nc,d\n");
  }
  LoadCsvIntoGrid(Path, Grid());
  Grid().SetColCount(11);
  Grid().SetFixedRows(1);
  QTableView& Table = *Grid().View();
  Table.setFocus();
  Table.setCurrentIndex(Table.model()->index(1, 0));
  SettleAndPaint();
  constexpr std::array Steps{Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up};
  std::size_t Next = 0;
  for (auto _ : State) {
    QTest::keyClick(&Table, Steps[Next++ % Steps.size()]);
    SettleAndPaint();
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelk_stages [--benchmark_...] FILE\n");
    return 2;
  }
  Application.TakeArguments(argc, argv);
  Application.Initialize();
  Application.CreateForm(Form1);
  File = QString::fromLocal8Bit(argv[1]);
  // In this order: each stage works on the grid the one before left.
  for (auto [Name, Function] : {std::pair{"read", &Read},
                                {"load", &Load},
                                {"fit", &Fit},
                                {"view", &View},
                                {"scroll", &Scroll},
                                {"ctrl_end", &CtrlEnd},
                                {"drag", &Drag},
                                {"select_all", &SelectAll},
                                {"huge_cell_step", &HugeCellStep}})
    benchmark::RegisterBenchmark(Name, Function)->Unit(benchmark::kMillisecond)->UseRealTime();
  // In the shown window; closing it afterwards ends the program in the usual way.
  QTimer::singleShot(0, Form1, [] {
    QCoreApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Form1->close();
  });
  return Application.Run();
}
