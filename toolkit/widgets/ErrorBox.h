#pragma once

#include <QFontMetricsF>
#include <QMessageBox>
#include <QString>

// The standard error report's box: modal, with the stop icon and one plain OK button. It is as
// wide as its message up to half the screen, and breaks lines only where they would be wider,
// at a space or after a slash or backslash, so that a message with a path reads as one line
// wherever there is room for it.
class TErrorBox : public QMessageBox {
  Q_OBJECT

 public:
  TErrorBox(const QString& Caption, const QString& Text, QWidget* Owner);

 protected:
  void showEvent(QShowEvent* Event) noexcept override;
  bool event(QEvent* Event) noexcept override;

 private:
  void FitToMessage();

  QString Message;
};

// Text with a line break wherever a line would be wider than Width in Metrics: after the last
// space, slash or backslash that fits, or, in a word without either, after its last character
// that fits. Existing line breaks stay; spaces at a break are dropped.
QString BreakLines(const QString& Text, const QFontMetricsF& Metrics, qreal Width);
