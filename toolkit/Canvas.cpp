#include "toolkit/Canvas.h"

#include <QFontMetricsF>
#include <cmath>
#include <cstring>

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
  HaveAdvances = false;
  Measured.clear();
}

int TCanvas::TextWidth(const QString& Text) const {
  return TextWidth(TTextView::Of(Text));
}

void TCanvas::TakeAdvances() const {
  const QFontMetricsF Metrics(CurrentFont);
  for (char16_t Unit = 0; Unit < CachedLimit; ++Unit) {
    Advances[Unit] = Uncached;
    if (!MayCache(Unit)) continue;
    const qreal In64 = Metrics.horizontalAdvance(QChar(Unit)) * 64;
    // Advances are whole 1/64 pixels; anything else would not add up exactly.
    if (In64 >= 0 && In64 == std::round(In64) && In64 < (1 << 30))
      Advances[Unit] = static_cast<std::int32_t>(In64);
  }
  for (char16_t Unit = 0; Unit < Ascii.size(); ++Unit)
    Ascii[Unit] =
        Advances[Unit] == Uncached ? 1 : static_cast<std::uint64_t>(Advances[Unit]) << UncachedBits;
  HaveAdvances = true;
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
