#include "import/CellBounds.h"

#include <algorithm>
#include <bit>

#include "import/CsvTable.h"

namespace {

constexpr bool IsMark(unsigned Byte) noexcept {
  return Byte == TCsvTable::Separator || Byte == '\n' || Byte == '\r';
}

}  // namespace

TCellBounds::TCellBounds(const TCellSums& Sums, std::size_t WantedColumns) noexcept {
  if (Sums.Terms == nullptr || Sums.Limits == nullptr || WantedColumns >= Columns) return;
  const TUnitTerms& Of = *Sums.Terms;
  const auto Plain = [&](std::uint64_t Term) { return (Term & Sums.Flags) == 0; };
  // A sum of plain terms has a flag only by a carry into it, which cannot happen when the
  // flags lie below every plain term's lowest bit.
  std::uint64_t AsciiBits = 0, AllBits = 0;
  for (unsigned Char = 0; Char < TUnitTerms::Beyond; ++Char) {
    if (Char < 0x80 && IsMark(Char)) continue;
    const std::uint64_t Term = Of.Of[Char];
    if (!Plain(Term)) continue;
    AllBits |= Term;
    if (Char < 0x80) AsciiBits |= Term;
  }
  if (AllBits != 0 && std::bit_width(Sums.Flags) > static_cast<unsigned>(std::countr_zero(AllBits)))
    return;
  Shift = AsciiBits == 0 ? 63u : static_cast<unsigned>(std::countr_zero(AsciiBits));
  const auto Rounded = [&](std::uint64_t Term) {
    return (Term >> Shift) + ((Term & ((std::uint64_t{1} << Shift) - 1)) != 0 ? 1 : 0);
  };
  for (unsigned Byte = 0; Byte < 256; ++Byte) {
    std::uint64_t Bound = 0;
    bool Always = false;
    if (Byte < 0x80) {
      const std::uint64_t Term = Of.Of[Byte];
      Always = !IsMark(Byte) && !Plain(Term);
      Bound = IsMark(Byte) || Always ? 0 : Term >> Shift;
    } else if (Byte >= 0xC2 && Byte <= 0xDF) {
      // The widest of the 64 characters the byte may lead, counted at the byte that leads it.
      for (unsigned Next = 0; Next < 64 && !Always; ++Next) {
        const std::uint64_t Term = Of.Of[((Byte & 0x1Fu) << 6) | Next];
        Always = !Plain(Term);
        Bound = std::max(Bound, Rounded(Term));
      }
    } else {
      Always = Byte >= 0xC0;  // leads a longer character, or is never in UTF-8
    }
    // An ASCII term too large leaves no use for bounds; a character of two bytes that large
    // is rare enough to be summed exactly wherever it is.
    if (!Always && Bound > MostTerm) {
      if (Byte < 0x80) return;
      Always = true;
    }
    Terms[Byte] = Always ? Matters : static_cast<std::uint16_t>(Bound);
  }
  Wanted = static_cast<std::uint16_t>(WantedColumns);
  Limits.fill(Never);
  TakeLimits(Sums);
  Usable = true;
}

void TCellBounds::TakeLimits(const TCellSums& Sums) noexcept {
  for (std::size_t Col = 0; Col < Wanted; ++Col)
    Limits[Col] =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(Sums.Limits[Col] >> Shift, Cap - 1));
}

namespace CellBounds {

TFound FirstAboveScalar(const char* First, std::size_t Units, const TCellBounds& Bounds,
                        TCellStart From) noexcept {
  std::uint32_t Sum = 0;
  std::size_t Col = From.Col, LineStart = From.LineStart, Lines = From.Lines;
  for (std::size_t At = From.At; At < Units; ++At) {
    const auto Byte = static_cast<unsigned char>(First[At]);
    if (Byte == TCsvTable::Separator) {
      Sum = 0;
      Col = std::min(Col + 1, TCellBounds::Columns - 1);
    } else if (Byte == '\n' || Byte == '\r') {
      Sum = 0;
      Col = 0;
      if (Byte == '\r' || At == 0 || First[At - 1] != '\r') ++Lines;
      LineStart = At + 1;
    } else if (const std::uint16_t Term = Bounds.Terms[Byte]; Term == TCellBounds::Matters) {
      if (Col < Bounds.Wanted) return {At, LineStart, Lines};
    } else {
      Sum = std::min<std::uint32_t>(Sum + Term, TCellBounds::Cap);
      if (Sum > Bounds.Limits[Col]) return {At, LineStart, Lines};
    }
  }
  return {Units, Units, Lines};
}

bool Fast() noexcept {
#if defined(ZELK_AVX512)
  return Avx512::Runs();
#else
  return false;
#endif
}

TFound FirstAbove(const char* First, std::size_t Units, const TCellBounds& Bounds) noexcept {
#if defined(ZELK_AVX512)
  if (Avx512::RunsVbmi()) return FirstAboveVbmi(First, Units, Bounds);
  if (Fast()) return FirstAboveAvx512(First, Units, Bounds);
#endif
  return FirstAboveScalar(First, Units, Bounds);
}

}  // namespace CellBounds
