#include "toolkit/widgets/StringGrid.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include "toolkit/text/Errors.h"
#include "toolkit/text/Room.h"
#include "toolkit/text/Stages.h"
#include "toolkit/widgets/GridModel.h"
#include "toolkit/widgets/GridView.h"
#include "toolkit/widgets/RowWindow.h"
#include "toolkit/widgets/WidestPerColumn.h"

TStringGrid::TStringGrid(QWidget* Parent)
    : QWidget(Parent),
      Shown{5, 5, 1, 1, std::vector<int>(5, DefaultWidth), std::make_shared<TCellStore>()},
      Model(new TGridModel(*Shown.Cells, this)),
      Table(new TGridView(this)) {
  Table->setModel(Model);
  // A header asks, at each repaint after the selection changed, whether each of its sections
  // is wholly selected, which Qt answers by looking at every row: a third of a second for a
  // selection of a million rows. The headers select nothing and show no selection, so they
  // are given a selection of their own, which stays empty.
  for (QHeaderView* Header : {Table->horizontalHeader(), Table->verticalHeader()})
    Header->setSelectionModel(new QItemSelectionModel(Model, Header));
  Table->setTabKeyNavigation(false);
  Table->setShowGrid(true);
  Table->setSelectionBehavior(QAbstractItemView::SelectItems);
  Table->setTextElideMode(Qt::ElideNone);
  // A cell is one line: wrapping would break a fitted text whose drawn width exceeds its
  // advance by a rounding pixel.
  Table->setWordWrap(false);
  Table->setCornerButtonEnabled(false);
  QHeaderView* Top = Table->horizontalHeader();
  Top->setMinimumSectionSize(0);
  Top->setMaximumSectionSize(MaxColWidth);
  Top->setSectionsMovable(false);
  Top->setHighlightSections(false);
  Top->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QHeaderView* Side = Table->verticalHeader();
  Side->setMinimumSectionSize(0);
  Side->setSectionsMovable(false);
  Side->setSectionResizeMode(QHeaderView::Fixed);
  Side->setHighlightSections(false);
  Side->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(Top, &QHeaderView::sectionResized, this, [this](int Section, int, int NewSize) noexcept {
    ColumnResizedByUser(Section, NewSize);
  });
  connect(Table, &TGridView::ColumnBorderDoubleClicked, this,
          [this](int Section) noexcept { ColumnBorderDoubleClicked(Section); });
  RowScroll = std::make_unique<TRowWindow>(*Model, *Table, *this);
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(Table);
  Layout->addWidget(RowScroll->Bar());
  setFocusProxy(Table);
  SetRangeSelect(RangeSelection);
  SetColSizing(ColumnSizing);
  SetEditing(EditingAllowed);
  ApplyFont();
  SetDefaultRowHeight(DefaultHeight);
  LayoutChanged();
}

// The view reads the cells until it is gone, and would outlive them as a child of the widget:
// it goes first, taking its headers and whatever it still has to ask the model with it.
TStringGrid::~TStringGrid() {
  RowScroll.reset();
  delete Table;
}

void TStringGrid::SetColCount(int Value) {
  if (Value < 1)
    throw EGridError(QStringLiteral("Column count must be at least 1 (%1)").arg(Value));
  TContent& Content = Now();
  if (Value == Content.Cols) return;
  Content.Widths.resize(static_cast<std::size_t>(Value), DefaultWidth);
  Content.Cols = Value;
  if (Content.FixedCols >= Value) Content.FixedCols = Value - 1;
  LayoutChanged();
}

void TStringGrid::SetRowCount(int Value) {
  if (Value < 1) throw EGridError(QStringLiteral("Row count must be at least 1 (%1)").arg(Value));
  TContent& Content = Now();
  if (Value == Content.Rows) return;
  if (!Pending) EnsureViewRoom(Value, RowWindowLimit);
  Content.Rows = Value;
  if (Content.FixedRows >= Value) Content.FixedRows = Value - 1;
  LayoutChanged();
}

// Qt's views keep a record of 8 bytes for every row they hold and cannot survive running out of
// memory for them, which happens when the view takes the new rows. Asking for the room first
// turns that into an error that changes nothing. The view holds at most a window of rows.
void TStringGrid::EnsureViewRoom(int Rows, int Window) {
  constexpr std::size_t BytesPerRow = 16;  // the record, with room for Qt's growth
  EnsureRoom(static_cast<std::size_t>(std::min(Rows, Window)) * BytesPerRow);
}

