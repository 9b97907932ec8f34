#pragma once

// Code built for AVX-512 (F, BW and VL) beside the SSE2 code every x86-64 processor runs: a
// function marked ZELK_AVX512_TARGET may be called only where Avx512::Runs() says so.

#include <array>
#include <cstddef>
#include <cstdint>

#include "toolkit/text/UnitScan.h"

#if defined(ZELK_SSE2) && (defined(__x86_64__) || defined(_M_X64))
#define ZELK_AVX512 1
#define ZELK_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))
// Byte permutes and compresses too, and the bit instructions every processor that has them has.
#define ZELK_AVX512_VBMI_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace Avx512 {

// Whether the processor has AVX-512 F, BW and VL and the system keeps their registers, asked
// once.
bool Runs() noexcept;
// Whether it has VBMI, VBMI2, BMI1, BMI2 and POPCNT as well, asked once: a function marked
// ZELK_AVX512_VBMI_TARGET may be called only where this says so.
bool RunsVbmi() noexcept;

// The bits below bit Bit of a mask of 64 lanes, Bit at most 64: where a text has Bit bytes
// left, the lanes of a block that hold them.
constexpr std::uint64_t Below(std::size_t Bit) noexcept {
  return Bit >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Bit) - 1;
}

// How far ahead of the block in hand the loops over a whole text ask for its bytes (a hint,
// which never faults): the processor's own prefetching stays within a page and trails them,
// and they then wait on memory for a third of their time.
inline constexpr std::size_t PrefetchAhead = 2048;

// Where a permute puts a block of 64 bytes so that interleaving two vectors of bytes made from
// them, which goes by 16-byte lanes (unpacking the low, then the high, halves of each lane),
// leaves the pairs of bytes 0 to 31 in one vector and those of 32 to 63 in the other, in order.
inline constexpr auto SpreadForPairs = [] {
  std::array<std::uint8_t, 64> Index{};
  for (std::size_t Lane = 0; Lane < 4; ++Lane)
    for (std::size_t Byte = 0; Byte < 8; ++Byte) {
      Index[16 * Lane + Byte] = static_cast<std::uint8_t>(8 * Lane + Byte);
      Index[16 * Lane + 8 + Byte] = static_cast<std::uint8_t>(32 + 8 * Lane + Byte);
    }
  return Index;
}();

}  // namespace Avx512
#endif
