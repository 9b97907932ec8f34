#include "import/CsvLoader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "toolkit/CellTable.h"
#include "toolkit/StringList.h"
#include "toolkit/UnitScan.h"

namespace {

constexpr char Separator = ',';
constexpr char Quote = '"';
constexpr int LoadedColumns = 30;

std::size_t CountSeparators(TTextView Line) {
  if (Line.Form == TTextForm::Utf8) {
    const std::string_view Units = Line.Utf8();
    return UnitScan::Count(Units.data(), Units.data() + Units.size(), Separator);
  }
  const std::u16string_view Units = Line.Utf16();
  return UnitScan::Count(Units.data(), Units.data() + Units.size(), char16_t(Separator));
}

// Moves Count units from Source to Destination, which lies before it. Runs between quotes are
// short and there are millions of them: an inline copy, eight bytes at a time, costs a
// fraction of a call to memmove. Each block is read before it is written, so the overlap is
// safe for any distance.
template <typename Unit>
inline void MoveLeft(Unit* Destination, const Unit* Source, std::size_t Count) noexcept {
  auto* To = reinterpret_cast<unsigned char*>(Destination);
  const auto* From = reinterpret_cast<const unsigned char*>(Source);
  std::size_t Bytes = Count * sizeof(Unit);
  for (; Bytes >= 8; Bytes -= 8, To += 8, From += 8) {
    std::uint64_t Block;
    std::memcpy(&Block, From, 8);
    std::memcpy(To, &Block, 8);
  }
  for (; Bytes != 0; --Bytes)
    *To++ = *From++;
}

// Splits every line of the table's text into its first Expected fields, in place: quote marks
// are squeezed out of the line, and each field's end is recorded. The text after the last
// separator is a field of its own when it is not empty; fields that are never recorded read
// as empty text. Text between two quotes moves left in one piece, by the number of quotes
// before it, so a line costs one move per quote rather than one per field.
template <typename Unit>
void SplitFields(TCellTable& Table, Unit* Text, std::size_t Expected) {
  TTextLines& Lines = Table.Lines();
  for (std::size_t J = 0; J < Lines.Count(); ++J) {
    Unit* const Line = Text + Lines.Start(J);
    Unit* const End = Text + Lines.End(J);
    if (static_cast<std::size_t>(End - Line) > UINT32_MAX) throw std::bad_alloc();
    Unit* Run = Line;            // start of the text not yet moved into place
    std::size_t Shift = 0;       // quotes squeezed out so far
    std::size_t FieldStart = 0;  // where the current field starts, once squeezed
    std::size_t Fields = 0;
    const auto MoveRun = [&](Unit* Until) {
      if (Shift != 0) MoveLeft(Run - Shift, Run, static_cast<std::size_t>(Until - Run));
    };
    Unit* Stop = End;
    UnitScan::ForEachMatch(
        Line, End,
        [&](Unit* Mark) {
          if (*Mark == Unit(Quote)) {
            MoveRun(Mark);
            Run = Mark + 1;
            ++Shift;
            return true;
          }
          const std::size_t FieldEnd = static_cast<std::size_t>(Mark - Line) - Shift;
          Table.AddCell(static_cast<std::uint32_t>(FieldEnd));
          FieldStart = FieldEnd + 1;
          if (++Fields < Expected) return true;
          Stop = Mark;
          return false;
        },
        Unit(Separator), Unit(Quote));
    MoveRun(Stop);
    const std::size_t LineEnd = static_cast<std::size_t>(End - Line) - Shift;
    if (Fields < Expected && LineEnd > FieldStart)
      Table.AddCell(static_cast<std::uint32_t>(LineEnd));
    Table.EndRow();
  }
}

std::size_t SaturatingProduct(std::size_t A, std::size_t B) {
  return B != 0 && A > SIZE_MAX / B ? SIZE_MAX : A * B;
}

}  // namespace

void LoadCsvIntoGrid(const QString& FileName, TStringGrid& Grid) {
  TStringList List;
  List.LoadFromFile(FileName);
  // Columns are counted in int; a field count past that could never be shown or read back.
  const std::size_t Expected = std::min<std::size_t>(CountSeparators(List.Line(1)) + 1, INT_MAX);
  const int LineCount = List.Count();

  // The whole new content is built aside, so that a failure on the way leaves the grid as it
  // was. Each row stores at most Expected cells, and each cell but a row's first needs a
  // separator, which bounds the cell count by the text's size as well.
  TTextLines& Lines = List.Lines();
  const std::size_t MaxCells =
      std::min(SaturatingProduct(Lines.Count(), Expected), Lines.Buffer().Units() + Lines.Count());
  TCellTable Table(std::move(Lines), MaxCells);
  if (Table.Lines().Buffer().Form() == TTextForm::Utf8)
    SplitFields(Table, Table.Lines().Buffer().Utf8(), Expected);
  else
    SplitFields(Table, Table.Lines().Buffer().Utf16(), Expected);

  TGridUpdateLock Lock(Grid);
  Grid.SetColCount(LoadedColumns);
  Grid.SetRowCount(LineCount + 1);
  Grid.SetFixedCols(0);
  // Cells the file does not fill are emptied rather than left showing an earlier load's text.
  Grid.ReplaceCells(std::move(Table), 1);
}