void TStringGrid::SetFixedCols(int Value) {
  TContent& Content = Now();
  if (Value < 0 || Value >= Content.Cols)
    throw EGridError(
        QStringLiteral("Fixed column count must be less than column count (%1)").arg(Value));
  if (Value == Content.FixedCols) return;
  Content.FixedCols = Value;
  LayoutChanged();
}

void TStringGrid::SetFixedRows(int Value) {
  TContent& Content = Now();
  if (Value < 0 || Value >= Content.Rows)
    throw EGridError(QStringLiteral("Fixed row count must be less than row count (%1)").arg(Value));
  if (Value == Content.FixedRows) return;
  Content.FixedRows = Value;
  LayoutChanged();
}

TCellStore& TStringGrid::CellsToWrite() {
  std::shared_ptr<TCellStore>& Cells = Now().Cells;
  if (Cells.use_count() > 1) Cells = std::make_shared<TCellStore>(*Cells);
  return *Cells;
}

void TStringGrid::SetCells(int Col, int Row, const QString& Text) {
  TCellStore::CheckIndex(Col, Row);
  CellsToWrite().SetCell(Col, Row, Text);
  if (!Pending) Model->CellChanged(Col, Row);
}

void TStringGrid::ReplaceCells(std::shared_ptr<const TCellSource> Loaded, int FirstRow) {
  Now().Cells = std::make_shared<TCellStore>(std::move(Loaded), FirstRow);
  LayoutChanged();
}

void TStringGrid::CheckColumn(int Col) const {
  if (Col < 0 || Col >= Now().Cols)
    throw EGridError(QStringLiteral("Grid index out of range (%1)").arg(Col));
}

void TStringGrid::CheckWidth(int Width) {
  if (Width < 0)
    throw EGridError(QStringLiteral("Column width must not be negative (%1)").arg(Width));
}

int TStringGrid::ColWidths(int Col) const {
  CheckColumn(Col);
  return Now().Widths[static_cast<std::size_t>(Col)];
}

int TStringGrid::WidestText(int Col) const {
  CheckColumn(Col);
  if (const TMeasuredFrom From = MeasuredNow(); WidestFrom != From) {
    const TStageScope Stage(TStage::Fit);
    // What was measured from, taken first: the window takes its messages while a long fit
    // runs, and a change of the screen's scale may change the font meanwhile.
    Widest = WidestPerColumn(*Now().Cells, From.Cols, From.Rows, TextCanvas);
    WidestFrom = From;
  }
  return Widest[static_cast<std::size_t>(Col)];
}

void TStringGrid::SetColWidths(int Col, int Width) {
  CheckColumn(Col);
  CheckWidth(Width);
  Now().Widths[static_cast<std::size_t>(Col)] = std::min(Width, MaxColWidth);
  if (!Pending) ApplyWidths();
}

void TStringGrid::SetDefaultColWidth(int Width) {
  CheckWidth(Width);
  DefaultWidth = Width;
  std::fill(Now().Widths.begin(), Now().Widths.end(), Width);
  if (!Pending) ApplyWidths();
}

void TStringGrid::SetDefaultRowHeight(int Height) {
  if (Height < 0)
    throw EGridError(QStringLiteral("Row height must not be negative (%1)").arg(Height));
  DefaultHeight = Height;
  Table->verticalHeader()->setDefaultSectionSize(Height);
  Table->horizontalHeader()->setFixedHeight(Height);
}

bool TStringGrid::GridLines() const noexcept {
  return Table->showGrid();
}
void TStringGrid::SetGridLines(bool On) {
  Table->setShowGrid(On);
}

void TStringGrid::SetRangeSelect(bool On) {
  RangeSelection = On;
  Table->setSelectionMode(On ? QAbstractItemView::ContiguousSelection
                             : QAbstractItemView::SingleSelection);
}

