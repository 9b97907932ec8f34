#include "toolkit/widgets/Form.h"

#include <QShowEvent>

#include "toolkit/text/Errors.h"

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

void TForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Qt focuses the first control only when the window is activated, which does not happen
  // without a window manager; a form has its focus ready from the start either way.
  if (!Shown && !Event->spontaneous()) {
    Shown = true;
    if (!focusWidget()) focusNextChild();
  }
}
