#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "toolkit/TextBuffer.h"

// Text measurement in one font. A width is the whole number of pixels the text needs when
// drawn: its exact advance rounded up, so text drawn into that many pixels is never cut off.
class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(const QFont& Font) : CurrentFont(Font) {}

  const QFont& Font() const noexcept { return CurrentFont; }
  void SetFont(const QFont& Font);

  // Width in pixels of Text drawn in the font; 0 for empty text.
  int TextWidth(const QString& Text) const;
  // The same for borrowed text. Text of plain Latin characters is measured from cached
  // character advances, which the font is set up to make exact (no kerning, no shaping of
  // simple scripts); anything else is measured in full.
  int TextWidth(TTextView Text) const;
  // Width of Text less every unit equal to Skipped, without building that text.
  int TextWidthWithout(TTextView Text, char16_t Skipped) const;

 private:
  // Characters below this are candidates for the cached path.
  static constexpr char16_t CachedLimit = 0x180;
  static constexpr std::int32_t Uncached = -1;  // must be measured with its neighbours

  // ASCII advances shifted past a count of uncached characters; the sum of up to
  // AsciiRunLimit of them cannot overflow into the advance.
  static constexpr int UncachedBits = 20;
  static constexpr std::uint64_t UncachedMask = (std::uint64_t{1} << UncachedBits) - 1;
  static constexpr std::size_t AsciiRunLimit = UncachedMask;

  void TakeAdvances() const;  // fills Advances and Ascii
  // The cached path for any text, leaving out units equal to Skipped (none when negative).
  int TextWidthInGeneral(TTextView Text, int Skipped = -1) const;
  int MeasureFully(TTextView Text, int Skipped) const;
  static int FromFixed(std::int64_t Width64) noexcept {
    return static_cast<int>((Width64 + 63) / 64);
  }

  QFont CurrentFont;
  mutable bool HaveAdvances = false;
  mutable std::array<std::int32_t, CachedLimit> Advances{};
  using TAsciiTable = std::array<std::uint64_t, 128>;
  static int AsciiWidth(TTextView Text, const TAsciiTable& Table) noexcept;
  mutable TAsciiTable Ascii{};
  mutable TAsciiTable AsciiSkipping{};  // Ascii with the advance of SkippedInTable at 0
  mutable char16_t SkippedInTable = 0xFFFF;
  mutable QHash<QString, int> Measured;
};

// Inline: fitting calls this for every cell of a column, millions of times. Most cells are
// short and plain ASCII: one lookup and one add a byte, with the count of uncached characters
// riding in the low bits of the sum. Anything else takes the general path.
inline int TCanvas::TextWidth(TTextView Text) const {
  if (HaveAdvances) {
    const int Width = AsciiWidth(Text, Ascii);
    if (Width >= 0) return Width;
  }
  return TextWidthInGeneral(Text);
}

inline int TCanvas::TextWidthWithout(TTextView Text, char16_t Skipped) const {
  if (HaveAdvances && Skipped < 0x80) {
    if (SkippedInTable != Skipped) {
      AsciiSkipping = Ascii;
      AsciiSkipping[Skipped] = 0;
      SkippedInTable = Skipped;
    }
    const int Width = AsciiWidth(Text, AsciiSkipping);
    if (Width >= 0) return Width;
  }
  return TextWidthInGeneral(Text, Skipped);
}

// Width of plain ASCII text from a table of shifted advances, or -1 for any other text.
inline int TCanvas::AsciiWidth(TTextView Text, const TAsciiTable& Table) noexcept {
  if (Text.Units > AsciiRunLimit) return -1;
  std::uint64_t Sum = 0;
  unsigned Seen = 0;
  const auto AddAll = [&](const auto* Unit, const auto* Last) {
    for (; Unit != Last; ++Unit) {
      Seen |= *Unit;
      Sum += Table[*Unit & 0x7F];
    }
  };
  if (Text.Form == TTextForm::Utf8) {
    const auto* Bytes = static_cast<const unsigned char*>(Text.Data);
    AddAll(Bytes, Bytes + Text.Units);
  } else {
    const auto* Units = static_cast<const char16_t*>(Text.Data);
    AddAll(Units, Units + Text.Units);
  }
  if (Seen >= 0x80 || (Sum & UncachedMask) != 0) return -1;
  return FromFixed(static_cast<std::int64_t>(Sum >> UncachedBits));
}
