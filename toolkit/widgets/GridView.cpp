#include "toolkit/widgets/GridView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <atomic>
#include <climits>

#include "toolkit/widgets/Guard.h"

namespace {

std::atomic<std::uint64_t> Drawn{0};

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
  void paintSection(QPainter* Painter, const QRect& Rect, int Section) const noexcept override {
    Guarded([&] {
      const QRect Shown = InSight(Rect, viewport()->width());
      if (!Shown.isEmpty()) QHeaderView::paintSection(Painter, Shown, Section);
    });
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
             const QModelIndex& Index) const noexcept override {
    Guarded([&] {
      QStyleOptionViewItem Shown = Option;
      if (const auto* View = qobject_cast<const QAbstractItemView*>(Option.widget))
        Shown.rect = InSight(Option.rect, View->viewport()->width());
      if (!Shown.rect.isEmpty()) QStyledItemDelegate::paint(Painter, Shown, Index);
    });
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* Option,
                       const QModelIndex& Index) const noexcept override {
    Guarded([&] {
      QStyledItemDelegate::initStyleOption(Option, Index);
      constexpr qsizetype Marks = 64;
      const auto* View = qobject_cast<const QAbstractItemView*>(Option->widget);
      const int Seen =
          View ? std::min(Option->rect.width(), View->viewport()->width()) : Option->rect.width();
      const qsizetype Keep = qsizetype{std::max(Seen, 0)} + Marks;
      if (Option->text.size() > Keep) {
        const bool SplitsPair = Option->text[Keep - 1].isHighSurrogate();
        Option->text.truncate(SplitsPair ? Keep - 1 : Keep);
      }
      Drawn.fetch_add(static_cast<std::uint64_t>(Option->text.size()), std::memory_order_relaxed);
    });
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
  return RangeText(Top, Left, Bottom, Right, [Data](int Row, int Col) -> std::optional<QString> {
    const QVariant Text = Data->data(Data->index(Row, Col), CopyTextRole);
    if (!Text.isValid()) return std::nullopt;
    return Text.toString();
  });
}

std::optional<QString> TGridView::RangeText(
    int Top, int Left, int Bottom, int Right,
    const std::function<std::optional<QString>(int Row, int Col)>& Cell) {
  const qsizetype Cells = qsizetype{Bottom - Top + 1} * (Right - Left + 1);
  if (Cells > CopyCellLimit) return std::nullopt;
  QString Text;
  for (int Row = Top; Row <= Bottom; ++Row) {
    for (int Col = Left; Col <= Right; ++Col) {
      if (Col > Left) Text += u'\t';
      const std::optional<QString> CellText = Cell(Row, Col);
      if (!CellText) return std::nullopt;
      Text += *CellText;
      if (Text.size() > CopyTextLimit) return std::nullopt;
    }
    Text += QStringLiteral("\r\n");
  }
  return Text;
}

void TGridView::Copy(const std::optional<QString>& Text) {
  if (!Text)
    Beep();
  else if (!Text->isEmpty())  // nothing to copy in a grid without cells
    QGuiApplication::clipboard()->setText(*Text);
}

std::uint64_t TGridView::UnitsDrawn() noexcept {
  return Drawn.load(std::memory_order_relaxed);
}

void TGridView::keyPressEvent(QKeyEvent* Event) noexcept {
  if (Event == QKeySequence::Copy) {
    Event->accept();
    GuardedCommand([&] { Copy(SelectionText()); });
    return;
  }
  Guarded([&] {
    QTableView::keyPressEvent(Event);
    emit KeyHandled();
  });
}

void TGridView::keyboardSearch(const QString&) noexcept {}

void TGridView::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) noexcept {
  Guarded([&] {
    QTableView::currentChanged(Current, Previous);
    // Qt makes a cell current without selecting it when the view first gets the focus; a grid
    // marks its current cell the same way from the start.
    if (Current.isValid() && selectionModel() && !selectionModel()->hasSelection())
      selectionModel()->select(Current, QItemSelectionModel::ClearAndSelect);
  });
}

// Qt's table tells accessibility tools of a selection's first cell by listing every selected
// cell first: seconds for a million rows, on every desktop where such a tool listens. The first
// cell of a selection is the top left one of its first range.
void TGridView::selectionChanged(const QItemSelection& Selected,
                                 const QItemSelection& Deselected) noexcept {
  Guarded([&] { AnnounceSelection(Selected, Deselected); });
}

void TGridView::AnnounceSelection(const QItemSelection& Selected,
                                  const QItemSelection& Deselected) {
  if (QAccessible::isActive()) {
    const auto Announce = [this](const QItemSelection& Ranges, QAccessible::Event Kind) {
      if (Ranges.isEmpty() || !Ranges.front().isValid()) return;
      const QModelIndex First = Ranges.front().topLeft();
      const int SideHeader = verticalHeader()->isVisible() ? 1 : 0;
      const int TopHeader = horizontalHeader()->isVisible() ? 1 : 0;
      QAccessibleEvent Event(this, Kind);
      Event.setChild((First.row() + TopHeader) * (model()->columnCount() + SideHeader) +
                     First.column() + SideHeader);
      QAccessible::updateAccessibility(&Event);
    };
    Announce(Selected, QAccessible::SelectionAdd);
    Announce(Deselected, QAccessible::SelectionRemove);
  }
  // QTableView's own override is the listing this one replaces.
  // NOLINTNEXTLINE(bugprone-parent-virtual-call)
  QAbstractItemView::selectionChanged(Selected, Deselected);
}

QModelIndex TGridView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) noexcept {
  return Guarded([&] {
    const bool Ctrl = Modifiers.testFlag(Qt::ControlModifier);
    const bool Extending = Modifiers.testFlag(Qt::ShiftModifier) && Action != MoveNext &&
                           Action != MovePrevious && selectionMode() == ContiguousSelection;
    emit CursorAboutToMove(Action == MoveHome && Ctrl, Action == MoveEnd && Ctrl, Extending);
    return QTableView::moveCursor(Action, Modifiers);
  });
}

// Qt takes Ctrl with a move key to move without selecting, also with Shift; in a grid Shift
// selects from the anchor with every move, to the first and the last cell too.
QItemSelectionModel::SelectionFlags TGridView::selectionCommand(
    const QModelIndex& Index, const QEvent* Event) const noexcept {
  return Guarded([&] {
    if (Event && Event->type() == QEvent::KeyPress && selectionMode() == ContiguousSelection) {
      const auto* Key = static_cast<const QKeyEvent*>(Event);
      if ((Key->key() == Qt::Key_Home || Key->key() == Qt::Key_End) &&
          Key->modifiers().testFlags(Qt::ShiftModifier | Qt::ControlModifier))
        return QItemSelectionModel::SelectionFlags(QItemSelectionModel::SelectCurrent);
    }
    return QTableView::selectionCommand(Index, Event);
  });
}

void TGridView::scrollContentsBy(int Dx, int Dy) noexcept {
  Guarded([&] {
    QTableView::scrollContentsBy(Dx, Dy);
    AlignFirstSections();
  });
}

void TGridView::updateGeometries() noexcept {
  Guarded([&] {
    QTableView::updateGeometries();
    AlignFirstSections();
  });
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
