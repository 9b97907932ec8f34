#include "toolkit/text/Parallel.h"

#include <atomic>

namespace {

std::atomic<std::size_t> FixedShares{0};  // 0: cut by size and cores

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

}  // namespace Parallel
