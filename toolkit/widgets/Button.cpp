#include "toolkit/widgets/Button.h"

#include <QKeyEvent>

#include "toolkit/widgets/Application.h"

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
