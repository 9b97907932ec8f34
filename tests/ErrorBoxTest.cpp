#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include "tests/TestFiles.h"
#include "toolkit/widgets/ErrorBox.h"

namespace {

struct TBreakCase {
  const char* Name;
  QString Text;
  const char* FitsOnALine;  // the text whose width is the limit
  QString Expected;
  friend void PrintTo(const TBreakCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class LineBreaks : public testing::TestWithParam<TBreakCase> {};

TEST_P(LineBreaks, FallOnlyWhereALineWouldBeTooWide) {
  const QFontMetricsF Metrics{QFont()};
  const TBreakCase& Case = GetParam();
  EXPECT_EQ(BreakLines(Case.Text, Metrics, Metrics.horizontalAdvance(Case.FitsOnALine)),
            Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreaks,
    testing::Values(
        TBreakCase{"FitsWhole", "Cannot open file \"/a/b.csv\". Gone.",
                   "Cannot open file \"/a/b.csv\". Gone.", "Cannot open file \"/a/b.csv\". Gone."},
        TBreakCase{"AtSpaces", "one two three four", "one two thr", "one two\nthree four"},
        TBreakCase{"AfterPathSeparators", "\"/home/user/data/zelk.csv\" gone", "\"/home/user/da",
                   "\"/home/user/\ndata/zelk.csv\"\ngone"},
        TBreakCase{"AfterWindowsSeparators", "C:\\Users\\Ann\\zelk.csv", "C:\\Users\\Ann\\z",
                   "C:\\Users\\Ann\\\nzelk.csv"},
        TBreakCase{"InsideAWordWithNoOtherPlace", "abcdefghij", "abcd", "abcd\nefgh\nij"},
        TBreakCase{"KeepsItsOwnBreaks", "first line\nsecond", "first line", "first line\nsecond"}),
    [](const testing::TestParamInfo<TBreakCase>& Info) { return Info.param.Name; });

// Shows a box on Screen as the report does, but not modally, and hands it to Check once shown.
template <typename Checker>
void ShowBox(const QString& Text, QScreen* Screen, Checker Check) {
  // The box opens over its owner.
  QWidget Owner;
  Owner.setScreen(Screen);
  Owner.move(Screen->geometry().topLeft());
  Owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
  TErrorBox Box(QStringLiteral("Caption"), Text, &Owner);
  Box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Box));
  // Later layout requests keep the box as it was shown: every one of them is handled first.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(Box.screen(), Screen);
  Check(Box, *Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
}

// On every screen the tests have: the first, a wide one and a tiny one.
TEST(ErrorBox, GrowsWithItsMessageUpToHalfTheScreen) {
  for (QScreen* Screen : QGuiApplication::screens()) {
    SCOPED_TRACE(Screen->name().toStdString());
    // A message just under half the screen wide.
    const QFontMetricsF Metrics(QFont{});
    const qreal Half = Screen->availableGeometry().width() / 2.0;
    QString Text = QStringLiteral("Cannot open file \"");
    while (Metrics.horizontalAdvance(Text + "folder/zelk.csv\". No such file or directory.") < Half)
      Text += QStringLiteral("folder/");
    Text.chop(7);
    Text += QStringLiteral("zelk.csv\". No such file or directory.");
    ShowBox(Text, Screen, [&](const TErrorBox& Box, const QLabel& Label) {
      EXPECT_EQ(Label.text(), Text);
      EXPECT_GE(Label.width(), Metrics.horizontalAdvance(Text));
      EXPECT_LE(Box.width(), Screen->availableGeometry().width());
    });
    // Twice as long breaks, at path separators and spaces.
    const QString Long = Text + " " + Text;
    ShowBox(Long, Screen, [&](const TErrorBox&, const QLabel& Label) {
      const QStringList Lines = Label.text().split(u'\n');
      EXPECT_GT(Lines.size(), 1);
      for (const QString& Line : Lines) {
        EXPECT_LE(Metrics.horizontalAdvance(Line), Half) << Line.toStdString();
        EXPECT_TRUE(Long.contains(Line)) << Line.toStdString();
      }
    });
  }
}

// Desktop styles that put icons on dialog buttons, as some Linux desktops' do.
class TButtonIconStyle : public QProxyStyle {
 public:
  TButtonIconStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

TEST(ErrorBox, HasTheStopIconAndOnePlainOkButton) {
  const QString Style = QApplication::style()->name();
  QApplication::setStyle(new TButtonIconStyle);
  ShowBox("Gone.", QGuiApplication::primaryScreen(), [](const TErrorBox& Box, const QLabel&) {
    EXPECT_EQ(Box.icon(), QMessageBox::Critical);
    ASSERT_EQ(Box.buttons().size(), 1);
    EXPECT_EQ(Box.standardButton(Box.buttons().front()), QMessageBox::Ok);
    EXPECT_TRUE(Box.buttons().front()->icon().isNull());
  });
  QApplication::setStyle(Style);
}

}  // namespace
