#include "import/CsvTable.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr bool IsMark(char16_t Unit) noexcept {
  return Unit == TCsvTable::Separator || Unit == u'\n' || Unit == u'\r';
}

// What the cells of a stretch of lines hold: the lowest and the highest unit that is no comma
// or line break (Low > High when there is none), whether all of them are printable ASCII (the
// scan stops at the first that is not), and which units are no mark, a bit each.
struct TStretchCells {
  char16_t Low = 0xFFFF, High = 0;
  bool PrintableAscii = true;
  std::size_t Units = 0;
  std::array<std::uint64_t, (TTextLines::StretchUnits + 1) / 64 + 2> InCell{};

  template <typename Unit>
  void Scan(const Unit* First, std::size_t Count) noexcept;
  // Whether some run of units in cells is longer than Most (at most 63).
  bool HasRunLongerThan(std::size_t Most) const noexcept;
};

template <typename Unit>
void TStretchCells::Scan(const Unit* First, std::size_t Count) noexcept {
  *this = TStretchCells{};
  Units = Count;
  for (std::size_t At = 0; At < Count; ++At) {
    const auto Value = static_cast<char16_t>(First[At]);
    if (IsMark(Value)) continue;
    if (Value < 0x20 || Value > 0x7E) {
      PrintableAscii = false;
      return;
    }
    Low = std::min(Low, Value);
    High = std::max(High, Value);
    InCell[At / 64] |= std::uint64_t{1} << (At % 64);
  }
}

#if defined(ZELK_SSE2)
// The same for UTF-8, sixteen bytes at a time; reads up to 15 bytes past the stretch, which the
// text's read-ahead holds.
template <>
void TStretchCells::Scan(const char* First, std::size_t Count) noexcept {
  *this = TStretchCells{};
  Units = Count;
  __m128i Lowest = _mm_set1_epi8(static_cast<char>(0xFF)), Highest = _mm_setzero_si128();
  const __m128i Comma = _mm_set1_epi8(','), Lf = _mm_set1_epi8('\n'), Cr = _mm_set1_epi8('\r');
  // A byte from 0x20 to 0x7E plus 0x60 is at most -34 as a signed byte; any other is above.
  const __m128i Shift = _mm_set1_epi8(0x60), Printable = _mm_set1_epi8(-34);
  const __m128i Index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (std::size_t At = 0; At < Count; At += 16) {
    const __m128i Block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(First + At));
    __m128i Marks =
        _mm_or_si128(_mm_cmpeq_epi8(Block, Comma),
                     _mm_or_si128(_mm_cmpeq_epi8(Block, Lf), _mm_cmpeq_epi8(Block, Cr)));
    if (Count - At < 16)  // bytes past the stretch count as marks
      Marks = _mm_or_si128(Marks,
                           _mm_cmpgt_epi8(Index, _mm_set1_epi8(static_cast<char>(Count - At - 1))));
    const __m128i Odd = _mm_cmpgt_epi8(_mm_add_epi8(Block, Shift), Printable);
    if (_mm_movemask_epi8(_mm_andnot_si128(Marks, Odd)) != 0) {
      PrintableAscii = false;
      return;
    }
    Highest = _mm_max_epu8(Highest, _mm_andnot_si128(Marks, Block));
    Lowest = _mm_min_epu8(Lowest, _mm_or_si128(Marks, Block));
    const auto Cells = static_cast<std::uint64_t>(~_mm_movemask_epi8(Marks) & 0xFFFF);
    InCell[At / 64] |= Cells << (At % 64);
  }
  // The lanes folded into the first.
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 8));
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 4));
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 2));
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 1));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 8));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 4));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 2));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 1));
  const auto LowByte = static_cast<char16_t>(_mm_cvtsi128_si32(Lowest) & 0xFF);
  const auto HighByte = static_cast<char16_t>(_mm_cvtsi128_si32(Highest) & 0xFF);
  if (LowByte <= HighByte) {
    Low = LowByte;
    High = HighByte;
  }
}
#endif

bool TStretchCells::HasRunLongerThan(std::size_t Most) const noexcept {
  // Bit I of Longer is set where a run of Most + 1 units in cells starts: unit I and the Most
  // after it, which may reach into the next word, are all in cells.
  const std::size_t Words = (Units + 63) / 64;
  for (std::size_t Word = 0; Word < Words; ++Word) {
    const std::uint64_t Here = InCell[Word], Next = InCell[Word + 1];
    std::uint64_t Longer = Here;
    for (std::size_t Step = 1; Step <= Most && Longer != 0; ++Step)
      Longer &= (Here >> Step) | (Next << (64 - Step));
    if (Longer != 0) return true;
  }
  return false;
}

// Whether no cell of a stretch of whole lines can matter to Visit: each holds nothing, or only
// units that Visit says cannot matter in cells as long as the stretch's longest.
bool CannotMatter(TTextView Stretch, TRowVisitor& Visit, std::size_t Columns,
                  TStretchCells& Cells) {
  if (Stretch.Form == TTextForm::Utf8)
    Cells.Scan(static_cast<const char*>(Stretch.Data), Stretch.Units);
  else
    Cells.Scan(static_cast<const char16_t*>(Stretch.Data), Stretch.Units);
  if (!Cells.PrintableAscii) return false;
  if (Cells.Low > Cells.High) return true;  // every cell empty
  const std::size_t Most = Visit.UnitsThatCannotMatter(Cells.Low, Cells.High, Columns);
  return Most > 0 && !Cells.HasRunLongerThan(std::min<std::size_t>(Most, 63));
}

}  // namespace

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
  // Stretches of lines whose cells cannot matter to the visitor are passed over whole: files
  // of millions of empty or short lines cost no call a line then. A stretch that fails makes
  // the next ones be passed to the visitor unjudged, more of them each time it fails again, so
  // that judging costs little where it never succeeds.
  TStretchCells Stretch;
  std::size_t Unjudged = 0, Failures = 0;
  const auto PassOver = [&](TTextView Lines) {
    if (Unjudged > 0) {
      --Unjudged;
      return false;
    }
    if (CannotMatter(Lines, Visit, Wanted, Stretch)) {
      Failures = 0;
      return true;
    }
    Unjudged =
        std::min<std::size_t>((std::size_t{1} << std::min<std::size_t>(Failures, 6)) - 1, 63);
    ++Failures;
    return false;
  };
  // The fields are split right here rather than through Split, so that the whole walk is one
  // loop: files of millions of short lines spend most of their time in it. An empty line has
  // no fields.
  Text.ForEachLine(
      First, std::min(Last, Rows()),
      [&](std::size_t Row, TTextView Line) {
        if (Line.Units == 0) return;
        std::size_t Count = 0;
        ForEachField(Line, Wanted, [&](std::size_t Col, TTextView Field) {
          Cells[Col] = Field;
          Count = Col + 1;
        });
        Visit.Row(Row, Count);
      },
      PassOver);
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