void TStringGrid::SetColSizing(bool On) {
  ColumnSizing = On;
  Table->horizontalHeader()->setSectionResizeMode(On ? QHeaderView::Interactive
                                                     : QHeaderView::Fixed);
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void TStringGrid::SetEditing(bool On) {
  EditingAllowed = On;
  Model->SetEditable(On);
  Table->setEditTriggers(On ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

void TStringGrid::changeEvent(QEvent* Event) noexcept {
  Guarded([&] {
    if (Event->type() == QEvent::FontChange) ApplyFont();
    QWidget::changeEvent(Event);
  });
}

void TStringGrid::LayoutChanged() {
  if (Pending) return;
  const TStageScope Stage(TStage::Publish);
  ShowContent();
}

void TStringGrid::ShowPending() {
  const TStageScope Stage(TStage::Publish);
  EnsureViewRoom(Pending->Rows, RowWindowLimit);
  // What was shown lives until the view has let go of it.
  const TContent Before = std::exchange(Shown, std::move(*Pending));
  Pending.reset();
  ShowContent();
}

void TStringGrid::ShowContent() {
  Model->Publish({Shown.Cols, Shown.Rows, Shown.FixedRows > 0, Shown.FixedCols > 0, RowWindowLimit},
                 *Shown.Cells);
  ApplyHeaders();
  ApplyWidths();
  RowScroll->Published();
}

void TStringGrid::SetRowWindow(int Rows) {
  if (Rows < MinRowWindow)
    throw EGridError(
        QStringLiteral("Row window must be at least %1 (%2)").arg(MinRowWindow).arg(Rows));
  EnsureViewRoom(Shown.Rows, Rows);
  RowWindowLimit = Rows;
  LayoutChanged();
}

int TStringGrid::TopRow() const {
  const int Row = Table->rowAt(0);
  return Model->GridRow(std::max(Row, 0));
}

int TStringGrid::VisibleRowCount() const {
  const int Height = Table->viewport()->height();
  int Count = 0;
  for (int Row = std::max(Table->rowAt(0), 0); Row < Model->WindowRows(); ++Row, ++Count)
    if (Table->rowViewportPosition(Row) + Table->rowHeight(Row) > Height) break;
  return Count;
}

int TStringGrid::Row() const {
  const QModelIndex Current = Table->currentIndex();
  return Current.isValid() ? Model->GridRow(Current.row()) : Shown.FixedRows;
}

void TStringGrid::ApplyHeaders() {
  Table->horizontalHeader()->setVisible(Model->HeaderRows() > 0);
  Table->verticalHeader()->setVisible(Model->HeaderCols() > 0);
}

void TStringGrid::ApplyWidths() {
  ApplyingWidths = true;
  const int Offset = Model->HeaderCols();
  QHeaderView* Top = Table->horizontalHeader();
  const std::vector<int>& Widths = Shown.Widths;
  for (int Col = Offset; Col < Shown.Cols && Col - Offset < Top->count(); ++Col)
    if (Top->sectionSize(Col - Offset) != Widths[static_cast<std::size_t>(Col)])
      Top->resizeSection(Col - Offset, Widths[static_cast<std::size_t>(Col)]);
  if (Offset > 0) Table->verticalHeader()->setFixedWidth(Widths[0]);
  ApplyingWidths = false;
}

void TStringGrid::ColumnBorderDoubleClicked(int Section) noexcept {
  const int Col = Section + Model->HeaderCols();
  if (Col < 0 || Col >= Shown.Cols) return;
  OnColumnBorderDoubleClick(Col);
}

void TStringGrid::ColumnResizedByUser(int Section, int NewSize) noexcept {
  if (ApplyingWidths) return;
  const int Col = Section + Model->HeaderCols();
  if (Col >= 0 && Col < Shown.Cols) Shown.Widths[static_cast<std::size_t>(Col)] = NewSize;
}

// Kerning and the shaping of simple scripts are turned off in the grid's font: a cell's width
// is then the sum of its characters' advances, which is what lets column fitting measure
// millions of cells quickly and still exactly.
void TStringGrid::ApplyFont() {
  QFont Font = font();
  Font.setKerning(false);
  Font.setStyleStrategy(
      static_cast<QFont::StyleStrategy>(Font.styleStrategy() | QFont::PreferNoShaping));
  // A space, a digit or a comma is laid out with the letters before it, in the face Qt takes
  // for their script. Where the family asked for is not installed, Qt looks for a face anew for
  // each script, among those that hold it: such characters would be drawn in one face after
  // Cyrillic or kana and measured in another. Named by the face it resolves to, the font has
  // that face first for every script, and other faces only for the characters it lacks.
  Font.setFamilies({QFontInfo(Font).family()});
  Table->setFont(Font);
  TextCanvas.SetFont(Font);
  ++FontVersion;
}

QTableView* TStringGrid::View() const noexcept {
  return Table;
}

QScrollBar* TStringGrid::RowScrollBar() const noexcept {
  return RowScroll->ScrollBar();
}

TGridChange::TGridChange(TStringGrid& Grid) : Changed(Grid) {
  if (Grid.Pending)
    Outer = *Grid.Pending;
  else
    Grid.Pending = Grid.Shown;
}

TGridChange::~TGridChange() {
  if (Done) return;
  if (Outer)
    Changed.Pending = std::move(*Outer);
  else
    Changed.Pending.reset();
}

void TGridChange::Commit() {
  if (Done) return;
  if (!Outer) Changed.ShowPending();
  Done = true;
}
