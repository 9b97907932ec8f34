#include "toolkit/widgets/WidestPerColumn.h"

#include <algorithm>

#include "toolkit/text/Parallel.h"
#include "toolkit/widgets/Canvas.h"
#include "toolkit/widgets/CellStore.h"

// Fitting reads every cell of every shown column, so on a large file it is as long as reading
// the file. Each thread measures a share of the rows from cached advances alone, which any
// thread may use; rows holding a cell that must be measured in full (a script beyond Latin,
// a control character) are left for the calling thread, which owns the canvas. Those are rare
// in most data; in a file of them the calling thread ends up measuring it all, as it would
// alone.

namespace {

// Below this many rows a share, starting a thread costs more than it saves.
constexpr std::size_t RowsPerShare = 1 << 16;

struct TShare {
  std::vector<int> Widest;
  std::vector<int> Deferred;  // rows to measure in full, ascending
};

void MeasureQuickly(const TCellStore& Store, int Cols, int FirstRow, int LastRow,
                    const TAdvanceWidths& Plain, const TAdvanceWidths& LeavingOut, TShare& Share) {
  Share.Widest.assign(static_cast<std::size_t>(Cols), 0);
  Store.ForEachCell(Cols, FirstRow, LastRow,
                    [&](int Col, int Row, TTextView Text, std::optional<char16_t> LeftOut) {
                      const int Width = (LeftOut ? LeavingOut : Plain).Width(Text);
                      int& Widest = Share.Widest[static_cast<std::size_t>(Col)];
                      if (Width >= 0)
                        Widest = std::max(Widest, Width);
                      else if (Share.Deferred.empty() || Share.Deferred.back() != Row)
                        Share.Deferred.push_back(Row);
                    });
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

  const TAdvanceWidths Plain = Canvas.AdvanceWidths(std::nullopt);
  const TAdvanceWidths LeavingOut = Canvas.AdvanceWidths(Store.LeftOut());
  std::vector<TShare> Shares(ShareCount);
  const auto RowAt = [&](std::size_t Share) {
    return static_cast<int>(
        Parallel::ShareStart(static_cast<std::size_t>(Rows), ShareCount, Share));
  };
  Parallel::ForEachShare(ShareCount, [&](std::size_t Share) {
    MeasureQuickly(Store, Cols, RowAt(Share), RowAt(Share + 1), Plain, LeavingOut, Shares[Share]);
  });
  for (const TShare& Share : Shares) {
    for (std::size_t Col = 0; Col < Widest.size(); ++Col)
      Widest[Col] = std::max(Widest[Col], Share.Widest[Col]);
    for (const int Row : Share.Deferred)
      MeasureFully(Store, Cols, Row, Row + 1, Canvas, Widest);
  }
  return Widest;
}
