#pragma once

#include <QTableView>
#include <cstdint>
#include <functional>
#include <optional>

// The view that draws a string grid and takes its keys and clicks. It behaves as a grid of
// cells rather than a list: headers are not selectors, keys do not search, the current cell is
// always shown selected, rows and columns scroll whole, and copying takes the whole selected
// range. Its overrides never throw (Guarded).
class TGridView : public QTableView {
  Q_OBJECT

 public:
  // Ranges of more cells than this are not copied: the text of a whole ten-million-row grid
  // would freeze the program while it is built and the clipboard while it is handed over.
  static constexpr qsizetype CopyCellLimit = 1'000'000;
  // Nor are ranges whose text runs past this many characters, however few their cells.
  static constexpr qsizetype CopyTextLimit = qsizetype{16} * 1024 * 1024;
  // The model's role for a cell's whole text, which is not given (an invalid value) for a
  // text past CopyTextLimit; the display role may give less of a long text than this.
  static constexpr int CopyTextRole = Qt::UserRole + 1;

  explicit TGridView(QWidget* Parent = nullptr);

  // The selected range (the current cell when nothing is selected) as rows of tab-separated
  // cell texts, each row ended by CR LF; empty text when there is no cell to copy, and an
  // empty optional when the range is past the limits.
  std::optional<QString> SelectionText() const;
  // The cells of rows Top to Bottom and columns Left to Right, as Cell(Row, Col) gives their
  // whole text (nothing for a text past CopyTextLimit), in the form and within the limits of
  // SelectionText.
  static std::optional<QString> RangeText(
      int Top, int Left, int Bottom, int Right,
      const std::function<std::optional<QString>(int Row, int Col)>& Cell);
  // Puts Text on the clipboard; beeps instead when there is none, for a range past the limits.
  static void Copy(const std::optional<QString>& Text);
  // How many units of cell text the view has handed to Qt's drawing, for tests of what drawing
  // costs: no more than what can be seen of each cell.
  static std::uint64_t UnitsDrawn() noexcept;

 signals:
  // The border at the right of column Section of the top header was double-clicked.
  void ColumnBorderDoubleClicked(int Section);
  // A key is about to move the current cell, to the first or last row or by a step or a page;
  // Extending when the move selects the range from the anchor to the new current cell.
  void CursorAboutToMove(bool ToFirstRow, bool ToLastRow, bool Extending);
  // A key press has been handled.
  void KeyHandled();

 protected:
  void keyPressEvent(QKeyEvent* Event) noexcept override;
  void keyboardSearch(const QString& Search) noexcept override;
  QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) noexcept override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& Index,
                                                       const QEvent* Event) const noexcept override;
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) noexcept override;
  void selectionChanged(const QItemSelection& Selected,
                        const QItemSelection& Deselected) noexcept override;
  void scrollContentsBy(int Dx, int Dy) noexcept override;
  void updateGeometries() noexcept override;

 private:
  void AnnounceSelection(const QItemSelection& Selected, const QItemSelection& Deselected);
  void AlignFirstSections();
};
