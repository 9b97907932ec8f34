#pragma once

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "toolkit/widgets/CellSource.h"

// The judge of ForEachLoadedRow by default: no cell may be passed over for what it holds.
struct TEveryCellMatters {
  std::size_t operator()(char16_t, char16_t, std::size_t) const noexcept { return 0; }
};

// The text of every cell of a grid, independent of the grid's counts: any cell at a column
// and row of 0 or more holds text, empty until written. Loaded content is one cell source;
// cells written one at a time go to a small map that takes precedence over it. Plain C++, no
// widget involved. Its const members may be called from several threads at once.
class TCellStore {
 public:
  TCellStore() = default;
  // Every cell empty but Loaded's, whose row 0 is at row FirstRow.
  TCellStore(std::shared_ptr<const TCellSource> Loaded, int FirstRow) noexcept;
  // The same cells as Other, sharing its loaded source. Throws std::bad_alloc.
  TCellStore(const TCellStore& Other);
  TCellStore& operator=(const TCellStore&) = delete;
  TCellStore(TCellStore&&) = delete;
  TCellStore& operator=(TCellStore&&) = delete;
  ~TCellStore() = default;

  // Text of cell (Col, Row). Throws EGridError for a negative index.
  QString Cell(int Col, int Row) const;
  // The text of cell (Col, Row) that its first Units units hold (the units of what holds it,
  // cut where no character is cut in two): what may be shown of a cell however long it is.
  // Throws EGridError for a negative index.
  QString CellPrefix(int Col, int Row, std::size_t Units) const;
  // Text of cell (Col, Row) when it is at most Most units long, else nothing; never builds a
  // longer text. Throws EGridError for a negative index.
  std::optional<QString> CellUpTo(int Col, int Row, qsizetype Most) const;
  // Calls Visit(Col, Row, Text, LeftOut) for the cells of columns below Cols and rows from
  // FirstRow to before LastRow, in the order they lie in memory; cells that are sure to be
  // empty may be left out. A cell's text is Text less every unit equal to LeftOut, when
  // LeftOut is given. Threads may visit at once. Throws std::bad_alloc.
  template <typename Visitor>
  void ForEachCell(int Cols, int FirstRow, int LastRow, Visitor&& Visit) const;
  // Whether some cell was written one at a time rather than loaded.
  bool HasWrittenCells() const noexcept { return !Written.empty(); }
  // Calls Visit(Row, Cells, Sums, LeftOut) for the loaded rows from FirstRow to before LastRow
  // that have cells, in the order they lie in memory: Cells are the views of the row's cells in
  // columns below Cols, from column 0 on, each less every unit equal to LeftOut. Sums is null,
  // or holds each cell's sum as Summing asks for them (TRowVisitor::Row). Cells written one at
  // a time are not among them. Rows whose cells are all empty may be left out, and so may rows
  // whose cells PassOver(Low, High, Columns) says cannot matter (as
  // TRowVisitor::UnitsThatCannotMatter), and rows none of whose sums matters. Threads may visit
  // at once. Throws std::bad_alloc.
  template <typename Visitor, typename Judge = TEveryCellMatters>
  void ForEachLoadedRow(int Cols, int FirstRow, int LastRow, Visitor&& Visit, Judge&& PassOver = {},
                        TCellSums Summing = {}) const;
  // About how many units of text reading every loaded row reads (TCellSource::Units).
  std::size_t LoadedUnits() const noexcept { return Source ? Source->Units() : 0; }
  // The unit that loaded cells hold in their views but not in their text, if any.
  std::optional<char16_t> LeftOut() const noexcept {
    return Source ? Source->LeftOut() : std::nullopt;
  }
  // Stores Text in cell (Col, Row). Throws EGridError for a negative index, std::bad_alloc;
  // nothing changes then.
  void SetCell(int Col, int Row, const QString& Text);
  // Empties every cell, then puts Loaded's cells in place with its row 0 at grid row FirstRow.
  void Replace(std::shared_ptr<const TCellSource> Loaded, int FirstRow) noexcept;
  // Throws EGridError unless Col and Row are both 0 or more.
  static void CheckIndex(int Col, int Row) {
    if (Col < 0 || Row < 0) RefuseIndex(Col, Row);
  }
  // Different for every store and after every change of one, so that whatever is computed
  // from the cells can tell whether it still holds.
  std::uint64_t Version() const noexcept { return Changes; }
  // How many units of text every store has read to find the cells of rows for Cell, CellPrefix
  // and CellUpTo: what reading cells one at a time, as a view does, costs beyond the text.
  static std::uint64_t UnitsReadToSplit() noexcept;

