#include "import/CsvTable.h"

#include <algorithm>

std::size_t TCsvTable::FieldsIn(TTextView Line) noexcept {
  if (Line.Form == TTextForm::Utf8) {
    const std::string_view Units = Line.Utf8();
    return UnitScan::Count(Units.data(), Units.data() + Units.size(), char(Separator)) + 1;
  }
  const std::u16string_view Units = Line.Utf16();
  return UnitScan::Count(Units.data(), Units.data() + Units.size(), Separator) + 1;
}

TTextView TCsvTable::Cell(std::size_t Col, std::size_t Row) const noexcept {
  TTextView Found;
  if (Row < Rows() && Col < Fields)
    ForEachField(Text.Line(Row), Col + 1, [&](std::size_t At, TTextView Field) {
      if (At == Col) Found = Field;
    });
  return Found;
}

std::size_t TCsvTable::RowCells(std::size_t Row, std::span<TTextView> Cells,
                                std::size_t& Read) const noexcept {
  // Finding the line reads it to its end, however few of its fields are asked for.
  const TTextView Line = Text.Line(Row);
  Read = Line.Units;
  return Split(Line, Cells);
}

void TCsvTable::ForEachRow(std::size_t First, std::size_t Last, std::span<TTextView> Cells,
                           TRowVisitor& Visit) const {
  const std::size_t Wanted = std::min(Cells.size(), Fields);
  if (Wanted == 0) return;
  // The fields are split right here rather than through Split, so that the whole walk is one
  // loop: files of millions of short lines spend most of their time in it. An empty line has
  // no fields.
  Text.ForEachLine(First, std::min(Last, Rows()), [&](std::size_t Row, TTextView Line) {
    if (Line.Units == 0) return;
    std::size_t Count = 0;
    ForEachField(Line, Wanted, [&](std::size_t Col, TTextView Field) {
      Cells[Col] = Field;
      Count = Col + 1;
    });
    Visit.Row(Row, Count);
  });
}

std::size_t TCsvTable::Split(TTextView Line, std::span<TTextView> Cells) const noexcept {
  std::size_t Count = 0;
  ForEachField(Line, Cells.size(), [&](std::size_t Col, TTextView Field) {
    Cells[Col] = Field;
    Count = Col + 1;
  });
  return Count;
}

template <typename Visitor>
void TCsvTable::ForEachField(TTextView Line, std::size_t Cols, Visitor&& Visit) const noexcept {
  const std::size_t Wanted = std::min(Cols, Fields);
  if (Wanted == 0) return;
  if (Line.Form == TTextForm::Utf8)
    FieldsOf(static_cast<const char*>(Line.Data), Line.Units, Wanted, Visit);
  else
    FieldsOf(static_cast<const char16_t*>(Line.Data), Line.Units, Wanted, Visit);
}

// A line that ends in a comma has no field after it, and an empty line none at all: the
// cells past a line's last field are empty.
template <typename Unit, typename Visitor>
void TCsvTable::FieldsOf(const Unit* First, std::size_t Units, std::size_t Wanted,
                         Visitor& Visit) noexcept {
  const Unit* const Last = First + Units;
  const Unit* Field = First;
  const TTextForm Form = sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16;
  std::size_t Col = 0;
  UnitScan::ForEachMatch(
      First, Last,
      [&](const Unit* Mark) {
        Visit(Col, TTextView{Field, static_cast<std::size_t>(Mark - Field), Form});
        Field = Mark + 1;
        return ++Col < Wanted;
      },
      static_cast<Unit>(Separator));
  if (Col < Wanted && Field != Last)
    Visit(Col, TTextView{Field, static_cast<std::size_t>(Last - Field), Form});
}
