#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/text/TextBuffer.h"
#include "toolkit/text/TextShapes.h"
#include "toolkit/text/UnitSums.h"

// What a visitor of rows would have a source add up over each cell as it reads the row's units
// anyway, and which of those sums matter to it.
struct TCellSums {
  // The terms summed over the units of each cell's view (the unit left out included, which the
  // terms may count as nothing); null when the visitor has no use for sums.
  const TUnitTerms* Terms = nullptr;
  // A sum matters when it has a bit of Flags set or is above the entry of Limits for its
  // column (one for each column handed to ForEachRow); with Limits null, every sum matters.
  // The visitor owns the limits and may change them in TRowVisitor::Row.
  std::uint64_t Flags = 0;
  const std::uint64_t* Limits = nullptr;
  // With Limits, null or the shapes of each column's cells that cannot matter
  // (TextShapes::Of, digits folded where FoldDigits says): a cell of such a shape cannot
  // matter, whatever its sum, and a source may put in the shape of any cell of a sum that
  // matters not. The sets belong to the visitor, which may add shapes in TRowVisitor::Row.
  TTextShapes* Shapes = nullptr;
  bool FoldDigits = false;

  // Whether Sum, of a cell in column Col, matters.
  bool Matters(std::uint64_t Sum, std::size_t Col) const noexcept {
    return (Sum & Flags) != 0 || Limits == nullptr || Sum > Limits[Col];
  }
};

// Handed each row's cells in turn by TCellSource::ForEachRow.
class TRowVisitor {
 public:
  // Row's cells are in the first Count views of the span given to ForEachRow. Sums is null, or
  // holds the sum of each of those cells as Summing() asks for them.
  virtual void Row(std::size_t Row, std::size_t Count, const std::uint64_t* Sums) = 0;
  // The sums a source may hand to Row. A source that sums a row's cells may pass over the row
  // when none of its sums matters.
  virtual TCellSums Summing() const noexcept { return {}; }
  // How many units a cell may hold and still not matter to the visitor, when it holds only
  // units from Low to High and lies in one of the first Columns columns; 0 when every cell
  // matters. A source may pass over rows whose every cell is such a cell without handing
  // them to Row. Asked again as the visitor goes on, since its answer may change.
  virtual std::size_t UnitsThatCannotMatter(char16_t /*Low*/, char16_t /*High*/,
                                            std::size_t /*Columns*/) {
    return 0;
  }

 protected:
  ~TRowVisitor() = default;
};

// The loaded cells of a grid, as a loader lays them over text it has read and hands them to
// the grid whole. A cell is a view into that text, less every unit equal to the source's
// left-out unit when it has one: the grid shows and measures cells without copying them, and
// asks for a row's cells only when it needs them, so nothing is stored per cell. Implementations
// must be safe to read from several threads at once.
class TCellSource {
 public:
  virtual ~TCellSource() = default;

  // The number of rows.
  virtual std::size_t Rows() const noexcept = 0;
  // About how many units of text ForEachRow reads over all the rows, by which work over them
  // is shared out; 0 where the rows hold no text of their own to read.
  virtual std::size_t Units() const noexcept { return 0; }
  // The unit that each cell's text leaves out of its view, if any.
  virtual std::optional<char16_t> LeftOut() const noexcept = 0;
  // The view of cell (Col, Row); empty outside the rows or past the row's last cell.
  virtual TTextView Cell(std::size_t Col, std::size_t Row) const noexcept = 0;
  // Puts the views of Row's cells, from column 0 on, into Cells, as many as it has room for,
  // and returns how many it put there: fewer when the row has fewer cells. Row is below Rows().
  // Read is set to the number of units of text read to find them, which is what finding them
  // again would cost: the row's whole line, for a source that must find where it ends.
  virtual std::size_t RowCells(std::size_t Row, std::span<TTextView> Cells,
                               std::size_t& Read) const noexcept = 0;
  // Puts the cells of each row from First to before Last (at most Rows()) into Cells in turn,
  // as RowCells does, and calls Visit.Row for it; rows without cells, rows of cells that
  // Visit.UnitsThatCannotMatter says cannot matter, and rows none of whose sums matters
  // (TCellSums), may be passed over. Rows are read in order,
  // each where the one before it ends, so a long range costs no more than reading its text.
  // Whatever Visit throws passes through.
  virtual void ForEachRow(std::size_t First, std::size_t Last, std::span<TTextView> Cells,
                          TRowVisitor& Visit) const = 0;
};
