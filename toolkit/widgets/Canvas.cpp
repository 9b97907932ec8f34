#include "toolkit/widgets/Canvas.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "toolkit/text/Room.h"

namespace {

// Measuring text that is not plain Latin shapes it in full; the results are kept, up to a
// bound, because data columns repeat their values.
constexpr std::size_t MeasuredLimit = 1 << 16;
// Only texts up to this long are kept: values that repeat are short, and a bound on the key
// is a bound on the memory.
constexpr std::size_t MeasuredKeyLimit = 256;

// Qt lays text out in 26.6 fixed point, which a long enough text overflows: longer texts are
// measured in pieces, each cut after a space where one is near, so that no shaped cluster or
// word is cut in two, or else between two characters; the sum stops at the widest a cell
// shows. A piece is far wider than any screen, so the few pixels a cut may shift never show.
constexpr qsizetype PieceUnits = 1 << 16;
// What Qt's layout of a piece takes in memory at its peak, a unit at a time, with room to spare
// (measured: up to 70 bytes a unit, for tabs and CJK), asked for before Qt is given the piece.
constexpr std::size_t LayoutBytesPerUnit = 128;

int LayOutWidth(const QFontMetricsF& Metrics, const QString& Text) {
  qreal Width = 0;
  for (qsizetype At = 0; At < Text.size() && Width <= TCanvas::WidthLimit;) {
    qsizetype End = std::min(At + PieceUnits, Text.size());
    if (End < Text.size()) {
      const qsizetype Space = QStringView(Text).sliced(At, End - At).lastIndexOf(u' ');
      if (Space > PieceUnits / 2)
        End = At + Space + 1;
      else if (Text[End - 1].isHighSurrogate())
        --End;
    }
    EnsureRoom(static_cast<std::size_t>(End - At) * LayoutBytesPerUnit);
    Width += Metrics.horizontalAdvance(QStringView(Text).sliced(At, End - At).toString());
    At = End;
  }
  return static_cast<int>(std::min<qreal>(std::ceil(Width), TCanvas::WidthLimit));
}

// The font by itself, without the fonts Qt takes for the characters it lacks.
QFont Alone(const QFont& Font) {
  QFont Result = Font;
  Result.setStyleStrategy(
      static_cast<QFont::StyleStrategy>(Font.styleStrategy() | QFont::NoFontMerging));
  return Result;
}

// A character of no script of its own (a space, a digit, punctuation, a symbol) is laid out
// with its neighbours' script, and where the font lacks it, in the font Qt takes for that
// script, which differs between scripts: it measures alike wherever it stands only if the font
// itself holds it.
bool MeasuresAlikeAnywhere(char32_t Char, const QFontMetricsF& AloneMetrics) {
  return QChar::script(Char) != QChar::Script_Common || AloneMetrics.inFontUcs4(Char);
}

bool MayCache(char16_t Unit, const QFontMetricsF& AloneMetrics) {
  // Controls, tab and the soft hyphen do not advance by a fixed amount.
  return ((Unit >= 0x20 && Unit < 0x7F) || (Unit >= 0xA0 && Unit != 0xAD)) &&
         MeasuresAlikeAnywhere(Unit, AloneMetrics);
}

// The scripts whose letters take the same width wherever they stand: none of them joins,
// reorders or stacks its letters.
bool IsSimpleScript(QChar::Script Script) {
  switch (Script) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Hangul:
      return true;
    default:
      return false;
  }
}

bool IsConjoiningJamo(char32_t Char) {
  return (Char >= 0x1100 && Char <= 0x11FF) || (Char >= 0xA960 && Char <= 0xA97F) ||
         (Char >= 0xD7B0 && Char <= 0xD7FF);
}

