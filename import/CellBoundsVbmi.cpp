#include "import/CellBounds.h"

#if defined(ZELK_AVX512)

#include <algorithm>
#include <array>
#include <bit>

#include "import/CsvTable.h"
#include "toolkit/text/Avx512Intrinsics.h"

// A cell's bound grows with each of its bytes, so it is above its limit somewhere in the cell
// exactly when it is at the cell's end. Rather than a bound at every byte, this form takes the
// running sum of the block's terms at its marks only (and at its end, for the cell left open),
// in a scalar loop over them: the typical line has one mark in eight bytes. A line's commas
// take the tightest loop, its break a step of its own, and its columns not wanted are passed
// over at once. Where a cell is above its limit, or holds a byte that matters, the byte a
// scalar walk finds first is looked for from the cell's start.

namespace {

// The bits below the lowest set bit of Bits; all when none is set.
constexpr std::uint64_t BelowFirst(std::uint64_t Bits) noexcept {
  return (Bits & (0 - Bits)) - 1;
}

// The low 32 bits of each 64-bit lane of two vectors, those of the first first.
constexpr auto LowHalves = [] {
  std::array<std::uint32_t, 16> Index{};
  for (std::uint32_t Lane = 0; Lane < 16; ++Lane)
    Index[Lane] = Lane < 8 ? 2 * Lane : 16 + 2 * (Lane - 8);
  return Index;
}();

// For each lane of 16 bits of a half of the block, the low 16 bits of the 32-bit lane of its
// group of four.
constexpr auto GroupOf = [] {
  std::array<std::array<std::uint16_t, 32>, 2> Index{};
  for (std::size_t Half = 0; Half < 2; ++Half)
    for (std::size_t Lane = 0; Lane < 32; ++Lane)
      Index[Half][Lane] = static_cast<std::uint16_t>(2 * (8 * Half + Lane / 4));
  return Index;
}();

// Parts of the table of Terms, the low or the high byte of each.
struct TTermBytes {
  __m512i Part[4];  // NOLINT(*-avoid-c-arrays)
};

ZELK_AVX512_VBMI_TARGET inline TTermBytes TermBytes(const TCellBounds& Bounds, bool High) noexcept {
  TTermBytes Bytes{};
  for (std::size_t Part = 0; Part < 4; ++Part) {
    __m512i Words[2];  // NOLINT(*-avoid-c-arrays)
    for (std::size_t Half = 0; Half < 2; ++Half) {
      Words[Half] = _mm512_loadu_si512(Bounds.Terms.data() + 64 * Part + 32 * Half);
      if (High) Words[Half] = _mm512_srli_epi16(Words[Half], 8);
    }
    Bytes.Part[Part] = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(Words[0])),
                                          _mm512_cvtepi16_epi8(Words[1]), 1);
  }
  return Bytes;
}

// The bytes of Bytes looked up in the 256 of Table.
ZELK_AVX512_VBMI_TARGET inline __m512i LookUp(const TTermBytes& Table, __m512i Bytes,
                                              __mmask64 High) noexcept {
  return _mm512_mask_blend_epi8(High, _mm512_permutex2var_epi8(Table.Part[0], Bytes, Table.Part[1]),
                                _mm512_permutex2var_epi8(Table.Part[2], Bytes, Table.Part[3]));
}

}  // namespace

