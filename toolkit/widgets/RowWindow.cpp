#include "toolkit/widgets/RowWindow.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <utility>

#include "toolkit/widgets/GridModel.h"
#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/Guard.h"

TRowWindow::TRowWindow(TGridModel& Model, TGridView& View, QWidget& Owner)
    : Model(Model), View(View), RowBar(new QScrollBar(Qt::Vertical, &Owner)) {
  RowBar->hide();
  // Qt calls these from its own frames: what they throw is reported there (Guarded).
  QScrollBar* Inner = View.verticalScrollBar();
  connect(Inner, &QScrollBar::valueChanged, this,
          [this](int) noexcept { Guarded([&] { ViewScrolled(); }); });
  connect(Inner, &QScrollBar::rangeChanged, this,
          [this](int, int) noexcept { Guarded([&] { ViewScrolled(); }); });
  connect(RowBar, &QScrollBar::valueChanged, this,
          [this](int Value) noexcept { Guarded([&] { BarMoved(Value); }); });
  connect(&View, &TGridView::CursorAboutToMove, this,
          [this](bool ToFirstRow, bool ToLastRow, bool Extending) noexcept {
            Guarded([&] { CursorAboutToMove(ToFirstRow, ToLastRow, Extending); });
          });
  connect(&View, &TGridView::KeyHandled, this,
          [this]() noexcept { Guarded([&] { KeyHandled(); }); });
  // A selection the user makes in the view is the whole of it again.
  connect(View.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this]() noexcept {
    if (Selecting) return;
    Whole.reset();
    WholeAnchor.reset();
  });
  View.installEventFilter(this);
}

bool TRowWindow::Windowed() const noexcept {
  return Model.WindowRows() < Model.BodyRows();
}

QScrollBar* TRowWindow::ScrollBar() const noexcept {
  return Windowed() ? RowBar : View.verticalScrollBar();
}

void TRowWindow::Published() {
  CurrentRow = CurrentCol = -1;
  Whole.reset();
  WholeAnchor.reset();
  Anchor.reset();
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
void TRowWindow::CursorAboutToMove(bool ToFirstRow, bool ToLastRow, bool Extending) {
  if (!Windowed()) return;
  // The view's own anchor may have left the window. The range grows from where the last one
  // began: the corner of the selected range across from the current cell, unless a key made it.
  if (const std::optional<TCell> From = Current(); Extending && WholeAnchor) {
    Anchor = WholeAnchor;
  } else if (Extending && From) {
    TCell Corner = *From;
    if (const std::optional<TRange> Range = Selected()) {
      if (From->Row == Range->Bottom || From->Row == Range->Top)
        Corner.Row = From->Row == Range->Bottom ? Range->Top : Range->Bottom;
      if (From->Col == Range->Right || From->Col == Range->Left)
        Corner.Col = From->Col == Range->Right ? Range->Left : Range->Right;
    }
    Anchor = Corner;
  }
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

void TRowWindow::KeyHandled() {
  if (!Anchor) return;
  const TCell From = *std::exchange(Anchor, std::nullopt);
  const std::optional<TCell> To = Current();
  if (!To) return;
  Whole = TRange{std::min(From.Row, To->Row), std::min(From.Col, To->Col),
                 std::max(From.Row, To->Row), std::max(From.Col, To->Col)};
  WholeAnchor = From;
  Select(Whole);
}

// Select All takes every row, and copying the whole range, not only the window's part of it.
bool TRowWindow::eventFilter(QObject* Watched, QEvent* Event) noexcept {
  if (Watched != &View || Event->type() != QEvent::KeyPress || !Windowed()) return false;
  auto* Key = static_cast<QKeyEvent*>(Event);
  if (Key == QKeySequence::SelectAll &&
      View.selectionMode() == QAbstractItemView::ContiguousSelection && Model.columnCount() > 0) {
    Guarded([&] {
      Whole = TRange{0, 0, Model.BodyRows() - 1, Model.columnCount() - 1};
      WholeAnchor = Current();
      Select(Whole);
    });
    return true;
  }
  if (Key == QKeySequence::Copy && Whole) {
    GuardedCommand([&] {
      TGridView::Copy(TGridView::RangeText(
          Whole->Top, Whole->Left, Whole->Bottom, Whole->Right,
          [this](int Row, int Col) { return Model.BodyTextToCopy(Row, Col); }));
    });
    return true;
  }
  return false;
}

// Qt would keep a record of every selected row while the window moves, and drop the rows that
// leave it; the range is set aside instead, and the part within the new window selected.
void TRowWindow::MoveTo(int NewFirst) {
  QScrollBar* Inner = View.verticalScrollBar();
  const int Top = Model.WindowFirst() + Inner->value();
  if (const QModelIndex Current = View.currentIndex(); Current.isValid()) {
    CurrentRow = Model.WindowFirst() + Current.row();
    CurrentCol = Current.column();
  }
  const std::optional<TRange> Kept = Selected();
  if (Kept) Select(std::nullopt);
  {
    const QScopedValueRollback Quiet(Syncing, true);
    Model.MoveWindow(NewFirst);
    Inner->setValue(Top - Model.WindowFirst());
  }
  if (Kept) {
    Whole = Kept;
    Select(Whole);
  }
}

std::optional<TRowWindow::TCell> TRowWindow::Current() const {
  if (const QModelIndex Index = View.currentIndex(); Index.isValid())
    return TCell{Model.WindowFirst() + Index.row(), Index.column()};
  if (CurrentRow >= 0) return TCell{CurrentRow, CurrentCol};
  return std::nullopt;
}

std::optional<TRowWindow::TRange> TRowWindow::Selected() const {
  if (Whole) return Whole;
  const QItemSelection Selection = View.selectionModel()->selection();
  if (Selection.isEmpty()) return std::nullopt;
  TRange Bounds{INT_MAX, INT_MAX, -1, -1};
  for (const QItemSelectionRange& Range : Selection) {
    Bounds.Top = std::min(Bounds.Top, Model.WindowFirst() + Range.top());
    Bounds.Left = std::min(Bounds.Left, Range.left());
    Bounds.Bottom = std::max(Bounds.Bottom, Model.WindowFirst() + Range.bottom());
    Bounds.Right = std::max(Bounds.Right, Range.right());
  }
  return Bounds;
}

// The view selects the part of Range within the window, or nothing.
void TRowWindow::Select(const std::optional<TRange>& Range) {
  const QScopedValueRollback Quiet(Selecting, true);
  QItemSelectionModel* Selection = View.selectionModel();
  const int Top = Range ? std::max(Range->Top - Model.WindowFirst(), 0) : 0;
  const int Bottom =
      Range ? std::min(Range->Bottom - Model.WindowFirst(), Model.WindowRows() - 1) : -1;
  if (Top > Bottom) {
    Selection->clearSelection();
    return;
  }
  Selection->select(
      QItemSelection(Model.index(Top, Range->Left), Model.index(Bottom, Range->Right)),
      QItemSelectionModel::ClearAndSelect);
}
