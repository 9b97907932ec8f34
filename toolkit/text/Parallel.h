#pragma once

// Splitting the big passes of a load (reading, checking, splitting into lines, fitting) over
// the machine's cores. Each pass is a few shares of one contiguous job; threads are started
// per pass and joined before it returns, so nothing outlives the call that needed it.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace Parallel {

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
// calling thread, and returns when all have returned. Where a thread cannot be started the
// calling thread does that share itself. Rethrows the exception of the lowest share that threw
// one, after all have ended.
template <typename Fn>
void ForEachShare(std::size_t Shares, Fn&& Work) {
  if (Shares <= 1) {
    if (Shares == 1) Work(std::size_t{0});
    return;
  }
  std::vector<std::exception_ptr> Failures(Shares);
  const auto Run = [&](std::size_t Share) noexcept {
    try {
      Work(Share);
    } catch (...) {
      Failures[Share] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> Helpers;
    Helpers.reserve(Shares - 1);
    std::size_t Next = 1;
    for (; Next < Shares; ++Next) {
      try {
        Helpers.emplace_back(Run, Next);
      } catch (...) {
        break;  // no thread to be had: this one does the rest
      }
    }
    Run(0);
    for (; Next < Shares; ++Next)
      Run(Next);
  }  // the helpers are joined here
  for (const std::exception_ptr& Failure : Failures)
    if (Failure) std::rethrow_exception(Failure);
}

// The first unit of Share when Size units are cut into Shares near-equal shares; share Shares
// starts at Size.
inline std::size_t ShareStart(std::size_t Size, std::size_t Shares, std::size_t Share) noexcept {
  return Share >= Shares ? Size : Size / Shares * Share + std::min(Share, Size % Shares);
}

}  // namespace Parallel
