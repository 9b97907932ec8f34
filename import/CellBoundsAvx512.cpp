#include "import/CellBounds.h"

#if defined(ZELK_AVX512)

#include <immintrin.h>

#include <array>
#include <bit>

#include "import/CsvTable.h"

namespace {

// Lane I of ShiftedBy[S] is I - S (0 below S): a permute by it moves each lane S lanes up.
constexpr std::size_t Steps = 5;  // 1, 2, 4, 8, 16
constexpr auto ShiftedBy = [] {
  std::array<std::array<std::uint16_t, 32>, Steps> Index{};
  for (std::size_t Step = 0; Step < Steps; ++Step)
    for (std::size_t Lane = 0; Lane < 32; ++Lane)
      Index[Step][Lane] =
          static_cast<std::uint16_t>(Lane >= (1u << Step) ? Lane - (1u << Step) : 0);
  return Index;
}();

// Vectors are kept in plain arrays: std::array would drop their alignment attribute.

// The sums of Values over runs of lanes, each run starting at a lane of Starts: lane I becomes
// the sum of the lanes from the last start at or before it (from lane 0 if none) to I.
ZELK_AVX512_TARGET inline __m512i SumsInRuns(
    __m512i Values, std::uint32_t Starts,
    const __m512i (&Shift)[Steps]) noexcept {  // NOLINT(*-avoid-c-arrays)
  // Before step S, Crossed has the lanes with a start among the S lanes up to them, which
  // must not take the sum of the lanes S below. Lane 0 counts as a start, which keeps the
  // lanes below S, whose lanes S below are not in the block, out of each step.
  std::uint32_t Crossed = Starts | 1u;
  for (std::size_t Step = 0; Step < Steps; ++Step) {
    const __m512i Below = _mm512_permutexvar_epi16(Shift[Step], Values);
    Values = _mm512_mask_add_epi16(Values, ~Crossed, Values, Below);
    Crossed |= Crossed << (1u << Step);
  }
  return Values;
}

// The lanes below the lowest set bit of Bits; all when none is set.
constexpr std::uint32_t BelowFirst(std::uint32_t Bits) noexcept {
  return Bits == 0 ? ~0u : (Bits & (0u - Bits)) - 1u;
}

}  // namespace

