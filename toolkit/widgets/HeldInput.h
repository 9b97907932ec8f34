#pragma once

#include <functional>

class QEvent;
class QObject;

// The user's input held while a command runs on the user-interface thread: keys, clicks, wheel
// turns and the rest, made on any of the program's windows, are kept rather than delivered,
// and delivered once the command has ended, in the order they were made, as they would have
// been after a window that did not answer. Hovering the mouse with no button down is not a
// command and is not kept. A request to close a window is kept too, and handed on at once.
// Used on the user-interface thread only.
namespace HeldInput {

// Starts holding input; OnClose is called as soon as a window is asked to close. Throws
// std::bad_alloc.
void Hold(std::function<void()> OnClose);
// Stops holding: what was kept is delivered once no event is being delivered (Deliver).
void Release() noexcept;
// Whether input is held now.
bool Holding() noexcept;
// Whether input kept while a command ran is being delivered now.
bool Delivering() noexcept;

// For the event loop, before it delivers Event to Receiver: whether it was kept (or dropped)
// instead, and is not to be delivered now.
bool Keeps(QObject* Receiver, QEvent* Event) noexcept;
// For the event loop, once no event is being delivered: delivers what was kept, then asks the
// window that was to close to close again. Deliver is Qt's delivery of one event.
void DeliverKept(const std::function<void(QObject*, QEvent*)>& Deliver) noexcept;

}  // namespace HeldInput
