#pragma once

#include <QElapsedTimer>
#include <cstddef>
#include <functional>
#include <optional>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/Stages.h"

// Keeps the program's windows alive while a command runs on the user-interface thread. The
// command's passes run on threads of their own (Parallel::TWaitingThread), and between slices
// of them the thread takes the window system's messages: repaints, the window manager's pings,
// moves and resizes, a change of the screen's scale. The user's input is held meanwhile and
// delivered once the command has ended (HeldInput), as no input is handled until a command has
// finished. A request to close a window stops the command at its next slice (EStopped) and
// closes the window once it has ended. A command that has run for 0.3 s shows how far it has
// come through Show, at least four times a second, and Show is told to show nothing once it
// ends. One inside another changes nothing.
// Final, and never deleted through its base, whose destructor is protected.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class TKeptAlive final : private Parallel::TWaiter {
 public:
  // Shows where the command's work is (Now), or nothing.
  using TShow = std::function<void(const std::optional<TStageProgress>& Now)>;

  // Throws std::bad_alloc.
  explicit TKeptAlive(TShow Show = {});
  ~TKeptAlive();
  TKeptAlive(const TKeptAlive&) = delete;
  TKeptAlive& operator=(const TKeptAlive&) = delete;

  // How long a command runs before it shows how far it has come, and how often it shows it.
  static constexpr int QuietMilliseconds = 300;
  static constexpr int ShowEveryMilliseconds = 200;
  // The room in memory there must be for the window to take its messages.
  static constexpr std::size_t RoomForMessages = std::size_t{4} << 20;

 private:
  void Between() override;

  bool Outermost;
  TShow Show;
  QElapsedTimer Running;
  qint64 LastShown = -1;
  bool CloseRequested = false;
  std::optional<Parallel::TWaitingThread> Waiting;
};
