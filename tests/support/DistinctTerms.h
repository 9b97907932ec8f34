#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/text/UnitSums.h"

// Terms that tell every character apart: each adds its own value, shifted clear of the others'
// sums, and the units without a term count in the low bits. Of the pages from U+0800 on, that
// of 中 (U+4E2D) has terms and that of 文 (U+6587) none.
inline const TUnitTerms& DistinctTerms() {
  static const TUnitTerms::TPage Han = [] {
    TUnitTerms::TPage Page;
    for (std::size_t Index = 0; Index < Page.size(); ++Index)
      Page[Index] = static_cast<std::uint64_t>(0x4E00 + Index + 1) << 20;
    return Page;
  }();
  static const TUnitTerms Terms = [] {
    TUnitTerms Made;
    for (std::size_t Char = 0; Char < TUnitTerms::Beyond; ++Char)
      Made.Of[Char] = static_cast<std::uint64_t>(Char + 1) << 20;
    Made.Of[TUnitTerms::Beyond] = 1;
    Made.Of[TUnitTerms::Nothing] = 0;
    Made.Pages[0x4E] = &Han;
    return Made;
  }();
  return Terms;
}
