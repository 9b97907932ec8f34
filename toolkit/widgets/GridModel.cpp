#include "toolkit/widgets/GridModel.h"

#include <algorithm>

#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/StringGrid.h"

TGridModel::TGridModel(TStringGrid& Owner) : QAbstractTableModel(&Owner), Grid(Owner) {}

void TGridModel::Publish() {
  beginResetModel();
  HeaderRow = Grid.FixedRowCount > 0 ? 1 : 0;
  HeaderCol = Grid.FixedColCount > 0 ? 1 : 0;
  Rows = Grid.Rows - HeaderRow;
  Cols = Grid.Cols - HeaderCol;
  First = 0;
  Window = std::min(Rows, Grid.RowWindowLimit);
  endResetModel();
}

void TGridModel::MoveWindow(int NewFirst) {
  NewFirst = std::clamp(NewFirst, 0, Rows - Window);
  if (NewFirst == First) return;
  // The rows keep their count, so the view keeps its row records; only the persistent indexes
  // (current cell, selection) are moved along with their cells.
  emit layoutAboutToBeChanged({}, VerticalSortHint);
  const QModelIndexList Before = persistentIndexList();
  QModelIndexList After;
  After.reserve(Before.size());
  for (const QModelIndex& Index : Before) {
    const int Row = Index.row() + First - NewFirst;
    After << (Row >= 0 && Row < Window ? index(Row, Index.column()) : QModelIndex());
  }
  First = NewFirst;
  changePersistentIndexList(Before, After);
  emit layoutChanged({}, VerticalSortHint);
}

std::optional<QString> TGridModel::BodyTextToCopy(int Row, int Col) const {
  return Grid.Store.CellUpTo(Col + HeaderCol, Row + HeaderRow, TGridView::CopyTextLimit);
}

int TGridModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : Window;
}

int TGridModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : Cols;
}

bool TGridModel::IsCell(const QModelIndex& Index) const {
  return checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid);
}

QVariant TGridModel::data(const QModelIndex& Index, int Role) const {
  if (!IsCell(Index)) return {};
  const int Col = Index.column() + HeaderCol, Row = GridRow(Index.row());
  switch (Role) {
    case Qt::DisplayRole:
      return Grid.Store.CellPrefix(Col, Row, TCanvas::ShownUnits);
    case Qt::EditRole:
      return Grid.Store.Cell(Col, Row);
    case TGridView::CopyTextRole:
      if (std::optional<QString> Text = BodyTextToCopy(Index.row() + First, Index.column()))
        return *Text;
      return {};
    default:
      return {};
  }
}

bool TGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (Role != Qt::EditRole || !Grid.EditingAllowed || !IsCell(Index)) return false;
  Grid.Store.SetCell(Index.column() + HeaderCol, GridRow(Index.row()), Value.toString());
  emit dataChanged(Index, Index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant TGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole || Section < 0) return {};
  if (Orientation == Qt::Horizontal)
    return Section < Cols && HeaderRow ? Grid.Store.Cell(Section + HeaderCol, 0) : QVariant();
  return Section < Window && HeaderCol ? Grid.Store.Cell(0, GridRow(Section)) : QVariant();
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& Index) const {
  if (!IsCell(Index)) return Qt::NoItemFlags;
  Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Grid.EditingAllowed) Flags |= Qt::ItemIsEditable;
  return Flags;
}
