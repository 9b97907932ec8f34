#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "toolkit/LargeBlock.h"
#include "toolkit/TextLines.h"

// A block of cells laid over the lines of one decoded text: table row R is line R, and its
// cells are slices of that line. Per cell only the end offset within its line is kept; the
// next cell starts one unit (the separator) after it. Cells past those stored in a row are
// empty. This keeps tens of millions of cells in little more memory than the text itself.
class TCellTable {
 public:
  TCellTable() = default;
  // An empty table over Lines with room for MaxCells cells in all. Throws std::bad_alloc.
  TCellTable(TTextLines Lines, std::size_t MaxCells);

  // The text, which a builder may edit in place: while row R is being added, only line R's
  // units may change, and they must not grow past its end.
  TTextLines& Lines() noexcept { return Text; }

  // Adds the next cell of the row being built; End is its end offset from the line's start.
  void AddCell(std::uint32_t End) noexcept { Ends.PushBack(End); }
  // Closes the row being built; the next one is the next line.
  void EndRow() noexcept { RowFirst.PushBack(Ends.Size()); }

  // Rows closed so far.
  std::size_t Rows() const noexcept { return RowFirst.Size() == 0 ? 0 : RowFirst.Size() - 1; }
  // Text of cell (Col, Row); empty outside the stored cells.
  TTextView Cell(std::size_t Col, std::size_t Row) const noexcept {
    if (Row >= Rows()) return {};
    const std::uint64_t First = RowFirst[Row];
    if (Col >= RowFirst[Row + 1] - First) return {};
    const std::uint32_t End = Ends[First + Col];
    const std::uint32_t Begin = Col == 0 ? 0 : Ends[First + Col - 1] + 1;
    return Text.Buffer().View(Text.Start(Row) + Begin, End - Begin);
  }
  // Calls Visit(Col, Row, Text) for every stored cell in columns below Cols and rows from
  // FirstRow to before LastRow, row by row: the order in which the cells lie in memory.
  template <typename Visitor>
  void ForEachCell(std::size_t Cols, std::size_t FirstRow, std::size_t LastRow,
                   Visitor&& Visit) const {
    LastRow = std::min(LastRow, Rows());
    for (std::size_t Row = FirstRow; Row < LastRow; ++Row) {
      const std::uint64_t First = RowFirst[Row];
      const std::size_t Stored = std::min<std::size_t>(RowFirst[Row + 1] - First, Cols);
      const std::size_t Start = Text.Start(Row);
      std::uint32_t Begin = 0;
      for (std::size_t Col = 0; Col < Stored; ++Col) {
        const std::uint32_t End = Ends[First + Col];
        Visit(Col, Row, Text.Buffer().View(Start + Begin, End - Begin));
        Begin = End + 1;
      }
    }
  }

 private:
  TTextLines Text;
  TLargeArray<std::uint64_t> RowFirst;  // index in Ends of each row's first cell, and one past
  TLargeArray<std::uint32_t> Ends;
};
