#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "toolkit/text/LargeBlock.h"

class QWidget;

// What the standard error report shows: the text, the caption and the window that owns the box.
struct TErrorReport {
  QString Text;
  QString Caption;
  QWidget* Owner = nullptr;
};

// Shows a report; the default one is a modal message box.
using TErrorReporter = std::function<void(const TErrorReport& Report)>;

// The standard error report: the text it shows for an exception, and what shows it.
//
// A report is made ready as the error comes, with nothing that can fail for want of memory, and
// held until no event is being delivered: a box shown from inside a paint, or any other event Qt
// is delivering, would run an event loop within it. One report is held or shown at a time, and
// one that comes meanwhile is dropped, so that a failure that repeats (a paint that cannot have
// its memory) never stacks boxes. Room is kept in memory for the box and given up just before it
// is shown, so that running out of memory can still be reported; when even so the box cannot be
// made, the report falls back to what the system shows with no memory of the program's.
class TErrorReporting {
 public:
  // Keeps the room a box needs. Throws std::bad_alloc.
  void Prepare();
  // Holds the report of Error unless one is held or shown already: its message, with a full
  // stop added unless its last character is at or below one.
  void Hold(const std::exception_ptr& Error) noexcept;
  // Shows the report held, if any, under Caption, in a box owned by the active window (Fallback
  // when none is active); returns once it is dismissed.
  void ShowHeld(const QString& Caption, QWidget* Fallback) noexcept;
  // Puts Reporter in place of the message box (an empty one restores the box) and returns the
  // one it replaces.
  TErrorReporter SetReporter(TErrorReporter Reporter) noexcept;

 private:
  TErrorReporter Reporter;
  std::optional<QString> Held;
  bool Showing = false;
  TLargeBlock Room;
};
