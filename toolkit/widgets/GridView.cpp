#include "toolkit/widgets/GridView.h"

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
  const qsizetype Cells = qsizetype{Bottom - Top + 1} * (Right - Left + 1);
  if (Cells > CopyCellLimit) return std::nullopt;
  QString Text;
  for (int Row = Top; Row <= Bottom; ++Row) {
    for (int Col = Left; Col <= Right; ++Col) {
      if (Col > Left) Text += u'\t';
      Text += Data->data(Data->index(Row, Col), Qt::DisplayRole).toString();
      if (Text.size() > CopyTextLimit) return std::nullopt;
    }
    Text += QStringLiteral("\r\n");
  }
  return Text;
}

void TGridView::keyPressEvent(QKeyEvent* Event) {
  if (Event != QKeySequence::Copy) {
    QTableView::keyPressEvent(Event);
    return;
  }
  Event->accept();
  const std::optional<QString> Text = SelectionText();
  if (!Text)
    QApplication::beep();
  else if (!Text->isEmpty())  // nothing to copy in a grid without cells
    QGuiApplication::clipboard()->setText(*Text);
}

void TGridView::keyboardSearch(const QString&) {}

void TGridView::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTableView::currentChanged(Current, Previous);
  // Qt makes a cell current without selecting it when the view first gets the focus; a grid
  // marks its current cell the same way from the start.
  if (Current.isValid() && selectionModel() && !selectionModel()->hasSelection())
    selectionModel()->select(Current, QItemSelectionModel::ClearAndSelect);
}

QModelIndex TGridView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) {
  const bool Ctrl = Modifiers.testFlag(Qt::ControlModifier);
  emit CursorAboutToMove(Action == MoveHome && Ctrl, Action == MoveEnd && Ctrl);
  return QTableView::moveCursor(Action, Modifiers);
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
