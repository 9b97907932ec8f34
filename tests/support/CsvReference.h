#pragma once

// The reading and splitting rules of the CSV loader, written out plainly and slowly from their
// wording, to hold the real loader against. Nothing here shares code with the loader.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <ostream>
#include <string>
#include <vector>

class TStringGrid;

namespace CsvReference {

// The file's bytes as text: chosen by byte-order mark, else UTF-8 if valid, else Windows-1252.
QString Decode(QByteArrayView Bytes);
// The text's lines: up to the first NUL, split at CR LF, lone CR and lone LF.
QStringList SplitLines(const QString& Text);

// What loading a file must give.
struct TLoad {
  bool TooFewLines = false;  // the load fails with "List index out of bounds (1)"
  int LineCount = 0;
  int ExpectedFields = 0;
  // Fields[j] are line j's fields up to its last non-empty one; the rest of its expected
  // fields are empty.
  QList<QStringList> Fields;

  QString Cell(int Col, int Line) const;
};
TLoad Load(QByteArrayView Bytes);

// Everything of a grid that a load may change or must leave alone: the counts, the widths and
// the cells of a region that reaches past the counts.
struct TGridSnapshot {
  int ColCount = 0, RowCount = 0, FixedCols = 0, FixedRows = 0;
  std::vector<int> Widths;
  int Cols = 0, Rows = 0;
  std::vector<QString> Cells;  // row by row

  static TGridSnapshot Take(const TStringGrid& Grid, int Cols, int Rows);
  bool operator==(const TGridSnapshot&) const = default;
  // The counts, the widths and the cells row by row, for a failed comparison.
  friend void PrintTo(const TGridSnapshot& Shot, std::ostream* Out);
};

// The first way in which Grid, after a load that succeeded, differs from what the rules give,
// or empty text. Before is the grid as it was ahead of the load: cells the load does not write
// must be empty now, and the widths and the fixed row count must not have changed.
std::string CheckLoaded(const TStringGrid& Grid, const TLoad& Expected,
                        const TGridSnapshot& Before);

}  // namespace CsvReference
