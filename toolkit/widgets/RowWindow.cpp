#include "toolkit/widgets/RowWindow.h"

#include <QScopedValueRollback>
#include <QScrollBar>

#include "toolkit/widgets/GridModel.h"
#include "toolkit/widgets/GridView.h"

TRowWindow::TRowWindow(TGridModel& Model, TGridView& View, QWidget& Owner)
    : Model(Model), View(View), RowBar(new QScrollBar(Qt::Vertical, &Owner)) {
  RowBar->hide();
  QScrollBar* Inner = View.verticalScrollBar();
  connect(Inner, &QScrollBar::valueChanged, this, [this](int) { ViewScrolled(); });
  connect(Inner, &QScrollBar::rangeChanged, this, [this](int, int) { ViewScrolled(); });
  connect(RowBar, &QScrollBar::valueChanged, this, [this](int Value) { BarMoved(Value); });
  connect(&View, &TGridView::CursorAboutToMove, this,
          [this](bool ToFirstRow, bool ToLastRow) { CursorAboutToMove(ToFirstRow, ToLastRow); });
}

bool TRowWindow::Windowed() const noexcept {
  return Model.WindowRows() < Model.BodyRows();
}

QScrollBar* TRowWindow::ScrollBar() const noexcept {
  return Windowed() ? RowBar : View.verticalScrollBar();
}

void TRowWindow::Published() {
  CurrentRow = CurrentCol = -1;
  View.setVerticalScrollBarPolicy(Windowed() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  RowBar->setVisible(Windowed());
  ViewScrolled();
}

// The view scrolled within its window. Near either end of the window, the window moves so
// that the view's rows lie in its middle, the rows in sight staying in sight; then the grid's
// own bar follows.
void TRowWindow::ViewScrolled() {
  if (Syncing) return;
  const QScrollBar* Inner = View.verticalScrollBar();
  const int Margin = Model.WindowRows() / 4;
  const int Top = Inner->value();
  if ((Top < Margin && Model.WindowFirst() > 0) ||
      (Top > Inner->maximum() - Margin &&
       Model.WindowFirst() + Model.WindowRows() < Model.BodyRows()))
    MoveTo(Model.WindowFirst() + Top - Model.WindowRows() / 2);
  const QSignalBlocker Quiet(RowBar);
  RowBar->setRange(0, Inner->maximum() + Model.BodyRows() - Model.WindowRows());
  RowBar->setPageStep(Inner->pageStep());
  RowBar->setValue(Model.WindowFirst() + Inner->value());
}

// The grid's own bar moved: the window moves first when the rows asked for lie outside it.
void TRowWindow::BarMoved(int Value) {
  QScrollBar* Inner = View.verticalScrollBar();
  if (Value < Model.WindowFirst() || Value > Model.WindowFirst() + Inner->maximum())
    MoveTo(Value - Model.WindowRows() / 2);
  const QScopedValueRollback Quiet(Syncing, true);
  Inner->setValue(Value - Model.WindowFirst());
}

// Keys move the current cell within the window; one that would reach past it, or to the first
// or last row, finds the window moved to hold its destination.
void TRowWindow::CursorAboutToMove(bool ToFirstRow, bool ToLastRow) {
  if (!Windowed()) return;
  if (!View.currentIndex().isValid() && CurrentRow >= 0) {
    // The current cell was scrolled out of the window: bring it back, as the key starts there.
    MoveTo(CurrentRow - Model.WindowRows() / 2);
    View.selectionModel()->setCurrentIndex(
        Model.index(CurrentRow - Model.WindowFirst(), CurrentCol), QItemSelectionModel::NoUpdate);
  }
  const QModelIndex Current = View.currentIndex();
  if (ToFirstRow || ToLastRow) {
    MoveTo(ToFirstRow ? 0 : Model.BodyRows());
    // The view moves from the current cell, and takes one that left the window for none.
    if (!View.currentIndex().isValid() && Current.isValid())
      View.selectionModel()->setCurrentIndex(Model.index(0, Current.column()),
                                             QItemSelectionModel::NoUpdate);
    return;
  }
  if (!Current.isValid()) return;
  const int Margin = Model.WindowRows() / 4;
  if (Current.row() < Margin || Current.row() >= Model.WindowRows() - Margin)
    MoveTo(Model.WindowFirst() + Current.row() - Model.WindowRows() / 2);
}

void TRowWindow::MoveTo(int NewFirst) {
  QScrollBar* Inner = View.verticalScrollBar();
  const int Top = Model.WindowFirst() + Inner->value();
  if (const QModelIndex Current = View.currentIndex(); Current.isValid()) {
    CurrentRow = Model.WindowFirst() + Current.row();
    CurrentCol = Current.column();
  }
  const QScopedValueRollback Quiet(Syncing, true);
  Model.MoveWindow(NewFirst);
  Inner->setValue(Top - Model.WindowFirst());
}
