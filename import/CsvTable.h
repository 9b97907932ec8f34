#pragma once

#include <cstddef>

#include "toolkit/text/TextLines.h"
#include "toolkit/text/UnitScan.h"
#include "toolkit/widgets/CellSource.h"

// The comma-separated rules of the data file, laid over its decoded lines: table row R is line
// R, and its cells are the line's first Fields fields. A field is the text between commas;
// double quotes are deleted from it, and a comma between quotes still separates. Nothing is
// stored per field or per row beyond the lines themselves: a row is split when its cells are
// asked for, which the view does only for the few rows in sight and fitting once per row, and
// the quotes are left out by whoever reads a field.
class TCsvTable final : public TCellSource {
 public:
  static constexpr char16_t Separator = u',';
  static constexpr char16_t Quote = u'"';

  // A table over Lines whose rows hold their first Fields fields.
  TCsvTable(TTextLines Lines, std::size_t Fields) noexcept
      : Text(std::move(Lines)), Fields(Fields) {}

  // The number of fields in Line, quoted commas and a comma at its end included: its commas
  // plus one.
  static std::size_t FieldsIn(TTextView Line) noexcept;

  std::size_t Rows() const noexcept override { return Text.Count(); }
  std::size_t Units() const noexcept override { return Text.Units(); }
  std::optional<char16_t> LeftOut() const noexcept override { return Quote; }
  TTextView Cell(std::size_t Col, std::size_t Row) const noexcept override;
  std::size_t RowCells(std::size_t Row, std::span<TTextView> Cells,
                       std::size_t& Read) const noexcept override;
  void ForEachRow(std::size_t First, std::size_t Last, std::span<TTextView> Cells,
                  TRowVisitor& Visit) const override;

 private:
  // Puts Line's fields in columns below Cells.size() into Cells and returns how many.
  std::size_t Split(TTextView Line, std::span<TTextView> Cells) const noexcept;
  // Calls Visit(Col, Field) for Line's fields in columns below Cols, up to its last field.
  template <typename Visitor>
  void ForEachField(TTextView Line, std::size_t Cols, Visitor&& Visit) const noexcept;
  template <typename Unit, typename Visitor>
  static void FieldsOf(const Unit* First, std::size_t Units, std::size_t Wanted,
                       Visitor& Visit) noexcept;

  TTextLines Text;
  std::size_t Fields = 0;
};
