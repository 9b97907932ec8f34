#include "toolkit/widgets/Canvas.h"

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

TAdvanceWidths::TAdvanceWidths(const QFont& Font) {
  const QFontMetricsF Metrics(Font);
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
}

TAdvanceWidths TAdvanceWidths::LeavingOut(char16_t Unit) const noexcept {
  TAdvanceWidths Result = *this;
  Result.LeftOut = Unit;
  if (Unit < Ascii.size()) Result.Ascii[Unit] = 0;
  return Result;
}

int TAdvanceWidths::GeneralWidth(TTextView Text) const noexcept {
  std::int64_t Width64 = 0;
  if (Text.Form == TTextForm::Utf8) {
    const auto* Byte = static_cast<const unsigned char*>(Text.Data);
    const auto* const Last = Byte + Text.Units;
    std::int32_t Flags = 0;  // negative once an uncached character was added
    while (Byte != Last) {
      const unsigned Lead = *Byte;
      std::int32_t Step;
      if (static_cast<int>(Lead) == LeftOut) {
        Step = 0;
        ++Byte;
      } else if (Lead < 0x80) {
        Step = Advances[Lead];
        ++Byte;
      } else if (Lead - 0xC2u <= 0xC5u - 0xC2u && Last - Byte >= 2) {
        // Two-byte forms up to U+017F; the text's owner guarantees valid UTF-8.
        Step = Advances[((Lead & 0x1F) << 6) | (Byte[1] & 0x3F)];
        Byte += 2;
      } else {
        return -1;
      }
      Flags |= Step;
      Width64 += Step;
    }
    return Flags < 0 ? -1 : FromFixed(Width64);
  }
  for (const char16_t Unit : Text.Utf16()) {
    const std::int32_t Step = static_cast<int>(Unit) == LeftOut ? 0
                              : Unit < CachedLimit              ? Advances[Unit]
                                                                : Uncached;
    if (Step < 0) return -1;
    Width64 += Step;
  }
  return FromFixed(Width64);
}

void TCanvas::SetFont(const QFont& Font) {
  if (Font == CurrentFont) return;
  CurrentFont = Font;
  Plain.reset();
  PlainLeavingOut.reset();
  Measured.clear();
}

int TCanvas::TextWidth(const QString& Text) const {
  return TextWidth(TTextView::Of(Text));
}

TAdvanceWidths TCanvas::AdvanceWidths(std::optional<char16_t> LeftOut) const {
  return Widths(LeftOut ? int{*LeftOut} : -1);
}

const TAdvanceWidths& TCanvas::MakeWidths(int LeftOut) const {
  if (!Plain) Plain.emplace(CurrentFont);
  if (LeftOut < 0) return *Plain;
  PlainLeavingOut = Plain->LeavingOut(static_cast<char16_t>(LeftOut));
  return *PlainLeavingOut;
}

int TCanvas::MeasureFully(TTextView Text, int LeftOut) const {
  QString String = Text.ToString();
  if (LeftOut >= 0) String.remove(QChar(static_cast<char16_t>(LeftOut)));
  const auto Found = Measured.constFind(String);
  if (Found != Measured.constEnd()) return *Found;
  const int Width =
      static_cast<int>(std::ceil(QFontMetricsF(CurrentFont).horizontalAdvance(String)));
  if (Measured.size() >= MeasuredLimit) Measured.clear();
  Measured.insert(String, Width);
  return Width;
}
