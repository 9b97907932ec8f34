#pragma once

#include <QFont>
#include <QString>
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/text/TextBuffer.h"
#include "toolkit/text/UnitSums.h"

// What measuring a text from cached advances came to: its width, or what stands in its way.
struct TCachedWidth {
  enum class TKind : std::uint8_t {
    Width,          // Pixels holds the width
    MeasureInFull,  // the text holds a character that must be measured with its neighbours
    CharMissing,    // the text holds character Char, whose advance is not loaded
  };
  TKind Kind = TKind::Width;
  int Pixels = 0;
  char16_t Char = 0;

  static TCachedWidth Of(int Pixels) noexcept { return {TKind::Width, Pixels, 0}; }
  static TCachedWidth InFull() noexcept { return {TKind::MeasureInFull, 0, 0}; }
  static TCachedWidth Missing(char16_t Char) noexcept { return {TKind::CharMissing, 0, Char}; }
};

// Widths of texts in one font that are plain sums of cached character advances. Latin up to
// U+017F is cached from the start. Beyond it, characters are cached as text first needs them,
// each alone (looking one up in a fallback font costs as much as a short layout, and text uses
// few of the characters of most pages of CJK): those whose width never depends on their
// neighbours (the letters of scripts that do not shape, such as Greek, Cyrillic or CJK, and
// symbols of the font itself), in a font set up to measure exactly that way (no kerning, no
// shaping of simple scripts). Shaping scripts, combining marks, controls and characters no
// font holds are measured in full. Texts are measured as a cell shows them (see TCanvas).
// Immutable once made, so any number of threads may share one.
class TAdvanceWidths {
 public:
  // The cached widths of Font, every unit counted.
  explicit TAdvanceWidths(const QFont& Font);
  // The same widths less every unit equal to Unit. Throws std::bad_alloc.
  TAdvanceWidths LeavingOut(char16_t Unit) const;

  // Width in pixels of Text less every unit equal to the one left out, or what keeps it from
  // being summed from the cache.
  TCachedWidth Width(TTextView Text) const noexcept;
  // The term of each character, summed over a text by a caller that reads it anyway
  // (RunningSums): a cached character's advance shifted past a count of uncached characters, 0
  // for the one left out, and a count of one for every other (for each unit of one beyond
  // U+07FF).
  const TUnitTerms& Terms() const noexcept { return CharTerms; }
  // Advances are shifted past a count of uncached characters, which UncachedMask keeps. An
  // advance is below MaxAdvance, so the sum of up to AsciiRunLimit of them fits in the bits
  // above the count.
  static constexpr int UncachedBits = 20;
  static constexpr std::uint64_t UncachedMask = (std::uint64_t{1} << UncachedBits) - 1;
  // Of a sum of Terms() over a text's units: whether it sums cached ASCII advances alone
  // (otherwise Width measures the text), its width in 1/64 pixel, and its width in pixels as
  // Width gives it; for texts of at most TCanvas::ShownUnits units.
  static bool IsPlainSum(std::uint64_t Sum) noexcept { return (Sum & UncachedMask) == 0; }
  static std::int64_t FixedOf(std::uint64_t Sum) noexcept {
    return static_cast<std::int64_t>(Sum >> UncachedBits);
  }
  static int WidthOf(std::uint64_t Sum) noexcept { return FromFixed(FixedOf(Sum)); }
  // The greatest plain sum whose width is at most Pixels (0 or more).
  static std::uint64_t PlainSumWithin(int Pixels) noexcept {
    return (static_cast<std::uint64_t>(Pixels) * 64) << UncachedBits;
  }
  // Cached advances are below this, in 1/64 pixel; wider characters are measured in full.
  static constexpr std::int32_t MaxAdvance = std::int32_t{1} << 24;

