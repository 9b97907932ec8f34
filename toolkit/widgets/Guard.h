#pragma once

#include <exception>
#include <new>
#include <type_traits>

// Hands an exception that left the program's own code, called from Qt, to the application's
// standard report, which shows it once the event Qt is delivering has returned. Never throws.
void ReportException(const std::exception_ptr& Error) noexcept;

// Sounds the system's warning for a command that could not be done. Never throws.
void Beep() noexcept;
// How many times Beep has sounded, for tests: a beep cannot be heard on every platform.
int BeepsSoFar() noexcept;

// Runs Work, code of the toolkit's own that Qt calls: an override, a slot, a filter. An
// exception must never unwind through Qt's frames, which are built without exception support,
// so what Work throws is reported (ReportException) and an empty result returned in place of
// Work's.
template <typename TWork>
std::invoke_result_t<TWork&> Guarded(TWork&& Work) noexcept {
  using TResult = std::invoke_result_t<TWork&>;
  try {
    return Work();
  } catch (...) {
    ReportException(std::current_exception());
    if constexpr (!std::is_void_v<TResult>) return TResult();
  }
}

// Runs Work, a command the user gave whose result memory may not hold (a copy of a range): one
// that memory cannot hold is refused with a beep, as a command past its limits is; anything
// else it throws is reported.
template <typename TWork>
void GuardedCommand(TWork&& Work) noexcept {
  try {
    Work();
  } catch (const std::bad_alloc&) {
    Beep();
  } catch (...) {
    ReportException(std::current_exception());
  }
}
