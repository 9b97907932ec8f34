#include "toolkit/Canvas.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

// Measuring text that is not plain Latin shapes it in full; the results are kept, up to a
// bound, because data columns repeat their values.
constexpr qsizetype MeasuredLimit = 1 << 16;

bool MayCache(char16_t Unit) {
  // Controls, tab and the soft hyphen do not advance by a fixed amount.
  return (Unit >= 0x20 && Unit < 0x7F) || (Unit >= 0xA0 && Unit != 0xAD);
}

}  // namespace

void TCanvas::SetFont(const QFont& Font) {
  if (Font == CurrentFont) return;
  CurrentFont = Font;
  Advances = Filled();
  Measured.clear();
}

int TCanvas::TextWidth(const QString& Text) const {
  return TextWidth(TTextView::Of(Text));
}

std::int32_t TCanvas::Advance(char16_t Unit) const {
  std::int32_t& Slot = Advances[Unit];
  if (Slot == Unknown) {
    Slot = Uncached;
    if (MayCache(Unit)) {
      const qreal Width = QFontMetricsF(CurrentFont).horizontalAdvance(QChar(Unit));
      const qreal In64 = Width * 64;
      // Advances are whole 1/64 pixels; anything else would not add up exactly.
      if (In64 >= 0 && In64 == std::round(In64)) Slot = static_cast<std::int32_t>(In64);
    }
  }
  return Slot;
}

int TCanvas::TextWidth(TTextView Text) const {
  if (Text.IsEmpty()) return 0;
  std::int64_t Width64 = 0;
  if (Text.Form == TTextForm::Utf8) {
    const auto* Byte = reinterpret_cast<const unsigned char*>(Text.Data);
    const auto* Last = Byte + Text.Units;
    while (Byte != Last) {
      char16_t Unit = *Byte;
      if (Unit < 0x80) {
        ++Byte;
      } else if (Unit >= 0xC2 && Unit <= 0xC5 && Last - Byte >= 2) {
        // Two-byte forms up to U+017F; valid UTF-8 is guaranteed by the text's owner.
        Unit = static_cast<char16_t>(((Unit & 0x1F) << 6) | (Byte[1] & 0x3F));
        Byte += 2;
      } else {
        return MeasureFully(Text);
      }
      const std::int32_t Step = Advance(Unit);
      if (Step < 0) return MeasureFully(Text);
      Width64 += Step;
    }
  } else {
    for (const char16_t Unit : Text.Utf16()) {
      const std::int32_t Step = Unit < CachedLimit ? Advance(Unit) : Uncached;
      if (Step < 0) return MeasureFully(Text);
      Width64 += Step;
    }
  }
  return FromFixed(Width64);
}

int TCanvas::MeasureFully(TTextView Text) const {
  const QString String = Text.ToString();
  const auto Found = Measured.constFind(String);
  if (Found != Measured.constEnd()) return *Found;
  const int Width =
      static_cast<int>(std::ceil(QFontMetricsF(CurrentFont).horizontalAdvance(String)));
  if (Measured.size() >= MeasuredLimit) Measured.clear();
  Measured.insert(String, Width);
  return Width;
}
