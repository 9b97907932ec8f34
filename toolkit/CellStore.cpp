/*
 * Reads and writes cell text, with cells written one at a time in Written taking precedence over
 * the loaded Table. Replace swaps in a new table and drops every written cell, so a load discards
 * earlier writes.
 */
#include "toolkit/CellStore.h"

#include "toolkit/Errors.h"

void TCellStore::RefuseIndex(int Col, int Row) {
  throw EGridError(QStringLiteral("Grid index out of range (%1, %2)").arg(Col).arg(Row));
}

QString TCellStore::Cell(int Col, int Row) const {
  if (Col < 0 || Row < 0) RefuseIndex(Col, Row);
  if (!Written.empty()) {
    const auto Found = Written.find(Key(Col, Row));
    if (Found != Written.end()) return Found->second;
  }
  // Rows above TableRow lie outside the table and, unless written, are empty.
  if (Row < TableRow) return {};
  return Table.CellText(static_cast<std::size_t>(Col), static_cast<std::size_t>(Row - TableRow));
}

void TCellStore::SetCell(int Col, int Row, const QString& Text) {
  if (Col < 0 || Row < 0) RefuseIndex(Col, Row);
  Written.insert_or_assign(Key(Col, Row), Text);
}

void TCellStore::Replace(TCellTable NewTable, int FirstRow) noexcept {
  Written.clear();
  Table = std::move(NewTable);
  TableRow = FirstRow;
}
