#pragma once

#include <QPushButton>

// A push button whose clicks reach their handlers through the toolkit: whatever a handler
// throws is shown by the application's standard error report right here, so that it never
// unwinds through Qt's widget code, which is built without exception support. With the focus,
// Enter presses it as Space does, default button or not.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* Parent = nullptr);

 signals:
  // Emitted on every click with the button as Sender; its handlers may throw.
  void OnClick(QObject* Sender);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void Click();
};
