#include "toolkit/widgets/DrawingThread.h"

#include <QSemaphore>
#include <QThreadPool>
#include <new>

namespace {

// A started thread takes its first task at once; one that failed to start never does, and
// Qt gives no other sign of it.
constexpr int StartWaitMs = 10'000;

}  // namespace

void KeepDrawingThreadStarted() {
  QThreadPool& Pool = *QThreadPool::globalInstance();
  Pool.setMaxThreadCount(1);
  Pool.setExpiryTimeout(-1);
  QSemaphore Ran;
  Pool.start([&Ran] { Ran.release(); });
  if (!Ran.tryAcquire(1, StartWaitMs)) throw std::bad_alloc();
}