// Whether Char beyond Latin-1 and Latin Extended-A measures the same alone as among any
// neighbours. Merged is the font with its fallbacks, AloneMetrics the font by itself. A
// character of a simple script may come from a fallback font, which is chosen by its script; a
// symbol shared by all scripts must come from the font itself (MeasuresAlikeAnywhere).
bool MayCacheBeyondLatin(char32_t Char, const QFontMetricsF& Merged,
                         const QFontMetricsF& AloneMetrics) {
  const QChar Unit(static_cast<char16_t>(Char));
  switch (Unit.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Separator_Space:
      break;
    default:
      return false;  // marks, controls, format characters, surrogates, unassigned
  }
  if (Unit.direction() != QChar::DirL && Unit.direction() != QChar::DirON &&
      Unit.direction() != QChar::DirEN && Unit.direction() != QChar::DirET &&
      Unit.direction() != QChar::DirES && Unit.direction() != QChar::DirCS &&
      Unit.direction() != QChar::DirWS)
    return false;
  // Qt lays out an inline object where the object replacement character stands.
  if (IsConjoiningJamo(Char) || Char == QChar::ObjectReplacementCharacter) return false;
  if (IsSimpleScript(Unit.script())) return Merged.inFontUcs4(Char);
  return Unit.script() == QChar::Script_Common && MeasuresAlikeAnywhere(Char, AloneMetrics);
}

// Char's advance in 1/64 pixel, or Uncached when it is not a whole number of them, which
// would not add up exactly, or is too wide to be summed with others.
std::int32_t FixedAdvance(const QFontMetricsF& Metrics, char32_t Char) {
  const qreal In64 = Metrics.horizontalAdvance(QChar(static_cast<char16_t>(Char))) * 64;
  return In64 >= 0 && In64 == std::round(In64) && In64 < TAdvanceWidths::MaxAdvance
             ? static_cast<std::int32_t>(In64)
             : -1;
}

}  // namespace

TAdvanceWidths::TAdvanceWidths(const QFont& Font) {
  static_assert(AsciiRunLimit * std::uint64_t{MaxAdvance} <= ~std::uint64_t{0} >> UncachedBits,
                "a run's sum of advances runs into the count of uncached characters");
  const QFontMetricsF Metrics(Font), AloneMetrics(Alone(Font));
  for (char16_t Unit = 0; Unit < CachedLimit; ++Unit)
    Advances[Unit] = MayCache(Unit, AloneMetrics) ? FixedAdvance(Metrics, Unit) : Uncached;
  // Characters from U+0180 on count as uncached until they are loaded.
  CharTerms.Of.fill(1);
  CharTerms.Of[TUnitTerms::Nothing] = 0;
  for (std::size_t Char = 0; Char < CachedLimit; ++Char)
    CharTerms.Of[Char] = TermOf(Advances[Char]);
  DigitsAreAlike = Advances[u'0'] != Uncached &&
                   std::all_of(Advances.begin() + u'0', Advances.begin() + u'9' + 1,
                               [&](std::int32_t Advance) { return Advance == Advances[u'0']; });
}

TAdvanceWidths TAdvanceWidths::LeavingOut(char16_t Unit) const {
  TAdvanceWidths Result = *this;
  Result.LeftOut = Unit;
  if (Unit < TUnitTerms::Beyond)
    Result.CharTerms.Of[Unit] = 0;
  else if (Pages[Unit >> 8])
    Result.TakePage(Unit >> 8, Pages[Unit >> 8]);  // its terms again, less the unit
  if (Unit >= u'0' && Unit <= u'9') Result.DigitsAreAlike = false;
  return Result;
}

std::size_t TAdvanceWidths::MostUnitsWithin(char16_t Low, char16_t High, int Pixels,
                                            std::size_t Enough) const noexcept {
  if (Low < 0x20 || High > 0x7E || Low > High || Pixels <= 0) return 0;
  std::int32_t Widest = 0;
  for (char16_t Unit = Low; Unit <= High; ++Unit) {
    if (Advances[Unit] == Uncached) return 0;
    Widest = std::max(Widest, Advances[Unit]);
  }
  // A sum of at most Pixels * 64 rounds up to at most Pixels.
  if (Widest == 0) return Enough;
  return std::min<std::size_t>(Enough,
                               static_cast<std::size_t>(std::int64_t{Pixels} * 64 / Widest));
}

