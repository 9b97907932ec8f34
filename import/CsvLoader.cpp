#include "import/CsvLoader.h"

#include <algorithm>
#include <climits>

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

}  // namespace

void LoadCsvIntoGrid(const QString& FileName, TStringGrid& Grid) {
  TStringList List;
  List.LoadFromFile(FileName);
  // Columns are counted in int; a field count past that could never be shown or read back.
  const std::size_t Expected = std::min<std::size_t>(CountSeparators(List.Line(1)) + 1, INT_MAX);
  const int LineCount = List.Count();

  // The new content is put together aside, so that a failure on the way leaves the grid as it
  // was. Quotes are deleted as the cells are read, not by rewriting the text: it is the same
  // result, and a load touches no byte of the text again.
  TCellTable Table(std::move(List.Lines()), char16_t(Separator), char16_t(Quote), Expected);

  TGridUpdateLock Lock(Grid);
  Grid.SetColCount(LoadedColumns);
  Grid.SetRowCount(LineCount + 1);
  Grid.SetFixedCols(0);
  // Cells the file does not fill are emptied rather than left showing an earlier load's text.
  Grid.ReplaceCells(std::move(Table), 1);
}
