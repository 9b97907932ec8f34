#include "toolkit/Form.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "toolkit/Application.h"
#include "toolkit/Errors.h"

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

TButton::TButton(QWidget* Parent) : QPushButton(Parent) {
  connect(this, &QAbstractButton::clicked, this, &TButton::Click);
}

void TButton::keyPressEvent(QKeyEvent* Event) {
  const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  if (!Enter || (Event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QPushButton::keyPressEvent(Event);
    return;
  }
  Event->accept();
  // A held key presses once, as a held Space does.
  if (!Event->isAutoRepeat()) click();
}

void TButton::Click() {
  try {
    emit OnClick(this);
  } catch (...) {
    Application.ShowException(std::current_exception());
  }
}
