#include "toolkit/text/ReadScan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/TextDecoding.h"
#include "toolkit/text/TextLines.h"
#include "toolkit/text/UnitScan.h"

namespace {

constexpr std::size_t BlockBytes = TTextLines::BlockUnits;
constexpr std::size_t Utf16BlockBytes = TTextLines::BlockUnits * 2;

bool IsContinuation(char Byte) noexcept {
  return (static_cast<unsigned char>(Byte) & 0xC0u) == 0x80u;
}

bool IsWellFormed(const char* First, std::size_t Size) noexcept {
  return IsWellFormedUtf8(reinterpret_cast<const unsigned char*>(First), Size);
}

// What one pass over a block tells: its line feeds, and whether it holds a byte from 0x80 on,
// and a CR or a NUL, after which its breaks are counted again with the rules for them.
struct TBlockSurvey {
  std::uint64_t LineFeeds = 0;
  bool NotAscii = false;
  bool CrOrNul = false;
};

TBlockSurvey Survey(const char* First) noexcept {
  TBlockSurvey Seen;
#if defined(ZELK_SSE2)
  const __m128i Lf = _mm_set1_epi8('\n'), Cr = _mm_set1_epi8('\r'), Zero = _mm_setzero_si128();
  __m128i Any = Zero, Other = Zero;
  // Each line feed adds one to its byte lane; the lanes are summed every half block, before
  // they could overflow.
  constexpr std::size_t Half = BlockBytes / 2;
  for (std::size_t From = 0; From < BlockBytes; From += Half) {
    __m128i Lanes = Zero;
    for (std::size_t At = From; At < From + Half; At += 16) {
      const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(First + At));
      Any = _mm_or_si128(Any, Bytes);
      Lanes = _mm_sub_epi8(Lanes, _mm_cmpeq_epi8(Bytes, Lf));
      Other =
          _mm_or_si128(Other, _mm_or_si128(_mm_cmpeq_epi8(Bytes, Cr), _mm_cmpeq_epi8(Bytes, Zero)));
    }
    const __m128i Sums = _mm_sad_epu8(Lanes, Zero);
    Seen.LineFeeds += static_cast<std::uint64_t>(_mm_cvtsi128_si32(Sums)) +
                      static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(Sums, 8)));
  }
  Seen.NotAscii = _mm_movemask_epi8(Any) != 0;
  Seen.CrOrNul = _mm_movemask_epi8(Other) != 0;
#else
  for (std::size_t At = 0; At < BlockBytes; ++At) {
    const auto Byte = static_cast<unsigned char>(First[At]);
    Seen.LineFeeds += Byte == '\n';
    Seen.NotAscii |= Byte >= 0x80;
    Seen.CrOrNul |= Byte == '\r' || Byte == 0;
  }
#endif
  return Seen;
}

// The same for a block of UTF-16 units, whose line feeds are all it tells besides a CR or a NUL.
TBlockSurvey Survey16(const char* First) noexcept {
  TBlockSurvey Seen;
#if defined(ZELK_SSE2)
  const __m128i Lf = _mm_set1_epi16('\n'), Cr = _mm_set1_epi16('\r'), Zero = _mm_setzero_si128();
  // Each line feed adds one to its 16-bit lane, which a block's 512 steps cannot overflow.
  __m128i Lanes = Zero, Other = Zero;
  for (std::size_t At = 0; At < Utf16BlockBytes; At += 16) {
    const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(First + At));
    Lanes = _mm_sub_epi16(Lanes, _mm_cmpeq_epi16(Units, Lf));
    Other =
        _mm_or_si128(Other, _mm_or_si128(_mm_cmpeq_epi16(Units, Cr), _mm_cmpeq_epi16(Units, Zero)));
  }
  const __m128i Fours = _mm_madd_epi16(Lanes, _mm_set1_epi16(1));
  const __m128i Twos = _mm_add_epi32(Fours, _mm_srli_si128(Fours, 8));
  Seen.LineFeeds =
      static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(Twos, _mm_srli_si128(Twos, 4))));
  Seen.CrOrNul = _mm_movemask_epi8(Other) != 0;
