#include "toolkit/widgets/WidestPerColumn.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/Stages.h"
#include "toolkit/text/TextShapes.h"
#include "toolkit/text/UnitScan.h"
#include "toolkit/widgets/Canvas.h"
#include "toolkit/widgets/CellStore.h"

// Fitting reads every cell of every shown column, so on a large file it is as long as reading
// the file. Each thread measures a share of the rows from cached advances alone, which any
// thread may use, and measures only cells that could be wider than their column's widest so
// far (see TColumn). Two kinds of cell stop it:
// - a cell with a character whose advance is not loaded yet. Loading needs the canvas, which
//   belongs to the calling thread, so the thread ends its round at the start of its current
//   chunk of rows, and names the characters it met there. The calling thread loads them all
//   and starts another round where each thread stopped. A file meets few characters beyond
//   Latin, and most of them in its first rows, so rounds are few and each redoes at most a
//   chunk a thread.
// - a cell that must be measured in full (a shaping script, a control character). Its row is
//   left for the calling thread, which owns the canvas. Those are rare in most data; in a
//   file of them the calling thread ends up measuring it all, as it would alone.

namespace {

// Below this many rows a share, starting a thread costs more than it saves.
constexpr std::size_t RowsPerShare = 1 << 16;
// From this many rows on, a grid of one share is measured as the shares are, passing over
// cells that cannot be the widest: below it, measuring every cell costs less than setting up.
constexpr int QuicklyFromRows = 1 << 12;
// Rows measured between looks at whether a character was missing, which are measured again
// when one was: the first chunks of a share are short, since most characters are met in a
// file's first rows, and each is twice as long as the one before, up to the most.
constexpr int FirstRowsPerChunk = 1 << 10;
constexpr int RowsPerChunk = 1 << 16;

struct TRun {
  int First, Last;  // rows [First, Last)
};

// Whether every unit of Text is printable ASCII.
template <typename Unit>
bool IsPrintableAscii(const Unit* Text, std::size_t Units) noexcept {
  return std::all_of(Text, Text + Units, [](Unit Value) { return Value >= 0x20 && Value <= 0x7E; });
}

// What a thread knows of a column of its share: the widest width so far, and which cells
// cannot be wider. A cell of printable ASCII of at most PlainUnits units cannot; nor can a
// cell of a shape measured before, whose width counts in Widest already (TShare::Shapes). So
// only cells that might be wider are measured: in most columns of most data, which repeat a
// format or a value, few of them.
struct TColumn {
  int Widest = 0;
  std::size_t PlainUnits = 0;
};

struct TShare {
  int Next = 0, End = 0;  // the rows still to measure
  int ChunkRows = FirstRowsPerChunk;
  std::vector<TColumn> Columns;
  // For each column, shapes of cells no wider than its widest (TCellSums::Shapes).
  std::vector<TTextShapes> Shapes;
  // For each column, the greatest sum of a cell that cannot widen it (TCellSums::Limits).
  std::vector<std::uint64_t> Limits;
  std::vector<TRun> InFull;  // rows to measure in full, ascending
  // Characters met whose advances are not loaded, and whether there are any.
  std::bitset<0x10000> Missing;
  bool MissesAny = false;
};

void Defer(std::vector<TRun>& Runs, int Row) {
  if (!Runs.empty() && Runs.back().Last >= Row) {
    Runs.back().Last = Row + 1;
    return;
  }
  Runs.push_back({Row, Row + 1});
}

// The most units of printable ASCII a cell is looked at for a bound: longer ones are measured.
constexpr std::size_t LongestBound = 1 << 12;

// Takes the width of Cell of Column measured in Row.
void Take(TShare& Share, TColumn& Column, int Row, TTextView Cell, TCachedWidth Width,
          const TAdvanceWidths& Widths) {
  switch (Width.Kind) {
    case TCachedWidth::TKind::Width:
      if (Width.Pixels > Column.Widest) {
        Column.Widest = Width.Pixels;
        Column.PlainUnits = Widths.MostUnitsWithin(0x20, 0x7E, Column.Widest, LongestBound);
      }
      break;
    case TCachedWidth::TKind::CharMissing:
      // Every character of the cell that is missing, not only the first: a round a character
      // would measure a chunk again for each letter of a word.
      Widths.NoteMissing(Cell, Share.Missing);
      Share.Missing.set(Width.Char);
      Share.MissesAny = true;
      break;
    case TCachedWidth::TKind::MeasureInFull:
      Defer(Share.InFull, Row);
      break;
  }
}

// Measures Cell, which is not empty, into Column unless it cannot be wider than the column's
// widest so far.
template <typename Unit>
void TakeCell(TShare& Share, TColumn& Column, TTextShapes& Shapes, int Row, TTextView Cell,
              const TAdvanceWidths& Widths) {
  const auto* Text = static_cast<const Unit*>(Cell.Data);
  TTextShape* Slot = nullptr;
  TTextShape Shape;
  if (TextShapes::Fits<Unit>(Cell.Units)) {
    Slot = TextShapes::Find(Shapes, Text, Cell.Units, Widths.DigitsAlike(), Shape);
    if (!Slot) return;
  }
  if (Cell.Units <= Column.PlainUnits && IsPrintableAscii(Text, Cell.Units)) return;
  const TCachedWidth Width = Widths.Width(Cell);
  Take(Share, Column, Row, Cell, Width, Widths);
  if (Slot && Width.Kind == TCachedWidth::TKind::Width) *Slot = Shape;
}

// Measures the share's rows chunk by chunk until they are done or a chunk met missing
// characters.
void MeasureQuickly(const TCellStore& Store, int Cols, const TAdvanceWidths& Plain,
                    const TAdvanceWidths& LeavingOut, TShare& Share) {
  const TAdvanceWidths& Loaded = Store.LeftOut() ? LeavingOut : Plain;
  // Rows of cells that are all no longer than each column's PlainUnits, of characters no wider
  // than the widest ASCII, cannot widen any column.
  const auto CannotMatter = [&](char16_t Low, char16_t High, std::size_t Columns) {
    int Narrowest = INT_MAX;
    for (std::size_t Col = 0; Col < std::min(Columns, Share.Columns.size()); ++Col)
      Narrowest = std::min(Narrowest, Share.Columns[Col].Widest);
    return Loaded.MostUnitsWithin(Low, High, Narrowest, LongestBound);
  };
  // The source sums each cell's terms as it splits the row, which spares reading the cell
  // again: most cells of most rows need no more than comparing their sum with their column.
  const auto MeasureRow = [&](int Row, std::span<const TTextView> Cells, const std::uint64_t* Sums,
                              std::optional<char16_t>) {
    for (std::size_t Col = 0; Col < Cells.size(); ++Col) {
      const TTextView Cell = Cells[Col];
      if (Cell.Units == 0) continue;
      TColumn& Column = Share.Columns[Col];
      if (Sums && Cell.Units <= TCanvas::ShownUnits && TAdvanceWidths::IsPlainSum(Sums[Col])) {
        if (TAdvanceWidths::FixedOf(Sums[Col]) > std::int64_t{Column.Widest} * 64)
          Take(Share, Column, Row, Cell, TCachedWidth::Of(TAdvanceWidths::WidthOf(Sums[Col])),
               Loaded);
      } else if (Cell.Form == TTextForm::Utf8) {
        TakeCell<char>(Share, Column, Share.Shapes[Col], Row, Cell, Loaded);
      } else {
        TakeCell<char16_t>(Share, Column, Share.Shapes[Col], Row, Cell, Loaded);
      }
      Share.Limits[Col] = TAdvanceWidths::PlainSumWithin(Column.Widest);
    }
  };
  const TCellSums Summing{&Loaded.Terms(), TAdvanceWidths::UncachedMask, Share.Limits.data(),
                          Share.Shapes.data(), Loaded.DigitsAlike()};
  while (Share.Next < Share.End) {
    const int ChunkEnd =
        Share.End - Share.Next > Share.ChunkRows ? Share.Next + Share.ChunkRows : Share.End;
    const std::size_t Deferred = Share.InFull.size();
    if (!Store.HasWrittenCells()) {
      Store.ForEachLoadedRow(Cols, Share.Next, ChunkEnd, MeasureRow, CannotMatter, Summing);
    } else {
      Store.ForEachCell(Cols, Share.Next, ChunkEnd,
                        [&](int Col, int Row, TTextView Text, std::optional<char16_t> LeftOut) {
                          const TAdvanceWidths& Widths = LeftOut ? LeavingOut : Plain;
                          Take(Share, Share.Columns[static_cast<std::size_t>(Col)], Row, Text,
                               Widths.Width(Text), Widths);
                        });
    }
    if (Share.MissesAny) {
      Share.InFull.resize(Deferred);  // the chunk is measured again
      return;
    }
    AddStageWork(static_cast<std::uint64_t>(ChunkEnd - Share.Next));
    Share.Next = ChunkEnd;
    Share.ChunkRows = std::min(Share.ChunkRows * 2, RowsPerChunk);
    if (Parallel::Stopping()) return;
  }
}

// Units of text measured in full between two looks at the window's messages: a look reads
// the clock, which costs as much as measuring a short cell.
constexpr std::size_t UnitsBetweenBreaths = 4096;

// Measures in full the cells of the rows from FirstRow to before LastRow that Wanted(Row) asks
// for.
template <typename RowFilter>
void MeasureFully(const TCellStore& Store, int Cols, int FirstRow, int LastRow,
                  const TCanvas& Canvas, std::vector<int>& Widest, RowFilter&& Wanted) {
  std::size_t Measured = 0;
  Store.ForEachCell(Cols, FirstRow, LastRow,
                    [&](int Col, int Row, TTextView Text, std::optional<char16_t> LeftOut) {
                      if (!Wanted(Row)) return;
                      int& Width = Widest[static_cast<std::size_t>(Col)];
                      Width = std::max(Width, LeftOut ? Canvas.TextWidthLeavingOut(Text, *LeftOut)
                                                      : Canvas.TextWidth(Text));
                      // On the thread that takes the window's messages, which it goes on taking.
                      Measured += Text.Units + 1;
                      if (Measured >= UnitsBetweenBreaths) {
                        Measured = 0;
                        Parallel::Breathe();
                      }
                    });
}

// Runs of rows this close are measured in one walk through the rows between them: finding where
// a row's line starts reads up to a block of text, as much as splitting a few rows, and a file
// of cells that all need measuring in full defers nearly every row. Runs further apart are
// found anew: where one row in ten is deferred, a walk through the rest would split the whole
// file again on one thread.
constexpr int RowsWalkedThrough = 4;

// Measures in full the rows of Runs, which are in order.
void MeasureRuns(const TCellStore& Store, int Cols, const std::vector<TRun>& Runs,
                 const TCanvas& Canvas, std::vector<int>& Widest) {
  for (std::size_t First = 0; First < Runs.size();) {
    std::size_t Last = First + 1;
    while (Last < Runs.size() && Runs[Last].First - Runs[Last - 1].Last <= RowsWalkedThrough)
      ++Last;
    std::size_t Next = First;  // the first run that does not end before the row visited
    MeasureFully(Store, Cols, Runs[First].First, Runs[Last - 1].Last, Canvas, Widest, [&](int Row) {
      while (Runs[Next].Last <= Row)
        ++Next;
      return Row >= Runs[Next].First;
    });
    First = Last;
  }
}

}  // namespace