TCachedWidth TAdvanceWidths::GeneralWidth(TTextView Text) const noexcept {
  // Past this sum the width is the limit, whatever follows.
  constexpr std::int64_t Enough = std::int64_t{TCanvas::WidthLimit} * 64;
  std::int64_t Width64 = 0;
  // Adds Char's advance; false, with Stop set, when it cannot be summed.
  TCachedWidth Stop;
  const auto Add = [&](char32_t Char) {
    std::int32_t Step = 0;
    if (Char < CachedLimit) {
      Step = Advances[Char];
    } else if (Char > 0xFFFF) {
      Step = Uncached;
    } else if (const TPage* Page = Pages[Char >> 8].get();
               Page && (*Page)[Char & 0xFF] != Unknown) {
      Step = (*Page)[Char & 0xFF];
    } else {
      Stop = TCachedWidth::Missing(static_cast<char16_t>(Char));
      return false;
    }
    if (Step == Uncached) {
      Stop = TCachedWidth::InFull();
      return false;
    }
    Width64 += Step;
    return true;
  };
  if (Text.Form == TTextForm::Utf8) {
    // The text's owner guarantees valid UTF-8.
    const auto* Byte = static_cast<const unsigned char*>(Text.Data);
    const auto* const Last = Byte + Text.Units;
    while (Byte != Last && Width64 <= Enough) {
      const unsigned Lead = *Byte;
      char32_t Char = 0;
      if (Lead < 0x80) {
        Char = Lead;
        ++Byte;
      } else if (Lead < 0xE0 && Last - Byte >= 2) {
        Char = ((Lead & 0x1Fu) << 6) | (Byte[1] & 0x3Fu);
        Byte += 2;
      } else if (Lead < 0xF0 && Last - Byte >= 3) {
        Char = ((Lead & 0x0Fu) << 12) | ((Byte[1] & 0x3Fu) << 6) | (Byte[2] & 0x3Fu);
        Byte += 3;
      } else {
        return TCachedWidth::InFull();  // beyond the Basic Multilingual Plane
      }
      // The unit left out is a character of the text, compared as one whatever its form.
      if (static_cast<int>(Char) != LeftOut && !Add(Char)) return Stop;
    }
    return TCachedWidth::Of(FromFixed(Width64));
  }
  for (const char16_t Unit : Text.Utf16()) {
    if (Width64 > Enough) break;
    if (static_cast<int>(Unit) != LeftOut && !Add(Unit)) return Stop;
  }
  return TCachedWidth::Of(FromFixed(Width64));
}

void TAdvanceWidths::NoteMissing(TTextView Text, std::bitset<0x10000>& Missing) const noexcept {
  const auto Note = [&](char32_t Char) {
    if (Char < CachedLimit || Char > 0xFFFF) return;
    const TPage* Page = Pages[Char >> 8].get();
    if (!Page || (*Page)[Char & 0xFF] == Unknown) Missing.set(Char);
  };
  Text = Text.Prefix(TCanvas::ShownUnits);
  if (Text.Form == TTextForm::Utf16) {
    for (const char16_t Unit : Text.Utf16())
      Note(Unit);
    return;
  }
  // Valid UTF-8: a character's bits are its lead's low bits and six from each byte after.
  char32_t Char = 0;
  for (const char Byte : Text.Utf8()) {
    const auto Value = static_cast<unsigned char>(Byte);
    if ((Value & 0xC0) == 0x80) {
      Char = (Char << 6) | (Value & 0x3Fu);
      continue;
    }
    Note(Char);
    Char = Value < 0x80 ? Value : Value < 0xE0 ? Value & 0x1Fu : Value & 0x0Fu;
  }
  Note(Char);
}

