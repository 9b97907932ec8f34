#include "toolkit/text/TextLines.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <new>

#include "toolkit/text/Errors.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/Stages.h"

namespace {

constexpr std::size_t NoNul = static_cast<std::size_t>(-1);

// The blocks split between two tellings of how far the split has come, each a check whether
// it is to stop: a millisecond's work or so.
constexpr std::size_t BlocksPerPiece = 256;

struct TBreakCount {
  std::uint64_t Breaks = 0;
  std::size_t Nul = NoNul;  // the first NUL's offset from the start of the run, if any
};

// Units looked at together: 16 bytes.
template <typename Unit>
constexpr std::size_t PerGroup = 16 / sizeof(Unit);

// Where the breaks and NULs are among the Left units (at most PerGroup) from At, as bit masks
// with a bit for each byte of such a unit: for a UTF-16 unit, its low bit only. A break ends
// at each LF and at each CR that no LF follows; a CR that ends the text (EndsText) has nothing
// after it, whatever the memory past the text holds.
struct TGroupBits {
  unsigned Breaks = 0, Nuls = 0;
};

#if defined(ZELK_SSE2)
// The group of units from At as lanes: all ones in each byte of a unit that ends a break, or
// of a NUL. The units one further on tell which CRs an LF follows; both loads stay within the
// read-ahead that the text keeps past its end.
template <typename Unit>
void GroupLanes(const Unit* At, __m128i& Breaks, __m128i& Nuls) noexcept {
  using UnitScan::Equal;
  const __m128i Here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
  const __m128i Next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + 1));
  const __m128i Lf = UnitScan::Splat(Unit('\n')), Cr = UnitScan::Splat(Unit('\r'));
  Breaks =
      _mm_or_si128(Equal(At, Here, Lf), _mm_andnot_si128(Equal(At, Next, Lf), Equal(At, Here, Cr)));
  Nuls = Equal(At, Here, _mm_setzero_si128());
}
#endif

template <typename Unit>
TGroupBits GroupBits(const Unit* At, std::size_t Left, bool EndsText) noexcept {
  TGroupBits Bits;
#if defined(ZELK_SSE2)
  constexpr unsigned UnitBits = sizeof(Unit) == 1 ? 0xFFFFu : 0x5555u;
  __m128i Breaks, Nuls;
  GroupLanes(At, Breaks, Nuls);
  Bits.Breaks = static_cast<unsigned>(_mm_movemask_epi8(Breaks)) & UnitBits;
  Bits.Nuls = static_cast<unsigned>(_mm_movemask_epi8(Nuls)) & UnitBits;
#else
  for (std::size_t Index = 0; Index < Left; ++Index) {
    const unsigned Bit = 1u << (Index * sizeof(Unit));
    if (At[Index] == Unit('\n') || (At[Index] == Unit('\r') && At[Index + 1] != Unit('\n')))
      Bits.Breaks |= Bit;
    if (At[Index] == Unit(0)) Bits.Nuls |= Bit;
  }
#endif
  if (Left < PerGroup<Unit>) {
    const unsigned Kept = (1u << (Left * sizeof(Unit))) - 1;
    Bits.Breaks &= Kept;
    Bits.Nuls &= Kept;
  }
  if (EndsText && At[Left - 1] == Unit('\r')) Bits.Breaks |= 1u << ((Left - 1) * sizeof(Unit));
  return Bits;
}

// The breaks that end in [First, Last) of the text that ends at End, up to the run's first NUL.
template <typename Unit>
TBreakCount CountBreaks(const Unit* First, const Unit* Last, const Unit* End) noexcept {
  TBreakCount Count;
  const Unit* At = First;
#if defined(ZELK_SSE2)
  // Groups with more text after them are counted in byte lanes, each break adding one to each
  // of its unit's bytes, and the lanes are summed before 256 groups could overflow them. A
  // group with a NUL, and the last, are left to the loop below.
  __m128i Lanes = _mm_setzero_si128();
  unsigned InLanes = 0;
  const auto SumLanes = [&] {
    const __m128i Halves = _mm_sad_epu8(Lanes, _mm_setzero_si128());
    Count.Breaks += static_cast<std::uint64_t>(_mm_cvtsi128_si32(Halves) +
                                               _mm_cvtsi128_si32(_mm_srli_si128(Halves, 8))) /
                    sizeof(Unit);
    Lanes = _mm_setzero_si128();
    InLanes = 0;
  };
  for (; static_cast<std::size_t>(Last - At) > PerGroup<Unit>; At += PerGroup<Unit>) {
    __m128i Breaks, Nuls;
    GroupLanes(At, Breaks, Nuls);
    if (_mm_movemask_epi8(Nuls) != 0) break;
    Lanes = _mm_sub_epi8(Lanes, Breaks);
    if (++InLanes == 255) SumLanes();
  }
  SumLanes();
#endif
  for (; At < Last; At += PerGroup<Unit>) {
    const std::size_t Left =
        std::min<std::size_t>(PerGroup<Unit>, static_cast<std::size_t>(Last - At));
    const TGroupBits Bits = GroupBits(At, Left, At + Left == End);
    if (Bits.Nuls != 0) {
      const int NulBit = std::countr_zero(Bits.Nuls);
      Count.Breaks += static_cast<unsigned>(std::popcount(Bits.Breaks & ((1u << NulBit) - 1)));
      Count.Nul =
          static_cast<std::size_t>(At - First) + static_cast<std::size_t>(NulBit) / sizeof(Unit);
      return Count;
    }
    Count.Breaks += static_cast<unsigned>(std::popcount(Bits.Breaks));
  }
  return Count;
}