std::vector<int> WidestPerColumn(const TCellStore& Store, int Cols, int Rows,
                                 const TCanvas& Canvas) {
  Cols = std::max(Cols, 0);
  Rows = std::max(Rows, 0);
  std::vector<int> Widest(static_cast<std::size_t>(Cols), 0);
  // Shared by rows, or by the text they are read from where few rows hold much of it.
  const std::size_t ShareCount =
      std::max(Parallel::SharesFor(static_cast<std::size_t>(Rows), RowsPerShare),
               Parallel::SharesFor(Store.LoadedUnits(), Parallel::BytesPerShare));
  if ((ShareCount == 1 && Rows < QuicklyFromRows) || Cols == 0) {
    MeasureFully(Store, Cols, 0, Rows, Canvas, Widest, [](int) { return true; });
    return Widest;
  }
  BeginStageWork(TStage::Fit, static_cast<std::uint64_t>(Rows));

  std::vector<TShare> Shares(ShareCount);
  for (std::size_t Share = 0; Share < ShareCount; ++Share) {
    const auto RowAt = [&](std::size_t At) {
      return static_cast<int>(Parallel::ShareStart(static_cast<std::size_t>(Rows), ShareCount, At));
    };
    Shares[Share].Next = RowAt(Share);
    Shares[Share].End = RowAt(Share + 1);
    Shares[Share].Columns.assign(static_cast<std::size_t>(Cols), TColumn{});
    Shares[Share].Limits.assign(static_cast<std::size_t>(Cols), 0);
    Shares[Share].Shapes.resize(static_cast<std::size_t>(Cols));
  }
  for (;;) {
    const TAdvanceWidths Plain = Canvas.AdvanceWidths(std::nullopt);
    const TAdvanceWidths LeavingOut = Canvas.AdvanceWidths(Store.LeftOut());
    Parallel::ForEachShare(ShareCount, [&](std::size_t Share) {
      MeasureQuickly(Store, Cols, Plain, LeavingOut, Shares[Share]);
    });
    std::vector<char16_t> Chars;
    for (TShare& Share : Shares) {
      if (!Share.MissesAny) continue;
      for (std::size_t Char = 0; Char < Share.Missing.size(); ++Char)
        if (Share.Missing.test(Char)) Chars.push_back(static_cast<char16_t>(Char));
      Share.Missing.reset();
      Share.MissesAny = false;
    }
    if (Chars.empty()) break;
    Canvas.LoadChars(Chars);
  }
  for (const TShare& Share : Shares) {
    for (std::size_t Col = 0; Col < Widest.size(); ++Col)
      Widest[Col] = std::max(Widest[Col], Share.Columns[Col].Widest);
    MeasureRuns(Store, Cols, Share.InFull, Canvas, Widest);
  }
  return Widest;
}
