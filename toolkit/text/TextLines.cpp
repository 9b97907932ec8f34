#include "toolkit/text/TextLines.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/UnitScan.h"

namespace {

// Where a share of the text may begin: just past the first break at or after From (past both
// units of a CR LF pair), so that no line and no pair is cut in two; Units when there is none.
template <typename Unit>
std::size_t CutAfterBreak(const Unit* Text, std::size_t From, std::size_t Units) {
  std::size_t Cut = Units;
  UnitScan::ForEachMatch(
      Text + From, Text + Units,
      [&](const Unit* Break) {
        Cut = static_cast<std::size_t>(Break - Text) + 1;
        if (*Break == Unit('\r') && Cut < Units && Text[Cut] == Unit('\n')) ++Cut;
        return false;
      },
      Unit('\n'), Unit('\r'));
  return Cut;
}

// The lines of one share, [From, To) of the text, which starts a line and ends the text or
// just past a break.
struct TShareLines {
  std::vector<std::uint64_t> Starts;
  std::size_t End = 0;  // where the share's text ends: To, or its first NUL
  bool EndsAtNul = false;
};

template <typename Unit>
TShareLines SplitShare(const Unit* Text, std::size_t From, std::size_t To) {
  TShareLines Share;
  Share.End = To;
  Share.Starts.reserve((To - From) / 64 + 16);
  const Unit* const Last = Text + To;
  const Unit* LineStart = Text + From;
  const Unit* Skip = nullptr;  // the LF of a CR LF pair, already counted
  UnitScan::ForEachMatch(
      Text + From, Last,
      [&](const Unit* Break) {
        if (*Break == Unit(0)) {
          Share.End = static_cast<std::size_t>(Break - Text);
          Share.EndsAtNul = true;
          return false;
        }
        if (Break == Skip) return true;
        Share.Starts.push_back(static_cast<std::uint64_t>(LineStart - Text));
        if (*Break == Unit('\r') && Break + 1 != Last && Break[1] == Unit('\n')) Skip = ++Break;
        LineStart = Break + 1;
        return true;
      },
      Unit('\n'), Unit('\r'), Unit(0));
  // A last line without a break; a break at the very end adds no empty line.
  if (LineStart < Text + Share.End)
    Share.Starts.push_back(static_cast<std::uint64_t>(LineStart - Text));
  return Share;
}

}  // namespace

TTextLines::TTextLines(TTextBuffer Decoded) : Text(std::move(Decoded)) {
  if (Text.Form() == TTextForm::Utf8)
    Split(Text.Utf8(), Text.Units());
  else
    Split(Text.Utf16(), Text.Units());
  // Every line becomes a grid row below an empty one, and grid rows are counted in int.
  if (Starts.size() > static_cast<std::size_t>(INT_MAX - 1)) throw std::bad_alloc();
}

// Large texts are split in shares on several threads, each share cut just past a break, and
// their lines joined in order. The text ends at its first NUL, so a share that meets one ends
// the text there and the shares after it are dropped.
template <typename Unit>
void TTextLines::Split(const Unit* Begin, std::size_t Units) {
  const std::size_t Shares = Parallel::SharesFor(Units * sizeof(Unit), Parallel::BytesPerShare);
  std::vector<std::size_t> Cuts(Shares + 1, Units);
  Cuts[0] = 0;
  for (std::size_t Share = 1; Share < Shares; ++Share)
    Cuts[Share] = std::max(Cuts[Share - 1],
                           CutAfterBreak(Begin, Parallel::ShareStart(Units, Shares, Share), Units));

  std::vector<TShareLines> Lines(Shares);
  Parallel::ForEachShare(Shares, [&](std::size_t Share) {
    Lines[Share] = SplitShare(Begin, Cuts[Share], Cuts[Share + 1]);
  });

  std::size_t Kept = 0, Total = 0;
  while (Kept < Shares) {
    Total += Lines[Kept].Starts.size();
    if (Lines[Kept++].EndsAtNul) break;
  }
  if (Lines[Kept - 1].EndsAtNul) Text.Truncate(Lines[Kept - 1].End);
  if (Kept == 1) {
    Starts = std::move(Lines[0].Starts);
    return;
  }
  Starts.reserve(Total);
  for (std::size_t Share = 0; Share < Kept; ++Share) {
    Starts.insert(Starts.end(), Lines[Share].Starts.begin(), Lines[Share].Starts.end());
    std::vector<std::uint64_t>().swap(Lines[Share].Starts);
  }
}
