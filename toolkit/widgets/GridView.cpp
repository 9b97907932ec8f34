#include "toolkit/widgets/GridView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <climits>

TGridView::TGridView(QWidget* Parent) : QTableView(Parent) {
  // Rows scroll whole: the top row under the fixed one is never cut, and at the end the
  // last row shows whole, with the space left over below it.
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollMode(ScrollPerItem);
  QHeaderView* Top = horizontalHeader();
  Top->setSectionsClickable(false);
  verticalHeader()->setSectionsClickable(false);
  // Qt fits a column to a sample of its rows on a border's double-click; the grid's owner
  // decides what fitting means.
  disconnect(Top, SIGNAL(sectionHandleDoubleClicked(int)), this, nullptr);
  connect(Top, &QHeaderView::sectionHandleDoubleClicked, this,
          &TGridView::ColumnBorderDoubleClicked);
}

std::optional<QString> TGridView::SelectionText() const {
  const QAbstractItemModel* Data = model();
  if (!Data) return QString();
  int Top = 0, Bottom = -1, Left = 0, Right = -1;
  const QItemSelection Selection = selectionModel()->selection();
  if (Selection.isEmpty()) {
    const QModelIndex Current = currentIndex();
    if (!Current.isValid()) return QString();
    Top = Bottom = Current.row();
    Left = Right = Current.column();
  } else {
    Top = Left = INT_MAX;
    for (const QItemSelectionRange& Range : Selection) {
      Top = std::min(Top, Range.top());
      Bottom = std::max(Bottom, Range.bottom());
      Left = std::min(Left, Range.left());
      Right = std::max(Right, Range.right());
    }
  }
  return RangeText(Top, Left, Bottom, Right, [Data](int Row, int Col) {
    return Data->data(Data->index(Row, Col), Qt::DisplayRole).toString();
  });
}

std::optional<QString> TGridView::RangeText(int Top, int Left, int Bottom, int Right,
                                            const std::function<QString(int Row, int Col)>& Cell) {
  const qsizetype Cells = qsizetype{Bottom - Top + 1} * (Right - Left + 1);
  if (Cells > CopyCellLimit) return std::nullopt;
  QString Text;
  for (int Row = Top; Row <= Bottom; ++Row) {
    for (int Col = Left; Col <= Right; ++Col) {
      if (Col > Left) Text += u'\t';
      Text += Cell(Row, Col);
      if (Text.size() > CopyTextLimit) return std::nullopt;
    }
    Text += QStringLiteral("\r\n");
  }
  return Text;
}

void TGridView::Copy(const std::optional<QString>& Text) {
  if (!Text)
    QApplication::beep();
  else if (!Text->isEmpty())  // nothing to copy in a grid without cells
    QGuiApplication::clipboard()->setText(*Text);
}

void TGridView::keyPressEvent(QKeyEvent* Event) {
  if (Event == QKeySequence::Copy) {
    Event->accept();
    Copy(SelectionText());
    return;
  }
  QTableView::keyPressEvent(Event);
  emit KeyHandled();
}

void TGridView::keyboardSearch(const QString&) {}

void TGridView::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTableView::currentChanged(Current, Previous);
  // Qt makes a cell current without selecting it when the view first gets the focus; a grid
  // marks its current cell the same way from the start.
  if (Current.isValid() && selectionModel() && !selectionModel()->hasSelection())
    selectionModel()->select(Current, QItemSelectionModel::ClearAndSelect);
}

// Qt's table tells accessibility tools of a selection's first cell by listing every selected
// cell first: seconds for a million rows, on every desktop where such a tool listens. The first
// cell of a selection is the top left one of its first range.
void TGridView::selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) {
  if (QAccessible::isActive()) {
    const auto Announce = [this](const QItemSelection& Ranges, QAccessible::Event Kind) {
      if (Ranges.isEmpty() || !Ranges.front().isValid()) return;
      const QModelIndex First = Ranges.front().topLeft();
      const int SideHeader = verticalHeader()->isVisible() ? 1 : 0;
      const int TopHeader = horizontalHeader()->isVisible() ? 1 : 0;
      QAccessibleEvent Event(this, Kind);
      Event.setChild((First.row() + TopHeader) * (model()->columnCount() + SideHeader) +
                     First.column() + SideHeader);
      QAccessible::updateAccessibility(&Event);
    };
    Announce(Selected, QAccessible::SelectionAdd);
    Announce(Deselected, QAccessible::SelectionRemove);
  }
  QAbstractItemView::selectionChanged(Selected, Deselected);
}

QModelIndex TGridView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) {
  const bool Ctrl = Modifiers.testFlag(Qt::ControlModifier);
  const bool Extending = Modifiers.testFlag(Qt::ShiftModifier) && Action != MoveNext &&
                         Action != MovePrevious && selectionMode() == ContiguousSelection;
  emit CursorAboutToMove(Action == MoveHome && Ctrl, Action == MoveEnd && Ctrl, Extending);
  return QTableView::moveCursor(Action, Modifiers);
}

// Qt takes Ctrl with a move key to move without selecting, also with Shift; in a grid Shift
// selects from the anchor with every move, to the first and the last cell too.
QItemSelectionModel::SelectionFlags TGridView::selectionCommand(const QModelIndex& Index,
                                                                const QEvent* Event) const {
  if (Event && Event->type() == QEvent::KeyPress && selectionMode() == ContiguousSelection) {
    const auto* Key = static_cast<const QKeyEvent*>(Event);
    if ((Key->key() == Qt::Key_Home || Key->key() == Qt::Key_End) &&
        Key->modifiers().testFlags(Qt::ShiftModifier | Qt::ControlModifier))
      return QItemSelectionModel::SelectCurrent;
  }
  return QTableView::selectionCommand(Index, Event);
}

void TGridView::scrollContentsBy(int Dx, int Dy) {
  QTableView::scrollContentsBy(Dx, Dy);
  AlignTopRow();
}

void TGridView::updateGeometries() {
  QTableView::updateGeometries();
  AlignTopRow();
}

// At the end of its range Qt lines the last row up with the bottom edge, which leaves a sliver
// of a row at the top. The range ends where the rows from the top one on all fit whole, so the
// top row is lined up with the top edge there too, the last row still whole.
void TGridView::AlignTopRow() {
  const QScrollBar* Bar = verticalScrollBar();
  if (Bar->maximum() <= 0 || Bar->value() != Bar->maximum()) return;
  QHeaderView* Side = verticalHeader();
  const int Wanted = Side->sectionViewportPosition(Side->logicalIndex(Bar->value()));
  if (Wanted == 0) return;
  Side->setOffsetToSectionPosition(Bar->value());
  viewport()->update();
}
