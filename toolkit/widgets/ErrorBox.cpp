#include "toolkit/widgets/ErrorBox.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTextBoundaryFinder>

#include "toolkit/widgets/Guard.h"

namespace {

bool BreaksAfter(QChar Unit) {
  return Unit == u' ' || Unit == u'/' || Unit == u'\\';
}

// Appends Word to Lines, cut after the last whole character that fits wherever it is wider.
void AppendWord(QStringList& Lines, QString& Line, const QString& Word,
                const QFontMetricsF& Metrics, qreal Width) {
  if (Metrics.horizontalAdvance(Line + Word) <= Width || Line.isEmpty()) {
    Line += Word;
  } else {
    Lines << Line.trimmed();
    Line = Word;
  }
  while (Metrics.horizontalAdvance(Line.trimmed()) > Width) {
    QTextBoundaryFinder Characters(QTextBoundaryFinder::Grapheme, Line);
    qsizetype Fits = 0;
    for (qsizetype End = Characters.toNextBoundary(); End > 0; End = Characters.toNextBoundary()) {
      if (Metrics.horizontalAdvance(Line.left(End)) > Width) break;
      Fits = End;
    }
    if (Fits == 0) Fits = std::max<qsizetype>(Characters.toNextBoundary(), 1);
    Lines << Line.left(Fits);
    Line = Line.mid(Fits);
  }
}

}  // namespace

QString BreakLines(const QString& Text, const QFontMetricsF& Metrics, qreal Width) {
  QStringList Lines;
  for (const QString& Paragraph : Text.split(u'\n')) {
    QString Line;
    qsizetype Start = 0;
    for (qsizetype At = 0; At < Paragraph.size(); ++At) {
      if (!BreaksAfter(Paragraph[At])) continue;
      AppendWord(Lines, Line, Paragraph.mid(Start, At + 1 - Start), Metrics, Width);
      Start = At + 1;
    }
    if (Start < Paragraph.size()) AppendWord(Lines, Line, Paragraph.mid(Start), Metrics, Width);
    Lines << Line.trimmed();
  }
  return Lines.join(u'\n');
}

TErrorBox::TErrorBox(const QString& Caption, const QString& Text, QWidget* Owner)
    : QMessageBox(QMessageBox::Critical, Caption, Text, QMessageBox::Ok, Owner), Message(Text) {
  // A message cites paths and file text, which must not be read as markup.
  setTextFormat(Qt::PlainText);
}

void TErrorBox::showEvent(QShowEvent* Event) noexcept {
  Guarded([&] {
    // Some desktop styles put icons on dialog buttons; the box's one sign is its stop icon.
    for (QAbstractButton* Button : buttons())
      Button->setIcon(QIcon());
    QMessageBox::showEvent(Event);
    FitToMessage();
  });
}

// Qt sizes the box again at every layout request, wrapping any message wider than 500 pixels
// whatever the screen; the box keeps its own size instead.
bool TErrorBox::event(QEvent* Event) noexcept {
  return Guarded([&] {
    if (Event->type() != QEvent::LayoutRequest) return QMessageBox::event(Event);
    // QMessageBox's own handling of the request is the resizing skipped here.
    const bool Done = QDialog::event(Event);  // NOLINT(bugprone-parent-virtual-call)
    if (isVisible()) FitToMessage();
    return Done;
  });
}

// The message gets its own line breaks, up to half the screen wide, and the box is laid out
// without wrapping.
void TErrorBox::FitToMessage() {
  auto* Label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!Label) return;
  const QScreen* Screen = screen();
  const qreal Width = Screen ? Screen->availableGeometry().width() / 2.0 : 640.0;
  const QString Text = BreakLines(Message, QFontMetricsF(Label->font()), Width);
  if (Label->text() != Text) Label->setText(Text);
  if (Label->wordWrap()) Label->setWordWrap(false);
  layout()->activate();
  setFixedSize(layout()->totalSizeHint());
}