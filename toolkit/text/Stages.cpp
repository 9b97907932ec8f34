#include "toolkit/text/Stages.h"

#include <atomic>

namespace {

std::atomic<TStageObserver*> Current{nullptr};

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