  // The most units a text of characters from Low to High (printable ASCII) may hold and still
  // be at most Pixels wide, as Width measures it, up to Enough; 0 where the range holds
  // another character or one measured in full.
  std::size_t MostUnitsWithin(char16_t Low, char16_t High, int Pixels,
                              std::size_t Enough) const noexcept;
  // Sets in Missing every character of Text (as a cell shows it) whose advance is not loaded
  // yet, as TCachedWidth::CharMissing names one.
  void NoteMissing(TTextView Text, std::bitset<0x10000>& Missing) const noexcept;
  // Whether the ten ASCII digits all count alike, so that texts that differ only in which
  // digits they hold are as wide as each other.
  bool DigitsAlike() const noexcept { return DigitsAreAlike; }

 private:
  friend class TCanvas;
  // Characters below this are cached from the start.
  static constexpr char16_t CachedLimit = 0x180;
  static constexpr std::int32_t Uncached = -1;
  static constexpr std::int32_t Unknown = -2;  // a character not yet loaded
  static constexpr std::size_t AsciiRunLimit = UncachedMask;
  using TPage = std::array<std::int32_t, 256>;  // in 1/64 pixel, Uncached or Unknown

  // Plain cached ASCII is summed in one loop; anything else takes the general path.
  std::optional<int> AsciiWidth(TTextView Text) const noexcept;
  TCachedWidth GeneralWidth(TTextView Text) const noexcept;
  // Loads the advances of Chars (from CachedLimit on) in Font; on the thread that owns the
  // font. Returns the pages it changed. Throws std::bad_alloc.
  std::vector<int> LoadChars(const std::vector<char16_t>& Chars, const QFont& Font);
  // Takes Loaded as page Page of the advances. Throws std::bad_alloc.
  void TakePage(int Page, std::shared_ptr<const TPage> Loaded);
  // Page Page of the terms from U+0800 on, made from the advances Loaded. Throws std::bad_alloc.
  std::shared_ptr<const TUnitTerms::TPage> TermPage(int Page, const TPage& Loaded) const;
  // The term of a character of advance Advance (or Uncached, or Unknown).
  static std::uint64_t TermOf(std::int32_t Advance) noexcept {
    return Advance < 0 ? 1 : static_cast<std::uint64_t>(Advance) << UncachedBits;
  }
  // Whole pixels of a sum in 1/64 pixel, rounded up and kept to the widest a cell shows.
  static int FromFixed(std::int64_t Width64) noexcept;

  int LeftOut = -1;  // none when negative
  bool DigitsAreAlike = false;
  std::array<std::int32_t, CachedLimit> Advances{};     // in 1/64 pixel, or Uncached
  TUnitTerms CharTerms;                                 // see Terms()
  std::array<std::shared_ptr<const TPage>, 256> Pages;  // of U+0000 to U+FFFF, once loaded
  // The pages of CharTerms from U+0800 on, as they are loaded.
  std::array<std::shared_ptr<const TUnitTerms::TPage>, 256> TermPages;
};

// Text measurement in one font. A width is the whole number of pixels the text needs when
// drawn: its exact advance rounded up, so text drawn into that many pixels is never cut off.
//
// A text is measured as a grid cell shows it: its first ShownUnits units (TTextView::Prefix),
// and no wider than WidthLimit, the widest column Qt's header takes. So measuring any text
// costs no more than the most a cell can show, and no width overflows what holds it.
class TCanvas {
 public:
  static constexpr std::size_t ShownUnits = (std::size_t{1} << 20) - 1;
  static constexpr int WidthLimit = (1 << 20) - 1;

  TCanvas() = default;
  explicit TCanvas(const QFont& Font) : CurrentFont(Font) {}

  const QFont& Font() const noexcept { return CurrentFont; }
  void SetFont(const QFont& Font);

