#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTextLayout>
#include <bitset>
#include <cmath>

#include "tests/TestFiles.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

// The measurement every path must agree with: the advance of the text as Qt lays it out to
// draw it on one line, rounded up.
int FullWidth(const QFont& Font, const QString& Text) {
  QTextLayout Layout(Text, Font);
  QTextOption Option;
  Option.setWrapMode(QTextOption::NoWrap);
  Layout.setTextOption(Option);
  Layout.beginLayout();
  QTextLine Line = Layout.createLine();
  Line.setNumColumns(static_cast<int>(Text.size()));
  Layout.endLayout();
  return static_cast<int>(std::ceil(Line.horizontalAdvance()));
}

TTextView Utf8View(const QByteArray& Utf8) {
  return {Utf8.constData(), static_cast<std::size_t>(Utf8.size()), TTextForm::Utf8};
}

QFont GridFont() {
  QFont Font(QStringLiteral("Tahoma"));
  Font.setPixelSize(11);
  return Font;
}

class CanvasWidth : public testing::TestWithParam<QString> {};

// Cached advances must add up to exactly what full shaping gives, for stored UTF-8 cells and
// for text the grid holds in UTF-16 alike.
TEST_P(CanvasWidth, EqualsTheFullyShapedWidth) {
  TStringGrid Grid;
  Grid.setFont(GridFont());
  const QFont& Font = Grid.Canvas().Font();
  const QString& Text = GetParam();
  const QByteArray Utf8 = Text.toUtf8();
  EXPECT_EQ(Grid.Canvas().TextWidth(Text), FullWidth(Font, Text));
  EXPECT_EQ(Grid.Canvas().TextWidth(TTextView{
                Utf8.constData(), static_cast<std::size_t>(Utf8.size()), TTextForm::Utf8}),
            FullWidth(Font, Text));
}

// Quotes inside a stored cell are left out of its width without building the text anew.
TEST_P(CanvasWidth, LeavesOutTheUnitLeftOut) {
  TStringGrid Grid;
  Grid.setFont(GridFont());
  const QString& Text = GetParam();
  QString Quoted = Text;
  Quoted.insert(Quoted.size() / 2, u'"');
  Quoted = QStringLiteral("\"") + Quoted + QStringLiteral("\"\"");
  const QByteArray Utf8 = Quoted.toUtf8();
  const int Expected = FullWidth(Grid.Canvas().Font(), Text);
  EXPECT_EQ(Grid.Canvas().TextWidthLeavingOut(TTextView::Of(Quoted), u'"'), Expected);
  EXPECT_EQ(Grid.Canvas().TextWidthLeavingOut(
                TTextView{Utf8.constData(), static_cast<std::size_t>(Utf8.size()), TTextForm::Utf8},
                u'"'),
            Expected);
}

