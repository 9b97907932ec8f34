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

// Squeezes the quote marks out of every line of the table's text, in place, and closes each
// row with its squeezed length; the table finds the fields between the separators that are
// left. Text between two quotes moves left in one piece, by the number of quotes before it, so
// a line costs one move per quote, and a line without quotes costs nothing but the search.
template <typename Unit>
void SqueezeQuotes(TCellTable& Table, Unit* Text) {
  TTextLines& Lines = Table.Lines();
  for (std::size_t J = 0; J < Lines.Count(); ++J) {
    Unit* const Line = Text + Lines.Start(J);
    Unit* const End = Text + Lines.End(J);
    if (static_cast<std::size_t>(End - Line) > UINT32_MAX) throw std::bad_alloc();
    Unit* Run = Line;       // start of the text not yet moved into place
    std::size_t Shift = 0;  // quotes squeezed out so far
    UnitScan::ForEachMatch(
        Line, End,
        [&](Unit* Mark) {
          if (Shift != 0) MoveLeft(Run - Shift, Run, static_cast<std::size_t>(Mark - Run));
          Run = Mark + 1;
          ++Shift;
          return true;
        },
        Unit(Quote));
    if (Shift != 0) MoveLeft(Run - Shift, Run, static_cast<std::size_t>(End - Run));
    Table.EndRow(static_cast<std::uint32_t>(static_cast<std::size_t>(End - Line) - Shift));
  }
}

}  // namespace

void LoadCsvIntoGrid(const QString& FileName, TStringGrid& Grid) {
  TStringList List;
  List.LoadFromFile(FileName);
  // Columns are counted in int; a field count past that could never be shown or read back.
  const std::size_t Expected = std::min<std::size_t>(CountSeparators(List.Line(1)) + 1, INT_MAX);
  const int LineCount = List.Count();

  // The whole new content is built aside, so that a failure on the way leaves the grid as it
  // was.
  TCellTable Table(std::move(List.Lines()), char16_t(Separator), Expected);
  if (Table.Lines().Buffer().Form() == TTextForm::Utf8)
    SqueezeQuotes(Table, Table.Lines().Buffer().Utf8());
  else
    SqueezeQuotes(Table, Table.Lines().Buffer().Utf16());

  TGridUpdateLock Lock(Grid);
  Grid.SetColCount(LoadedColumns);
  Grid.SetRowCount(LineCount + 1);
  Grid.SetFixedCols(0);
  // Cells the file does not fill are emptied rather than left showing an earlier load's text.
  Grid.ReplaceCells(std::move(Table), 1);
}
