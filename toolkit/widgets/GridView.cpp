#include "toolkit/widgets/GridView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>

namespace {

// Rect less what lies left or right of a viewport Width wide, with a few pixels to spare so
// that no border drawn at a cut edge shows. Styles draw some parts through an image of the
// whole rectangle, and a column may be a million pixels wide.
QRect InSight(const QRect& Rect, int Width) {
  constexpr int Spare = 4;
  return Rect.intersected(QRect(-Spare, Rect.top(), Width + 2 * Spare, Rect.height()));
}

// The top header draws only the part of a section in sight.
class TGridHeader final : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

 protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int Section) const override {
    const QRect Shown = InSight(Rect, viewport()->width());
    if (!Shown.isEmpty()) QHeaderView::paintSection(Painter, Shown, Section);
  }
};

// Hands Qt's drawing no more of a cell's text than can be seen of it. Columns scroll whole, so
// a cell in sight starts in the viewport, and what shows of it is at most as wide as the
// viewport; Qt lays out all of the text it is given, whatever part of it shows, so a cell of
// millions of characters would take seconds to draw and could overflow Qt's layout. A visible
// character is at least a pixel wide: a text cut to one character a pixel of that width, and
// a few more for the marks of the last ones, draws what the whole text would there.
class TCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    QStyleOptionViewItem Shown = Option;
    if (const auto* View = qobject_cast<const QAbstractItemView*>(Option.widget))
      Shown.rect = InSight(Option.rect, View->viewport()->width());
    if (!Shown.rect.isEmpty()) QStyledItemDelegate::paint(Painter, Shown, Index);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    constexpr qsizetype Marks = 64;
    const auto* View = qobject_cast<const QAbstractItemView*>(Option->widget);
    const int Seen =
        View ? std::min(Option->rect.width(), View->viewport()->width()) : Option->rect.width();
    const qsizetype Keep = qsizetype{std::max(Seen, 0)} + Marks;
    if (Option->text.size() <= Keep) return;
    const bool SplitsPair = Option->text[Keep - 1].isHighSurrogate();
    Option->text.truncate(SplitsPair ? Keep - 1 : Keep);
  }
};

}  // namespace

TGridView::TGridView(QWidget* Parent) : QTableView(Parent) {
  setItemDelegate(new TCellDelegate(this));
  setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
  // Rows scroll whole: the top row under the fixed one is never cut, and at the end the
  // last row shows whole, with the space left over below it.
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollMode(ScrollPerItem);
  QHeaderView* Top = horizontalHeader();
  Top->setSectionsClickable(false);
  verticalHeader()->setSectionsClickable(false);
  // Qt fits a column to a sample of its rows on a border's double-click; the grid's owner
  // decides what fitting means.
  disconnect(Top, SIGNAL(sectionHandleDoubleClicked(int)), this, nullptr);
  connect(Top, &QHeaderView::sectionHandleDoubleClicked, this,
          &TGridView::ColumnBorderDoubleClicked);
}

std::optional<QString> TGridView::SelectionText() const {
  const QAbstractItemModel* Data = model();
  if (!Data) return QString();
  int Top = 0, Bottom = -1, Left = 0, Right = -1;
  const QItemSelection Selection = selectionModel()->selection();
  if (Selection.isEmpty()) {
    const QModelIndex Current = currentIndex();
    if (!Current.isValid()) return QString();
    Top = Bottom = Current.row();
    Left = Right = Current.column();
  } else {
    Top = Left = INT_MAX;
    for (const QItemSelectionRange& Range : Selection) {
      Top = std::min(Top, Range.top());
      Bottom = std::max(Bottom, Range.bottom());
      Left = std::min(Left, Range.left());
      Right = std::max(Right, Range.right());
    }
  }
  const qsizetype Cells = qsizetype{Bottom - Top + 1} * (Right - Left + 1);
  if (Cells > CopyCellLimit) return std::nullopt;
  QString Text;
  for (int Row = Top; Row <= Bottom; ++Row) {
    for (int Col = Left; Col <= Right; ++Col) {
      if (Col > Left) Text += u'\t';
      const QVariant Cell = Data->data(Data->index(Row, Col), CopyTextRole);
      if (!Cell.isValid()) return std::nullopt;
      Text += Cell.toString();
      if (Text.size() > CopyTextLimit) return std::nullopt;
    }
    Text += QStringLiteral("\r\n");
  }
  return Text;
}

void TGridView::keyPressEvent(QKeyEvent* Event) {
  if (Event != QKeySequence::Copy) {
    QTableView::keyPressEvent(Event);
    return;
  }
  Event->accept();
  const std::optional<QString> Text = SelectionText();
  if (!Text)
    QApplication::beep();
  else if (!Text->isEmpty())  // nothing to copy in a grid without cells
    QGuiApplication::clipboard()->setText(*Text);
}

void TGridView::keyboardSearch(const QString&) {}

void TGridView::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTableView::currentChanged(Current, Previous);
  // Qt makes a cell current without selecting it when the view first gets the focus; a grid
  // marks its current cell the same way from the start.
  if (Current.isValid() && selectionModel() && !selectionModel()->hasSelection())
    selectionModel()->select(Current, QItemSelectionModel::ClearAndSelect);
}

QModelIndex TGridView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) {
  const bool Ctrl = Modifiers.testFlag(Qt::ControlModifier);
  emit CursorAboutToMove(Action == MoveHome && Ctrl, Action == MoveEnd && Ctrl);
  return QTableView::moveCursor(Action, Modifiers);
}

void TGridView::scrollContentsBy(int Dx, int Dy) {
  QTableView::scrollContentsBy(Dx, Dy);
  AlignFirstSections();
}

void TGridView::updateGeometries() {
  QTableView::updateGeometries();
  AlignFirstSections();
}

namespace {

// At the end of its range Qt lines the last section up with the far edge, which leaves a
// sliver of a section at the near one. The range ends where the sections from the first one in
// view on all fit whole, so that one is lined up with the near edge there too, the last one
// still whole. Returns whether it moved the sections.
bool AlignFirstSection(const QScrollBar& Bar, QHeaderView& Header) {
  if (Bar.maximum() <= 0 || Bar.value() != Bar.maximum()) return false;
  if (Header.sectionViewportPosition(Header.logicalIndex(Bar.value())) == 0) return false;
  Header.setOffsetToSectionPosition(Bar.value());
  return true;
}

}  // namespace

// Rows and columns scroll whole: the top row and the left column in view are never cut. (A
// column cut at the left would also show a cell whose text starts out of sight, which the cell
// drawing does not expect.)
void TGridView::AlignFirstSections() {
  const bool Rows = AlignFirstSection(*verticalScrollBar(), *verticalHeader());
  const bool Columns = AlignFirstSection(*horizontalScrollBar(), *horizontalHeader());
  if (Rows || Columns) viewport()->update();
}
