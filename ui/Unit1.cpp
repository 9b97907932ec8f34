#include "ui/Unit1.h"

#include <QDir>

#include "import/CsvLoader.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/BusyCursor.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* Owner) : TForm(Owner) {
  setupUi(this);
  Button1->SetOnClick(this, &TForm1::Button1Click);
  StringGrid1->SetOnColumnBorderDoubleClick(this, &TForm1::StringGrid1ColumnBorderDoubleClick);
}

void TForm1::Button1Click(QObject*) {
  // The executable's folder, as its path names it, with its separator; nothing else is asked
  // of the path, so that whatever its folders' names hold reaches the system as it was given.
  const QString Exe = Application.ExeName();
  const QString Path =
      Exe.left(Exe.lastIndexOf(QDir::separator()) + 1) + QStringLiteral("zelk.csv");
  TBusyCursor Busy;
  // The whole command is one change of the grid: the view shows it at its end, once, however
  // many rows were loaded, and a failure at any step leaves the grid as it was.
  TGridChange Change(*StringGrid1);
  LoadCsvIntoGrid(Path, *StringGrid1);
  StringGrid1->SetColCount(11);
  for (int Column = 0; Column <= 10; ++Column)
    AutoSizeCol(*StringGrid1, Column);
  StringGrid1->SetFixedRows(1);
  Change.Commit();
}

void TForm1::StringGrid1ColumnBorderDoubleClick(int Col) {
  AutoSizeCol(*StringGrid1, Col);
}

// The grid measures every row of the column, the fixed row included; it does so for all its
// columns in one pass over the cells, which is what keeps fitting fast on millions of rows.
void TForm1::AutoSizeCol(TStringGrid& Grid, int Column) {
  Grid.SetColWidths(Column, Grid.WidestText(Column) + 7);
}
