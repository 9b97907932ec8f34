#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>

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

 private:
  // Characters below this are candidates for the cached path.
  static constexpr char16_t CachedLimit = 0x180;
  static constexpr std::int32_t Unknown = -1;   // advance not taken yet
  static constexpr std::int32_t Uncached = -2;  // must be measured with its neighbours

  std::int32_t Advance(char16_t Unit) const;  // in 1/64 pixel, or Uncached
  int MeasureFully(TTextView Text) const;
  int FromFixed(std::int64_t Width64) const noexcept {
    return static_cast<int>((Width64 + 63) / 64);
  }

  QFont CurrentFont;
  mutable std::array<std::int32_t, CachedLimit> Advances = Filled();
  mutable QHash<QString, int> Measured;

  static std::array<std::int32_t, CachedLimit> Filled() {
    std::array<std::int32_t, CachedLimit> Table;
    Table.fill(Unknown);
    return Table;
  }
};
