#pragma once

#include <cstdint>

// The stages of a command that take time, for whoever times them: reading a file into lines
// (splitting the text into lines included), loading a grid (the read included), fitting its
// columns to their text, and handing its new content to its view.
enum class TStage { Read, Split, Load, Fit, Publish };

// How far the work of a stage has come: Done of its Total units of work (bytes read, units of
// text split into lines, rows fitted).
struct TStageProgress {
  TStage Stage = TStage::Read;
  std::uint64_t Done = 0, Total = 0;
};

// Told as each stage begins and ends, on the thread that runs it, and as its work goes on, on
// the thread that did it. The program sets none; a benchmark and tests do.
class TStageObserver {
 public:
  virtual ~TStageObserver() = default;
  // Stage begins now.
  virtual void Began(TStage Stage) noexcept = 0;
  // Stage has ended now, whether it finished or failed.
  virtual void Ended(TStage Stage) noexcept = 0;
  // The work of a stage has come as far as Now says, as one addition left it: told on the
  // threads that added, in whatever order they come to it.
  virtual void Progressed(const TStageProgress& Now) noexcept { static_cast<void>(Now); }
};

// Puts Observer in place of the one before (null for none, as at start) and returns that one.
TStageObserver* SetStageObserver(TStageObserver* Observer) noexcept;

// Marks Stage for the life of the object: the observer set when it is made, if any, is told as
// it begins and as it ends.
class TStageScope {
 public:
  explicit TStageScope(TStage Stage) noexcept;
  ~TStageScope();
  TStageScope(const TStageScope&) = delete;
  TStageScope& operator=(const TStageScope&) = delete;

 private:
  TStage Marked;
  TStageObserver* Observer;
};

// The work of a stage tells how far it has come as it goes: it begins with the total of its
// work, then adds what it has done in pieces, from any of its threads.
void BeginStageWork(TStage Stage, std::uint64_t Total) noexcept;
void AddStageWork(std::uint64_t Done) noexcept;
// How far the work begun last has come, for whoever shows it.
TStageProgress StageWork() noexcept;
