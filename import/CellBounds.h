#pragma once

// Bounds on the sums of the cells of UTF-8 lines, found a block of bytes at a time: most rows
// of a long file cannot widen any column, and a walk that has these bounds passes over them
// without splitting them into cells and summing each cell's characters.

#include <array>
#include <cstddef>
#include <cstdint>

#include "toolkit/text/Avx512.h"
#include "toolkit/widgets/CellSource.h"

// A byte's term in 16 bits: the term of the ASCII character it is, shifted right by Shift (a
// power of two that divides every such term, so ASCII sums stay exact), or the greatest such
// term, rounded up, of the characters of two bytes that it leads; 0 for a comma, a line break
// and a byte that continues a character. A byte whose character's sum would matter whatever
// its cell (a control character, one measured in full, one of three or four bytes, one of
// two whose term is too large) is Matters instead.
struct TCellBounds {
  // Columns from this on never matter; a walk of more wanted columns has no bounds.
  static constexpr std::size_t Columns = 32;
  // A cell whose bound reaches Cap matters, whatever its column's limit: limits are kept below
  // it, and a bound stops counting there.
  static constexpr std::uint16_t Cap = 0x7FFF;
  // The most a byte's term may be, so that a block of 32 bytes added to Cap fits in 16 bits.
  static constexpr std::uint16_t MostTerm = 1023;
  static constexpr std::uint16_t Matters = 0x8000;
  static constexpr std::uint16_t Never = 0xFFFF;  // the limit of a column not wanted

  std::array<std::uint16_t, 256> Terms{};
  // Column C's limit: a cell of bound above it may matter, one at most it cannot. Never from
  // the last wanted column on.
  std::array<std::uint16_t, Columns> Limits{};
  std::uint16_t Wanted = 0;
  unsigned Shift = 0;
  // False where Sums' terms or flags do not fit in 16 bits; the walk then sums every cell.
  bool Usable = false;

  // The bounds of the terms of Sums over the first Wanted columns, with Sums' limits as they
  // are now.
  TCellBounds(const TCellSums& Sums, std::size_t Wanted) noexcept;
  // Takes Sums' limits again, after a visitor has raised them.
  void TakeLimits(const TCellSums& Sums) noexcept;
};

namespace CellBounds {

// What FirstAbove finds in a run of bytes: the first byte at which some wanted cell's bound
// exceeds its column's limit, or at which a wanted cell holds a byte that matters whatever
// its limit (Above; the run's length when there is none); where the line that holds it
// starts (LineStart; the run's length when there is none); and how many lines end before
// that, a CR LF pair counted once (Lines). No cell of those lines can matter.
struct TFound {
  std::size_t Above, LineStart, Lines;
  bool operator==(const TFound&) const = default;
};

// What the Units bytes at First, whole lines from the start of one, hold. Picks the fastest
// form the processor runs.
TFound FirstAbove(const char* First, std::size_t Units, const TCellBounds& Bounds) noexcept;
// Whether FirstAbove runs a form fast enough that passing over rows by it costs less than
// summing them: a byte at a time, it costs more.
bool Fast() noexcept;

// Where a walk stands at the start of a cell: the cell's first byte, its column (at most
// TCellBounds::Columns - 1), and where its line starts and how many lines end before that.
struct TCellStart {
  std::size_t At = 0, Col = 0, LineStart = 0, Lines = 0;
};

// The same a byte at a time, from the start of the first cell or from a cell's start From
// before which nothing is found.
TFound FirstAboveScalar(const char* First, std::size_t Units, const TCellBounds& Bounds,
                        TCellStart From = {}) noexcept;

#if defined(ZELK_AVX512)
// The same 32 bytes a step in 16-bit lanes, never reading past the last byte; only where
// Avx512::Runs().
TFound FirstAboveAvx512(const char* First, std::size_t Units, const TCellBounds& Bounds) noexcept;
// The same 64 bytes a step, by the running sums of the bytes' terms at the cells' marks alone;
// only where Avx512::RunsVbmi().
TFound FirstAboveVbmi(const char* First, std::size_t Units, const TCellBounds& Bounds) noexcept;
#endif

}  // namespace CellBounds
