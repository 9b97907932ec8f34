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
//
// What a grid holds (its counts, widths and cells) may be changed as a whole (TGridChange):
// while a change is open its members read and write the content being made, and the view goes
// on showing the grid as it was until the change is committed.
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

  int ColCount() const noexcept { return Now().Cols; }
  // Shows Value columns; new ones get the default width. A fixed column count that would no
  // longer be below it is lowered. Throws EGridError when Value is below 1.
  void SetColCount(int Value);
  int RowCount() const noexcept { return Now().Rows; }
  // Shows Value rows, lowering the fixed row count as needed. Throws EGridError below 1, and
  // std::bad_alloc, changing nothing, when the view could not hold that many rows (once the
  // change is committed, when one is open).
  void SetRowCount(int Value);
  int FixedCols() const noexcept { return Now().FixedCols; }
  // Throws EGridError, changing nothing, unless 0 <= Value < ColCount.
  void SetFixedCols(int Value);
  int FixedRows() const noexcept { return Now().FixedRows; }
  // Throws EGridError, changing nothing, unless 0 <= Value < RowCount.
  void SetFixedRows(int Value);

  // Text of cell (Col, Row), shown or not. Throws EGridError for a negative index.
  QString Cells(int Col, int Row) const { return Now().Cells->Cell(Col, Row); }
  // Stores Text in cell (Col, Row), also beyond the counts. Throws EGridError if negative, and
  // std::bad_alloc; nothing changes then.
  void SetCells(int Col, int Row, const QString& Text);
  // Empties every cell and puts Loaded's cells in place, its row 0 at grid row FirstRow.
  // Throws std::bad_alloc, changing nothing.
  void ReplaceCells(std::shared_ptr<const TCellSource> Loaded, int FirstRow);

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

  // The first scrollable row in sight, how many rows are in sight whole from it on, and the
  // row of the current cell (the first scrollable one when there is none).
  int TopRow() const;
  int VisibleRowCount() const;
  int Row() const;

  // The most rows the view holds at once; a grid of more shows them a window at a time and
  // scrolls with a bar of its own over all of them. Throws EGridError below MinRowWindow, and
  // std::bad_alloc when the view could not take that many rows; nothing changes then.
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
  void changeEvent(QEvent* Event) noexcept override;

 private:
  friend class TGridChange;

  // Everything a change may make: the counts, the widths and the cells.
  struct TContent {
    int Cols = 5, Rows = 5, FixedCols = 1, FixedRows = 1;
    std::vector<int> Widths;
    // Shared with the content a change started from until either writes a cell.
    std::shared_ptr<TCellStore> Cells;
  };
  // What the members read and write: the open change's content, else what is shown.
  TContent& Now() noexcept { return Pending ? *Pending : Shown; }
  const TContent& Now() const noexcept { return Pending ? *Pending : Shown; }
  // The cells of Now() for writing, copied first when another content shares them.
  TCellStore& CellsToWrite();

  void CheckColumn(int Col) const;    // throws EGridError unless 0 <= Col < ColCount
  static void CheckWidth(int Width);  // throws EGridError for a negative width
  // Throws std::bad_alloc unless a view could take a grid of Rows rows, a window of at most
  // Window of them, now.
  static void EnsureViewRoom(int Rows, int Window);
  // Shows what is shown anew, unless a change is open.
  void LayoutChanged();
  // Makes the open change's content the one shown; throws std::bad_alloc, changing nothing,
  // when the view could not take it.
  void ShowPending();
  void ShowContent();
  void ApplyWidths();
  void ApplyFont();
  void ApplyHeaders();
  void ColumnResizedByUser(int Section, int NewSize) noexcept;
  void ColumnBorderDoubleClicked(int Section) noexcept;

  int DefaultWidth = 64, DefaultHeight = 24;
  TContent Shown;
  std::optional<TContent> Pending;
  TCanvas TextCanvas;
  bool RangeSelection = true, ColumnSizing = false, EditingAllowed = false;
  // Fitting asks for every column in turn; all of them are measured in one pass over the
  // rows, in memory order, and kept for as long as what they were measured from is the same.
  struct TMeasuredFrom {
    std::uint64_t Cells = 0, Font = 0;
    int Cols = 0, Rows = 0;
    bool operator==(const TMeasuredFrom&) const = default;
  };
  TMeasuredFrom MeasuredNow() const noexcept {
    return {Now().Cells->Version(), FontVersion, Now().Cols, Now().Rows};
  }
  mutable std::vector<int> Widest;
  mutable std::optional<TMeasuredFrom> WidestFrom;
  std::uint64_t FontVersion = 0;
  bool ApplyingWidths = false;
  // Above the view's copy limit in cells even for one column, so that selecting all of a
  // windowed grid is refused for copying as selecting all its rows would be.
  int RowWindowLimit = 1 << 20;
  TEventHandler<int> OnColumnBorderDoubleClick;
  TGridModel* Model = nullptr;
  TGridView* Table = nullptr;
  std::unique_ptr<TRowWindow> RowScroll;
};

// Makes everything done to a grid during its life one change. The grid's members read and write
// the content being made, while its view goes on showing the grid as it was; Commit shows the
// new content at once, and a change that ends without Commit (an exception on the way) leaves
// the grid exactly as it was. Changes nest: an inner change's Commit leaves the showing to the
// outer one, and an inner change that ends without Commit takes back what was done in it.
class TGridChange {
 public:
  // Throws std::bad_alloc, changing nothing.
  explicit TGridChange(TStringGrid& Grid);
  ~TGridChange();
  TGridChange(const TGridChange&) = delete;
  TGridChange& operator=(const TGridChange&) = delete;

  // Makes the change the grid's content, and shows it unless an outer change is open. Throws
  // std::bad_alloc when the view could not take the new rows; the grid is as it was then, and
  // the change stays open.
  void Commit();

 private:
  TStringGrid& Changed;
  // For an inner change, the outer one's content as it stood when this one began.
  std::optional<TStringGrid::TContent> Outer;
  bool Done = false;
};
