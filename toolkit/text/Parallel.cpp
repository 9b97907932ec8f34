#include "toolkit/text/Parallel.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<std::size_t> FixedShares{0};  // 0: cut by size and cores

// The waiter of this thread's passes, when it was last called, and whether it is being called.
thread_local Parallel::TWaiter* Waiter = nullptr;
thread_local std::chrono::steady_clock::time_point LastCalled;
thread_local bool Calling = false;
// Set when the waiter stopped the passes, until it ends.
thread_local std::atomic<bool> WaiterStopped{false};
// The flag Stopping reads on this thread: its own waiter's, or that of the thread whose pass it
// works for.
thread_local const std::atomic<bool>* StopOfThread = nullptr;

// Calls the waiter of this thread, unless it is being called already; remembers when. What it
// throws stops the passes.
void CallWaiter() {
  if (Calling) return;
  Calling = true;
  try {
    Waiter->Between();
  } catch (...) {
    Calling = false;
    LastCalled = std::chrono::steady_clock::now();
    WaiterStopped.store(true, std::memory_order_relaxed);
    throw;
  }
  Calling = false;
  LastCalled = std::chrono::steady_clock::now();
}

}  // namespace

namespace Parallel {

std::size_t SharesFor(std::size_t Size, std::size_t LeastPerShare) noexcept {
  if (const std::size_t Fixed = FixedShares.load(std::memory_order_relaxed); Fixed > 0)
    return Fixed;
  const std::size_t Cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return std::clamp<std::size_t>(Size / std::max<std::size_t>(LeastPerShare, 1), 1, Cores);
}

TFixedShares::TFixedShares(std::size_t Shares) noexcept : Outer(FixedShares.exchange(Shares)) {}

TFixedShares::~TFixedShares() {
  FixedShares.store(Outer);
}

TWaitingThread::TWaitingThread(TWaiter& NewWaiter) noexcept {
  Waiter = &NewWaiter;
  LastCalled = std::chrono::steady_clock::now();
  WaiterStopped.store(false, std::memory_order_relaxed);
  StopOfThread = &WaiterStopped;
}

TWaitingThread::~TWaitingThread() {
  Waiter = nullptr;
  StopOfThread = nullptr;
  WaiterStopped.store(false, std::memory_order_relaxed);
}

void Breathe() {
  if (Waiter && std::chrono::steady_clock::now() - LastCalled >= Slice) CallWaiter();
}

bool Stopping() noexcept {
  const std::atomic<bool>* const Stop = StopOfThread;
  return Stop && Stop->load(std::memory_order_relaxed);
}

namespace Detail {

TWaiter* ThreadWaiter() noexcept {
  return Waiter;
}

const std::atomic<bool>* ThreadStop() noexcept {
  return StopOfThread;
}

TStopOfThread::TStopOfThread(const std::atomic<bool>* Stop) noexcept
    : Outer(std::exchange(StopOfThread, Stop)) {}

TStopOfThread::~TStopOfThread() {
  StopOfThread = Outer;
}

std::exception_ptr WaitInSlices(std::mutex& Lock, std::condition_variable& Done,
                                const std::size_t& Left) {
  for (;;) {
    {
      std::unique_lock Guard(Lock);
      if (Done.wait_for(Guard, Slice, [&] { return Left == 0; })) return nullptr;
    }
    try {
      CallWaiter();
    } catch (...) {
      return std::current_exception();
    }
  }
}

}  // namespace Detail

}  // namespace Parallel
