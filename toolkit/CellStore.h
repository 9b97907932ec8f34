#pragma once

#include <QString>
#include <cstdint>
#include <unordered_map>

#include "toolkit/CellTable.h"

// The text of every cell of a grid, independent of the grid's counts: any cell at a column
// and row of 0 or more holds text, empty until written. Loaded content is one compact table;
// cells written one at a time go to a small map that takes precedence over it. Plain C++, no
// widget involved.
class TCellStore {
 public:
  // Text of cell (Col, Row). Throws EGridError for a negative index.
  QString Cell(int Col, int Row) const;
  // The same text, borrowed: valid until the store next changes.
  TTextView CellText(int Col, int Row) const;
  // Stores Text in cell (Col, Row). Throws EGridError for a negative index.
  void SetCell(int Col, int Row, const QString& Text);
  // Empties every cell, then puts Table's cells in place with its row 0 at grid row FirstRow.
  void Replace(TCellTable Table, int FirstRow) noexcept;

 private:
  static std::uint64_t Key(int Col, int Row) noexcept {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Col)) << 32) |
           static_cast<std::uint32_t>(Row);
  }

  TCellTable Table;
  int TableRow = 0;
  std::unordered_map<std::uint64_t, QString> Written;
};
