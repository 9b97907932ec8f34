/*
 * Turns single-byte code-page text into UTF-8 by copying runs of ASCII unchanged and swapping each
 * byte from 0x80 on for its table entry; Extra and ToUtf8 use the VBMI form where the processor
 * runs it, else the scalar one.
 */
#include "toolkit/text/SingleByteText.h"

#include <cstring>

#include "toolkit/text/UnitScan.h"

namespace SingleByteText {

std::size_t ExtraScalar(const unsigned char* Bytes, std::size_t Size,
                        const TByteTable& Table) noexcept {
  std::size_t More = 0;
  // Each byte this stops on adds its UTF-8 length less the one byte it was: a two-byte entry adds
  // 1.
  for (std::size_t At = UnitScan::AsciiEnd(Bytes, Size, 0); At < Size;
       At = UnitScan::AsciiEnd(Bytes, Size, At + 1))
    More += Table.Length[Bytes[At] - 0x80] - 1u;
  return More;
}

std::size_t ToUtf8Scalar(const unsigned char* Bytes, std::size_t Size, const TByteTable& Table,
                         char* Out) noexcept {
  std::size_t Length = 0;
  for (std::size_t At = 0; At < Size;) {
    const std::size_t Ascii = UnitScan::AsciiEnd(Bytes, Size, At);
    std::memcpy(Out + Length, Bytes + At, Ascii - At);
    Length += Ascii - At;
    if (Ascii == Size) break;
    const std::size_t Index = Bytes[Ascii] - 0x80u;
    // Copies the entry's whole four bytes but moves on only by its length, so a two-byte entry
    // leaves two stray bytes that the next write covers or that lie past the end.
    std::memcpy(Out + Length, Table.Utf8[Index].data(), Table.Utf8[Index].size());
    Length += Table.Length[Index];
    At = Ascii + 1;
  }
  return Length;
}

std::size_t Extra(const unsigned char* Bytes, std::size_t Size, const TByteTable& Table) noexcept {
#if defined(ZELK_AVX512)
  if (Avx512::RunsVbmi()) return ExtraVbmi(Bytes, Size, Table);
#endif
  return ExtraScalar(Bytes, Size, Table);
}

std::size_t ToUtf8(const unsigned char* Bytes, std::size_t Size, const TByteTable& Table,
                   char* Out) noexcept {
#if defined(ZELK_AVX512)
  if (Avx512::RunsVbmi()) return ToUtf8Vbmi(Bytes, Size, Table, Out);
#endif
  return ToUtf8Scalar(Bytes, Size, Table, Out);
}

}  // namespace SingleByteText
