/*
 * Forwards reported exceptions to the application's report, and counts each beep so that tests can
 * read the total.
 */
#include "toolkit/widgets/Guard.h"

#include <QApplication>
#include <atomic>

#include "toolkit/widgets/Application.h"

namespace {

std::atomic<int> Beeps{0};

}  // namespace

void ReportException(const std::exception_ptr& Error) noexcept {
  Application.ShowException(Error);
}

void Beep() noexcept {
  Beeps.fetch_add(1, std::memory_order_relaxed);
  QApplication::beep();
}

int BeepsSoFar() noexcept {
  return Beeps.load(std::memory_order_relaxed);
}