namespace CellBounds {

ZELK_AVX512_TARGET TFound FirstAboveAvx512(const char* First, std::size_t Units,
                                           const TCellBounds& Bounds) noexcept {
  __m512i Table[8];  // NOLINT(*-avoid-c-arrays)
  for (std::size_t Part = 0; Part < 8; ++Part)
    Table[Part] = _mm512_loadu_si512(Bounds.Terms.data() + 32 * Part);
  __m512i Shift[Steps];  // NOLINT(*-avoid-c-arrays)
  for (std::size_t Step = 0; Step < Steps; ++Step)
    Shift[Step] = _mm512_loadu_si512(ShiftedBy[Step].data());
  const __m512i Limits = _mm512_loadu_si512(Bounds.Limits.data());
  const __m512i Wanted = _mm512_set1_epi16(static_cast<short>(Bounds.Wanted));
  const __m512i LastColumn = _mm512_set1_epi16(TCellBounds::Columns - 1);
  const __m512i Bit6 = _mm512_set1_epi16(0x40);
  const __m512i LastLane = _mm512_set1_epi16(31);
  const __m512i Cap = _mm512_set1_epi16(static_cast<short>(TCellBounds::Cap));
  const __m256i Comma = _mm256_set1_epi8(static_cast<char>(TCsvTable::Separator));
  const __m256i Lf = _mm256_set1_epi8('\n'), Cr = _mm256_set1_epi8('\r');
  // The open cell's bound and column where a block starts, in every lane.
  __m512i Open = _mm512_setzero_si512(), OpenColumn = _mm512_setzero_si512();
  // Whether the open cell lies past the wanted columns: then blocks without a break, such as
  // those of the columns not shown of a line of many fields, cannot matter.
  bool Past = false;
  // Lines ended so far and where the last began, and whether the last block ended in a CR.
  std::size_t Lines = 0, LineStart = 0;
  std::uint32_t EndsInCr = 0;
  for (std::size_t At = 0; At < Units; At += 32) {
    const std::size_t Left = Units - At;
    const std::uint32_t Valid = Left >= 32 ? ~0u : (1u << Left) - 1u;
    _mm_prefetch(First + At + Avx512::PrefetchAhead, _MM_HINT_T0);
    const __m256i Bytes = _mm256_maskz_loadu_epi8(Valid, First + At);
    const std::uint32_t Commas = _mm256_mask_cmpeq_epi8_mask(Valid, Bytes, Comma);
    const std::uint32_t Feeds = _mm256_mask_cmpeq_epi8_mask(Valid, Bytes, Lf);
    const std::uint32_t Returns = _mm256_mask_cmpeq_epi8_mask(Valid, Bytes, Cr);
    const std::uint32_t Breaks = Feeds | Returns;
    // A line ends at each CR, and at each LF that does not follow one.
    const std::uint32_t Ends = Returns | (Feeds & ~((Returns << 1) | EndsInCr));
    EndsInCr = Returns >> 31;
    if (Past && Breaks == 0) continue;
    const std::uint32_t Marks = Commas | Breaks;
    // Each byte's term: the byte's low six bits pick one of 64 in each quarter of the table,
    // its two high bits the quarter; the upper half only where a byte is beyond ASCII.
    const __m512i Index = _mm512_cvtepu8_epi16(Bytes);
    const std::uint32_t High6 = _mm512_test_epi16_mask(Index, Bit6);
    __m512i Terms =
        _mm512_mask_blend_epi16(High6, _mm512_permutex2var_epi16(Table[0], Index, Table[1]),
                                _mm512_permutex2var_epi16(Table[2], Index, Table[3]));
    if (const std::uint32_t Beyond = _mm256_movepi8_mask(Bytes); Beyond != 0) {
      const __m512i High =
          _mm512_mask_blend_epi16(High6, _mm512_permutex2var_epi16(Table[4], Index, Table[5]),
                                  _mm512_permutex2var_epi16(Table[6], Index, Table[7]));
      Terms = _mm512_mask_blend_epi16(Beyond, Terms, High);
    }
    // Only TCellBounds::Matters has the top bit: a term is at most MostTerm.
    const std::uint32_t Matters = _mm512_movepi16_mask(Terms);
    Terms = _mm512_mask_mov_epi16(Terms, Matters, _mm512_setzero_si512());
    // A cell's bound so far at each of its bytes, and its column; a mark starts a run of each.
    __m512i Sums = SumsInRuns(Terms, Marks, Shift);
    Sums = _mm512_mask_add_epi16(Sums, BelowFirst(Marks), Sums, Open);
    __m512i Columns = SumsInRuns(_mm512_maskz_set1_epi16(Commas, 1), Breaks, Shift);
    Columns = _mm512_mask_add_epi16(Columns, BelowFirst(Breaks), Columns, OpenColumn);
    Columns = _mm512_min_epu16(Columns, LastColumn);
    const std::uint32_t Above =
        _mm512_cmpgt_epu16_mask(Sums, _mm512_permutexvar_epi16(Columns, Limits)) |
        (Matters & _mm512_cmplt_epu16_mask(Columns, Wanted));
    if (const std::uint32_t Found = Above & ~Marks & Valid; Found != 0) {
      const auto Lane = static_cast<unsigned>(std::countr_zero(Found));
      const std::uint32_t Before = (1u << Lane) - 1u;
      if ((Breaks & Before) != 0)
        LineStart = At + 32 - static_cast<std::size_t>(std::countl_zero(Breaks & Before));
      return {At + Lane, LineStart, Lines + static_cast<std::size_t>(std::popcount(Ends & Before))};
    }
    Lines += static_cast<std::size_t>(std::popcount(Ends));
    if (Breaks != 0) LineStart = At + 32 - static_cast<std::size_t>(std::countl_zero(Breaks));
    Open = _mm512_min_epu16(_mm512_permutexvar_epi16(LastLane, Sums), Cap);
    OpenColumn = _mm512_permutexvar_epi16(LastLane, Columns);
    Past = _mm512_cmpge_epu16_mask(OpenColumn, Wanted) != 0;
  }
  return {Units, Units, Lines};
}

}  // namespace CellBounds

#endif
