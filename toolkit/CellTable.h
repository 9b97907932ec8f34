#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QString>

#include "toolkit/TextLines.h"
#include "toolkit/UnitScan.h"

// A block of cells laid over the lines of one decoded text: table row R is line R, and its
// cells are the first Fields pieces of the line between separators, each with every Deleted
// unit left out. Nothing is stored per cell or per row beyond the lines themselves: a cell is
// found by scanning its row, which the view does only for the few cells in sight and fitting
// does once per row, and deleted units are skipped by whoever reads the piece.
class TCellTable {
 public:
  TCellTable() = default;
  // A table over Lines, whose cells are the first Fields pieces of each line between
  // Separator units, less every Deleted unit.
  TCellTable(TTextLines Lines, char16_t Separator, char16_t Deleted, std::size_t Fields) noexcept
      : Text(std::move(Lines)), SeparatorUnit(Separator), DeletedUnit(Deleted), Fields(Fields) {}

  std::size_t Rows() const noexcept { return Text.Count(); }
  // The unit that a cell's piece holds but its text does not.
  char16_t Deleted() const noexcept { return DeletedUnit; }
  // Text of cell (Col, Row); empty outside the table.
  QString CellText(std::size_t Col, std::size_t Row) const;
  // The piece of cell (Col, Row) as it lies in the line, deleted units included; empty outside
  // the table.
  TTextView Piece(std::size_t Col, std::size_t Row) const noexcept {
    TTextView Found;
    if (Col < Fields && Row < Rows())
      ForEachCellOfRow(Row, Col + 1, [&](std::size_t At, TTextView Text) {
        if (At == Col) Found = Text;
      });
    return Found;
  }
  // Calls Visit(Col, Row, Piece) for every cell that may hold text in columns below Cols and
  // rows from FirstRow to before LastRow, row by row: the order in which they lie in memory.
  template <typename Visitor>
  void ForEachCell(std::size_t Cols, std::size_t FirstRow, std::size_t LastRow,
                   Visitor&& Visit) const {
    LastRow = std::min(LastRow, Rows());
    for (std::size_t Row = FirstRow; Row < LastRow; ++Row)
      ForEachCellOfRow(Row, Cols,
                       [&](std::size_t Col, TTextView Piece) { Visit(Col, Row, Piece); });
  }

 private:
  // Calls Visit(Col, Text) for the cells of Row in columns below Cols, up to its last piece.
  template <typename Visitor>
  void ForEachCellOfRow(std::size_t Row, std::size_t Cols, Visitor&& Visit) const {
    const std::size_t Wanted = std::min(Cols, Fields);
    if (Wanted == 0) return;
    const TTextView Line = Text.Line(Row);
    if (Line.Form == TTextForm::Utf8)
      SplitRow(static_cast<const char*>(Line.Data), Line.Units, Wanted, Visit);
    else
      SplitRow(static_cast<const char16_t*>(Line.Data), Line.Units, Wanted, Visit);
  }
  template <typename Unit, typename Visitor>
  void SplitRow(const Unit* First, std::size_t Units, std::size_t Wanted, Visitor& Visit) const {
    const Unit* const Last = First + Units;
    const Unit* Piece = First;
    std::size_t Col = 0;
    UnitScan::ForEachMatch(
        First, Last,
        [&](const Unit* Mark) {
          Visit(Col, View(Piece, Mark));
          Piece = Mark + 1;
          return ++Col < Wanted;
        },
        static_cast<Unit>(SeparatorUnit));
    if (Col < Wanted && Piece != Last) Visit(Col, View(Piece, Last));
  }
  template <typename Unit>
  TTextView View(const Unit* First, const Unit* Last) const noexcept {
    return {First, static_cast<std::size_t>(Last - First), Text.Buffer().Form()};
  }

  TTextLines Text;
  char16_t SeparatorUnit = u',';
  char16_t DeletedUnit = u'"';
  std::size_t Fields = 0;
};
