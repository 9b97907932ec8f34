#include "import/CsvTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "import/CellBounds.h"
#include "import/StretchCells.h"
#include "toolkit/text/TextShapes.h"
#include "toolkit/text/UnitSums.h"

namespace {

// Where a stretch of whole lines has commas and line breaks, a bit a unit, found 64 units at
// a time as a walk through the stretch reaches them: splitting its lines costs a step a mark
// rather than a scan a field, and a walk that takes a few lines scans no further.
template <typename Unit>
class TStretchMarks {
 public:
  enum TKind { Mark, Break };  // a comma or a break; a break

  TStretchMarks(const Unit* First, std::size_t Units) noexcept : First(First), Units(Units) {}

  // The bits of word Word of Kind, for units [64 Word, 64 Word + 64).
  std::uint64_t Word(TKind Kind, std::size_t Word) noexcept {
    while (Scanned <= Word)
      Scan(Scanned++);
    return Bits[Kind][Word];
  }
  // Words before the one of unit At are never asked for again, and need not be scanned.
  void SkipTo(std::size_t At) noexcept { Scanned = std::max(Scanned, At / 64); }
  // The first unit from At on, before Before (at most the stretch's end), of Kind; Before if
  // none.
  std::size_t Next(TKind Kind, std::size_t At, std::size_t Before) noexcept {
    std::size_t Index = At / 64;
    std::uint64_t Left = Word(Kind, Index) & (~std::uint64_t{0} << (At % 64));
    while (Left == 0) {
      if (++Index * 64 >= Before) return Before;
      Left = Word(Kind, Index);
    }
    return std::min(Before, Index * 64 + static_cast<std::size_t>(std::countr_zero(Left)));
  }

 private:
  static constexpr std::size_t Words = (TTextLines::StretchUnits + 1) / 64 + 2;

  void Scan(std::size_t Index) noexcept;

  const Unit* First;
  std::size_t Units;
  std::size_t Scanned = 0;  // words
  std::array<std::array<std::uint64_t, Words>, 2> Bits{};
};

template <typename Unit>
void TStretchMarks<Unit>::Scan(std::size_t Index) noexcept {
  std::uint64_t Marks = 0, Breaks = 0;
  const std::size_t Begin = Index * 64, End = std::min(Units, Begin + 64);
#if defined(ZELK_SSE2)
  // Sixteen units a step, one block of bytes or two of 16-bit units, never reading more than
  // the text's read-ahead past the stretch; bits past it are cleared.
  const __m128i Comma = UnitScan::Splat(static_cast<Unit>(','));
  const __m128i Lf = UnitScan::Splat(static_cast<Unit>('\n'));
  const __m128i Cr = UnitScan::Splat(static_cast<Unit>('\r'));
  const auto Load = [this](std::size_t From) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(First + From));
  };
  for (std::size_t At = Begin; At < End; At += 16) {
    __m128i Commas, Ends;
    if constexpr (sizeof(Unit) == 1) {
      const __m128i Block = Load(At);
      Commas = _mm_cmpeq_epi8(Block, Comma);
      Ends = _mm_or_si128(_mm_cmpeq_epi8(Block, Lf), _mm_cmpeq_epi8(Block, Cr));
    } else {
      const __m128i Low = Load(At);
      const __m128i Upper = At + 8 < End ? Load(At + 8) : _mm_setzero_si128();
      Commas = _mm_packs_epi16(_mm_cmpeq_epi16(Low, Comma), _mm_cmpeq_epi16(Upper, Comma));
      Ends = _mm_packs_epi16(_mm_or_si128(_mm_cmpeq_epi16(Low, Lf), _mm_cmpeq_epi16(Low, Cr)),
                             _mm_or_si128(_mm_cmpeq_epi16(Upper, Lf), _mm_cmpeq_epi16(Upper, Cr)));
    }
    const std::uint64_t Kept = End - At >= 16 ? 0xFFFF : (std::uint64_t{1} << (End - At)) - 1;
    const auto Shift = static_cast<int>(At - Begin);
    Marks |= (static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(Commas, Ends))) & Kept) << Shift;
    Breaks |= (static_cast<unsigned>(_mm_movemask_epi8(Ends)) & Kept) << Shift;
  }
#else
  for (std::size_t At = Begin; At < End; ++At) {
    const std::uint64_t Bit = std::uint64_t{1} << (At - Begin);
    const auto Value =
        static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit> >(First[At]));
    if (Value == '\n' || Value == '\r') Breaks |= Bit;
    if (Value == ',' || Value == '\n' || Value == '\r') Marks |= Bit;
  }
#endif
  Bits[TKind::Mark][Index] = Marks;
  Bits[TKind::Break][Index] = Breaks;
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