#else
  for (std::size_t At = 0; At < Utf16BlockBytes; At += 2) {
    char16_t Unit = 0;
    std::memcpy(&Unit, First + At, 2);
    Seen.LineFeeds += Unit == u'\n';
    Seen.CrOrNul |= Unit == u'\r' || Unit == 0;
  }
#endif
  return Seen;
}

}  // namespace

TReadScan::TLayout TReadScan::LayoutOf(const char* Bytes, std::size_t Known,
                                       std::size_t Size) noexcept {
  const auto* const Lead = reinterpret_cast<const unsigned char*>(Bytes);
  if (Known >= 3 && Lead[0] == 0xEF && Lead[1] == 0xBB && Lead[2] == 0xBF)
    return {TTextForm::Utf8, 3};
  if (Known >= 2 && Lead[0] == 0xFF && Lead[1] == 0xFE && Size % 2 == 0 &&
      std::endian::native == std::endian::little)
    return {TTextForm::Utf16, 2};
  return {TTextForm::Utf8, 0};
}

std::size_t TReadScan::BlockStart(std::size_t Index) const noexcept {
  return Layout.Start + Index * (Layout.Form == TTextForm::Utf8 ? BlockBytes : Utf16BlockBytes);
}

void TReadScan::Begin(const char* Bytes, std::size_t ByteCount, std::size_t ShareCount,
                      std::size_t Leading) {
  Block = Bytes;
  Size = ByteCount;
  Layout = LayoutOf(Bytes, Leading, Size);
  Whole = false;
  Invalid = false;
  Nul = false;
  Shares.assign(ShareCount, {});
  Counts.assign((Units() + TTextLines::BlockUnits - 1) / TTextLines::BlockUnits + 1, 0);
  for (std::size_t Index = 0; Index < ShareCount; ++Index) {
    TShare& Share = Shares[Index];
    Share.Start = Share.Arrived = Parallel::ShareStart(Size, ShareCount, Index);
    Share.End = Parallel::ShareStart(Size, ShareCount, Index + 1);
    // Its first block is the first that starts within it.
    const std::size_t Base = BlockStart(0), Span = BlockStart(1) - Base;
    Share.FirstBlock = Share.NextBlock =
        Share.Start <= Base ? 0 : (Share.Start - Base + Span - 1) / Span;
  }
}

void TReadScan::Arrived(std::size_t Index, std::size_t, std::size_t To) noexcept {
  TShare& Share = Shares[Index];
  Share.Arrived = To;
  while (!Invalid.load(std::memory_order_relaxed) &&
         BlockStart(Share.NextBlock + 1) + UnitBytes() <= To) {
    if (Layout.Form == TTextForm::Utf16) {
      Take16(Share.NextBlock);
    } else if (!Take(Share, Share.NextBlock)) {
      Invalid.store(true, std::memory_order_relaxed);
      return;
    }
    ++Share.NextBlock;
  }
}

void TReadScan::Take16(std::size_t Index) noexcept {
  const TBlockSurvey Seen = Survey16(Block + BlockStart(Index));
  CountBlock(Index, Seen.CrOrNul, Seen.LineFeeds);
}

void TReadScan::CountBlock(std::size_t Index, bool CrOrNul, std::uint64_t LineFeeds) noexcept {
  if (Nul.load(std::memory_order_relaxed)) return;
  if (CrOrNul)
    CountBlocks(Index, Index + 1);
  else
    Counts[Index + 1] = LineFeeds;
}

