#include "toolkit/widgets/HeldInput.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWindow>
#include <deque>
#include <memory>
#include <utility>

namespace {

struct TKept {
  QPointer<QObject> Receiver;
  std::unique_ptr<QEvent> Event;
};

bool IsHolding = false;
bool IsDelivering = false;
std::function<void()> CloseRequested;
std::deque<TKept> Kept;
QPointer<QWindow> ToClose;
// Past this many, input is dropped rather than kept: a key held down for minutes.
constexpr std::size_t MostKept = 100'000;

bool IsInput(const QEvent& Event) {
  switch (Event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::InputMethod:
      return true;
    case QEvent::MouseMove:
      // A drag is kept; a hover is not a command.
      return static_cast<const QMouseEvent&>(Event).buttons() != Qt::NoButton;
    default:
      return false;
  }
}

// Alt+F4 closes a window on Windows through the system, which acts on the key only when the
// program leaves it: it comes back as a close request.
bool IsSystemClose(const QEvent& Event) {
  if (Event.type() != QEvent::KeyPress && Event.type() != QEvent::KeyRelease) return false;
  const auto& Key = static_cast<const QKeyEvent&>(Event);
  return Key.key() == Qt::Key_F4 && Key.modifiers() == Qt::AltModifier;
}

}  // namespace

namespace HeldInput {

void Hold(std::function<void()> OnClose) {
  CloseRequested = std::move(OnClose);
  IsHolding = true;
}

void Release() noexcept {
  IsHolding = false;
  CloseRequested = nullptr;
}

bool Holding() noexcept {
  return IsHolding;
}

bool Delivering() noexcept {
  return IsDelivering;
}

bool Keeps(QObject* Receiver, QEvent* Event) noexcept {
  if (!IsHolding || !Receiver) return false;
  // Input reaches a window first, and its widgets through it; an input method's text goes to
  // the widget with the focus directly.
  if (!Receiver->isWindowType() && Event->type() != QEvent::InputMethod) return false;
  if (Event->type() == QEvent::Close) {
    ToClose = qobject_cast<QWindow*>(Receiver);
    Event->ignore();
    if (CloseRequested) CloseRequested();
    return true;
  }
  if (IsSystemClose(*Event)) {
    Event->ignore();
    return true;
  }
  if (!IsInput(*Event)) return false;
  if (Kept.size() < MostKept) {
    try {
      // A copy keeps everything of the event, that the system made it among the rest.
      Kept.push_back({Receiver, std::unique_ptr<QEvent>(Event->clone())});
    } catch (...) {
      // Input that cannot be kept for want of memory is dropped, as past the limit.
    }
  }
  return true;
}

void DeliverKept(const std::function<void(QObject*, QEvent*)>& Deliver) noexcept {
  if (IsHolding || IsDelivering) return;
  const QScopedValueRollback Busy(IsDelivering, true);
  while (!Kept.empty() && !IsHolding) {
    const TKept Next = std::move(Kept.front());
    Kept.pop_front();
    if (Next.Receiver) Deliver(Next.Receiver, Next.Event.get());
  }
  if (QWindow* Window = std::exchange(ToClose, nullptr); Window && !IsHolding) Window->close();
}

}  // namespace HeldInput
