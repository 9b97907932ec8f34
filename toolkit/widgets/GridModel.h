#pragma once

#include <QAbstractTableModel>
#include <optional>

class TCellStore;

// What a grid shows of its cells: its counts, whether its first row and its first column are
// drawn as headers, and the most rows its view holds at once.
struct TGridShape {
  int Cols = 0, Rows = 0;
  bool HeaderRow = false, HeaderCol = false;
  int WindowLimit = 0;
};

// Presents a grid's cells, as far as its shape shows them, to its view: as much of each cell's
// text as a cell shows (TCanvas::ShownUnits), and for copying, the whole text up to the view's
// copy limit. It keeps its own copy of the shape and the cells it shows, taken at each reset,
// so that what it reports never changes behind the view's back while the grid is being
// changed. Qt calls its overrides, which never throw: a cell whose text cannot be had shows
// as empty, and the failure goes to the application's report.
//
// Qt's views keep a record of several bytes for every row they hold, more than a short line of
// text takes, and take time to set up for each. A grid of more rows than its row window
// therefore shows its view a window of them, which moves as the view scrolls: model row R is
// the grid's body row WindowFirst() + R, below the header.
class TGridModel : public QAbstractTableModel {
 public:
  // Presents Cells, which must live until the next Publish, as no cells at all until then.
  TGridModel(TCellStore& Cells, QObject* Parent);

  // Takes Shape of Cells, which must live until the next Publish, as what is shown, with the
  // window at the top: one model reset.
  void Publish(const TGridShape& Shape, TCellStore& Cells);
  // Whether the view may edit the cells.
  void SetEditable(bool On) noexcept { Editable = On; }
  // Tells the view that the text of grid cell (Col, Row) changed, wherever it shows it.
  void CellChanged(int Col, int Row);

  int HeaderRows() const noexcept { return HeaderRow; }
  int HeaderCols() const noexcept { return HeaderCol; }
  // The rows below the header, all of them.
  int BodyRows() const noexcept { return Rows; }
  // The body row that is model row 0, and how many rows the window holds.
  int WindowFirst() const noexcept { return First; }
  int WindowRows() const noexcept { return Window; }
  // The grid row of model row Row, and the model row of grid row Row: below 0 for the header
  // rows and the rows before the window, WindowRows() or more for those after it.
  int GridRow(int Row) const noexcept { return Row + First + HeaderRow; }
  int ModelRow(int Row) const noexcept { return Row < HeaderRow ? -1 : Row - HeaderRow - First; }
  // The whole text of column Col in body row Row, within the window or not, when it is at
  // most TGridView::CopyTextLimit long and memory can hold it; else nothing.
  std::optional<QString> BodyTextToCopy(int Row, int Col) const;
  // Moves the window to start at body row NewFirst, kept within the rows. The current cell
  // and selected ones stay on their cells while those stay within the window.
  void MoveWindow(int NewFirst);

  int rowCount(const QModelIndex& Parent = QModelIndex()) const noexcept override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const noexcept override;
  QVariant data(const QModelIndex& Index, int Role) const noexcept override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) noexcept override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const noexcept override;
  Qt::ItemFlags flags(const QModelIndex& Index) const noexcept override;

 private:
  bool IsCell(const QModelIndex& Index) const;
  QVariant CellData(const QModelIndex& Index, int Role) const;
  QVariant HeaderText(int Section, Qt::Orientation Orientation) const;

  TCellStore* Store;
  int Rows = 0, Cols = 0, HeaderRow = 0, HeaderCol = 0, First = 0, Window = 0;
  bool Editable = false;
};
