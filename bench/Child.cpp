#include "bench/Child.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "bench/ChildWindow.h"
#include "toolkit/text/Stages.h"
#include "toolkit/text/StringList.h"
#include "toolkit/widgets/Application.h"
#include "ui/Unit1.h"

namespace {

TPressFigures Press(TShownWindow& Shown) {
  TPressFigures Figures;
  Figures.BaseRssKiB = PeakRssKiB();
  const TMark Start = Now();
  Shown.Press();
  const TMark Handled = Now();
  Figures.Paints = Shown.SettleAndPaint();
  const TMark Painted = Now();
  Figures.PeakRssKiB = PeakRssKiB();
  Figures.Press = Between(Start, Painted);
  Figures.HandlerSeconds = Seconds(Start, Handled);
  Figures.PaintSeconds = Seconds(Handled, Painted);
  Figures.Grid = Shown.Shape();
  return Figures;
}

// The stages are told apart by the marks the loader and the grid make as each begins and ends;
// what the handler does between and after them is publishing, as is the grid's own.
class TStageMarks final : public TStageObserver {
 public:
  TStageMarks() : Previous(SetStageObserver(this)) {}
  ~TStageMarks() override { SetStageObserver(Previous); }
  TStageMarks(const TStageMarks&) = delete;
  TStageMarks& operator=(const TStageMarks&) = delete;

  void Began(TStage Stage) noexcept override { At(Stage).first = Now(); }
  void Ended(TStage Stage) noexcept override { At(Stage).second = Now(); }
  // When Stage began and ended; throws std::runtime_error unless it was marked.
  std::pair<TMark, TMark> Of(TStage Stage) {
    const auto& [Begin, End] = At(Stage);
    if (!Begin || !End) throw std::runtime_error("the press did not mark each of its stages");
    return {*Begin, *End};
  }

 private:
  std::pair<std::optional<TMark>, std::optional<TMark>>& At(TStage Stage) {
    return Marks.at(static_cast<std::size_t>(Stage));
  }

  std::array<std::pair<std::optional<TMark>, std::optional<TMark>>, 4> Marks;  // one a TStage
  TStageObserver* Previous;
};

TStageFigures Stages(TShownWindow& Shown) {
  TStageMarks Marks;
  Shown.Press();
  const TMark Handled = Now();
  Shown.SettleAndPaint();
  const TMark Painted = Now();
  const auto [LoadBegan, LoadEnded] = Marks.Of(TStage::Load);
  const auto [FitBegan, FitEnded] = Marks.Of(TStage::Fit);
  TStageFigures Figures;
  Figures.Load = Between(LoadBegan, LoadEnded);
  Figures.Fit = Between(FitBegan, FitEnded);
  Figures.PublishSeconds = Seconds(LoadEnded, FitBegan) + Seconds(FitEnded, Handled);
  Figures.PaintSeconds = Seconds(Handled, Painted);
  Figures.TotalSeconds = Seconds(LoadBegan, Painted);
  return Figures;
}

// The loader's first step alone. It runs in a process of its own: run before the load in the
// same process it would leave the load memory that is already mapped and cheaper to touch.
TReadFigures Read() {
  TStringList Lines;
  const TMark Start = Now();
  Lines.LoadFromFile(TShownWindow::DataFile());
  TReadFigures Figures;
  Figures.Read = Between(Start, Now());
  Figures.Lines = Lines.Count();
  return Figures;
}

bool LastRowVisible(const TStringGrid& Grid) {
  return Grid.TopRow() + Grid.VisibleRowCount() >= Grid.RowCount();
}

TViewFigures View(TShownWindow& Shown, int Repeats) {
  TViewFigures Figures;
  Shown.Press();
  Shown.SettleAndPaint();
  Figures.Grid = Shown.Shape();
  TStringGrid& Grid = Shown.Grid();
  QTableView& Table = *Grid.View();
  // The bar the user drags: the grid's own over all rows when it shows them a window at a time.
  QScrollBar& Bar = *Grid.RowScrollBar();

  for (int Round = 0; Round < Repeats; ++Round) {
    Bar.setValue(0);
    Shown.SettleAndPaint();
    const bool AtTop = Grid.TopRow() == Grid.FixedRows();
    const auto Start = Clock::now();
    Bar.setValue(Bar.maximum());
    Shown.SettleAndPaint();
    Figures.ScrollSeconds.push_back(Seconds(Start, Clock::now()));
    Figures.ScrollOk.push_back(AtTop && LastRowVisible(Grid));
  }

  // The keyboard's way to the last row moves the current cell as well.
  Table.setFocus();
  for (int Round = 0; Round < Repeats; ++Round) {
    Bar.setValue(0);
    Table.setCurrentIndex(Table.model()->index(0, 0));
    Shown.SettleAndPaint();
    const bool AtTop = Grid.TopRow() == Grid.FixedRows();
    const auto Start = Clock::now();
    QTest::keyClick(&Table, Qt::Key_End, Qt::ControlModifier);
    Shown.SettleAndPaint();
    Figures.CtrlEndSeconds.push_back(Seconds(Start, Clock::now()));
    Figures.CtrlEndOk.push_back(AtTop && Grid.Row() == Grid.RowCount() - 1 && LastRowVisible(Grid));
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
    Shown.SettleAndPaint();
    Figures.DragSeconds.push_back(Seconds(Start, Clock::now()));
    Figures.DragOk.push_back(Header.sectionSize(0) == Before + Move &&
                             Grid.ColWidths(0) == Before + Move);
  }
  return Figures;
}

// The figures of Measurement as the lines to print. Throws what the measurement throws.
std::string Measure(TMeasurement Measurement, int Repeats) {
  // Read needs no window, but is taken with it shown too, so that every child starts its
  // measurement from the same state.
  TShownWindow Shown;
  switch (Measurement) {
    case TMeasurement::Press:
      return Written(Press(Shown));
    case TMeasurement::Stages:
      return Written(Stages(Shown));
    case TMeasurement::Read:
      return Written(Read());
    case TMeasurement::View:
      return Written(View(Shown, Repeats));
  }
  throw std::logic_error("no such measurement");
}

}  // namespace

int RunAsChild(int ArgCount, char** ArgValues, TMeasurement Measurement, int Repeats) {
  Application.TakeArguments(ArgCount, ArgValues);
  Application.Initialize();
  Application.SetMainFormOnTaskBar(true);
  Application.CreateForm(Form1);
  int Result = 1;
  // Closing the window after the measurement ends the loop and the program in the usual way.
  QTimer::singleShot(0, Form1, [&Result, Measurement, Repeats] {
    try {
      std::fputs(Measure(Measurement, Repeats).c_str(), stdout);
      Result = 0;
    } catch (const std::exception& Error) {
      std::fprintf(stderr, "zelk_bench %s: %s\n", std::string(NameOf(Measurement)).c_str(),
                   Error.what());
    }
    std::fflush(stdout);
    Form1->close();
  });
  const int Exit = Application.Run();
  return Result != 0 ? Result : Exit;
}
