#pragma once

#include <QString>
#include <exception>
#include <functional>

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
class TErrorReporting {
 public:
  // Shows Error's message, with a full stop added unless its last character is at or below
  // one, under Caption, in a box owned by the active window (Fallback when none is active).
  // Throws what the reporter throws, and std::bad_alloc.
  void Show(const std::exception_ptr& Error, const QString& Caption, QWidget* Fallback) const;
  // Puts Reporter in place of the message box (an empty one restores the box) and returns the
  // one it replaces.
  TErrorReporter SetReporter(TErrorReporter Reporter) noexcept;

 private:
  TErrorReporter Reporter;
};
