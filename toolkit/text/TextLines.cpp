#include "toolkit/text/TextLines.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <new>

#include "toolkit/text/Parallel.h"

namespace {

constexpr std::size_t NoNul = static_cast<std::size_t>(-1);

struct TBreakCount {
  std::uint64_t Breaks = 0;
  std::size_t Nul = NoNul;  // the first NUL's offset from the start of the run, if any
};

// The breaks that end in [First, Last), up to the run's first NUL: each LF, and each CR that
// no LF follows. End is the end of the text, which the run is part of; a CR just before it
// has nothing after it, whatever the memory past the text holds.
template <typename Unit>
TBreakCount CountBreaks(const Unit* First, const Unit* Last, const Unit* End) noexcept {
  TBreakCount Count;
#if defined(ZELK_SSE2)
  using UnitScan::Equal;
  constexpr std::size_t PerBlock = 16 / sizeof(Unit);
  constexpr unsigned UnitBits = sizeof(Unit) == 1 ? 0xFFFFu : 0x5555u;
  const __m128i Lf = UnitScan::Splat(Unit('\n')), Cr = UnitScan::Splat(Unit('\r'));
  const __m128i Nul = _mm_setzero_si128();
  for (const Unit* At = First; At < Last; At += PerBlock) {
    // The units one further on tell which CRs an LF follows; both loads stay within the
    // read-ahead that the text keeps past its end.
    const __m128i Here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    const __m128i Next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + 1));
    const __m128i Breaks = _mm_or_si128(Equal(At, Here, Lf),
                                        _mm_andnot_si128(Equal(At, Next, Lf), Equal(At, Here, Cr)));
    unsigned BreakBits = static_cast<unsigned>(_mm_movemask_epi8(Breaks)) & UnitBits;
    unsigned NulBits = static_cast<unsigned>(_mm_movemask_epi8(Equal(At, Here, Nul))) & UnitBits;
    const auto Left = static_cast<std::size_t>(Last - At);
    if (Left <= PerBlock) {
      const unsigned Kept = Left == PerBlock ? 0xFFFFu : (1u << (Left * sizeof(Unit))) - 1;
      BreakBits &= Kept;
      NulBits &= Kept;
      if (Last == End && At[Left - 1] == Unit('\r')) BreakBits |= 1u << ((Left - 1) * sizeof(Unit));
    }
    if (NulBits != 0) {
      const int NulBit = UnitScan::LowestBit(NulBits);
      Count.Breaks += static_cast<unsigned>(std::popcount(BreakBits & ((1u << NulBit) - 1)));
      Count.Nul =
          static_cast<std::size_t>(At - First) + static_cast<std::size_t>(NulBit) / sizeof(Unit);
      return Count;
    }
    Count.Breaks += static_cast<unsigned>(std::popcount(BreakBits));
  }
#else
  for (const Unit* At = First; At != Last; ++At) {
    if (*At == Unit(0)) {
      Count.Nul = static_cast<std::size_t>(At - First);
      return Count;
    }
    Count.Breaks +=
        *At == Unit('\n') || (*At == Unit('\r') && (At + 1 == End || At[1] != Unit('\n')));
  }
#endif
  return Count;
}

}  // namespace

TTextLines::TTextLines(TTextBuffer Decoded) : Text(std::move(Decoded)) {
  if (Text.Form() == TTextForm::Utf8)
    Split(Text.Utf8(), Text.Units());
  else
    Split(Text.Utf16(), Text.Units());
  // Every line becomes a grid row below an empty one, and grid rows are counted in int.
  if (Lines > static_cast<std::size_t>(INT_MAX - 1)) throw std::bad_alloc();
}

// Large texts are counted in shares on several threads, each a run of whole blocks, and each
// writes its blocks' entries in place; the entries are then shifted by the breaks of the
// shares before them. The text ends at its first NUL, so a share that meets one ends the text
// there and the shares after it do not count.
template <typename Unit>
void TTextLines::Split(const Unit* Begin, std::size_t Units) {
  const std::size_t Blocks = (Units + BlockUnits - 1) / BlockUnits;
  BreaksBefore.assign(Blocks + 1, 0);
  const std::size_t Shares =
      std::min(Parallel::SharesFor(Units * sizeof(Unit), Parallel::BytesPerShare),
               std::max<std::size_t>(Blocks, 1));
  const auto BlockAt = [&](std::size_t Share) {
    return Parallel::ShareStart(Blocks, Shares, Share);
  };

  std::vector<TBreakCount> Counts(Shares);
  Parallel::ForEachShare(Shares, [&](std::size_t Share) {
    TBreakCount& Count = Counts[Share];
    for (std::size_t Block = BlockAt(Share); Block < BlockAt(Share + 1); ++Block) {
      const std::size_t From = Block * BlockUnits;
      const TBreakCount Here =
          CountBreaks(Begin + From, Begin + std::min(From + BlockUnits, Units), Begin + Units);
      Count.Breaks += Here.Breaks;
      BreaksBefore[Block + 1] = Count.Breaks;
      if (Here.Nul != NoNul) {
        Count.Nul = From + Here.Nul;
        return;
      }
    }
  });

  std::uint64_t Before = 0;
  std::size_t End = Units;
  for (std::size_t Share = 0; Share < Shares; ++Share) {
    for (std::size_t Block = BlockAt(Share) + 1; Block <= BlockAt(Share + 1); ++Block)
      BreaksBefore[Block] += Before;
    Before += Counts[Share].Breaks;
    if (Counts[Share].Nul != NoNul) {
      End = Counts[Share].Nul;
      break;
    }
  }
  Text.Truncate(End);
  BreaksBefore.resize((End + BlockUnits - 1) / BlockUnits + 1);
  BreaksBefore.shrink_to_fit();
  // A last line without a break; a break at the very end adds no empty line.
  Lines = Before + (End > 0 && Begin[End - 1] != Unit('\n') && Begin[End - 1] != Unit('\r'));
}

TTextView TTextLines::Line(std::size_t Index) const noexcept {
  TTextView Found;
  ForEachLine(Index, Index + 1, [&](std::size_t, TTextView Line) { Found = Line; });
  return Found;
}
