#pragma once

#include <cstdint>

class QWidget;

// The progress a window's task bar button shows, where the system's task bar shows one
// (Windows); elsewhere nothing. Failing to show it changes nothing else.
class TTaskbarProgress {
 public:
  TTaskbarProgress() = default;
#if defined(_WIN32)
  ~TTaskbarProgress();
#else
  ~TTaskbarProgress() = default;
#endif
  TTaskbarProgress(const TTaskbarProgress&) = delete;
  TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

  // Shows Done of Total on the task bar button of Of's window.
  void Show(const QWidget& Of, std::uint64_t Done, std::uint64_t Total) noexcept;
  // Shows no progress there any more.
  void Hide(const QWidget& Of) noexcept;

 private:
  void* List = nullptr;  // the system's task bar list, once had
};
