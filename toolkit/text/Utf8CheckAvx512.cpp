#include "toolkit/text/TextDecoding.h"

#if defined(ZELK_AVX512)

#include <immintrin.h>

#include <cstdint>

namespace {

ZELK_AVX512_TARGET inline __m512i Byte(int Value) noexcept {
  return _mm512_set1_epi8(static_cast<char>(Value));
}

// The bytes of Block that follow a byte Lead, the one before the block's first in Carried,
// which takes the block's last in turn.
ZELK_AVX512_TARGET inline std::uint64_t After(__m512i Block, int Lead,
                                              std::uint64_t& Carried) noexcept {
  const std::uint64_t Leading = _mm512_cmpeq_epi8_mask(Block, Byte(Lead));
  const std::uint64_t Here = (Leading << 1) | Carried;
  Carried = Leading >> 63;
  return Here;
}

}  // namespace

// The masks of IsWellFormedUtf8Sse2, 64 bytes a step: bit I of each mask stands for byte I of
// the block, and what a block's last lead bytes ask of the next is carried in Expected and
// the After masks.
ZELK_AVX512_TARGET bool IsWellFormedUtf8Avx512(const unsigned char* Bytes,
                                               std::size_t Size) noexcept {
  std::uint64_t Expected = 0, AfterE0 = 0, AfterED = 0, AfterF0 = 0, AfterF4 = 0;
  for (std::size_t At = 0; At < Size; At += 64) {
    // The last bytes, followed by zeros, which count as ASCII; nothing past them is read.
    const __m512i Block = _mm512_maskz_loadu_epi8(Avx512::Below(Size - At), Bytes + At);
    const std::uint64_t High = _mm512_movepi8_mask(Block);
    if (High == 0 && Expected == 0) continue;
    // As signed bytes: continuation bytes 0x80-0xBF are below -64; lead bytes from 0xC0 on
    // are above -65, from 0xE0 on above -33, from 0xF0 on above -17, from 0xF5 on above -12.
    const std::uint64_t Leads = High & _mm512_cmpgt_epi8_mask(Block, Byte(-65));
    const std::uint64_t Leads3 = High & _mm512_cmpgt_epi8_mask(Block, Byte(-33));
    const std::uint64_t Continuations = High & ~Leads;
    std::uint64_t Asked = (Leads << 1) | Expected;
    std::uint64_t Next = Leads >> 63;  // what this block's last lead bytes ask of the next
    // Lead bytes that start no character: C0 and C1 (overlong forms).
    std::uint64_t Errors = _mm512_cmpeq_epi8_mask(_mm512_and_si512(Block, Byte(0xFE)), Byte(0xC0));
    // Three- and four-byte characters, as IsWellFormedUtf8Sse2 takes them.
    if ((Leads3 | AfterE0 | AfterED | AfterF0 | AfterF4) != 0) {
      const std::uint64_t Leads4 = High & _mm512_cmpgt_epi8_mask(Block, Byte(-17));
      Asked |= (Leads3 << 2) | (Leads4 << 3);
      Next |= (Leads3 >> 62) | (Leads4 >> 61);
      Errors |= High & _mm512_cmpgt_epi8_mask(Block, Byte(-12));
      const std::uint64_t Below90 = High & _mm512_cmpgt_epi8_mask(Byte(-112), Block);  // 80-8F
      const std::uint64_t BelowA0 = High & _mm512_cmpgt_epi8_mask(Byte(-96), Block);   // 80-9F
      Errors |= After(Block, 0xE0, AfterE0) & BelowA0;                                 // overlong
      Errors |= After(Block, 0xED, AfterED) & Continuations & ~BelowA0;  // a surrogate
      Errors |= After(Block, 0xF0, AfterF0) & Below90;                   // overlong
      Errors |= After(Block, 0xF4, AfterF4) & Continuations & ~Below90;  // past U+10FFFF
    }
    Errors |= Asked ^ Continuations;
    Expected = Next;
    if (Errors != 0) return false;
  }
  return Expected == 0;
}

#endif