std::vector<int> TAdvanceWidths::LoadChars(const std::vector<char16_t>& Chars, const QFont& Font) {
  const QFontMetricsF Merged(Font), AloneMetrics(Alone(Font));
  std::vector<int> Changed;
  std::shared_ptr<TPage> Loading;  // a fresh copy of the page being filled
  int LoadingPage = -1;
  const auto Finish = [&] {
    if (!Loading) return;
    TakePage(LoadingPage, std::move(Loading));
    Changed.push_back(LoadingPage);
  };
  std::vector<char16_t> Sorted = Chars;
  std::sort(Sorted.begin(), Sorted.end());
  for (const char16_t Char : Sorted) {
    if (Char < CachedLimit) continue;
    const int Page = Char >> 8;
    if (Page != LoadingPage) {
      Finish();
      LoadingPage = Page;
      Loading = std::make_shared<TPage>();
      if (const TPage* Had = Pages[static_cast<std::size_t>(Page)].get())
        *Loading = *Had;
      else
        Loading->fill(Unknown);
    }
    std::int32_t& Advance = (*Loading)[Char & 0xFF];
    if (Advance == Unknown)
      Advance =
          MayCacheBeyondLatin(Char, Merged, AloneMetrics) ? FixedAdvance(Merged, Char) : Uncached;
  }
  Finish();
  return Changed;
}

void TAdvanceWidths::TakePage(int Page, std::shared_ptr<const TPage> Loaded) {
  const auto Index = static_cast<std::size_t>(Page);
  const std::size_t First = Index * 256;
  if (First >= TUnitTerms::Beyond) {
    TermPages[Index] = TermPage(Page, *Loaded);
    CharTerms.Pages[Index] = TermPages[Index].get();
  } else {
    for (std::size_t Char = std::max<std::size_t>(First, CachedLimit); Char < First + 256; ++Char)
      if (static_cast<int>(Char) != LeftOut) CharTerms.Of[Char] = TermOf((*Loaded)[Char - First]);
  }
  Pages[Index] = std::move(Loaded);
}

std::shared_ptr<const TUnitTerms::TPage> TAdvanceWidths::TermPage(int Page,
                                                                  const TPage& Loaded) const {
  auto Terms = std::make_shared<TUnitTerms::TPage>();
  for (std::size_t Index = 0; Index < Terms->size(); ++Index)
    (*Terms)[Index] = Page * 256 + static_cast<int>(Index) == LeftOut ? 0 : TermOf(Loaded[Index]);
  return Terms;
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

void TCanvas::LoadChars(const std::vector<char16_t>& Chars) const {
  if (!Plain) Plain.emplace(CurrentFont);
  for (const int Page : Plain->LoadChars(Chars, CurrentFont))
    if (PlainLeavingOut)
      PlainLeavingOut->TakePage(Page, Plain->Pages[static_cast<std::size_t>(Page)]);
}

const TAdvanceWidths& TCanvas::MakeWidths(int LeftOut) const {
  if (!Plain) Plain.emplace(CurrentFont);
  if (LeftOut < 0) return *Plain;
  PlainLeavingOut = Plain->LeavingOut(static_cast<char16_t>(LeftOut));
  return *PlainLeavingOut;
}

int TCanvas::MeasureFully(TTextView Text, int LeftOut) const {
  // Kept by the units as they are held, with the unit left out and their form, so that a value
  // measured before is found again without building its text.
  const bool Keep = Text.Units <= MeasuredKeyLimit;
  if (Keep) {
    const std::size_t Bytes = Text.Units * (Text.Form == TTextForm::Utf8 ? 1 : 2);
    MeasuredKey.assign({static_cast<char>(Text.Form), static_cast<char>(LeftOut & 0xFF),
                        static_cast<char>((LeftOut >> 8) & 0xFF)});
    MeasuredKey.append(static_cast<const char*>(Text.Data), Bytes);
    const auto Found = Measured.find(MeasuredKey);
    if (Found != Measured.end()) return Found->second;
  }
  QString String = Text.Prefix(ShownUnits).ToString();
  if (LeftOut >= 0) String.remove(QChar(static_cast<char16_t>(LeftOut)));
  const int Width = LayOutWidth(QFontMetricsF(CurrentFont), String);
  if (Keep) {
    if (Measured.size() >= MeasuredLimit) Measured.clear();
    Measured.emplace(MeasuredKey, Width);
  }
  return Width;
}
