#include "toolkit/widgets/Form.h"

#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include "toolkit/text/Errors.h"
#include "toolkit/widgets/Guard.h"

TForm::TForm(QWidget* Owner) : QWidget(Owner, Qt::Window) {
  SetColor(QPalette::Button);
}

void TForm::SetFontHeight(int Pixels) {
  if (Pixels <= 0)
    throw EToolkitError(QStringLiteral("Font height must be above 0 (%1)").arg(Pixels));
  QFont Font = font();
  Font.setPixelSize(Pixels);
  setFont(Font);
}

QSize FittedClientSize(const QSize& Designed, const QRect& Available, const QMargins& Frame) {
  const QSize Whole = Designed.grownBy(Frame);
  if (Whole.width() <= Available.width() && Whole.height() <= Available.height()) return Designed;
  return Available.size().shrunkBy(Frame).expandedTo(QSize(0, 0));
}

void TForm::showEvent(QShowEvent* Event) noexcept {
  Guarded([&] {
    if (!Shown && !Event->spontaneous()) FitToScreen();
    QWidget::showEvent(Event);
    // Qt focuses the first control only when the window is activated, which does not happen
    // without a window manager; a form has its focus ready from the start either way.
    if (!Shown && !Event->spontaneous()) {
      Shown = true;
      if (!focusWidget()) focusNextChild();
    }
  });
}

// Sizes are in the display's scaled pixels, so that a scale that makes the designed window
// larger than the screen is seen here. The frame is known once a window has been shown.
void TForm::FitToScreen() {
  const QScreen* Screen = screen();
  if (!Screen) return;
  const QRect Available = Screen->availableGeometry();
  const QMargins Frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QSize Fitted = FittedClientSize(size(), Available, Frame);
  if (Fitted == size()) return;
  resize(Fitted);
  move(Available.topLeft());
}
