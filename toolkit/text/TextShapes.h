#pragma once

// The shape of a short text: its units, every ASCII digit made a zero where the digits count
// alike. Texts of one shape are as wide as each other, so a text whose shape was measured
// before need not be measured again: in most columns of most data, which repeat a format or a
// value, that is most texts.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toolkit/text/UnitScan.h"

// The units of a text of at most Bytes bytes, digits folded or not, and zero bytes after them.
// No text of a cell holds a zero unit (a NUL ends the text), so the bytes tell the length too,
// and all zero is no text.
struct alignas(16) TTextShape {
  static constexpr std::size_t Bytes = 32;
  std::array<std::uint64_t, Bytes / 8> Words{};
  bool operator==(const TTextShape& Other) const noexcept {
#if defined(ZELK_SSE2)
    // Two compares where a byte-wise one would loop: a lookup ends in this for every cell.
    const auto* Here = reinterpret_cast<const __m128i*>(Words.data());
    const auto* There = reinterpret_cast<const __m128i*>(Other.Words.data());
    const __m128i Equal =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_load_si128(Here), _mm_load_si128(There)),
                      _mm_cmpeq_epi8(_mm_load_si128(Here + 1), _mm_load_si128(There + 1)));
    return _mm_movemask_epi8(Equal) == 0xFFFF;
#else
    return Words == Other.Words;
#endif
  }

  // Where in a set of 2^Bits slots the shape of these words is kept.
  template <std::size_t Bits>
  static std::size_t Hash(std::uint64_t First, std::uint64_t Second, std::uint64_t Third,
                          std::uint64_t Fourth) noexcept {
    const std::uint64_t Mixed =
        First ^ std::rotl(Second, 29) ^ std::rotl(Third, 43) ^ std::rotl(Fourth, 13);
    return static_cast<std::size_t>((Mixed * 0x9E3779B97F4A7C15ULL) >> (64 - Bits));
  }
};

// Shapes of texts already measured, a few hundred of them, kept by a hash of their bytes: a
// shape found here needs no measuring, and one put here pushes out whichever shared its slot.
struct TTextShapes {
  static constexpr std::size_t SlotBits = 8;
  std::array<TTextShape, std::size_t{1} << SlotBits> Slots{};

  TTextShape& Slot(const TTextShape& Shape) noexcept {
    return Slots[TTextShape::Hash<SlotBits>(Shape.Words[0], Shape.Words[1], Shape.Words[2],
                                            Shape.Words[3])];
  }
};

namespace TextShapes {

#if defined(ZELK_SSE2)
// The first Count bytes of a block of 16 (at most 16), the rest zero.
inline __m128i FirstBytes(__m128i Block, std::size_t Count) noexcept {
  alignas(16) static constexpr std::array<unsigned char, 32> Ones = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return _mm_and_si128(Block,
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(Ones.data() + 16 - Count)));
}

// Block with every digit unit made '0'.
template <typename Unit>
__m128i FoldDigits(__m128i Value) noexcept {
  constexpr bool Bytes = sizeof(Unit) == 1;
  // Digits less '0' are 0-9; as signed lanes, below 10 and not below 0.
  const __m128i Offset =
      Bytes ? _mm_sub_epi8(Value, _mm_set1_epi8('0')) : _mm_sub_epi16(Value, _mm_set1_epi16('0'));
  const __m128i Digit = Bytes ? _mm_andnot_si128(_mm_cmpgt_epi8(_mm_setzero_si128(), Offset),
                                                 _mm_cmpgt_epi8(_mm_set1_epi8(10), Offset))
                              : _mm_andnot_si128(_mm_cmpgt_epi16(_mm_setzero_si128(), Offset),
                                                 _mm_cmpgt_epi16(_mm_set1_epi16(10), Offset));
  // A digit less its offset from '0' is '0'.
  return Bytes ? _mm_sub_epi8(Value, _mm_and_si128(Digit, Offset))
               : _mm_sub_epi16(Value, _mm_and_si128(Digit, Offset));
}
#endif

// Whether a text of Units units has a shape.
template <typename Unit>
constexpr bool Fits(std::size_t Units) noexcept {
  return Units * sizeof(Unit) <= TTextShape::Bytes;
}

// Looks for the shape of the Units units at Text, which Fits, in Shapes: null when Shapes holds
// it, otherwise the slot it belongs in, with Shape set to it. Reads whole blocks of 16 bytes
// from Text, which the text's read-ahead holds.
template <typename Unit>
TTextShape* Find(TTextShapes& Shapes, const Unit* Text, std::size_t Units, bool Fold,
                 TTextShape& Shape) noexcept {
#if defined(ZELK_SSE2)
  // In registers throughout: a shape stored in pieces and loaded whole would wait for the
  // stores, at every cell.
  const std::size_t Length = Units * sizeof(Unit);
  const auto* Bytes = reinterpret_cast<const __m128i*>(Text);
  const auto Block = [&](std::size_t Index) {
    const __m128i Value =
        FirstBytes(_mm_loadu_si128(Bytes + Index), std::min<std::size_t>(Length - Index * 16, 16));
    return Fold ? FoldDigits<Unit>(Value) : Value;
  };
  const auto Word = [](__m128i Value, bool High) {
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(High ? _mm_unpackhi_epi64(Value, Value) : Value));
  };
  // Most texts are of one block, whose second is zero.
  const __m128i First = Block(0);
  const __m128i Second = Length > 16 ? Block(1) : _mm_setzero_si128();
  const std::uint64_t Third = Length > 16 ? Word(Second, false) : 0;
  const std::uint64_t Fourth = Length > 16 ? Word(Second, true) : 0;
  TTextShape& Slot = Shapes.Slots[TTextShape::Hash<TTextShapes::SlotBits>(
      Word(First, false), Word(First, true), Third, Fourth)];
  const auto* Kept = reinterpret_cast<const __m128i*>(Slot.Words.data());
  const __m128i Equal = _mm_and_si128(_mm_cmpeq_epi8(First, _mm_load_si128(Kept)),
                                      _mm_cmpeq_epi8(Second, _mm_load_si128(Kept + 1)));
  if (_mm_movemask_epi8(Equal) == 0xFFFF) return nullptr;
  auto* Into = reinterpret_cast<__m128i*>(Shape.Words.data());
  _mm_store_si128(Into, First);
  _mm_store_si128(Into + 1, Second);
  return &Slot;
#else
  std::array<Unit, TTextShape::Bytes / sizeof(Unit)> Folded{};
  for (std::size_t At = 0; At < Units; ++At) {
    Unit Value = Text[At];
    if (Fold && Value >= Unit('0') && Value <= Unit('9')) Value = Unit('0');
    Folded[At] = Value;
  }
  std::memcpy(Shape.Words.data(), Folded.data(), TTextShape::Bytes);
  TTextShape& Slot = Shapes.Slot(Shape);
  return Slot == Shape ? nullptr : &Slot;
#endif
}

}  // namespace TextShapes
