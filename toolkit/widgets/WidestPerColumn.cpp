#include "toolkit/widgets/WidestPerColumn.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <span>

#include "toolkit/text/Parallel.h"
#include "toolkit/widgets/Canvas.h"
#include "toolkit/widgets/CellStore.h"

// Fitting reads every cell of every shown column, so on a large file it is as long as reading
// the file. Each thread measures a share of the rows from cached advances alone, which any
// thread may use. Two kinds of cell stop it:
// - a cell with a character of a page of advances not loaded yet. Loading needs the canvas,
//   which belongs to the calling thread, so the thread ends its round at the start of its
//   current chunk of rows, and names the pages it met there. The calling thread loads them all
//   and starts another round where each thread stopped. A file meets few pages, and most of
//   them in its first rows, so rounds are few and each redoes at most a chunk a thread.
// - a cell that must be measured in full (a shaping script, a control character). Its row is
//   left for the calling thread, which owns the canvas. Those are rare in most data; in a
//   file of them the calling thread ends up measuring it all, as it would alone.

namespace {

// Below this many rows a share, starting a thread costs more than it saves.
constexpr std::size_t RowsPerShare = 1 << 16;
// Rows measured between looks at whether a page was missing.
constexpr int RowsPerChunk = 1 << 16;

struct TRun {
  int First, Last;  // rows [First, Last)
};

struct TShare {
  int Next = 0, End = 0;  // the rows still to measure
  std::vector<int> Widest;
  std::vector<TRun> InFull;  // rows to measure in full, ascending
  std::bitset<256> Missing;  // pages of advances met and not loaded
};

void Defer(std::vector<TRun>& Runs, int Row) {
  if (!Runs.empty() && Runs.back().Last >= Row) {
    Runs.back().Last = Row + 1;
    return;
  }
  Runs.push_back({Row, Row + 1});
}

// Measures the share's rows chunk by chunk until they are done or a chunk met missing pages.
void MeasureQuickly(const TCellStore& Store, int Cols, const TAdvanceWidths& Plain,
                    const TAdvanceWidths& LeavingOut, TShare& Share) {
  const auto Take = [&](int Col, int Row, TCachedWidth Width) {
    switch (Width.Kind) {
      case TCachedWidth::TKind::Width: {
        int& Widest = Share.Widest[static_cast<std::size_t>(Col)];
        Widest = std::max(Widest, Width.Pixels);
        break;
      }
      case TCachedWidth::TKind::PageMissing:
        Share.Missing.set(static_cast<std::size_t>(Width.Page));
        break;
      case TCachedWidth::TKind::MeasureInFull:
        Defer(Share.InFull, Row);
        break;
    }
  };
  std::vector<std::uint64_t> Sums(TAdvanceWidths::RowRunLimit + 1);
  std::vector<TCachedWidth> Widths(static_cast<std::size_t>(Cols));
  while (Share.Next < Share.End) {
    const int ChunkEnd =
        Share.End - Share.Next > RowsPerChunk ? Share.Next + RowsPerChunk : Share.End;
    const std::size_t Deferred = Share.InFull.size();
    if (!Store.HasWrittenCells()) {
      // A row's cells lie in order in its line: one pass over the line measures them all.
      Store.ForEachLoadedRow(
          Cols, Share.Next, ChunkEnd,
          [&](int Row, std::span<const TTextView> Cells, std::optional<char16_t> LeftOut) {
            const std::span<TCachedWidth> Measured(Widths.data(), Cells.size());
            (LeftOut ? LeavingOut : Plain).RowWidths(Cells, Sums, Measured);
            for (std::size_t Col = 0; Col < Cells.size(); ++Col)
              Take(static_cast<int>(Col), Row, Measured[Col]);
          });
    } else {
      Store.ForEachCell(Cols, Share.Next, ChunkEnd,
                        [&](int Col, int Row, TTextView Text, std::optional<char16_t> LeftOut) {
                          Take(Col, Row, (LeftOut ? LeavingOut : Plain).Width(Text));
                        });
    }
    if (Share.Missing.any()) {
      Share.InFull.resize(Deferred);  // the chunk is measured again
      return;
    }
    Share.Next = ChunkEnd;
  }
}

void MeasureFully(const TCellStore& Store, int Cols, int FirstRow, int LastRow,
                  const TCanvas& Canvas, std::vector<int>& Widest) {
  Store.ForEachCell(
      Cols, FirstRow, LastRow, [&](int Col, int, TTextView Text, std::optional<char16_t> LeftOut) {
        int& Width = Widest[static_cast<std::size_t>(Col)];
        Width = std::max(
            Width, LeftOut ? Canvas.TextWidthLeavingOut(Text, *LeftOut) : Canvas.TextWidth(Text));
      });
}

}  // namespace

std::vector<int> WidestPerColumn(const TCellStore& Store, int Cols, int Rows,
                                 const TCanvas& Canvas) {
  Cols = std::max(Cols, 0);
  Rows = std::max(Rows, 0);
  std::vector<int> Widest(static_cast<std::size_t>(Cols), 0);
  const std::size_t ShareCount = Parallel::SharesFor(static_cast<std::size_t>(Rows), RowsPerShare);
  if (ShareCount == 1 || Cols == 0) {
    MeasureFully(Store, Cols, 0, Rows, Canvas, Widest);
    return Widest;
  }

  std::vector<TShare> Shares(ShareCount);
  for (std::size_t Share = 0; Share < ShareCount; ++Share) {
    const auto RowAt = [&](std::size_t At) {
      return static_cast<int>(Parallel::ShareStart(static_cast<std::size_t>(Rows), ShareCount, At));
    };
    Shares[Share].Next = RowAt(Share);
    Shares[Share].End = RowAt(Share + 1);
    Shares[Share].Widest.assign(static_cast<std::size_t>(Cols), 0);
  }
  for (;;) {
    const TAdvanceWidths Plain = Canvas.AdvanceWidths(std::nullopt);
    const TAdvanceWidths LeavingOut = Canvas.AdvanceWidths(Store.LeftOut());
    Parallel::ForEachShare(ShareCount, [&](std::size_t Share) {
      MeasureQuickly(Store, Cols, Plain, LeavingOut, Shares[Share]);
    });
    std::bitset<256> Missing;
    for (TShare& Share : Shares) {
      Missing |= Share.Missing;
      Share.Missing.reset();
    }
    if (Missing.none()) break;
    std::vector<int> Pages;
    for (std::size_t Page = 0; Page < Missing.size(); ++Page)
      if (Missing.test(Page)) Pages.push_back(static_cast<int>(Page));
    Canvas.LoadPages(Pages);
  }
  for (const TShare& Share : Shares) {
    for (std::size_t Col = 0; Col < Widest.size(); ++Col)
      Widest[Col] = std::max(Widest[Col], Share.Widest[Col]);
    for (const TRun& Run : Share.InFull)
      MeasureFully(Store, Cols, Run.First, Run.Last, Canvas, Widest);
  }
  return Widest;
}
