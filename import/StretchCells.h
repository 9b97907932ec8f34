#pragma once

// What the cells of a stretch of lines hold, found in one scan, so that a walk can tell whether
// any of its rows may matter without splitting them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "toolkit/text/Avx512.h"
#include "toolkit/text/TextLines.h"

// The lowest and the highest unit that is no comma or line break (Low > High when there is
// none), whether all of them are printable ASCII (a scan stops at the first that is not), and
// which units are no mark, a bit each.
struct TStretchCells {
  char16_t Low = 0xFFFF, High = 0;
  bool PrintableAscii = true;
  std::size_t Units = 0;
  std::array<std::uint64_t, (TTextLines::StretchUnits + 1) / 64 + 2> InCell{};

  // Count units from First; UTF-8 by the fastest form the processor runs.
  void Scan(const char16_t* First, std::size_t Count) noexcept;
  void Scan(const char* First, std::size_t Count) noexcept;
  // Whether some run of units in cells is longer than Most (at most 63).
  bool HasRunLongerThan(std::size_t Most) const noexcept;

  // The forms of Scan: a unit at a time; sixteen bytes at a time, reading up to 15 bytes past
  // the stretch, which a text's read-ahead holds; 64 at a time, reading nothing past it, only
  // where Avx512::Runs().
  template <typename Unit>
  void ScanEach(const Unit* First, std::size_t Count) noexcept;
#if defined(ZELK_SSE2)
  void ScanSse2(const char* First, std::size_t Count) noexcept;
#endif
#if defined(ZELK_AVX512)
  void ScanAvx512(const char* First, std::size_t Count) noexcept;
#endif
};