namespace CellBounds {

ZELK_AVX512_VBMI_TARGET TFound FirstAboveVbmi(const char* First, std::size_t Units,
                                              const TCellBounds& Bounds) noexcept {
  const TTermBytes Low = TermBytes(Bounds, false), High = TermBytes(Bounds, true);
  const __m512i SpreadIndex = _mm512_loadu_si512(Avx512::SpreadForPairs.data());
  const __m512i LowHalvesIndex = _mm512_loadu_si512(LowHalves.data());
  const __m512i GroupIndex[2] = {_mm512_loadu_si512(GroupOf[0].data()),  // NOLINT(*-c-arrays)
                                 _mm512_loadu_si512(GroupOf[1].data())};
  const __m512i Comma = _mm512_set1_epi8(static_cast<char>(TCsvTable::Separator));
  const __m512i Lf = _mm512_set1_epi8('\n'), Cr = _mm512_set1_epi8('\r');
  const __m512i Zero = _mm512_setzero_si512();
  const std::uint16_t* const Limits = Bounds.Limits.data();
  const std::size_t Wanted = Bounds.Wanted;
  // Column C's limit for the loop over the commas of a line: -1 from the last wanted column
  // on, which no cell is within, so that the loop leaves the line there.
  std::int32_t LimitOf[TCellBounds::Columns];  // NOLINT(*-avoid-c-arrays)
  for (std::size_t Col = 0; Col < TCellBounds::Columns; ++Col)
    LimitOf[Col] = Col < Wanted ? Limits[Col] : -1;
  // The running sum of the block's terms to each of its bytes, that byte's term included.
  std::array<std::uint16_t, 64> Running{};
  // The open cell's bound so far (at most Cap), where it starts, and its column.
  std::uint32_t Open = 0;
  std::size_t CellStart = 0, Col = 0;
  // Lines ended so far and where the last began, and whether the last block ended in a CR.
  std::size_t Lines = 0, LineStart = 0;
  std::uint64_t EndsInCr = 0;
  for (std::size_t At = 0; At < Units; At += 64) {
    const std::uint64_t Valid = Avx512::Below(Units - At);
    _mm_prefetch(First + At + Avx512::PrefetchAhead, _MM_HINT_T0);
    const __m512i Bytes = _mm512_maskz_loadu_epi8(Valid, First + At);
    const std::uint64_t Commas = _mm512_mask_cmpeq_epi8_mask(Valid, Bytes, Comma);
    const std::uint64_t Feeds = _mm512_mask_cmpeq_epi8_mask(Valid, Bytes, Lf);
    const std::uint64_t Returns = _mm512_mask_cmpeq_epi8_mask(Valid, Bytes, Cr);
    const std::uint64_t Breaks = Feeds | Returns;
    // A line ends at each CR, and at each LF that does not follow one.
    const std::uint64_t Ends = Returns | (Feeds & ~((Returns << 1) | EndsInCr));
    EndsInCr = Returns >> 63;
    // A cell past the wanted columns cannot matter, nor can the blocks it fills.
    if (Col >= Wanted && Breaks == 0) continue;

    // Each byte's term in 16 bits, in two vectors of 32 lanes in the bytes' order: its low and
    // high bytes looked up apart, then interleaved (see Avx512::SpreadForPairs).
    const __m512i Spreaded = _mm512_permutexvar_epi8(SpreadIndex, Bytes);
    const __mmask64 Beyond = _mm512_movepi8_mask(Spreaded);
    const __m512i Lows = LookUp(Low, Spreaded, Beyond), Highs = LookUp(High, Spreaded, Beyond);
    __m512i Sums[2] = {_mm512_unpacklo_epi8(Lows, Highs),  // NOLINT(*-avoid-c-arrays)
                       _mm512_unpackhi_epi8(Lows, Highs)};
    // Only TCellBounds::Matters has the top bit: a term is at most MostTerm.
    std::uint64_t Matters =
        (_mm512_movepi16_mask(Sums[0]) | std::uint64_t{_mm512_movepi16_mask(Sums[1])} << 32) &
        Valid;
    const std::uint64_t Summed = Valid & ~Matters;
    __m512i GroupSums[2];  // NOLINT(*-avoid-c-arrays)
    for (std::size_t Half = 0; Half < 2; ++Half) {
      __m512i& Half32 = Sums[Half];
      Half32 = _mm512_maskz_mov_epi16(static_cast<__mmask32>(Summed >> (32 * Half)), Half32);
      // Running sums within each group of four bytes.
      Half32 = _mm512_add_epi16(Half32, _mm512_slli_epi64(Half32, 16));
      Half32 = _mm512_add_epi16(Half32, _mm512_slli_epi64(Half32, 32));
      GroupSums[Half] = _mm512_srli_epi64(Half32, 48);
    }
    // The sum of the groups before each group, which 64 terms of at most MostTerm keep within
    // 16 bits: each group's sum moved a group up, then running sums of those.
    __m512i Base = _mm512_alignr_epi32(
        _mm512_permutex2var_epi32(GroupSums[0], LowHalvesIndex, GroupSums[1]), Zero, 15);
    Base = _mm512_add_epi32(Base, _mm512_alignr_epi32(Base, Zero, 15));
    Base = _mm512_add_epi32(Base, _mm512_alignr_epi32(Base, Zero, 14));
    Base = _mm512_add_epi32(Base, _mm512_alignr_epi32(Base, Zero, 12));
    Base = _mm512_add_epi32(Base, _mm512_alignr_epi32(Base, Zero, 8));
    for (std::size_t Half = 0; Half < 2; ++Half)
      _mm512_storeu_si512(
          Running.data() + 32 * Half,
          _mm512_add_epi16(Sums[Half], _mm512_permutexvar_epi16(GroupIndex[Half], Base)));

    const std::uint64_t AllMarks = Commas | Breaks;
    // The first byte found, looked for a byte at a time from the start of the cell that ends
    // at Mark (64: the open cell).
    const auto FoundInCell = [&](std::size_t Mark) {
      TCellStart From{CellStart, Col, LineStart, Lines};
      if (const std::uint64_t Prior = AllMarks & Avx512::Below(Mark); Prior != 0) {
        From.At = At + 64 - static_cast<std::size_t>(std::countl_zero(Prior));
        const std::uint64_t Before = Avx512::Below(From.At - At);
        From.Lines += static_cast<std::size_t>(std::popcount(Ends & Before));
        if ((Breaks & Before) != 0)
          From.LineStart = At + 64 - static_cast<std::size_t>(std::countl_zero(Breaks & Before));
      }
      return FirstAboveScalar(First, Units, Bounds, From);
    };

    // The running sum where the open cell starts: the block's first byte less its bound so far.
    auto CellBase = -static_cast<std::int32_t>(Open);
    std::uint64_t Marks = AllMarks;
    // Marks of cells past the wanted columns are passed over to the line's break.
    if (Col >= Wanted) Marks &= ~BelowFirst(Breaks);
    if (Matters == 0) {
      // A line's commas, then its break.
      while (Marks != 0) {
        const std::uint64_t Break = Breaks & Marks & (0 - (Breaks & Marks));
        std::int32_t Limit = LimitOf[Col];
        for (std::uint64_t Left = Marks & (Break - 1); Left != 0; Left &= Left - 1) {
          const auto Mark = static_cast<std::size_t>(std::countr_zero(Left));
          if (Running[Mark] - CellBase > Limit) {
            if (Col < Wanted) return FoundInCell(Mark);
            break;  // the line's columns not wanted
          }
          CellBase = Running[Mark];
          Limit = LimitOf[++Col];
        }
        if (Break == 0) break;
        const auto Mark = static_cast<std::size_t>(std::countr_zero(Break));
        if (Col < Wanted && Running[Mark] - CellBase > Limit) return FoundInCell(Mark);
        CellBase = Running[Mark];
        Col = 0;
        Marks &= ~(Break | (Break - 1));
      }
    } else {
      // The same a mark at a time, with the bytes that matter in each cell.
      while (Marks != 0) {
        const auto Mark = static_cast<std::size_t>(std::countr_zero(Marks));
        const std::uint64_t Through = Marks ^ (Marks - 1);
        if (Running[Mark] - CellBase > Limits[Col] || (Matters & Through) != 0) {
          if (Col < Wanted) return FoundInCell(Mark);
          Matters &= ~Through;  // the line's columns not wanted
        }
        CellBase = Running[Mark];
        Col = (Breaks >> Mark & 1) != 0 ? 0 : std::min(Col + 1, TCellBounds::Columns - 1);
        Marks &= Marks - 1;
        if (Col >= Wanted) Marks &= ~BelowFirst(Breaks & Marks);
      }
    }
    const std::int32_t Sum = Running[63];
    if (Col < Wanted && (Sum - CellBase > Limits[Col] || Matters != 0)) return FoundInCell(64);
    Open = std::min<std::uint32_t>(static_cast<std::uint32_t>(Sum - CellBase), TCellBounds::Cap);
    if (AllMarks != 0) CellStart = At + 64 - static_cast<std::size_t>(std::countl_zero(AllMarks));
    Lines += static_cast<std::size_t>(std::popcount(Ends));
    if (Breaks != 0) LineStart = At + 64 - static_cast<std::size_t>(std::countl_zero(Breaks));
  }
  return {Units, Units, Lines};
}

}  // namespace CellBounds

#endif