  // Width in pixels of Text drawn in the font, at most WidthLimit; 0 for empty text.
  int TextWidth(const QString& Text) const;
  // The same for borrowed text.
  int TextWidth(TTextView Text) const;
  // Width of Text less every unit equal to LeftOut, without building that text.
  int TextWidthLeavingOut(TTextView Text, char16_t LeftOut) const;
  // The cached widths that TextWidthLeavingOut(Text, LeftOut) starts from (TextWidth's without
  // LeftOut), for measuring on other threads: a canvas itself is not thread-safe.
  TAdvanceWidths AdvanceWidths(std::optional<char16_t> LeftOut) const;
  // Caches the advances of characters that later AdvanceWidths will hold, those that
  // TCachedWidth::Char names. Throws std::bad_alloc.
  void LoadChars(const std::vector<char16_t>& Chars) const;

 private:
  int Measure(TTextView Text, int LeftOut) const;
  const TAdvanceWidths& Widths(int LeftOut) const;
  const TAdvanceWidths& MakeWidths(int LeftOut) const;
  int MeasureFully(TTextView Text, int LeftOut) const;

  QFont CurrentFont;
  mutable std::optional<TAdvanceWidths> Plain;
  mutable std::optional<TAdvanceWidths> PlainLeavingOut;  // Plain less one unit
  // Widths measured in full, by TCanvas::MeasureFully's key, which is built in MeasuredKey.
  mutable std::unordered_map<std::string, int> Measured;
  mutable std::string MeasuredKey;
};

// Inline: fitting calls these for every cell of a column, millions of times. Most cells are
// short and plain ASCII: one lookup and one add a byte, with the count of uncached characters
// riding in the low bits of the sum. Anything else takes the general path.
inline TCachedWidth TAdvanceWidths::Width(TTextView Text) const noexcept {
  Text = Text.Prefix(TCanvas::ShownUnits);
  const std::optional<int> Width = AsciiWidth(Text);
  return Width ? TCachedWidth::Of(*Width) : GeneralWidth(Text);
}

inline std::optional<int> TAdvanceWidths::AsciiWidth(TTextView Text) const noexcept {
  if (Text.Units > AsciiRunLimit) return std::nullopt;
  std::uint64_t Sum = 0;
  unsigned Seen = 0;
  const auto AddAll = [&](const auto* Unit, const auto* Last) {
    for (; Unit != Last; ++Unit) {
      Seen |= *Unit;
      Sum += CharTerms.Of[*Unit & 0x7F];
    }
  };
  if (Text.Form == TTextForm::Utf8) {
    const auto* Bytes = static_cast<const unsigned char*>(Text.Data);
    AddAll(Bytes, Bytes + Text.Units);
  } else {
    const auto* Units = static_cast<const char16_t*>(Text.Data);
    AddAll(Units, Units + Text.Units);
  }
  if (Seen >= 0x80 || (Sum & UncachedMask) != 0) return std::nullopt;
  return FromFixed(static_cast<std::int64_t>(Sum >> UncachedBits));
}

inline int TAdvanceWidths::FromFixed(std::int64_t Width64) noexcept {
  return static_cast<int>(std::min<std::int64_t>((Width64 + 63) / 64, TCanvas::WidthLimit));
}

inline int TCanvas::TextWidth(TTextView Text) const {
  return Measure(Text, -1);
}

inline int TCanvas::TextWidthLeavingOut(TTextView Text, char16_t LeftOut) const {
  return Measure(Text, LeftOut);
}

inline int TCanvas::Measure(TTextView Text, int LeftOut) const {
  TCachedWidth Width = Widths(LeftOut).Width(Text);
  // Each round loads a character, and a loaded character is never asked for again.
  while (Width.Kind == TCachedWidth::TKind::CharMissing) {
    LoadChars({Width.Char});
    Width = Widths(LeftOut).Width(Text);
  }
  return Width.Kind == TCachedWidth::TKind::Width ? Width.Pixels : MeasureFully(Text, LeftOut);
}

inline const TAdvanceWidths& TCanvas::Widths(int LeftOut) const {
  if (LeftOut < 0) {
    if (Plain) return *Plain;
  } else if (PlainLeavingOut && PlainLeavingOut->LeftOut == LeftOut) {
    return *PlainLeavingOut;
  }
  return MakeWidths(LeftOut);
}