// What splitting stretches of lines needs, made once for a walk over many of them.
struct TStretchWork {
  TStretchWork(std::size_t Wanted, TCellSums Asked)
      : Summing(Asked),
        Starts(Wanted),
        Ends(Wanted),
        Sums(Asked.Terms ? Wanted : 0),
        Running(Asked.Terms ? TTextLines::StretchUnits + 2 : 0),
        Unsummed(Asked.Limits ? Wanted : 0) {}
  TCellSums Summing;  // as the visitor asks for them
  TStretchCells Judged;
  std::vector<std::size_t> Starts, Ends;  // of the row's cells, in the stretch
  std::vector<std::uint64_t> Sums;        // of the row's cells
  std::vector<std::uint64_t> Running;     // over the row's wanted cells
  std::vector<std::uint8_t> Unsummed;     // cells of a known shape, whose sums are not taken
  // Of UTF-8 cells' sums, made when a stretch first asks: a walk over lines that are passed
  // over whole, such as empty ones, never needs them.
  std::optional<TCellBounds> Bounds;
};

// Stretches of which at least one unit in this many is beyond ASCII have their cells' shapes
// looked up (SumCellsByShape); in others, summing every byte costs less. Counting them in a
// whole stretch would cost a tenth of fitting, and either way gives the same sums, so only the
// stretch's first units are counted.
constexpr std::size_t ShapesFromEvery = 8;
constexpr std::size_t ShapeSample = 128;

// Takes the sums of the row's Count cells into Work.Sums, and returns whether any matters
// (TCellSums), in text where finding each character costs more than looking up a shape: a cell
// of a shape known not to matter is not summed unless another cell of the row matters, and the
// shape of each other cell whose sum matters not is put in its column's set. Most cells of most
// files have a shape met before.
template <typename Unit>
bool SumCellsByShape(const Unit* First, std::size_t Count, TStretchWork& Work) {
  const TCellSums& Summing = Work.Summing;
  const std::size_t* const Starts = Work.Starts.data();
  const std::size_t* const Ends = Work.Ends.data();
  bool Matters = false, Skipped = false;
  for (std::size_t Cell = 0; Cell < Count; ++Cell) {
    const Unit* const Text = First + Starts[Cell];
    const std::size_t Units = Ends[Cell] - Starts[Cell];
    TTextShape Shape;
    TTextShape* Slot = nullptr;
    Work.Unsummed[Cell] = 0;
    if (Units == 0) {
      Work.Sums[Cell] = 0;
      continue;
    }
    if (TextShapes::Fits<Unit>(Units)) {
      Slot = TextShapes::Find(Summing.Shapes[Cell], Text, Units, Summing.FoldDigits, Shape);
      if (!Slot) {
        Work.Unsummed[Cell] = 1;
        Skipped = true;
        continue;
      }
    }
    const std::uint64_t Sum = SumOfTerms(Text, Units, *Summing.Terms);
    Work.Sums[Cell] = Sum;
    if (Summing.Matters(Sum, Cell))
      Matters = true;
    else if (Slot)
      *Slot = Shape;
  }
  if (Matters && Skipped) {
    for (std::size_t Cell = 0; Cell < Count; ++Cell)
      if (Work.Unsummed[Cell] != 0)
        Work.Sums[Cell] =
            SumOfTerms(First + Starts[Cell], Ends[Cell] - Starts[Cell], *Summing.Terms);
  }
  return Matters;
}

