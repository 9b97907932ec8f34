#pragma once

// Running sums of a value for each character of a run, looked up in a table: how a text's
// width is added up from its characters' advances without a loop a text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A term for each character below U+0800, those of one or two UTF-8 bytes; entry Beyond holds
// the term of each unit of every other character (a byte of a longer UTF-8 sequence, a 16-bit
// unit from U+0800 on, a surrogate included).
struct TUnitTerms {
  static constexpr std::size_t Beyond = 0x800;
  // Always 0: the term of the first byte of a two-byte character, whose second byte counts it.
  static constexpr std::size_t Nothing = Beyond + 1;
  std::array<std::uint64_t, Nothing + 1> Of{};
};

// Out[I] becomes the sum of the terms of the first I units, for I from 0 to Length; Out holds
// Length + 1 values. The term of a two-byte UTF-8 character is counted at its second byte, so
// the difference of two sums taken between characters is the sum of the characters between.
// The run is valid UTF-8 or any UTF-16, and starts at a character.
template <typename Unit>
void RunningSums(const Unit* Units, std::size_t Length, const TUnitTerms& Terms,
                 std::uint64_t* Out) noexcept {
  std::uint64_t Sum = 0;
  Out[0] = 0;
  std::size_t At = 0;
  if constexpr (sizeof(Unit) == 1) {
    // Eight bytes of ASCII, the most common by far, take a step of few instructions, with the
    // second four's sums built on the first four's total so that the step waits on few
    // additions; any other eight go a byte at a time.
    // Where a byte's term is, unless it is the second of a two-byte character: ASCII at its
    // value, the first of two bytes at Nothing, any other at Beyond.
    static constexpr auto Alone = [] {
      std::array<std::uint16_t, 256> Index{};
      for (std::size_t Byte = 0; Byte < Index.size(); ++Byte)
        Index[Byte] = static_cast<std::uint16_t>(Byte < 0x80             ? Byte
                                                 : (Byte & 0xE0) == 0xC0 ? TUnitTerms::Nothing
                                                                         : TUnitTerms::Beyond);
      return Index;
    }();
    unsigned Before = 0;  // the byte before, to pair a second byte with its first
    // Without a branch on the bytes, which in text of two-byte letters would be mispredicted
    // at every other byte.
    const auto Bytewise = [&](std::size_t To) {
      for (; At < To; ++At) {
        const unsigned Byte = static_cast<unsigned char>(Units[At]);
        const bool Second = ((Byte & 0xC0u) == 0x80u) & ((Before & 0xE0u) == 0xC0u);
        const unsigned Pair = ((Before & 0x1Fu) << 6) | (Byte & 0x3Fu);
        Sum += Terms.Of[Second ? Pair : Alone[Byte]];
        Before = Byte;
        Out[At + 1] = Sum;
      }
    };
    const auto Term = [&](std::size_t Index) {
      return Terms.Of[static_cast<unsigned char>(Units[Index]) & 0x7Fu];
    };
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
      Out[At + 1] = Sum + A;
      Out[At + 2] = AB;
      Out[At + 3] = AB + C;
      Out[At + 4] = Four;
      Out[At + 5] = Four + E;
      Out[At + 6] = EF;
      Out[At + 7] = EF + G;
      Sum = EF + (G + H);
      Out[At + 8] = Sum;
      At += 8;
      Before = 0;
    }
    Bytewise(Length);
  } else {
    for (; At < Length; ++At) {
      Sum += Terms.Of[std::min<std::size_t>(Units[At], TUnitTerms::Beyond)];
      Out[At + 1] = Sum;
    }
  }
}
