#pragma once

// Splitting the big passes of a load (reading, checking, splitting into lines, fitting) over
// the machine's cores. Each pass is a few shares of one contiguous job; threads are started
// per pass and joined before it returns, so nothing outlives the call that needed it.
//
// A thread that must stay alive for something else while its passes run (the user-interface
// thread, which keeps its window answering the window system) waits for them in slices
// (TWaitingThread): every share of its passes then runs on a thread of its own, and between
// slices it does what it must. What it does may stop the passes: their work then ends at its
// next chunk (Stopping), and the pass gives the thread's exception back.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Parallel {

// What a thread does between slices of waiting for its passes.
class TWaiter {
 public:
  // Called on the waiting thread at least every Slice while it waits; whatever it throws stops
  // the passes and leaves the pass that was waiting. Not called again from within itself.
  virtual void Between() = 0;

 protected:
  ~TWaiter() = default;
};

// The longest the waiting thread goes without calling its waiter's Between.
inline constexpr std::chrono::milliseconds Slice{15};

// While one lives, the passes started on the thread that made it run all their shares on
// threads of their own, and the thread waits for them in slices, calling Waiter.Between after
// each. Made and ended on one thread, which has no other.
class TWaitingThread {
 public:
  explicit TWaitingThread(TWaiter& Waiter) noexcept;
  ~TWaitingThread();
  TWaitingThread(const TWaitingThread&) = delete;
  TWaitingThread& operator=(const TWaitingThread&) = delete;
};

// For long work done on a waiting thread itself rather than in shares: calls the thread's
// waiter when a slice has passed since it was last called, and throws what it throws. Does
// nothing on any other thread.
void Breathe();

// Whether the waiter of the passes this work belongs to has stopped them: work looks at it
// between chunks of itself and ends early when it is set, its result to be thrown away. Always
// false for work that no waiting thread started.
bool Stopping() noexcept;

namespace Detail {

TWaiter* ThreadWaiter() noexcept;
// The flag Stopping reads on this thread, for the passes it starts.
const std::atomic<bool>* ThreadStop() noexcept;
// Makes Stop the flag Stopping reads on this thread, for its life.
class TStopOfThread {
 public:
  explicit TStopOfThread(const std::atomic<bool>* Stop) noexcept;
  ~TStopOfThread();
  TStopOfThread(const TStopOfThread&) = delete;
  TStopOfThread& operator=(const TStopOfThread&) = delete;

 private:
  const std::atomic<bool>* Outer;
};
// Waits until Left is 0, in slices, calling the thread's waiter between them; returns what it
// threw, having stopped the passes, or null.
std::exception_ptr WaitInSlices(std::mutex& Lock, std::condition_variable& Done,
                                const std::size_t& Left);

}  // namespace Detail

// The least a share of a pass over bytes should hold: below it, starting a thread costs more
// than it saves.
inline constexpr std::size_t BytesPerShare = std::size_t{8} << 20;

// How many shares a job of Size units should be cut into so that each has at least
// LeastPerShare units: 1 for small jobs, at most one a core and never more than 8, beyond
// which these passes wait on memory rather than on the cores.
std::size_t SharesFor(std::size_t Size, std::size_t LeastPerShare) noexcept;

// While one lives, every job is cut into exactly Shares shares, whatever its size and the
// number of cores: for tests of where jobs are cut. An inner one holds until it ends, and the
// outer one's count holds again after it. Set and ended on one thread, outside any pass.
class TFixedShares {
 public:
  explicit TFixedShares(std::size_t Shares) noexcept;
  ~TFixedShares();
  TFixedShares(const TFixedShares&) = delete;
  TFixedShares& operator=(const TFixedShares&) = delete;

 private:
  std::size_t Outer;
};

// Calls Work(Share) for every Share below Shares, each on a thread of its own, share 0 on the
// calling thread unless it waits in slices, and returns when all have returned. Where a thread
// cannot be started the calling thread does that share itself. Rethrows what the waiter threw,
// else the exception of the lowest share that threw one, after all have ended.
template <typename Fn>
void ForEachShare(std::size_t Shares, Fn&& Work) {
  TWaiter* const Waiter = Detail::ThreadWaiter();
  if (Shares == 0 || (Shares == 1 && !Waiter)) {
    if (Shares == 1) Work(std::size_t{0});
    return;
  }
  std::vector<std::exception_ptr> Failures(Shares);
  std::mutex Lock;
  std::condition_variable Done;
  std::size_t Left = Shares;
  const std::atomic<bool>* const Stop = Detail::ThreadStop();
  const auto Run = [&](std::size_t Share) noexcept {
    try {
      const Detail::TStopOfThread Pass(Stop);
      Work(Share);
    } catch (...) {
      Failures[Share] = std::current_exception();
    }
    const std::lock_guard Guard(Lock);
    if (--Left == 0) Done.notify_one();
  };
  std::exception_ptr Stopped;
  {
    std::vector<std::jthread> Helpers;
    Helpers.reserve(Shares);
    std::size_t Next = Waiter ? 0 : 1;
    for (; Next < Shares; ++Next) {
      try {
        Helpers.emplace_back(Run, Next);
      } catch (...) {
        break;  // no thread to be had: this one does the rest
      }
    }
    if (!Waiter) Run(0);
    for (; Next < Shares; ++Next)
      Run(Next);
    if (Waiter) Stopped = Detail::WaitInSlices(Lock, Done, Left);
  }  // the helpers are joined here
  if (Stopped) std::rethrow_exception(Stopped);
  for (const std::exception_ptr& Failure : Failures)
    if (Failure) std::rethrow_exception(Failure);
}

// The first unit of Share when Size units are cut into Shares near-equal shares; share Shares
// starts at Size.
inline std::size_t ShareStart(std::size_t Size, std::size_t Shares, std::size_t Share) noexcept {
  return Share >= Shares ? Size : Size / Shares * Share + std::min(Share, Size % Shares);
}

}  // namespace Parallel
