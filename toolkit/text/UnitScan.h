#pragma once

// Finding the next of a few ASCII characters in a run of 8- or 16-bit code units. These scans
// are the inner loops of reading and splitting large files, so on x86-64 they look at 16 bytes
// at a time.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ZELK_NO_SSE2 (the CMake option ZELK_SSE2=OFF) keeps the scalar code on x86-64 too, so that it
// is built and tested where it would otherwise never be compiled.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(ZELK_NO_SSE2)
#include <emmintrin.h>
#define ZELK_SSE2 1
#endif

namespace UnitScan {

#if defined(ZELK_SSE2)

inline int LowestBit(unsigned Mask) noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long Index;
  _BitScanForward(&Index, Mask);
  return static_cast<int>(Index);
#else
  return __builtin_ctz(Mask);
#endif
}

inline __m128i Splat(char C) noexcept {
  return _mm_set1_epi8(C);
}
inline __m128i Splat(char16_t C) noexcept {
  return _mm_set1_epi16(static_cast<short>(C));
}
inline __m128i Equal(const char*, __m128i A, __m128i B) noexcept {
  return _mm_cmpeq_epi8(A, B);
}
inline __m128i Equal(const char16_t*, __m128i A, __m128i B) noexcept {
  return _mm_cmpeq_epi16(A, B);
}

#endif

// Units that may be read past the end of a run: owners of scanned text keep this many
// readable units after it, so that a scan never needs a unit-by-unit tail.
inline constexpr std::size_t ReadAhead = 16;

// Calls OnMatch(Position) for each unit in [First, Last) equal to any of Wanted, in order,
// until OnMatch returns false. Reads up to ReadAhead bytes past Last. Whatever OnMatch throws
// (a line list that runs out of memory) passes through.
template <typename Unit, typename Callback, typename... Targets>
inline void ForEachMatch(Unit* First, Unit* Last, Callback&& OnMatch,
                         Targets... Wanted) noexcept(noexcept(OnMatch(First))) {
  using Value = std::remove_const_t<Unit>;
#if defined(ZELK_SSE2)
  constexpr std::size_t PerBlock = 16 / sizeof(Unit);
  // movemask gives one bit per byte; keep one bit per unit.
  constexpr unsigned UnitBits = sizeof(Unit) == 1 ? 0xFFFFu : 0x5555u;
  // std::array would drop __m128i's alignment attribute, which GCC warns of.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  const __m128i Needles[] = {Splat(static_cast<Value>(Wanted))...};
  for (; First < Last; First += PerBlock) {
    const __m128i Block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(First));
    __m128i Hits = Equal(First, Block, Needles[0]);
    for (std::size_t I = 1; I < sizeof...(Wanted); ++I)
      Hits = _mm_or_si128(Hits, Equal(First, Block, Needles[I]));
    unsigned Mask = static_cast<unsigned>(_mm_movemask_epi8(Hits)) & UnitBits;
    const auto Left = static_cast<std::size_t>(Last - First);
    if (Left < PerBlock) Mask &= (1u << (Left * sizeof(Unit))) - 1;
    while (Mask != 0) {
      if (!OnMatch(First + LowestBit(Mask) / static_cast<int>(sizeof(Unit)))) return;
      Mask &= Mask - 1;
    }
  }
#else
  for (; First != Last; ++First)
    if (((*First == static_cast<Value>(Wanted)) || ...) && !OnMatch(First)) return;
#endif
}

// Where the run of ASCII bytes (below 0x80) that starts at At ends: the first byte from At on
// that is not ASCII, or Size.
inline std::size_t AsciiEnd(const unsigned char* Bytes, std::size_t Size, std::size_t At) noexcept {
#if defined(ZELK_SSE2)
  for (; At + 16 <= Size; At += 16) {
    const auto High = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + At))));
    if (High != 0) return At + static_cast<std::size_t>(LowestBit(High));
  }
#endif
  while (At < Size && Bytes[At] < 0x80)
    ++At;
  return At;
}

namespace Detail {

// How many units in [First, Last) pass a test: InBlock(Block) sets every byte of each unit of a
// block of 16 bytes that passes, Passes(Unit) tells of one unit. Sixteen bytes at a time, a line
// of hundreds of megabytes being no rarity.
template <typename Unit, typename BlockTest, typename UnitTest>
inline std::size_t CountWhere(const Unit* First, const Unit* Last,
                              [[maybe_unused]] BlockTest&& InBlock, UnitTest&& Passes) noexcept {
  std::size_t Total = 0;
#if defined(ZELK_SSE2)
  constexpr std::size_t PerBlock = 16 / sizeof(Unit);
  while (static_cast<std::size_t>(Last - First) >= PerBlock) {
    // Each unit that passes takes one from each of its bytes; the lanes are summed before 255
    // blocks could overflow them.
    __m128i Lanes = _mm_setzero_si128();
    for (int Blocks = 0; Blocks < 255 && static_cast<std::size_t>(Last - First) >= PerBlock;
         ++Blocks, First += PerBlock)
      Lanes =
          _mm_sub_epi8(Lanes, InBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(First))));
    const __m128i Sums = _mm_sad_epu8(Lanes, _mm_setzero_si128());
    Total += (static_cast<std::size_t>(_mm_cvtsi128_si32(Sums)) +
              static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(Sums, 8)))) /
             sizeof(Unit);
  }
#endif
  for (; First != Last; ++First)
    Total += Passes(*First) ? 1 : 0;
  return Total;
}

}  // namespace Detail

// How many units in [First, Last) equal Wanted.
template <typename Unit>
inline std::size_t Count(const Unit* First, const Unit* Last, Unit Wanted) noexcept {
#if defined(ZELK_SSE2)
  const __m128i Needle = Splat(Wanted);
  const auto InBlock = [&](__m128i Block) { return Equal(First, Block, Needle); };
#else
  const auto InBlock = [](auto) { return 0; };
#endif
  return Detail::CountWhere(First, Last, InBlock, [&](Unit Value) { return Value == Wanted; });
}

// How many units in [First, Last) are ASCII (below 0x80).
template <typename Unit>
inline std::size_t CountAscii(const Unit* First, const Unit* Last) noexcept {
#if defined(ZELK_SSE2)
  const auto InBlock = [](__m128i Block) {
    if constexpr (sizeof(Unit) == 1)
      return _mm_cmpgt_epi8(Block, _mm_set1_epi8(-1));  // as signed bytes, 0 to 0x7F
    else
      return _mm_cmpeq_epi16(_mm_and_si128(Block, _mm_set1_epi16(static_cast<short>(0xFF80))),
                             _mm_setzero_si128());
  };
#else
  const auto InBlock = [](auto) { return 0; };
#endif
  return Detail::CountWhere(First, Last, InBlock, [](Unit Value) {
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(Value)) < 0x80;
  });
}

}  // namespace UnitScan
