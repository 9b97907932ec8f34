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

// Splits every line of the table's text into its first Expected fields, in place: quote marks
// are squeezed out of the line, and each field's end is recorded. The text after the last
// separator is a field of its own when it is not empty; fields that are never recorded read
// as empty text.
template <typename Unit>
void SplitFields(TCellTable& Table, Unit* Text, std::size_t Expected) {
  TTextLines& Lines = Table.Lines();
  for (std::size_t J = 0; J < Lines.Count(); ++J) {
    Unit* const Line = Text + Lines.Start(J);
    Unit* const End = Text + Lines.End(J);
    if (static_cast<std::size_t>(End - Line) > UINT32_MAX) throw std::bad_alloc();
    Unit* Read = Line;   // units before Read are dealt with
    Unit* Write = Line;  // lags behind Read once a quote has been squeezed out
    Unit* FieldStart = Line;
    std::size_t Fields = 0;
    const auto Keep = [&](Unit* Until) {
      if (Write != Read)
        std::memmove(Write, Read, static_cast<std::size_t>(Until - Read) * sizeof(Unit));
      Write += Until - Read;
    };
    UnitScan::ForEachMatch(
        Line, End,
        [&](Unit* Mark) {
          if (Write == Read && *Mark == Unit(Separator)) {
            // No quote squeezed out of this line yet: nothing moves.
            Table.AddCell(static_cast<std::uint32_t>(Mark - Line));
            Write = Read = FieldStart = Mark + 1;
            return ++Fields < Expected;
          }
          Keep(Mark);
          Read = Mark + 1;
          if (*Mark == Unit(Quote)) return true;
          Table.AddCell(static_cast<std::uint32_t>(Write - Line));
          *Write++ = Unit(Separator);
          FieldStart = Write;
          return ++Fields < Expected;
        },
        Unit(Separator), Unit(Quote));
    if (Fields < Expected) {
      Keep(End);
      if (Write != FieldStart) Table.AddCell(static_cast<std::uint32_t>(Write - Line));
    }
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