 private:
  [[noreturn]] static void RefuseIndex(int Col, int Row);
  static std::uint64_t NewVersion() noexcept;
  // The text written by hand in cell (Col, Row), or null. Throws EGridError for a negative
  // index.
  const QString* WrittenCell(int Col, int Row) const;
  // The view of the loaded text of cell (Col, Row), empty where nothing was loaded.
  TTextView LoadedCell(int Col, int Row) const noexcept;
  // The grid row after the last loaded one; rows are counted in int.
  int SourceEnd() const noexcept {
    return Source ? SourceRow + static_cast<int>(std::min<std::size_t>(
                                    Source->Rows(), static_cast<std::size_t>(INT_MAX - SourceRow)))
                  : SourceRow;
  }
  static std::uint64_t Key(int Col, int Row) noexcept {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Col)) << 32) |
           static_cast<std::uint32_t>(Row);
  }

  std::shared_ptr<const TCellSource> Source;
  int SourceRow = 0;
  // The cells of the loaded rows read last. A view reads the same few rows cell by cell at
  // every paint, and finding a cell of a row means reading its line up to that cell: kept
  // here, a row is split once rather than at every paint.
  static constexpr std::size_t RecentCols = 32;
  struct TRecentRow {
    int Row = -1;
    std::size_t Count = 0;
    std::array<TTextView, RecentCols> Cells;
  };
  static constexpr int RecentRows = 64;
  // Rows whose cells took at least this many units of text to find (a line of megabytes) are
  // kept apart, so that scrolling through short rows never drops them: finding their cells
  // again would hold up a key press for as long as reading their whole line takes.
  static constexpr std::size_t LongRowUnits = std::size_t{1} << 20;
  static constexpr std::size_t LongRows = 16;
  mutable std::mutex RecentLock;
  mutable std::array<TRecentRow, RecentRows> Recent;
  mutable std::array<TRecentRow, LongRows> Long;
  mutable std::size_t NextLong = 0;
  std::unordered_map<std::uint64_t, QString> Written;
  std::uint64_t Changes = NewVersion();
};

template <typename Visitor, typename Judge>
void TCellStore::ForEachLoadedRow(int Cols, int FirstRow, int LastRow, Visitor&& Visit,
                                  Judge&& PassOver, TCellSums Summing) const {
  if (!Source || Cols <= 0) return;
  const int First = std::max(FirstRow, SourceRow), Last = std::min(LastRow, SourceEnd());
  if (First >= Last) return;
  std::vector<TTextView> Cells(static_cast<std::size_t>(Cols));
  // One call a row rather than a cell: the visitor's own loop runs inline.
  // Final, and never deleted through its base, whose destructor is protected.
  struct TCells final : TRowVisitor {  // NOLINT(cppcoreguidelines-virtual-class-destructor)
    TCells(const std::vector<TTextView>& Views, int Offset, std::optional<char16_t> Unit,
           Visitor& Visit, Judge& PassOver, TCellSums Summed)
        : Views(Views),
          Offset(Offset),
          Unit(Unit),
          Visit(Visit),
          PassOver(PassOver),
          Summed(Summed) {}
    void Row(std::size_t Row, std::size_t Count, const std::uint64_t* Sums) override {
      Visit(static_cast<int>(Row) + Offset, std::span<const TTextView>(Views.data(), Count), Sums,
            Unit);
    }
    std::size_t UnitsThatCannotMatter(char16_t Low, char16_t High, std::size_t Columns) override {
      return PassOver(Low, High, Columns);
    }
    TCellSums Summing() const noexcept override { return Summed; }
    const std::vector<TTextView>& Views;
    int Offset;
    std::optional<char16_t> Unit;
    Visitor& Visit;
    Judge& PassOver;
    TCellSums Summed;
  } Each(Cells, SourceRow, Source->LeftOut(), Visit, PassOver, Summing);
  Source->ForEachRow(static_cast<std::size_t>(First - SourceRow),
                     static_cast<std::size_t>(Last - SourceRow), Cells, Each);
}

template <typename Visitor>
void TCellStore::ForEachCell(int Cols, int FirstRow, int LastRow, Visitor&& Visit) const {
  FirstRow = std::max(FirstRow, 0);
  if (LastRow <= FirstRow || Cols <= 0) return;
  if (Written.empty()) {
    ForEachLoadedRow(Cols, FirstRow, LastRow,
                     [&](int Row, std::span<const TTextView> Cells, const std::uint64_t*,
                         std::optional<char16_t> Unit) {
                       for (std::size_t Col = 0; Col < Cells.size(); ++Col)
                         Visit(static_cast<int>(Col), Row, Cells[Col], Unit);
                     });
    return;
  }
  // Hand-written cells are few and have no order; look every cell up.
  const std::optional<char16_t> Unit = LeftOut();
  const int LoadedEnd = SourceEnd();
  std::vector<TTextView> Cells;
  if (Source) Cells.resize(static_cast<std::size_t>(Cols));
  for (int Row = FirstRow; Row < LastRow; ++Row) {
    std::size_t Read = 0;
    const std::size_t Count =
        Row < SourceRow || Row >= LoadedEnd
            ? 0
            : Source->RowCells(static_cast<std::size_t>(Row - SourceRow), Cells, Read);
    for (int Col = 0; Col < Cols; ++Col) {
      const auto Found = Written.find(Key(Col, Row));
      if (Found != Written.end())
        Visit(Col, Row, TTextView::Of(Found->second), std::optional<char16_t>());
      else if (static_cast<std::size_t>(Col) < Count)
        Visit(Col, Row, Cells[static_cast<std::size_t>(Col)], Unit);
    }
  }
}
