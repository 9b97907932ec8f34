#include "toolkit/text/SingleByteText.h"

#if defined(ZELK_AVX512)

#include <bit>
#include <cstdint>

#include "toolkit/text/Avx512Intrinsics.h"

// A byte beyond ASCII looks up its UTF-8's first and second bytes by byte permutes; the pairs
// of a block, an ASCII byte with a byte that is dropped, are then compressed into its text.

namespace {

// A column of Table's 128 entries as two vectors, indexed by a byte's low seven bits.
struct TColumn {
  __m512i Low, High;
};

static_assert(sizeof(TByteTable::Utf8) == std::size_t{4} * 128,
              "each entry's UTF-8 is one 32-bit lane");

// Byte Byte of the UTF-8 of 16 entries from First: their 32-bit lanes shifted down and
// narrowed to bytes.
ZELK_AVX512_VBMI_TARGET inline __m128i Utf8Bytes(const TByteTable& Table, std::size_t First,
                                                 unsigned Byte) noexcept {
  return _mm512_cvtepi32_epi8(
      _mm512_srli_epi32(_mm512_loadu_si512(Table.Utf8.data() + First), 8 * Byte));
}

// Byte Byte of each entry's UTF-8, made in registers, since a code page's text asks for its
// columns every stretch of 4 KB.
ZELK_AVX512_VBMI_TARGET inline __m512i Utf8Half(const TByteTable& Table, std::size_t First,
                                                unsigned Byte) noexcept {
  __m512i Half = _mm512_castsi128_si512(Utf8Bytes(Table, First, Byte));
  Half = _mm512_inserti32x4(Half, Utf8Bytes(Table, First + 16, Byte), 1);
  Half = _mm512_inserti32x4(Half, Utf8Bytes(Table, First + 32, Byte), 2);
  return _mm512_inserti32x4(Half, Utf8Bytes(Table, First + 48, Byte), 3);
}

ZELK_AVX512_VBMI_TARGET TColumn Utf8Column(const TByteTable& Table, unsigned Byte) noexcept {
  return {Utf8Half(Table, 0, Byte), Utf8Half(Table, 64, Byte)};
}

ZELK_AVX512_VBMI_TARGET inline __m512i LookUp(const TColumn& Column, __m512i Bytes) noexcept {
  return _mm512_permutex2var_epi8(Column.Low, Bytes, Column.High);
}

// How many bytes longer each entry's UTF-8 is than the byte it stands for.
ZELK_AVX512_VBMI_TARGET TColumn ExtraOf(const TByteTable& Table) noexcept {
  const __m512i One = _mm512_set1_epi8(1);
  return {_mm512_sub_epi8(_mm512_loadu_si512(Table.Length.data()), One),
          _mm512_sub_epi8(_mm512_loadu_si512(Table.Length.data() + 64), One)};
}

}  // namespace

namespace SingleByteText {

ZELK_AVX512_VBMI_TARGET std::size_t ExtraVbmi(const unsigned char* Bytes, std::size_t Size,
                                              const TByteTable& Table) noexcept {
  const TColumn Extras = ExtraOf(Table);
  __m512i Sums = _mm512_setzero_si512();
  for (std::size_t At = 0; At < Size; At += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(Bytes) + At + Avx512::PrefetchAhead, _MM_HINT_T0);
    const __m512i Block = _mm512_maskz_loadu_epi8(Avx512::Below(Size - At), Bytes + At);
    const __mmask64 High = _mm512_movepi8_mask(Block);
    if (High == 0) continue;
    const __m512i More = _mm512_maskz_mov_epi8(High, LookUp(Extras, Block));
    Sums = _mm512_add_epi64(Sums, _mm512_sad_epu8(More, _mm512_setzero_si512()));
  }
  return static_cast<std::size_t>(_mm512_reduce_add_epi64(Sums));
}

ZELK_AVX512_VBMI_TARGET std::size_t ToUtf8Vbmi(const unsigned char* Bytes, std::size_t Size,
                                               const TByteTable& Table, char* Out) noexcept {
  const TColumn Extras = ExtraOf(Table);
  const TColumn Leads = Utf8Column(Table, 0), Trails = Utf8Column(Table, 1);
  const __m512i Spread = _mm512_loadu_si512(Avx512::SpreadForPairs.data());
  const __m512i One = _mm512_set1_epi8(1);
  constexpr std::uint64_t Firsts = 0x5555555555555555, Seconds = ~Firsts;
  std::size_t Length = 0;
  for (std::size_t At = 0; At < Size; At += 64) {
    const std::uint64_t Valid = Avx512::Below(Size - At);
    _mm_prefetch(reinterpret_cast<const char*>(Bytes) + At + Avx512::PrefetchAhead, _MM_HINT_T0);
    const __m512i Block = _mm512_maskz_loadu_epi8(Valid, Bytes + At);
    const std::uint64_t High = _mm512_movepi8_mask(Block);
    if (High == 0) {
      _mm512_storeu_si512(Out + Length, Block);
      Length += static_cast<std::size_t>(std::popcount(Valid));
      continue;
    }
    // A byte whose UTF-8 is not of two bytes is rare enough for the scalar form.
    if (_mm512_mask_cmpneq_epi8_mask(High, LookUp(Extras, Block), One) != 0) {
      Length += ToUtf8Scalar(Bytes + At, static_cast<std::size_t>(std::popcount(Valid)), Table,
                             Out + Length);
      continue;
    }
    // Each byte with the second byte of its UTF-8 beside it, in order: ASCII keeps its byte.
    const __m512i Spreaded = _mm512_permutexvar_epi8(Spread, Block);
    const __m512i Lead =
        _mm512_mask_blend_epi8(_mm512_movepi8_mask(Spreaded), Spreaded, LookUp(Leads, Spreaded));
    const __m512i Trail = LookUp(Trails, Spreaded);
    const __m512i Pairs[2] = {_mm512_unpacklo_epi8(Lead, Trail),  // NOLINT(*-avoid-c-arrays)
                              _mm512_unpackhi_epi8(Lead, Trail)};
    for (std::size_t Half = 0; Half < 2; ++Half) {
      // Every valid byte's first byte, and the second of those beyond ASCII.
      const std::uint64_t Keep =
          _pdep_u64(Valid >> (32 * Half), Firsts) | _pdep_u64(High >> (32 * Half), Seconds);
      _mm512_storeu_si512(Out + Length, _mm512_maskz_compress_epi8(Keep, Pairs[Half]));
      Length += static_cast<std::size_t>(std::popcount(Keep));
    }
  }
  return Length;
}

}  // namespace SingleByteText

#endif
