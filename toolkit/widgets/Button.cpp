#include "toolkit/widgets/Button.h"

#include <QKeyEvent>

TButton::TButton(QWidget* Parent) : QPushButton(Parent) {
  connect(this, &QAbstractButton::clicked, this, [this]() noexcept { OnClick(this); });
}

void TButton::keyPressEvent(QKeyEvent* Event) noexcept {
  Guarded([&] {
    const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (!Enter || (Event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      QPushButton::keyPressEvent(Event);
      return;
    }
    Event->accept();
    // A held key presses once, as a held Space does.
    if (!Event->isAutoRepeat()) click();
  });
}
