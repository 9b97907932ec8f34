#pragma once

// Text of a code page of one byte a character as UTF-8: ASCII stays as it is, and each byte
// from 0x80 on becomes the UTF-8 its code page's table gives it.

#include <array>
#include <cstddef>

#include "toolkit/text/Avx512.h"

// What each byte from 0x80 on becomes as UTF-8: Length[B - 0x80] bytes (two to four) of
// Utf8[B - 0x80].
struct TByteTable {
  std::array<std::array<char, 4>, 128> Utf8{};
  std::array<unsigned char, 128> Length{};
};

namespace SingleByteText {

// The most bytes the UTF-8 of Size bytes may take, with the room ToUtf8 writes past its end.
constexpr std::size_t MostUtf8(std::size_t Size) noexcept {
  return 4 * Size + 64;
}

// How many bytes longer the UTF-8 of Bytes is than they are. Picks the fastest form the
// processor runs.
std::size_t Extra(const unsigned char* Bytes, std::size_t Size, const TByteTable& Table) noexcept;
// The UTF-8 of Bytes, written to Out, which has room for MostUtf8(Size) bytes; returns its
// length. What lies in Out past that length is undefined.
std::size_t ToUtf8(const unsigned char* Bytes, std::size_t Size, const TByteTable& Table,
                   char* Out) noexcept;

// The same a run of ASCII or a byte beyond it at a time.
std::size_t ExtraScalar(const unsigned char* Bytes, std::size_t Size,
                        const TByteTable& Table) noexcept;
std::size_t ToUtf8Scalar(const unsigned char* Bytes, std::size_t Size, const TByteTable& Table,
                         char* Out) noexcept;

#if defined(ZELK_AVX512)
// The same 64 bytes a step, never reading past the last byte; only where Avx512::RunsVbmi().
// A block with a byte whose UTF-8 is not of two bytes is written by the scalar form.
std::size_t ExtraVbmi(const unsigned char* Bytes, std::size_t Size,
                      const TByteTable& Table) noexcept;
std::size_t ToUtf8Vbmi(const unsigned char* Bytes, std::size_t Size, const TByteTable& Table,
                       char* Out) noexcept;
#endif

}  // namespace SingleByteText
