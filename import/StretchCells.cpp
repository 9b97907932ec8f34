/*
 * Scans a stretch of UTF-16 or UTF-8 once for the lowest and highest unit that is no comma or line
 * break, whether all such units are printable ASCII, and an InCell bit for each, which
 * HasRunLongerThan then reads alone. UTF-16 always goes a unit at a time; UTF-8 goes by AVX-512
 * where it runs, else by SSE2 where built in, else a unit at a time. Each form first resets the
 * whole object.
 */
#include "import/StretchCells.h"

#include <algorithm>

#include "import/CsvTable.h"

namespace {

constexpr bool IsMark(char16_t Unit) noexcept {
  return Unit == TCsvTable::Separator || Unit == u'\n' || Unit == u'\r';
}

}  // namespace

template <typename Unit>
void TStretchCells::ScanEach(const Unit* First, std::size_t Count) noexcept {
  *this = TStretchCells{};
  Units = Count;
  for (std::size_t At = 0; At < Count; ++At) {
    const auto Value = static_cast<char16_t>(First[At]);
    if (IsMark(Value)) continue;
    // The first unprintable unit ends the scan; Low, High and InCell keep only what came before
    // it.
    if (Value < 0x20 || Value > 0x7E) {
      PrintableAscii = false;
      return;
    }
    Low = std::min(Low, Value);
    High = std::max(High, Value);
    InCell[At / 64] |= std::uint64_t{1} << (At % 64);
  }
}

// Instantiated explicitly so ScanEach<char> exists whichever form Scan takes.
template void TStretchCells::ScanEach(const char* First, std::size_t Count) noexcept;

void TStretchCells::Scan(const char16_t* First, std::size_t Count) noexcept {
  ScanEach(First, Count);
}

void TStretchCells::Scan(const char* First, std::size_t Count) noexcept {
#if defined(ZELK_AVX512)
  if (Avx512::Runs()) return ScanAvx512(First, Count);
#endif
#if defined(ZELK_SSE2)
  ScanSse2(First, Count);
#else
  ScanEach(First, Count);
#endif
}

#if defined(ZELK_SSE2)
void TStretchCells::ScanSse2(const char* First, std::size_t Count) noexcept {
  *this = TStretchCells{};
  Units = Count;
  __m128i Lowest = _mm_set1_epi8(static_cast<char>(0xFF)), Highest = _mm_setzero_si128();
  const __m128i Comma = _mm_set1_epi8(','), Lf = _mm_set1_epi8('\n'), Cr = _mm_set1_epi8('\r');
  // A byte from 0x20 to 0x7E plus 0x60 is at most -34 as a signed byte; any other is above.
  const __m128i Shift = _mm_set1_epi8(0x60), Printable = _mm_set1_epi8(-34);
  const __m128i Index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (std::size_t At = 0; At < Count; At += 16) {
    const __m128i Block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(First + At));
    __m128i Marks =
        _mm_or_si128(_mm_cmpeq_epi8(Block, Comma),
                     _mm_or_si128(_mm_cmpeq_epi8(Block, Lf), _mm_cmpeq_epi8(Block, Cr)));
    // With 5 units left, lanes 5 to 15 exceed 4 and are marked.
    if (Count - At < 16)  // bytes past the stretch count as marks
      Marks = _mm_or_si128(Marks,
                           _mm_cmpgt_epi8(Index, _mm_set1_epi8(static_cast<char>(Count - At - 1))));
    // For example 'A' (0x41) becomes 0xA1, that is -95, and passes; a tab (0x09) becomes 0x69,
    // that is 105, and is odd.
    const __m128i Odd = _mm_cmpgt_epi8(_mm_add_epi8(Block, Shift), Printable);
    if (_mm_movemask_epi8(_mm_andnot_si128(Marks, Odd)) != 0) {
      PrintableAscii = false;
      return;
    }
    // Marks are zeroed before the maximum and set to 0xFF before the minimum, so they move
    // neither.
    Highest = _mm_max_epu8(Highest, _mm_andnot_si128(Marks, Block));
    Lowest = _mm_min_epu8(Lowest, _mm_or_si128(Marks, Block));
    // At steps by 16, so these 16 bits land at offset 0, 16, 32 or 48 and never cross a word.
    const auto Cells = static_cast<std::uint64_t>(~_mm_movemask_epi8(Marks) & 0xFFFF);
    InCell[At / 64] |= Cells << (At % 64);
  }
  // The lanes folded into the first.
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 8));
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 4));
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 2));
  Highest = _mm_max_epu8(Highest, _mm_srli_si128(Highest, 1));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 8));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 4));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 2));
  Lowest = _mm_min_epu8(Lowest, _mm_srli_si128(Lowest, 1));
  const auto LowByte = static_cast<char16_t>(_mm_cvtsi128_si32(Lowest) & 0xFF);
  const auto HighByte = static_cast<char16_t>(_mm_cvtsi128_si32(Highest) & 0xFF);
  // Only a stretch with no cell unit leaves 0xFF against 0 here; Low and High then keep their
  // defaults.
  if (LowByte <= HighByte) {
    Low = LowByte;
    High = HighByte;
  }
}
#endif

bool TStretchCells::HasRunLongerThan(std::size_t Most) const noexcept {
  // Bit I of Longer is set where a run of Most + 1 units in cells starts: unit I and the Most
  // after it, which may reach into the next word, are all in cells.
  const std::size_t Words = (Units + 63) / 64;
  for (std::size_t Word = 0; Word < Words; ++Word) {
    const std::uint64_t Here = InCell[Word], Next = InCell[Word + 1];
    std::uint64_t Longer = Here;
    // Most must stay below 64, or the shifts reach 64 bits. For Most 2 and cells at units 0 to 2,
    // Longer goes 0b111, 0b011, 0b001, so it returns true.
    for (std::size_t Step = 1; Step <= Most && Longer != 0; ++Step)
      Longer &= (Here >> Step) | (Next << (64 - Step));
    if (Longer != 0) return true;
  }
  return false;
}
