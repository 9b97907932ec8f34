#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/widgets/Canvas.h"
#include "toolkit/widgets/CellStore.h"
#include "toolkit/widgets/EventHandler.h"

class QScrollBar;
class QTableView;
class TGridModel;
class TGridView;
class TRowWindow;

// A grid of text cells. Counts say how many columns and rows are shown; the cells' text is
// kept independently of them (see TCellStore). The first fixed row is drawn as a header that
// does not scroll, the first fixed column likewise; further fixed rows or columns are drawn as
// ordinary cells. Only the cells in view are ever read for drawing.
class TStringGrid : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
  Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
  Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
  Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
  Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
  Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
  Q_PROPERTY(bool GridLines READ GridLines WRITE SetGridLines)
  Q_PROPERTY(bool RangeSelect READ RangeSelect WRITE SetRangeSelect)
  Q_PROPERTY(bool ColSizing READ ColSizing WRITE SetColSizing)
  Q_PROPERTY(bool Editing READ Editing WRITE SetEditing)

 public:
  explicit TStringGrid(QWidget* Parent = nullptr);
  ~TStringGrid() override;
  Q_DISABLE_COPY_MOVE(TStringGrid)

  int ColCount() const noexcept { return Cols; }
  // Shows Value columns; new ones get the default width. A fixed column count that would no
  // longer be below it is lowered. Throws EGridError when Value is below 1.
  void SetColCount(int Value);
  int RowCount() const noexcept { return Rows; }
  // Shows Value rows, lowering the fixed row count as needed. Throws EGridError below 1, and
  // std::bad_alloc, changing nothing, when the view could not hold that many rows.
  void SetRowCount(int Value);
  int FixedCols() const noexcept { return FixedColCount; }
  // Throws EGridError, changing nothing, unless 0 <= Value < ColCount.
  void SetFixedCols(int Value);
  int FixedRows() const noexcept { return FixedRowCount; }
  // Throws EGridError, changing nothing, unless 0 <= Value < RowCount.
  void SetFixedRows(int Value);

  // Text of cell (Col, Row), shown or not. Throws EGridError for a negative index.
  QString Cells(int Col, int Row) const { return Store.Cell(Col, Row); }
  // Stores Text in cell (Col, Row), also beyond the counts. Throws EGridError if negative.
  void SetCells(int Col, int Row, const QString& Text);
  // Empties every cell and puts Loaded's cells in place, its row 0 at grid row FirstRow.
  void ReplaceCells(std::unique_ptr<const TCellSource> Loaded, int FirstRow) noexcept;

  // The widest a column gets: the widest text a cell shows, which is as wide as Qt's header
  // takes a section.
  static constexpr int MaxColWidth = TCanvas::WidthLimit;
  // Width in pixels of column Col. Throws EGridError unless 0 <= Col < ColCount.
  int ColWidths(int Col) const;
  // Sets column Col to Width pixels, at most MaxColWidth. Throws EGridError unless
  // 0 <= Col < ColCount and Width >= 0.
  void SetColWidths(int Col, int Width);
  int DefaultColWidth() const noexcept { return DefaultWidth; }
  void SetDefaultColWidth(int Width);
  int DefaultRowHeight() const noexcept { return DefaultHeight; }
  void SetDefaultRowHeight(int Height);

  bool GridLines() const noexcept;
  void SetGridLines(bool On);
  bool RangeSelect() const noexcept { return RangeSelection; }
  void SetRangeSelect(bool On);
  bool ColSizing() const noexcept { return ColumnSizing; }
  void SetColSizing(bool On);
  bool Editing() const noexcept { return EditingAllowed; }
  void SetEditing(bool On);

  // Measures text in the grid's font.
  const TCanvas& Canvas() const noexcept { return TextCanvas; }
  // Width in pixels of the widest text in column Col over rows 0 to RowCount - 1, as
  // Canvas().TextWidth measures it. Throws EGridError unless 0 <= Col < ColCount.
  int WidestText(int Col) const;

  // Between BeginUpdate and the matching EndUpdate the view is not told of changes; EndUpdate
  // brings it up to date at once. Nestable.
  void BeginUpdate() noexcept { ++UpdateDepth; }
  void EndUpdate() noexcept;

  // The first scrollable row in sight, how many rows are in sight whole from it on, and the
  // row of the current cell (the first scrollable one when there is none).
  int TopRow() const;
  int VisibleRowCount() const;
  int Row() const;

  // The most rows the view holds at once; a grid of more shows them a window at a time and
  // scrolls with a bar of its own over all of them. Throws EGridError below MinRowWindow.
  int RowWindow() const noexcept { return RowWindowLimit; }
  void SetRowWindow(int Rows);
  static constexpr int MinRowWindow = 64;

  // The view that draws the grid, for tests and accessibility, and the bar that scrolls its
  // rows: the view's own, or the grid's when the rows are shown a window at a time.
  QTableView* View() const noexcept;
  QScrollBar* RowScrollBar() const noexcept;

  // Binds Method of Object as the handler a double-click on the border at the right of a
  // column in the fixed row calls, with that column. Throws std::bad_alloc.
  template <typename TObject>
  void SetOnColumnBorderDoubleClick(TObject* Object, void (TObject::*Method)(int Col)) {
    OnColumnBorderDoubleClick.Bind(Object, Method);
  }
  // Binds Handler as that handler; an empty one leaves the double-clicks unhandled.
  void SetOnColumnBorderDoubleClick(TEventHandler<int>::THandler Handler) noexcept {
    OnColumnBorderDoubleClick.Bind(std::move(Handler));
  }

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  void CheckColumn(int Col) const;    // throws EGridError unless 0 <= Col < ColCount
  static void CheckWidth(int Width);  // throws EGridError for a negative width
  void LayoutChanged();
  void ApplyWidths();
  void ApplyFont();
  void ApplyHeaders();
  void ColumnResizedByUser(int Section, int NewSize);
  void ColumnBorderDoubleClicked(int Section);

  int Cols = 5, Rows = 5, FixedColCount = 1, FixedRowCount = 1;
  int DefaultWidth = 64, DefaultHeight = 24;
  TCellStore Store;
  TCanvas TextCanvas;
  std::vector<int> Widths;
  bool RangeSelection = true, ColumnSizing = false, EditingAllowed = false;
  // Fitting asks for every column in turn; all of them are measured in one pass over the
  // rows, in memory order, and kept for as long as what they were measured from is the same.
  struct TMeasuredFrom {
    std::uint64_t Cells = 0, Font = 0;
    int Cols = 0, Rows = 0;
    bool operator==(const TMeasuredFrom&) const = default;
  };
  TMeasuredFrom MeasuredNow() const noexcept { return {Store.Version(), FontVersion, Cols, Rows}; }
  mutable std::vector<int> Widest;
  mutable std::optional<TMeasuredFrom> WidestFrom;
  std::uint64_t FontVersion = 0;
  int UpdateDepth = 0;
  bool Stale = false;
  bool ApplyingWidths = false;
  // Above the view's copy limit in cells even for one column, so that selecting all of a
  // windowed grid is refused for copying as selecting all its rows would be.
  int RowWindowLimit = 1 << 20;
  TEventHandler<int> OnColumnBorderDoubleClick;
  TGridModel* Model = nullptr;
  TGridView* Table = nullptr;
  std::unique_ptr<TRowWindow> RowScroll;
};

// Keeps a grid's view from following changes for the life of the lock.
class TGridUpdateLock {
 public:
  explicit TGridUpdateLock(TStringGrid& Grid) noexcept : Locked(Grid) { Locked.BeginUpdate(); }
  ~TGridUpdateLock() { Locked.EndUpdate(); }
  TGridUpdateLock(const TGridUpdateLock&) = delete;
  TGridUpdateLock& operator=(const TGridUpdateLock&) = delete;

 private:
  TStringGrid& Locked;
};
