#pragma once

#include <QPushButton>
#include <utility>

#include "toolkit/widgets/EventHandler.h"

// A push button that calls its click handler itself, with the button as Sender: whatever the
// handler throws is shown by the application's standard error report right there. It clicks as
// Qt's button does, by mouse and by Space; with the focus, Enter presses it as Space does,
// default button or not.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* Parent = nullptr);

  // Binds Method of Object as the handler every click calls. Throws std::bad_alloc.
  template <typename TObject>
  void SetOnClick(TObject* Object, void (TObject::*Method)(QObject* Sender)) {
    OnClick.Bind(Object, Method);
  }
  // Binds Handler as the handler every click calls; an empty one leaves clicks unhandled.
  void SetOnClick(TEventHandler<QObject*>::THandler Handler) noexcept {
    OnClick.Bind(std::move(Handler));
  }

 protected:
  void keyPressEvent(QKeyEvent* Event) noexcept override;

 private:
  TEventHandler<QObject*> OnClick;
};
