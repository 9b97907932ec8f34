#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "toolkit/LargeBlock.h"
#include "toolkit/TextLines.h"
#include "toolkit/UnitScan.h"

// A block of cells laid over the lines of one decoded text: table row R is line R, and its
// cells are the first Fields pieces of the line's text between separators. Per row only the
// length of its text is kept (a builder may have squeezed units out of the line); a cell is
// found by scanning its row, which the view does only for the few cells in sight and fitting
// does once per row. So a table costs twelve bytes a row beyond the text itself.
class TCellTable {
 public:
  TCellTable() = default;
  // An empty table over Lines, whose cells are the first Fields pieces of each line between
  // Separator units. Throws std::bad_alloc.
  TCellTable(TTextLines Lines, char16_t Separator, std::size_t Fields);

  // The text, which a builder may edit in place: while row R is being added, only line R's
  // units may change, and they must not grow past its end.
  TTextLines& Lines() noexcept { return Text; }
  // Closes the row being built, whose text is now Length units from its line's start; the
  // next row is the next line.
  void EndRow(std::uint32_t Length) noexcept { Lengths.PushBack(Length); }

  // Rows closed so far.
  std::size_t Rows() const noexcept { return Lengths.Size(); }
  // Text of cell (Col, Row); empty outside the table.
  TTextView Cell(std::size_t Col, std::size_t Row) const noexcept {
    TTextView Found;
    if (Col < Fields && Row < Rows())
      ForEachCellOfRow(Row, Col + 1, [&](std::size_t At, TTextView Text) {
        if (At == Col) Found = Text;
      });
    return Found;
  }
  // Calls Visit(Col, Row, Text) for every cell that may hold text in columns below Cols and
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
    const TTextView Line = Text.Buffer().View(Text.Start(Row), Lengths[Row]);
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
        static_cast<Unit>(Separator));
    if (Col < Wanted && Piece != Last) Visit(Col, View(Piece, Last));
  }
  template <typename Unit>
  TTextView View(const Unit* First, const Unit* Last) const noexcept {
    return {First, static_cast<std::size_t>(Last - First), Text.Buffer().Form()};
  }

  TTextLines Text;
  char16_t Separator = u',';
  std::size_t Fields = 0;
  TLargeArray<std::uint32_t> Lengths;
};
