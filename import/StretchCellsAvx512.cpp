/*
 * Scans a stretch of UTF-8 64 bytes at a time for the same results as the SSE2 form. A masked load
 * reads only bytes inside the stretch and zeroes the rest; those lanes join Marks, so the
 * printable check, minimum, maximum and InCell skip them.
 */
#include "import/StretchCells.h"

#if defined(ZELK_AVX512)

#include <algorithm>

#include "import/CsvTable.h"
#include "toolkit/text/Avx512Intrinsics.h"

ZELK_AVX512_TARGET void TStretchCells::ScanAvx512(const char* First, std::size_t Count) noexcept {
  *this = TStretchCells{};
  Units = Count;
  __m512i Lowest = _mm512_set1_epi8(static_cast<char>(0xFF)), Highest = _mm512_setzero_si512();
  const __m512i Comma = _mm512_set1_epi8(static_cast<char>(TCsvTable::Separator));
  const __m512i Lf = _mm512_set1_epi8('\n'), Cr = _mm512_set1_epi8('\r');
  const __m512i Space = _mm512_set1_epi8(0x20), Tilde = _mm512_set1_epi8(0x7E);
  for (std::size_t At = 0; At < Count; At += 64) {
    _mm_prefetch(First + At + Avx512::PrefetchAhead, _MM_HINT_T0);
    const std::uint64_t Valid = Avx512::Below(Count - At);
    const __m512i Block = _mm512_maskz_loadu_epi8(Valid, First + At);
    // Bytes past the stretch count as marks.
    const std::uint64_t Marks = _mm512_cmpeq_epi8_mask(Block, Comma) |
                                _mm512_cmpeq_epi8_mask(Block, Lf) |
                                _mm512_cmpeq_epi8_mask(Block, Cr) | ~Valid;
    const std::uint64_t Cells = ~Marks;
    if ((_mm512_mask_cmplt_epu8_mask(Cells, Block, Space) |
         _mm512_mask_cmpgt_epu8_mask(Cells, Block, Tilde)) != 0) {
      PrintableAscii = false;
      return;
    }
    Highest = _mm512_mask_max_epu8(Highest, Cells, Highest, Block);
    Lowest = _mm512_mask_min_epu8(Lowest, Cells, Lowest, Block);
    // At steps by 64, so each block fills one whole word.
    InCell[At / 64] = Cells;
  }
  // With no cell byte, Lowest stays 0xFF and Highest 0, so the check below keeps the defaults.
  std::array<std::uint8_t, 64> Lows{}, Highs{};
  _mm512_storeu_si512(Lows.data(), Lowest);
  _mm512_storeu_si512(Highs.data(), Highest);
  const auto LowByte = static_cast<char16_t>(*std::min_element(Lows.begin(), Lows.end()));
  const auto HighByte = static_cast<char16_t>(*std::max_element(Highs.begin(), Highs.end()));
  if (LowByte <= HighByte) {
    Low = LowByte;
    High = HighByte;
  }
}

#endif
