#include "toolkit/text/Stages.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<TStageObserver*> Current{nullptr};

std::atomic<TStage> WorkStage{TStage::Read};
std::atomic<std::uint64_t> WorkDone{0}, WorkTotal{0};

// The stage's progress with Done of its work done, at most its total.
TStageProgress ProgressAt(std::uint64_t Done) noexcept {
  TStageProgress Now;
  Now.Stage = WorkStage.load(std::memory_order_relaxed);
  Now.Total = WorkTotal.load(std::memory_order_relaxed);
  Now.Done = std::min(Done, Now.Total);
  return Now;
}

// Tells the observer the sum that one addition made, rather than the sum when it is told:
// additions on other threads may come between.
void TellProgress(std::uint64_t Done) noexcept {
  if (TStageObserver* Observer = Current.load()) Observer->Progressed(ProgressAt(Done));
}

}  // namespace

TStageObserver* SetStageObserver(TStageObserver* Observer) noexcept {
  return Current.exchange(Observer);
}

TStageScope::TStageScope(TStage Stage) noexcept : Marked(Stage), Observer(Current.load()) {
  if (Observer) Observer->Began(Marked);
}

TStageScope::~TStageScope() {
  if (Observer) Observer->Ended(Marked);
}

void BeginStageWork(TStage Stage, std::uint64_t Total) noexcept {
  WorkDone.store(0, std::memory_order_relaxed);
  WorkTotal.store(Total, std::memory_order_relaxed);
  WorkStage.store(Stage, std::memory_order_relaxed);
  TellProgress(0);
}

void AddStageWork(std::uint64_t Done) noexcept {
  if (Done > 0) TellProgress(WorkDone.fetch_add(Done, std::memory_order_relaxed) + Done);
}

TStageProgress StageWork() noexcept {
  return ProgressAt(WorkDone.load(std::memory_order_relaxed));
}