bool TReadScan::Take(TShare& Share, std::size_t Index) noexcept {
  const std::size_t Start = BlockStart(Index), End = Start + BlockBytes;
  const char* const First = Block + Start;
  const TBlockSurvey Seen = Survey(First);
  CountBlock(Index, Seen.CrOrNul, Seen.LineFeeds);
  if (Index == Share.FirstBlock) {
    // A share may start within a character: its check starts where the next one does, at most
    // three bytes on, since a fourth continuation byte in a row is never UTF-8 (and the check
    // fails on it).
    std::size_t At = Start;
    while (At < Start + 3 && IsContinuation(Block[At]))
      ++At;
    Share.CheckedFrom = Share.Checked = At;
  }
  if (!Seen.NotAscii && Share.Checked == Start) {
    Share.Checked = End;
    return true;
  }
  // The piece ends where the last character that starts in the block starts, as it may end in
  // the next block.
  std::size_t Cut = End;
  while (Cut > Share.Checked && End - Cut < 3 && IsContinuation(Block[Cut]))
    --Cut;
  if (!IsWellFormed(Block + Share.Checked, Cut - Share.Checked)) return false;
  Share.Checked = Cut;
  return true;
}

void TReadScan::Finish(const TFileBytes& Bytes) noexcept {
  // The form is told again from the bytes as they stand, whatever the first look saw.
  const TLayout Now = LayoutOf(Block, Size, Size);
  Whole = Block != nullptr && Bytes.Block.Get() == Block && Bytes.Size == Size && !Bytes.Grew &&
          Now.Form == Layout.Form && Now.Start == Layout.Start;
  for (const TShare& Share : Shares)
    Whole = Whole && Share.Arrived == Share.End;
  if (!Whole || Invalid) return;

  if (Layout.Form == TTextForm::Utf8) {
    // Across the cuts: from where the check of one share stopped to where the next one's began.
    std::size_t From = 0;
    for (const TShare& Share : Shares) {
      if (Share.NextBlock == Share.FirstBlock) continue;  // it took no block
      if (!IsWellFormed(Block + From, Share.CheckedFrom - From)) {
        Invalid = true;
        return;
      }
      From = Share.Checked;
    }
    if (!IsWellFormed(Block + From, Size - From)) {
      Invalid = true;
      return;
    }
  }

  // The blocks that lie across the cuts, and the last one, which ends the text.
  std::size_t Next = 0;
  for (const TShare& Share : Shares) {
    CountBlocks(Next, std::max(Next, Share.FirstBlock));
    Next = std::max(Next, Share.NextBlock);
  }
  CountBlocks(Next, Counts.size() - 1);
}

void TReadScan::CountBlocks(std::size_t First, std::size_t Last) noexcept {
  for (std::size_t Index = First; Index < Last && !Nul; ++Index) {
    const char* const From = Block + BlockStart(Index);
    const char* const To = Block + std::min(Size, BlockStart(Index + 1));
    std::optional<std::uint64_t> Breaks;
    if (Layout.Form == TTextForm::Utf8) {
      Breaks = TTextLines::Utf8BreaksIn(From, To, Block + Size);
    } else {
      Breaks = TTextLines::Utf16BreaksIn(reinterpret_cast<const char16_t*>(From),
                                         reinterpret_cast<const char16_t*>(To),
                                         reinterpret_cast<const char16_t*>(Block + Size));
    }
    if (Breaks)
      Counts[Index + 1] = *Breaks;
    else
      Nul = true;
  }
}

bool TReadScan::WellFormedWithin(std::size_t From, std::size_t To) const noexcept {
  if (!Whole || Layout.Form != TTextForm::Utf8) return false;
  if (!Invalid) return true;
  for (const TShare& Share : Shares)
    if (From >= Share.CheckedFrom && To <= Share.Checked) return true;
  return false;
}

std::vector<std::uint64_t> TReadScan::BreaksBefore(const TTextBuffer& Text) {
  std::vector<std::uint64_t> Before = std::move(Counts);
  Counts.clear();
  // The blocks were counted from where the text starts, as it is held.
  if (!Whole || Nul || Invalid || Text.Form() != Layout.Form ||
      static_cast<const char*>(Text.View(0, 0).Data) != Block + Layout.Start ||
      Text.Units() != Units())
    return {};
  for (std::size_t Index = 1; Index < Before.size(); ++Index)
    Before[Index] += Before[Index - 1];
  return Before;
}
