#include "toolkit/widgets/KeptAlive.h"

#include <QCoreApplication>
#include <new>
#include <utility>

#include "toolkit/text/Errors.h"
#include "toolkit/text/Room.h"
#include "toolkit/widgets/HeldInput.h"

TKeptAlive::TKeptAlive(TShow ShowProgress)
    : Outermost(!HeldInput::Holding()), Show(std::move(ShowProgress)) {
  if (!Outermost) return;
  HeldInput::Hold([this] { CloseRequested = true; });
  Running.start();
  Waiting.emplace(static_cast<Parallel::TWaiter&>(*this));
}

TKeptAlive::~TKeptAlive() {
  if (!Outermost) return;
  Waiting.reset();
  HeldInput::Release();
  if (Show && LastShown >= 0) Show(std::nullopt);
}

void TKeptAlive::Between() {
  // Taking messages needs memory of the libraries', some of which end the program when they
  // cannot have it: with less room than this left, the window waits for the command instead.
  try {
    EnsureRoom(RoomForMessages);
  } catch (const std::bad_alloc&) {
    return;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (CloseRequested) throw EStopped();
  const qint64 Now = Running.elapsed();
  if (Show && Now >= QuietMilliseconds &&
      (LastShown < 0 || Now - LastShown >= ShowEveryMilliseconds)) {
    LastShown = Now;
    Show(StageWork());
  }
}
