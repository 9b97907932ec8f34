#pragma once

#include <cstddef>

#include "toolkit/text/Avx512.h"
#include "toolkit/text/FileAccess.h"
#include "toolkit/text/ReadScan.h"
#include "toolkit/text/TextBuffer.h"
#include "toolkit/text/UnitScan.h"

// Bytes a file block must have after its content for DecodeFileText to work in place: room
// for one more UTF-16 unit, and the read-ahead that scans of the text need.
inline constexpr std::size_t DecodeSlack = 2 + UnitScan::ReadAhead;

// The length of the well-formed UTF-8 character that starts Bytes, of which Left remain, or 0
// when none does (no overlong forms, surrogates or values past U+10FFFF).
inline std::size_t Utf8CharacterAt(const unsigned char* Bytes, std::size_t Left) noexcept {
  const unsigned char Lead = Bytes[0];
  if (Lead < 0x80) return 1;
  std::size_t Length = 0;
  unsigned char Low = 0x80, High = 0xBF;  // allowed range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  if (Left < Length || Bytes[1] < Low || Bytes[1] > High) return 0;
  for (std::size_t K = 2; K < Length; ++K)
    if ((Bytes[K] & 0xC0) != 0x80) return 0;
  return Length;
}

// Whether Size bytes are all well-formed UTF-8, each character whole (the rules of
// Utf8CharacterAt). Reads nothing past them, which may be being written on another thread.
// Picks the fastest form the processor runs.
bool IsWellFormedUtf8(const unsigned char* Bytes, std::size_t Size) noexcept;

// The same, a character at a time by Utf8CharacterAt.
bool IsWellFormedUtf8Scalar(const unsigned char* Bytes, std::size_t Size) noexcept;
#if defined(ZELK_SSE2)
// The same 16 bytes a step, each byte's part told from its value and those of the three
// before it.
bool IsWellFormedUtf8Sse2(const unsigned char* Bytes, std::size_t Size) noexcept;
#endif
#if defined(ZELK_AVX512)
// The same 64 bytes a step; only where Avx512::Runs().
bool IsWellFormedUtf8Avx512(const unsigned char* Bytes, std::size_t Size) noexcept;
#endif

// Decodes a whole file's bytes by their byte-order mark: EF BB BF as UTF-8, FF FE as UTF-16 LE,
// FE FF as UTF-16 BE (tried in that order; the mark is dropped). Without a mark the bytes are
// UTF-8 when all of them are valid UTF-8, and otherwise in the system's ANSI code page (see
// CodePage.h: Windows-1252 outside Windows). Each byte of an invalid UTF-8 sequence after a mark
// (or without one on a system whose code page is UTF-8), and an odd last byte of UTF-16, become
// U+FFFD; lone UTF-16 surrogates are kept. Reuses the file's block where it can; text that is
// repaired or decoded from a code page is written once into a block of its own, so that at most
// the file and its text are held at once. Read, when given, scanned the bytes as they were
// read (and was finished): bytes it found well-formed UTF-8 are not checked again. Throws
// std::bad_alloc.
TTextBuffer DecodeFileText(TFileBytes File, const TReadScan* Read = nullptr);
