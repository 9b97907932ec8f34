#pragma once

#include <QObject>

#include "toolkit/widgets/Form.h"
#include "toolkit/widgets/StringGrid.h"
#include "ui_Unit1.h"

// The program's window: a grid and the Fill Grid button, which lays "zelk.csv" from the
// executable's folder into the grid and fits its first 11 columns to their text.
class TForm1 : public TForm, private Ui::TForm1 {
  Q_OBJECT

 public:
  // Builds the designed window and binds its controls' events to the handlers below.
  explicit TForm1(QWidget* Owner = nullptr);

  using Ui::TForm1::Button1;
  using Ui::TForm1::StringGrid1;

  // Sets Grid's column Column to the width of its widest cell text plus 7 pixels, the fixed
  // rows included. Throws EGridError unless Column is one of Grid's columns.
  void AutoSizeCol(TStringGrid& Grid, int Column);

  // The Fill Grid command. Throws what the loader throws (EFileOpenError, EListIndexError,
  // std::bad_alloc), leaving the grid unchanged. Sender is not used.
  void Button1Click(QObject* Sender);
  // A double-click on a column's border in the fixed row fits that column as a press does.
  void StringGrid1ColumnBorderDoubleClick(int Col);
};

// The program's one window, created at start-up.
extern TForm1* Form1;
