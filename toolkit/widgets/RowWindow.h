#pragma once

#include <QObject>
#include <optional>

class QScrollBar;
class QWidget;
class TGridModel;
class TGridView;

// Keeps the window of rows that a grid's model shows its view (see TGridModel) where the view
// needs it, and a scroll bar of its own over all the rows in step with the view's scroll bar,
// which scrolls within the window only. The view's scroll bar then stays hidden and keeps
// working for the wheel and the keys. The selected range is kept over all the rows, and the
// view's selection holds the part of it within the window; Select All, Shift with a move key
// and copying work on the whole range. A QObject so that its connections end with it.
class TRowWindow : public QObject {
 public:
  // Follows View, whose model is Model; the bar it shows is a child of Owner, for its layout.
  TRowWindow(TGridModel& Model, TGridView& View, QWidget& Owner);

  // The grid's bar: to be laid out beside the view.
  QScrollBar* Bar() const noexcept { return RowBar; }
  // The bar that scrolls all rows: the grid's when the rows are shown a window at a time.
  QScrollBar* ScrollBar() const noexcept;
  // Shows the bar that fits the model's counts, after each reset of the model.
  void Published();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) noexcept override;

 private:
  // Cells as body rows and columns, both ends included.
  struct TRange {
    int Top, Left, Bottom, Right;
  };
  struct TCell {
    int Row, Col;
  };
  bool Windowed() const noexcept;
  void ViewScrolled();
  void BarMoved(int Value);
  void CursorAboutToMove(bool ToFirstRow, bool ToLastRow, bool Extending);
  void KeyHandled();
  void MoveTo(int NewFirst);
  std::optional<TCell> Current() const;
  std::optional<TRange> Selected() const;
  void Select(const std::optional<TRange>& Range);

  TGridModel& Model;
  TGridView& View;
  QScrollBar* RowBar;
  bool Syncing = false;    // while moving a bar itself, so as not to answer its own move
  bool Selecting = false;  // while the view's selection is made to follow Whole
  // The selected range over all rows when the view's selection holds only part of it; empty
  // while the view's selection is the whole of it.
  std::optional<TRange> Whole;
  // Where Whole began, when a key made it.
  std::optional<TCell> WholeAnchor;
  // The anchor of a range a key is extending, until the key has moved the current cell.
  std::optional<TCell> Anchor;
  // The current cell as a body row and a column, kept when the window moves away from it, so
  // that the next key moves from it rather than from nowhere; -1 when there is none.
  int CurrentRow = -1, CurrentCol = -1;
};
