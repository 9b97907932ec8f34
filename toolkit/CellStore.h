#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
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
  // Calls Visit(Col, Row, Text, Deleted) for the cells of columns below Cols and rows from
  // FirstRow to before LastRow, in the order they lie in memory; cells that are sure to be
  // empty may be left out. A cell's text is Text less every unit equal to Deleted, when
  // Deleted is given. Threads may visit at once.
  template <typename Visitor>
  void ForEachCell(int Cols, int FirstRow, int LastRow, Visitor&& Visit) const {
    const std::optional<char16_t> TableDeletes = Table.Deleted();
    if (!Written.empty()) {
      // Hand-written cells are few and have no order; look every cell up.
      for (int Row = FirstRow; Row < LastRow; ++Row)
        for (int Col = 0; Col < Cols; ++Col) {
          const auto Found = Written.find(Key(Col, Row));
          if (Found != Written.end())
            Visit(Col, Row, TTextView::Of(Found->second), std::optional<char16_t>());
          else if (Row >= TableRow)
            Visit(Col, Row,
                  Table.Piece(static_cast<std::size_t>(Col),
                              static_cast<std::size_t>(Row - TableRow)),
                  TableDeletes);
        }
      return;
    }
    FirstRow = std::max(FirstRow, TableRow);
    if (LastRow <= FirstRow || Cols <= 0) return;
    Table.ForEachCell(static_cast<std::size_t>(Cols), static_cast<std::size_t>(FirstRow - TableRow),
                      static_cast<std::size_t>(LastRow - TableRow),
                      [&](std::size_t Col, std::size_t Row, TTextView Text) {
                        Visit(static_cast<int>(Col), static_cast<int>(Row) + TableRow, Text,
                              TableDeletes);
                      });
  }
  // The unit that loaded cells hold in their pieces but not in their text.
  char16_t Deleted() const noexcept { return Table.Deleted(); }
  // Stores Text in cell (Col, Row). Throws EGridError for a negative index.
  void SetCell(int Col, int Row, const QString& Text);
  // Empties every cell, then puts Table's cells in place with its row 0 at grid row FirstRow.
  void Replace(TCellTable Table, int FirstRow) noexcept;

 private:
  [[noreturn]] static void RefuseIndex(int Col, int Row);
  static std::uint64_t Key(int Col, int Row) noexcept {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Col)) << 32) |
           static_cast<std::uint32_t>(Row);
  }

  TCellTable Table;
  int TableRow = 0;
  std::unordered_map<std::uint64_t, QString> Written;
};
