#pragma once

#include <exception>
#include <functional>
#include <utility>

// Hands an exception that left an event handler to the application's standard report. Never
// throws.
void ReportHandlerException(const std::exception_ptr& Error) noexcept;

// The one handler a component calls for one of its events, bound by whoever builds the window.
// The component calls it from its own code, and whatever the handler throws is reported right
// there: an exception must never unwind through Qt's frames, which are built without exception
// support.
template <typename... TArgs>
class TEventHandler {
 public:
  using THandler = std::function<void(TArgs...)>;

  // Binds Handler in place of the one before; an empty one leaves the event unhandled.
  void Bind(THandler Handler) noexcept { Bound = std::move(Handler); }
  // Binds Method of Object, whose parameters the compiler checks against the event's. Throws
  // std::bad_alloc.
  template <typename TObject>
  void Bind(TObject* Object, void (TObject::*Method)(TArgs...)) {
    Bound = [Object, Method](TArgs... Args) { (Object->*Method)(Args...); };
  }
  // Whether a handler is bound.
  explicit operator bool() const noexcept { return static_cast<bool>(Bound); }

  // Calls the bound handler, if any, and reports whatever it throws. Never throws.
  void operator()(TArgs... Args) const noexcept {
    if (!Bound) return;
    try {
      Bound(Args...);
    } catch (...) {
      ReportHandlerException(std::current_exception());
    }
  }

 private:
  THandler Bound;
};