// Where line Index (at least 1) starts: just past the break that ends line Index - 1, found
// by counting breaks from the start of the block in which that break ends.
template <typename Unit>
std::size_t StartOf(const Unit* Begin, std::size_t Units,
                    const std::vector<std::uint64_t>& BreaksBefore, std::size_t Index) noexcept {
  const std::uint64_t Wanted = Index - 1;  // breaks to pass over before the one that ends it
  const auto Block =
      static_cast<std::size_t>(std::upper_bound(BreaksBefore.begin(), BreaksBefore.end(), Wanted) -
                               BreaksBefore.begin() - 1);
  std::uint64_t Passed = BreaksBefore[Block];
  const Unit* const End = Begin + Units;
  for (const Unit* At = Begin + Block * TTextLines::BlockUnits; At < End; At += PerGroup<Unit>) {
    const std::size_t Left =
        std::min<std::size_t>(PerGroup<Unit>, static_cast<std::size_t>(End - At));
    unsigned Breaks = GroupBits(At, Left, At + Left == End).Breaks;
    const auto Here = static_cast<unsigned>(std::popcount(Breaks));
    if (Passed + Here > Wanted) {
      for (std::uint64_t Skipped = Passed; Skipped < Wanted; ++Skipped)
        Breaks &= Breaks - 1;
      return static_cast<std::size_t>(At - Begin) +
             static_cast<std::size_t>(std::countr_zero(Breaks)) / sizeof(Unit) + 1;
    }
    Passed += Here;
  }
  return Units;
}

}  // namespace

TTextLines::TTextLines(TTextBuffer Decoded) : Text(std::move(Decoded)) {
  if (Text.Form() == TTextForm::Utf8)
    Split(Text.Utf8(), Text.Units());
  else
    Split(Text.Utf16(), Text.Units());
  if (Lines > MaxLines) throw ELineLimitError(static_cast<qsizetype>(MaxLines));
}

TTextLines::TTextLines(TTextBuffer Decoded, std::vector<std::uint64_t> Counted)
    : Text(std::move(Decoded)), BreaksBefore(std::move(Counted)) {
  const std::size_t Units = Text.Units();
  BeginStageWork(TStage::Split, Units);
  const char16_t Last =
      Units == 0 ? u'\n'
      : Text.Form() == TTextForm::Utf8
          ? static_cast<char16_t>(static_cast<unsigned char>(Text.Utf8()[Units - 1]))
          : Text.Utf16()[Units - 1];
  // A last line without a break.
  Lines = BreaksBefore.back() + (Last != u'\n' && Last != u'\r');
  AddStageWork(Units);
  if (Lines > MaxLines) throw ELineLimitError(static_cast<qsizetype>(MaxLines));
}

std::optional<std::uint64_t> TTextLines::Utf8BreaksIn(const char* First, const char* Last,
                                                      const char* End) noexcept {
  const TBreakCount Count = CountBreaks(First, Last, End);
  if (Count.Nul != NoNul) return std::nullopt;
  return Count.Breaks;
}

std::optional<std::uint64_t> TTextLines::Utf16BreaksIn(const char16_t* First, const char16_t* Last,
                                                       const char16_t* End) noexcept {
  const TBreakCount Count = CountBreaks(First, Last, End);
  if (Count.Nul != NoNul) return std::nullopt;
  return Count.Breaks;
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
  BeginStageWork(TStage::Split, Units);
  Parallel::ForEachShare(Shares, [&](std::size_t Share) {
    TBreakCount& Count = Counts[Share];
    std::size_t Told = BlockAt(Share) * BlockUnits;  // the units whose split was told
    const auto TellUpTo = [&](std::size_t At) {
      AddStageWork(At - Told);
      Told = At;
    };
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
      if ((Block + 1) % BlocksPerPiece == 0) {
        TellUpTo((Block + 1) * BlockUnits);
        if (Parallel::Stopping()) return;
      }
    }
    TellUpTo(std::min(BlockAt(Share + 1) * BlockUnits, Units));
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

std::size_t TTextLines::Start(std::size_t Index) const noexcept {
  if (Index == 0) return 0;
  if (Text.Form() == TTextForm::Utf8)
    return StartOf(static_cast<const char*>(Text.View(0, 0).Data), Text.Units(), BreaksBefore,
                   Index);
  return StartOf(static_cast<const char16_t*>(Text.View(0, 0).Data), Text.Units(), BreaksBefore,
                 Index);
}

std::size_t TTextLines::BreaksIn(TTextView Stretch) noexcept {
  // A stretch ends just after a break, so a CR at its end is no CR LF pair's first half.
  if (Stretch.Form == TTextForm::Utf8) {
    const auto* First = static_cast<const char*>(Stretch.Data);
    return static_cast<std::size_t>(
        CountBreaks(First, First + Stretch.Units, First + Stretch.Units).Breaks);
  }
  const auto* First = static_cast<const char16_t*>(Stretch.Data);
  return static_cast<std::size_t>(
      CountBreaks(First, First + Stretch.Units, First + Stretch.Units).Breaks);
}

TTextView TTextLines::Line(std::size_t Index) const noexcept {
  const TTextView All = Text.View(0, Text.Units());
  const std::size_t First = Start(Index);
  if (All.Form == TTextForm::Utf8) {
    const auto* Begin = static_cast<const char*>(All.Data);
    return {Begin + First,
            static_cast<std::size_t>(LineEnd(Begin, Index, Begin + First) - Begin) - First,
            All.Form};
  }
  const auto* Begin = static_cast<const char16_t*>(All.Data);
  return {Begin + First,
          static_cast<std::size_t>(LineEnd(Begin, Index, Begin + First) - Begin) - First, All.Form};
}