// Any unit may be the one left out, not only ASCII: it is compared as a character in either
// form, so that a UTF-8 byte that equals its value (é is E9, the lead byte of U+9650) is not
// taken for it.
TEST(Canvas, LeavesOutAnyUnitInEitherForm) {
  TStringGrid Grid;
  Grid.setFont(GridFont());
  const TCanvas& Canvas = Grid.Canvas();
  const QString Text = u"\"é\" 限 Ωé € x\""_qs;
  for (const char16_t LeftOut : {u'"', u'é', u'限', u'€', u'Ω', u'x'}) {
    const QString Expected = QString(Text).remove(QChar(LeftOut));
    const QByteArray Utf8 = Text.toUtf8();
    EXPECT_EQ(Canvas.TextWidthLeavingOut(TTextView::Of(Text), LeftOut),
              FullWidth(Canvas.Font(), Expected))
        << Expected.toStdString();
    EXPECT_EQ(Canvas.TextWidthLeavingOut(Utf8View(Utf8), LeftOut),
              FullWidth(Canvas.Font(), Expected))
        << Expected.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CanvasWidth,
    testing::Values(u"AVATAR To WA Yo LT"_qs,   // kerning pairs
                    u"office fifty waffle"_qs,  // ligature pairs
                    u"WWWWWW"_qs, u"iiii llll"_qs, u"  padded  "_qs,
                    u"Zoë Ñandú Łódź œuvre ß"_qs,          // Latin-1 and Latin Extended-A
                    u"e\u0301 a\u0308 n\u0303"_qs,         // combining marks
                    u"\U0001F600 \U0001D49C x"_qs,         // surrogate pairs
                    u"שלום עולם"_qs, u"مرحبا بالعالم"_qs,  // right to left
                    u"नमस्ते दुनिया"_qs, u"தமிழ்"_qs,          // Indic
                    u"a\tb"_qs, u"soft\u00ADhyphen"_qs, u"ctrl\u0001\u0085"_qs, u"\uFEFFmark"_qs,
                    u"€ 1,234.56"_qs, u"mixed Zoë שלום 5"_qs,
                    // letters the grid's font lacks, with spaces and punctuation among them
                    u"ひらがな カタカナ、漢字。 1"_qs, u"한국어 텍스트 2"_qs,
                    u"Съешь же ещё этих мягких французских булок, да выпей чаю."_qs));

// Every pair of characters the fast path may take measures as the pair shaped together.
TEST(Canvas, CachedCharactersAddUpPairwise) {
  TStringGrid Grid;
  Grid.setFont(GridFont());
  QString Cached;
  for (char16_t Unit = 0x20; Unit < 0x180; ++Unit)
    if (Unit < 0x7F || (Unit >= 0xA0 && Unit != 0xAD)) Cached += QChar(Unit);
  int Mismatches = 0;
  for (const QChar First : Cached)
    for (const QChar Second : Cached) {
      const QString Pair = QString(First) + Second + Second + First;
      if (Grid.Canvas().TextWidth(Pair) != FullWidth(Grid.Canvas().Font(), Pair)) ++Mismatches;
    }
  EXPECT_EQ(Mismatches, 0);
}

// Every character of the Basic Multilingual Plane, cached or not, measures as Qt's measurement
// in full does among Latin neighbours, among its own kind, and among letters of scripts that
// may take another font (DejaVu has no CJK, so the test's font set falls back or draws boxes
// for them). A character of no script of its own (a space, a digit, punctuation) is laid out
// with the letters before it, in the font Qt picks for their script, so it stands after letters
// of several scripts. Qt's layout differs from that measurement on a few characters that are
// never cached (line separators, C1 controls), so this compares with the measurement. In the
// grid's font, and in a face that lacks symbols of Latin-1 (½) and whole scripts (Cyrillic),
// as the face Qt falls back to under Wine does: the same face.
class EveryCharacter : public testing::TestWithParam<QString> {};

TEST_P(EveryCharacter, MeasuresAsLaidOutAmongAnyNeighbours) {
  TStringGrid Grid;
  QFont Font = GridFont();
  Font.setFamily(GetParam());
  Grid.setFont(Font);
  const TCanvas& Canvas = Grid.Canvas();
  QStringList Mismatches;
  for (char32_t Char = 0x20; Char <= 0xFFFF; ++Char) {
    if (Char >= 0xD800 && Char <= 0xDFFF) continue;
    const QChar Unit(static_cast<char16_t>(Char));
    for (const QString& Text : {u"x"_qs + Unit + u"x"_qs, u"Ωя"_qs + Unit + Unit + u"中"_qs + Unit +
                                                              u"あ"_qs + Unit + u"한"_qs + Unit}) {
      const int Expected =
          static_cast<int>(std::ceil(QFontMetricsF(Canvas.Font()).horizontalAdvance(Text)));
      if (Canvas.TextWidth(Text) != Expected ||
          Canvas.TextWidth(Utf8View(Text.toUtf8())) != Expected)
        Mismatches << QString::number(Char, 16);
    }
  }
  EXPECT_TRUE(Mismatches.isEmpty()) << Mismatches.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faces, EveryCharacter,
                         testing::Values(u"Tahoma"_qs, u"DejaVu Math TeX Gyre"_qs));

// Letters of scripts that do not shape, held by the font or by a fallback (CJK), and symbols
// the font holds, are summed from cached advances once loaded; shaping scripts,
// combining marks and characters no font in the set holds are measured in full. (Which
// characters a font holds differs between systems; these are held on both.)
TEST(Canvas, SimpleScriptsAreSummedFromCachedAdvances) {
  TStringGrid Grid;
  Grid.setFont(GridFont());
  const TCanvas& Canvas = Grid.Canvas();
  const struct {
    QString Text;
    bool Cached;
  } Cases[] = {{u"Ελληνικά Дмитрий"_qs, true},
               {u"— € ‰ ‘quoted’"_qs, true},
               {u"مرحبا"_qs, false},
               {u"नमस्ते"_qs, false},
               {u"中文 あ"_qs, true},
               {u"\u1C90\u3400"_qs, false},
               {u"é"_qs, false}};
  for (const auto& Case : Cases) {
    const QByteArray Utf8 = Case.Text.toUtf8();
    Canvas.TextWidth(Case.Text);  // loads the characters the text needs
    const TAdvanceWidths Cached = Canvas.AdvanceWidths(std::nullopt);
    for (const TTextView View : {TTextView::Of(Case.Text), Utf8View(Utf8)}) {
      const TCachedWidth Width = Cached.Width(View);
      EXPECT_NE(Width.Kind, TCachedWidth::TKind::CharMissing) << Case.Text.toStdString();
      EXPECT_EQ(Width.Kind == TCachedWidth::TKind::Width, Case.Cached) << Case.Text.toStdString();
      if (Case.Cached) {
        EXPECT_EQ(Width.Pixels, FullWidth(Canvas.Font(), Case.Text));
      }
    }
  }
}

// A text with characters whose advances are not loaded names them all, in either form, so that
// fitting loads them in one round rather than one a round.
TEST(Canvas, NamesEveryCharacterNotLoaded) {
  const TCanvas Canvas(GridFont());
  const QString Text = u"a Ωμ é 中文 Ωx"_qs;
  const QByteArray Utf8 = Text.toUtf8();
  const auto Named = [](const TAdvanceWidths& Widths, TTextView View) {
    std::bitset<0x10000> Missing;
    Widths.NoteMissing(View, Missing);
    std::u16string Chars;
    for (std::size_t Char = 0; Char < Missing.size(); ++Char)
      if (Missing.test(Char)) Chars += static_cast<char16_t>(Char);
    return Chars;
  };
  for (const TTextView View : {TTextView::Of(Text), Utf8View(Utf8)}) {
    const TAdvanceWidths Fresh = Canvas.AdvanceWidths(std::nullopt);
    EXPECT_EQ(Fresh.Width(View).Kind, TCachedWidth::TKind::CharMissing);
    EXPECT_EQ(Named(Fresh, View), u"Ωμ中文");
  }
  Canvas.LoadChars({u'Ω', u'μ', u'中', u'文'});
  EXPECT_EQ(Named(Canvas.AdvanceWidths(std::nullopt), TTextView::Of(Text)), u"");
}

// A text is measured as a cell shows it: no wider than the widest column, whatever its length
// or script; a long text that must be shaped is laid out in pieces that add up to the whole.
TEST(Canvas, LongTextsStopAtTheWidestColumn) {
  TStringGrid Grid;
  Grid.setFont(GridFont());
  const TCanvas& Canvas = Grid.Canvas();
  const QString Shaped = QString(u"नमस्ते दुनिया "_qs).repeated(2000);
  const struct {
    const char* Name;
    QString Text;
    int Expected;
  } Cases[] = {
      {"within the limit", QString(50'000, u'W'), FullWidth(Canvas.Font(), QString(50'000, u'W'))},
      {"past the limit", QString(2'000'000, u'W'), TCanvas::WidthLimit},
      {"past the limit, beyond ASCII", QString(2'000'000, u'Ω'), TCanvas::WidthLimit},
      {"shaped, in pieces", Shaped, FullWidth(Canvas.Font(), Shaped)},
      {"shaped, past the limit", Shaped.repeated(40), TCanvas::WidthLimit},
  };
  for (const auto& Case : Cases) {
    const QByteArray Utf8 = Case.Text.toUtf8();
    EXPECT_NEAR(Canvas.TextWidth(Case.Text), Case.Expected, 1) << Case.Name;
    EXPECT_NEAR(Canvas.TextWidth(Utf8View(Utf8)), Case.Expected, 1) << Case.Name;
  }
}

TEST(Canvas, EmptyTextIsZeroWide) {
  TStringGrid Grid;
  EXPECT_EQ(Grid.Canvas().TextWidth(QString()), 0);
  EXPECT_EQ(Grid.Canvas().TextWidth(TTextView{}), 0);
}

TEST(Canvas, FollowsTheGridsFont) {
  TStringGrid Grid;
  QFont Small = GridFont();
  Grid.setFont(Small);
  const int Before = Grid.Canvas().TextWidth(QStringLiteral("Fill Grid"));
  QFont Large = Small;
  Large.setPixelSize(22);
  Grid.setFont(Large);
  EXPECT_GT(Grid.Canvas().TextWidth(QStringLiteral("Fill Grid")), Before);
  EXPECT_EQ(Grid.Canvas().Font().pixelSize(), 22);
}

}  // namespace
