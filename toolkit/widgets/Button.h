#pragma once

#include <QPushButton>
#include <optional>
#include <utility>

#include "toolkit/text/Stages.h"
#include "toolkit/widgets/EventHandler.h"
#include "toolkit/widgets/TaskbarProgress.h"

// A push button that calls its click handler itself, with the button as Sender: whatever the
// handler throws is shown by the application's standard error report. It clicks as Qt's button
// does, by mouse and by Space; with the focus, Enter presses it as Space does, default button
// or not.
//
// The handler is the button's command. While it runs the window stays alive (TKeptAlive), and
// once it has run for a moment its face shows which stage it is in and how far that has come,
// as does the window's task bar button where the system has one. A press made while it runs is
// the same command asked again, and is dropped: it is not kept for later with other input.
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
  void paintEvent(QPaintEvent* Event) noexcept override;

 private:
  void Clicked() noexcept;
  void ShowProgress(const std::optional<TStageProgress>& Now) noexcept;
  void PaintProgress(const TStageProgress& Now);

  TEventHandler<QObject*> OnClick;
  bool Running = false;
  std::optional<TStageProgress> Shown;
  TTaskbarProgress Taskbar;
};
