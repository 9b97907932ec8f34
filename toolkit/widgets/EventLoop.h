#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>

// Qt's side of the program's life: Qt's application object, made at start and ended at stop,
// which runs the event loop. Qt is handed no arguments but the program's name, and an
// exception that reaches Qt's event delivery after all goes to the last resort it is given.
class TEventLoop {
 public:
  // Called with an exception that left Qt's delivery of an event; must not throw.
  using TLastResort = std::function<void(const std::exception_ptr& Error)>;
  // Called on the user-interface thread each time the delivery of an event has returned and no
  // other is under way; must not throw.
  using TAfterEvent = std::function<void()>;

  TEventLoop();
  ~TEventLoop();
  TEventLoop(const TEventLoop&) = delete;
  TEventLoop& operator=(const TEventLoop&) = delete;

  // The program's name for Qt: the first of the process's arguments, which must outlive the
  // loop.
  void SetProgramName(char* Name) noexcept { ArgValues[0] = Name; }
  // Starts Qt, with the program's main icon for its windows. Throws EToolkitError when Qt has
  // been started already, by this object or another.
  void Start(TLastResort LastResort, TAfterEvent AfterEvent);
  // Whether Start made Qt's application object and Stop has not ended it yet.
  bool Running() const noexcept { return Qt != nullptr; }
  // Whether Qt is delivering an event on the calling thread.
  static bool Delivering() noexcept;
  // Runs the event loop until it is quit, when the last window closes; returns its exit code.
  int Exec();
  // Ends Qt's application object, if there is one.
  void Stop() noexcept;

 private:
  class TQtApplication;

  int ArgCount = 1;
  std::array<char*, 2> ArgValues{};
  std::unique_ptr<TQtApplication> Qt;
};
