// Built into a test copy of the program only: every piece of a file's read takes four seconds
// longer, so that a press lasts long enough to be used while it runs; a stopped press stops
// waiting at once. Each press says so on the standard error, so that a test can count them.

#include <chrono>
#include <cstdio>
#include <thread>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/Stages.h"

namespace {

class TSlowPress final : public TStageObserver {
 public:
  TSlowPress() noexcept { SetStageObserver(this); }

  void Began(TStage Stage) noexcept override {
    if (Stage == TStage::Load) {
      std::fputs("press\n", stderr);
      std::fflush(stderr);
    }
  }
  void Ended(TStage) noexcept override {}
  void Progressed(const TStageProgress& Now) noexcept override {
    if (Now.Stage != TStage::Read || Now.Done == 0) return;
    for (int Slice = 0; Slice < 400 && !Parallel::Stopping(); ++Slice)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

const TSlowPress Slow;

}  // namespace