// Splits the lines of a stretch of whole lines from row Row on, at most Most of them, hands
// each that is not empty, and whose sums matter where Visit asks for sums, to Visit, and
// returns how many lines it took. The lines are split by the stretch's marks: a line's fields
// are the runs between the commas before its break, up to the last wanted one; the run after
// the last comma is a field only when it is not empty, and an empty line has no fields. The
// same rules as TCsvTable::FieldsOf, which splits a line alone.
template <typename Unit>
std::size_t SplitStretch(const Unit* First, std::size_t Units, std::size_t Row, std::size_t Most,
                         std::span<TTextView> Cells, TStretchWork& Work, TRowVisitor& Visit) {
  using TMarks = TStretchMarks<Unit>;
  const TTextForm Form = sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16;
  const TCellSums& Summing = Work.Summing;
  TMarks Marks(First, Units);
  const std::size_t Sampled = std::min(Units, ShapeSample);
  const bool Shaped =
      Summing.Terms && Summing.Limits && Summing.Shapes &&
      (Sampled - UnitScan::CountAscii(First, First + Sampled)) * ShapesFromEvery >= Sampled;
  // The marks in order, a bit at a time. The stretch ends at a break, and the walk stops
  // there, so a next mark is always found.
  std::size_t Word = 0;
  std::uint64_t Left = Marks.Word(TMarks::Mark, 0);
  const auto NextMark = [&] {
    while (Left == 0)
      Left = Marks.Word(TMarks::Mark, ++Word);
    const std::size_t Mark = Word * 64 + static_cast<std::size_t>(std::countr_zero(Left));
    Left &= Left - 1;
    return Mark;
  };
  // The walk goes on from unit From, past marks before it.
  const auto MarksFrom = [&](std::size_t From) {
    Marks.SkipTo(From);
    Word = From / 64;
    Left = Marks.Word(TMarks::Mark, Word) & (~std::uint64_t{0} << (From % 64));
  };
  const std::size_t Wanted = Cells.size();
  std::size_t* const Starts = Work.Starts.data();
  std::size_t* const Ends = Work.Ends.data();
  // Where the row walk sums every byte, the rows of a stretch up to the first whose bounds
  // exceed a limit are passed over whole.
  const bool Bounded =
      sizeof(Unit) == 1 && !Shaped && CellBounds::Fast() &&
      (Work.Bounds ? *Work.Bounds : Work.Bounds.emplace(Summing, Cells.size())).Usable;
  std::size_t Lines = 0, At = 0;
  while (Lines < Most && At < Units) {
    if constexpr (sizeof(Unit) == 1) {
      if (Bounded) {
        Work.Bounds->TakeLimits(Summing);
        const CellBounds::TFound Found =
            CellBounds::FirstAbove(First + At, Units - At, *Work.Bounds);
        if (Found.LineStart > 0) {
          if (Found.Lines >= Most - Lines) return Most;
          Lines += Found.Lines;
          At += Found.LineStart;
          if (At == Units) break;
          MarksFrom(At);
        }
      }
    }
    std::size_t Count = 0, Field = At, Mark = NextMark();
    for (; First[Mark] == Unit(','); Mark = NextMark()) {
      Starts[Count] = Field;
      Ends[Count++] = Mark;
      Field = Mark + 1;
      if (Count == Wanted) {
        // The commas of the columns not wanted are passed over at once.
        MarksFrom(Marks.Next(TMarks::Break, Field, Units));
        Mark = NextMark();
        break;
      }
    }
    if (Count < Wanted && Field != Mark) {
      Starts[Count] = Field;
      Ends[Count++] = Mark;
    }
    bool Matters = Count > 0;
    if (Matters && Shaped) {
      Matters = SumCellsByShape(First, Count, Work);
    } else if (Matters && Summing.Terms) {
      // One pass over the row's wanted cells, whose sums are differences of its running sums.
      RunningSums(First + At, Ends[Count - 1] - At, *Summing.Terms, Work.Running.data());
      Matters = false;
      for (std::size_t Cell = 0; Cell < Count; ++Cell) {
        const std::uint64_t Sum = Work.Running[Ends[Cell] - At] - Work.Running[Starts[Cell] - At];
        Work.Sums[Cell] = Sum;
        Matters |= Summing.Matters(Sum, Cell);
      }
    }
    if (Matters) {
      for (std::size_t Cell = 0; Cell < Count; ++Cell)
        Cells[Cell] = TTextView{First + Starts[Cell], Ends[Cell] - Starts[Cell], Form};
      Visit.Row(Row + Lines, Count, Summing.Terms ? Work.Sums.data() : nullptr);
    }
    At = Mark + 1;
    if (First[Mark] == Unit('\r') && At < Units && First[At] == Unit('\n')) At = NextMark() + 1;
    ++Lines;
  }
  return Lines;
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
  TStretchWork Work(Wanted, Visit.Summing());
  // Stretches of lines whose cells cannot matter to the visitor are passed over whole: files
  // of millions of empty or short lines cost no call a line then. A stretch that fails makes
  // the next ones be split unjudged, more of them each time it fails again, so that judging
  // costs little where it never succeeds.
  std::size_t Unjudged = 0, Failures = 0;
  const auto PassOver = [&](TTextView Lines) {
    if (Unjudged > 0) {
      --Unjudged;
      return false;
    }
    if (CannotMatter(Lines, Visit, Wanted, Work.Judged)) {
      Failures = 0;
      return true;
    }
    Unjudged =
        std::min<std::size_t>((std::size_t{1} << std::min<std::size_t>(Failures, 6)) - 1, 63);
    ++Failures;
    return false;
  };
  Text.ForEachStretch(
      First, std::min(Last, Rows()),
      [&](std::size_t Row, TTextView Stretch, std::size_t Most) {
        if (PassOver(Stretch)) {
          const std::size_t Lines = TTextLines::BreaksIn(Stretch);
          if (Lines <= Most) return Lines;
        }
        return Stretch.Form == TTextForm::Utf8
                   ? SplitStretch(static_cast<const char*>(Stretch.Data), Stretch.Units, Row, Most,
                                  Cells.first(Wanted), Work, Visit)
                   : SplitStretch(static_cast<const char16_t*>(Stretch.Data), Stretch.Units, Row,
                                  Most, Cells.first(Wanted), Work, Visit);
      },
      [&](std::size_t Row, TTextView Line) {
        if (Line.Units == 0) return;
        Visit.Row(Row, Split(Line, Cells.first(Wanted)), nullptr);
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
