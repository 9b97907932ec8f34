#pragma once

#include <QTableView>
#include <optional>

// The view that draws a string grid and takes its keys and clicks. It behaves as a grid of
// cells rather than a list: headers are not selectors, keys do not search, the current cell is
// always shown selected, rows and columns scroll whole, and copying takes the whole selected range.
class TGridView : public QTableView {
  Q_OBJECT

 public:
  // Ranges of more cells than this are not copied: the text of a whole ten-million-row grid
  // would freeze the program while it is built and the clipboard while it is handed over.
  static constexpr qsizetype CopyCellLimit = 1'000'000;
  // Nor are ranges whose text runs past this many characters, however few their cells.
  static constexpr qsizetype CopyTextLimit = 16 * 1024 * 1024;
  // The model's role for a cell's whole text, which is not given (an invalid value) for a
  // text past CopyTextLimit; the display role may give less of a long text than this.
  static constexpr int CopyTextRole = Qt::UserRole + 1;

  explicit TGridView(QWidget* Parent = nullptr);

  // The selected range (the current cell when nothing is selected) as rows of tab-separated
  // cell texts, each row ended by CR LF; empty text when there is no cell to copy, and an
  // empty optional when the range is past the limits.
  std::optional<QString> SelectionText() const;

 signals:
  // The border at the right of column Section of the top header was double-clicked.
  void ColumnBorderDoubleClicked(int Section);
  // A key is about to move the current cell, to the first or last row or by a step or a page.
  void CursorAboutToMove(bool ToFirstRow, bool ToLastRow);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void keyboardSearch(const QString& Search) override;
  QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void updateGeometries() override;

 private:
  void AlignFirstSections();
};
