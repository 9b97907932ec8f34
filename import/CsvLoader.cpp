#include "import/CsvLoader.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "import/CsvTable.h"
#include "toolkit/text/Stages.h"
#include "toolkit/text/StringList.h"

namespace {

constexpr int LoadedColumns = 30;

}  // namespace

void LoadCsvIntoGrid(const QString& FileName, TStringGrid& Grid) {
  const TStageScope Stage(TStage::Load);
  TStringList List;
  List.LoadFromFile(FileName);
  // Columns are counted in int; a field count past that could never be shown or read back.
  const std::size_t Expected = std::min<std::size_t>(TCsvTable::FieldsIn(List.Line(1)), INT_MAX);
  const int LineCount = List.Count();

  // Quotes are deleted as the cells are read, not by rewriting the text: it is the same
  // result, and a load touches no byte of the text again.
  auto Table = std::make_shared<const TCsvTable>(std::move(List.Lines()), Expected);

  // One change of the grid, so that a failure on the way leaves it as it was.
  TGridChange Change(Grid);
  Grid.SetColCount(LoadedColumns);
  Grid.SetRowCount(LineCount + 1);
  Grid.SetFixedCols(0);
  // Cells the file does not fill are emptied rather than left showing an earlier load's text.
  Grid.ReplaceCells(std::move(Table), 1);
  Change.Commit();
}
