#include "toolkit/CellStore.h"

#include "toolkit/Errors.h"

namespace {

void CheckIndex(int Col, int Row) {
  if (Col < 0 || Row < 0)
    throw EGridError(QStringLiteral("Grid index out of range (%1, %2)").arg(Col).arg(Row));
}

}  // namespace

QString TCellStore::Cell(int Col, int Row) const {
  return CellText(Col, Row).ToString();
}

TTextView TCellStore::CellText(int Col, int Row) const {
  CheckIndex(Col, Row);
  if (!Written.empty()) {
    const auto Found = Written.find(Key(Col, Row));
    if (Found != Written.end()) return TTextView::Of(Found->second);
  }
  if (Row < TableRow) return {};
  return Table.Cell(static_cast<std::size_t>(Col), static_cast<std::size_t>(Row - TableRow));
}

void TCellStore::SetCell(int Col, int Row, const QString& Text) {
  CheckIndex(Col, Row);
  Written.insert_or_assign(Key(Col, Row), Text);
}

void TCellStore::Replace(TCellTable NewTable, int FirstRow) noexcept {
  Written.clear();
  Table = std::move(NewTable);
  TableRow = FirstRow;
}
