#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>

#include "tests/TestFiles.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

// The measurement a fast path must agree with: the text shaped in full.
int FullWidth(const QFont& Font, const QString& Text) {
  return static_cast<int>(std::ceil(QFontMetricsF(Font).horizontalAdvance(Text)));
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
                    u"€ 1,234.56"_qs, u"mixed Zoë שלום 5"_qs));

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
