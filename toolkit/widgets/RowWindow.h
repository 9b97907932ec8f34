#pragma once

#include <QObject>

class QScrollBar;
class QWidget;
class TGridModel;
class TGridView;

// Keeps the window of rows that a grid's model shows its view (see TGridModel) where the view
// needs it, and a scroll bar of its own over all the rows in step with the view's scroll bar,
// which scrolls within the window only. The view's scroll bar then stays hidden and keeps
// working for the wheel and the keys. A QObject so that its connections end with it.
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

 private:
  bool Windowed() const noexcept;
  void ViewScrolled();
  void BarMoved(int Value);
  void CursorAboutToMove(bool ToFirstRow, bool ToLastRow);
  void MoveTo(int NewFirst);

  TGridModel& Model;
  TGridView& View;
  QScrollBar* RowBar;
  bool Syncing = false;  // while moving a bar itself, so as not to answer its own move
  // The current cell as a body row and a column, kept when the window moves away from it, so
  // that the next key moves from it rather than from nowhere; -1 when there is none.
  int CurrentRow = -1, CurrentCol = -1;
};
