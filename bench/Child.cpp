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

#include "bench/ChildWindow.h"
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

// The steps are told apart by the moments Button1Click reports as each one begins; the last
// step ends when the handler returns.
TStageFigures Stages(TShownWindow& Shown) {
  std::array<std::optional<TMark>, 4> Begun;  // one for each TFillStep
  QObject::connect(Form1, &TForm1::FillStepBegins,
                   [&Begun](TFillStep Step) { Begun.at(static_cast<std::size_t>(Step)) = Now(); });
  Shown.Press();
  const TMark Handled = Now();
  Shown.SettleAndPaint();
  const TMark Painted = Now();
  for (const std::optional<TMark>& Mark : Begun)
    if (!Mark) throw std::runtime_error("Button1Click did not report each of its steps");
  auto At = [&Begun](TFillStep Step) { return *Begun[static_cast<std::size_t>(Step)]; };
  TStageFigures Figures;
  Figures.Load = Between(At(TFillStep::Load), At(TFillStep::ShowColumns));
  Figures.Fit = Between(At(TFillStep::Fit), At(TFillStep::FixHeaderRow));
  Figures.PublishSeconds = Seconds(At(TFillStep::ShowColumns), At(TFillStep::Fit)) +
                           Seconds(At(TFillStep::FixHeaderRow), Handled);
  Figures.PaintSeconds = Seconds(Handled, Painted);
  Figures.TotalSeconds = Seconds(At(TFillStep::Load), Painted);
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
