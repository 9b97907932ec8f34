#pragma once

#include <functional>
#include <utility>

#include "toolkit/widgets/Guard.h"
#include "toolkit/widgets/KeptAlive.h"

// The one handler a component calls for one of its events, bound by whoever builds the window.
// The component calls it from its own code, and whatever the handler throws goes to the
// application's standard report (Guarded): it never unwinds through Qt's frames. While it runs
// the windows stay alive and the user's input waits for it (TKeptAlive).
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
    Guarded([&] {
      const TKeptAlive Alive;
      Bound(Args...);
    });
  }

 private:
  THandler Bound;
};
