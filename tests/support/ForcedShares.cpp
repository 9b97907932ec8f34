#include <QtGlobal>
#include <optional>

#include "toolkit/text/Parallel.h"

namespace {

// With ZELK_TEST_SHARES=N in the environment every job of the test program is cut into N
// shares, however small, unless a test fixes its own count: the race detector's run so sees
// every pass cross share boundaries on several threads.
std::optional<Parallel::TFixedShares> SharesFromEnvironment() {
  bool Valid = false;
  const int Shares = qEnvironmentVariableIntValue("ZELK_TEST_SHARES", &Valid);
  if (!Valid || Shares < 1) return std::nullopt;
  return std::optional<Parallel::TFixedShares>(std::in_place, static_cast<std::size_t>(Shares));
}

const std::optional<Parallel::TFixedShares> ForcedShares = SharesFromEnvironment();

}  // namespace
