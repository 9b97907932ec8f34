/*
 * Presents a cell store to Qt as a flat table of the body cells within a window of rows. Every
 * override maps model positions to grid cells by adding the header offsets and the window's first
 * row, and runs through Guarded so that a throw yields an empty result. MoveWindow slides the
 * window by remapping persistent indexes, not by a reset.
 */
#include "toolkit/widgets/GridModel.h"

#include <algorithm>
#include <new>

#include "toolkit/widgets/Canvas.h"
#include "toolkit/widgets/CellStore.h"
#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/Guard.h"

TGridModel::TGridModel(TCellStore& Cells, QObject* Parent)
    : QAbstractTableModel(Parent), Store(&Cells) {}

void TGridModel::Publish(const TGridShape& Shape, TCellStore& Cells) {
  beginResetModel();
  Store = &Cells;
  HeaderRow = Shape.HeaderRow ? 1 : 0;
  HeaderCol = Shape.HeaderCol ? 1 : 0;
  // Body rows only: a shape of 10 rows with a header row gives Rows 9.
  Rows = Shape.Rows - HeaderRow;
  Cols = Shape.Cols - HeaderCol;
  First = 0;
  // With 9 body rows and a WindowLimit of 5, the model shows 5 rows at a time.
  Window = std::min(Rows, Shape.WindowLimit);
  endResetModel();
}

// A shown cell, a header's cell or the corner: whatever of it the view shows is redrawn.
void TGridModel::CellChanged(int Col, int Row) {
  const int ViewCol = Col - HeaderCol;
  // Below 0 for header rows and for rows above the window: with a header row and First 3, grid row
  // 2 gives -2.
  const int ViewRow = ModelRow(Row);
  if (ViewCol >= Cols || ViewRow >= Window) return;
  if (Row < HeaderRow) emit headerDataChanged(Qt::Horizontal, ViewCol, ViewCol);
  // A cell of the header column inside the window is a vertical header section.
  if (ViewCol < 0 && ViewRow >= 0) emit headerDataChanged(Qt::Vertical, ViewRow, ViewRow);
  if (ViewRow >= 0 && ViewCol >= 0) {
    const QModelIndex Index = index(ViewRow, ViewCol);
    emit dataChanged(Index, Index, {Qt::DisplayRole});
  }
}

void TGridModel::MoveWindow(int NewFirst) {
  // With 9 body rows and a 5-row window, NewFirst is kept within 0 to 4.
  NewFirst = std::clamp(NewFirst, 0, Rows - Window);
  if (NewFirst == First) return;
  // The rows keep their count, so the view keeps its row records; only the persistent indexes
  // (current cell, selection) are moved along with their cells.
  emit layoutAboutToBeChanged({}, VerticalSortHint);
  const QModelIndexList Before = persistentIndexList();
  QModelIndexList After;
  After.reserve(Before.size());
  for (const QModelIndex& Index : Before) {
    // Moving First from 0 to 3 shifts model row 4 to row 1; rows that leave the window become
    // invalid indexes.
    const int Row = Index.row() + First - NewFirst;
    After << (Row >= 0 && Row < Window ? index(Row, Index.column()) : QModelIndex());
  }
  First = NewFirst;
  changePersistentIndexList(Before, After);
  emit layoutChanged({}, VerticalSortHint);
}

std::optional<QString> TGridModel::BodyTextToCopy(int Row, int Col) const {
  try {
    // Row is a body row, not a model row, so only the header offsets are added.
    return Store->CellUpTo(Col + HeaderCol, Row + HeaderRow, TGridView::CopyTextLimit);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // refused as a text too long to copy is
  }
}

int TGridModel::rowCount(const QModelIndex& Parent) const noexcept {
  return Parent.isValid() ? 0 : Window;
}

int TGridModel::columnCount(const QModelIndex& Parent) const noexcept {
  return Parent.isValid() ? 0 : Cols;
}

bool TGridModel::IsCell(const QModelIndex& Index) const {
  return checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid);
}

QVariant TGridModel::data(const QModelIndex& Index, int Role) const noexcept {
  return Guarded([&] { return CellData(Index, Role); });
}

QVariant TGridModel::CellData(const QModelIndex& Index, int Role) const {
  if (!IsCell(Index)) return {};
  const int Col = Index.column() + HeaderCol, Row = GridRow(Index.row());
  switch (Role) {
    case Qt::DisplayRole:
      // Display gets only a prefix of ShownUnits, while editing gets the whole cell.
      return Store->CellPrefix(Col, Row, TCanvas::ShownUnits);
    case Qt::EditRole:
      return Store->Cell(Col, Row);
    case TGridView::CopyTextRole:
      // The model row plus First gives the body row that BodyTextToCopy expects.
      if (std::optional<QString> Text = BodyTextToCopy(Index.row() + First, Index.column()))
        return *Text;
      return {};
    default:
      return {};
  }
}

bool TGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) noexcept {
  return Guarded([&] {
    if (Role != Qt::EditRole || !Editable || !IsCell(Index)) return false;
    Store->SetCell(Index.column() + HeaderCol, GridRow(Index.row()), Value.toString());
    emit dataChanged(Index, Index, {Qt::DisplayRole, Qt::EditRole});
    return true;
  });
}

QVariant TGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const noexcept {
  if (Role != Qt::DisplayRole || Section < 0) return {};
  return Guarded([&] { return HeaderText(Section, Orientation); });
}

// A header cell shows as much of its text as any cell does.
QVariant TGridModel::HeaderText(int Section, Qt::Orientation Orientation) const {
  // Horizontal sections are body columns, whose text comes from grid row 0; vertical ones are
  // model rows, whose text comes from grid column 0 at their grid row.
  if (Orientation == Qt::Horizontal)
    return Section < Cols && HeaderRow
               ? Store->CellPrefix(Section + HeaderCol, 0, TCanvas::ShownUnits)
               : QVariant();
  return Section < Window && HeaderCol ? Store->CellPrefix(0, GridRow(Section), TCanvas::ShownUnits)
                                       : QVariant();
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& Index) const noexcept {
  return Guarded([&] {
    Qt::ItemFlags Flags = Qt::NoItemFlags;
    if (!IsCell(Index)) return Flags;
    Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Editable) Flags |= Qt::ItemIsEditable;
    return Flags;
  });
}
