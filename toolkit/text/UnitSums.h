#pragma once

// Running sums of a value for each character of a run, looked up in a table: how a text's
// width is added up from its characters' advances without a loop a text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A term for each character below U+0800, those of one or two UTF-8 bytes, and for the
// characters of the pages of 256 from U+0800 to U+FFFF that have terms of their own. Entry
// Beyond holds the term of each unit of every other character: each byte of its UTF-8 and
// each 16-bit unit (a surrogate included).
struct TUnitTerms {
  using TPage = std::array<std::uint64_t, 256>;
  static constexpr std::size_t Beyond = 0x800;
  // Always 0: the term of each byte of a character but the last, which counts it.
  static constexpr std::size_t Nothing = Beyond + 1;
  std::array<std::uint64_t, Nothing + 1> Of{};
  // Page P's terms (P from 8 on), or null where each unit of its characters counts Beyond.
  std::array<const TPage*, 256> Pages{};
};

namespace UnitSums {

// The sum of the terms of the Length units at Units, and with Running, each sum on the way:
// Out[I] becomes the sum of the first I units, for I from 0 to Length. The run is valid UTF-8
// or any UTF-16, and starts at a character.
template <bool Running, typename Unit>
std::uint64_t Add(const Unit* Units, std::size_t Length, const TUnitTerms& Terms,
                  [[maybe_unused]] std::uint64_t* Out) noexcept {
  std::uint64_t Sum = 0;
  if constexpr (Running) Out[0] = 0;
  std::size_t At = 0;
  if constexpr (sizeof(Unit) == 1) {
    // Where a byte's term is, unless it ends a character of two or three bytes: ASCII at its
    // value, the first byte of two or three at Nothing, any other at Beyond.
    static constexpr auto Alone = [] {
      std::array<std::uint16_t, 256> Index{};
      for (std::size_t Byte = 0; Byte < Index.size(); ++Byte)
        Index[Byte] = static_cast<std::uint16_t>(Byte < 0x80             ? Byte
                                                 : (Byte & 0xF0) == 0xF0 ? TUnitTerms::Beyond
                                                 : (Byte & 0xC0) == 0xC0 ? TUnitTerms::Nothing
                                                                         : TUnitTerms::Beyond);
      return Index;
    }();
    // The two bytes before, to find the characters that a byte ends.
    unsigned Before = 0, Earlier = 0;
    // Two-byte characters without a branch on the bytes, which in text of such letters would
    // be mispredicted at every other byte; a three-byte one, in runs of them, with one.
    const auto Bytewise = [&](std::size_t To) {
      for (; At < To; ++At) {
        const unsigned Byte = static_cast<unsigned char>(Units[At]);
        const bool Next = (Byte & 0xC0u) == 0x80u;
        const bool Second = Next & ((Before & 0xE0u) == 0xC0u);
        const bool Middle = Next & ((Before & 0xF0u) == 0xE0u);
        const unsigned Pair = ((Before & 0x1Fu) << 6) | (Byte & 0x3Fu);
        if (Next && (Before & 0xC0u) == 0x80u && (Earlier & 0xF0u) == 0xE0u) {
          const unsigned Char =
              ((Earlier & 0x0Fu) << 12) | ((Before & 0x3Fu) << 6) | (Byte & 0x3Fu);
          const TUnitTerms::TPage* Page = Terms.Pages[Char >> 8];
          // Below U+0800 only in an overlong form, which valid UTF-8 never holds.
          Sum += Page && Char >= TUnitTerms::Beyond ? (*Page)[Char & 0xFF]
                                                    : 3 * Terms.Of[TUnitTerms::Beyond];
        } else {
          Sum += Terms.Of[Second ? Pair : Middle ? TUnitTerms::Nothing : Alone[Byte]];
        }
        Earlier = Before;
        Before = Byte;
        if constexpr (Running) Out[At + 1] = Sum;
      }
    };
    const auto Term = [&](std::size_t Index) {
      return Terms.Of[static_cast<unsigned char>(Units[Index]) & 0x7Fu];
    };
    // Eight bytes of ASCII, the most common by far, take a step of few instructions, with the
    // second four's sums built on the first four's total so that the step waits on few
    // additions; any other eight go a byte at a time.
    while (At + 8 <= Length) {
      std::uint64_t Eight = 0;
      std::memcpy(&Eight, Units + At, 8);
      if ((Eight & 0x8080808080808080ULL) != 0) {
        Bytewise(At + 8);
        continue;
      }
      const std::uint64_t A = Term(At), B = Term(At + 1), C = Term(At + 2), D = Term(At + 3);
      const std::uint64_t E = Term(At + 4), F = Term(At + 5), G = Term(At + 6), H = Term(At + 7);
      const std::uint64_t AB = Sum + (A + B), Four = AB + (C + D);
      const std::uint64_t EF = Four + (E + F);
      if constexpr (Running) {
        Out[At + 1] = Sum + A;
        Out[At + 2] = AB;
        Out[At + 3] = AB + C;
        Out[At + 4] = Four;
        Out[At + 5] = Four + E;
        Out[At + 6] = EF;
        Out[At + 7] = EF + G;
      }
      Sum = EF + (G + H);
      if constexpr (Running) Out[At + 8] = Sum;
      At += 8;
      Before = Earlier = 0;
    }
    if constexpr (!Running) {
      // The last few bytes (all of a short cell's) as ASCII, taken back when they are not: one
      // lookup and add a byte rather than the steps that find characters. Where running sums
      // are kept, a row's last bytes are too few for it to pay.
      std::uint64_t Part = Sum;
      unsigned Seen = 0;
      for (std::size_t Tail = At; Tail < Length; ++Tail) {
        const auto Byte = static_cast<unsigned char>(Units[Tail]);
        Seen |= Byte;
        Part += Terms.Of[Byte & 0x7Fu];
      }
      if (Seen < 0x80) return Part;
    }
    Bytewise(Length);
  } else {
    for (; At < Length; ++At) {
      const std::size_t Value = Units[At];
      if (Value < TUnitTerms::Beyond) {
        Sum += Terms.Of[Value];
      } else {
        const TUnitTerms::TPage* Page = Terms.Pages[Value >> 8];
        Sum += Page && (Value < 0xD800 || Value > 0xDFFF) ? (*Page)[Value & 0xFF]
                                                          : Terms.Of[TUnitTerms::Beyond];
      }
      if constexpr (Running) Out[At + 1] = Sum;
    }
  }
  return Sum;
}

}  // namespace UnitSums

// Out[I] becomes the sum of the terms of the first I units, for I from 0 to Length; Out holds
// Length + 1 values. A character's term is counted at its last unit, so the difference of two
// sums taken between characters is the sum of the characters between. The run is valid UTF-8
// or any UTF-16, and starts at a character.
template <typename Unit>
void RunningSums(const Unit* Units, std::size_t Length, const TUnitTerms& Terms,
                 std::uint64_t* Out) noexcept {
  UnitSums::Add<true>(Units, Length, Terms, Out);
}

// The sum of the terms of a run's units, a run as RunningSums takes.
template <typename Unit>
std::uint64_t SumOfTerms(const Unit* Units, std::size_t Length, const TUnitTerms& Terms) noexcept {
  return UnitSums::Add<false>(Units, Length, Terms, nullptr);
}
