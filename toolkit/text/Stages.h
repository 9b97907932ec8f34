#pragma once

// The stages of a command that take time, for whoever times them: reading a file into lines
// (splitting the text into lines included), loading a grid (the read included), fitting its
// columns to their text, and handing its new content to its view.
enum class TStage { Read, Split, Load, Fit, Publish };

// Told as each stage begins and ends, on the thread that runs it. The program sets none; a
// benchmark does.
class TStageObserver {
 public:
  virtual ~TStageObserver() = default;
  // Stage begins now.
  virtual void Began(TStage Stage) noexcept = 0;
  // Stage has ended now, whether it finished or failed.
  virtual void Ended(TStage Stage) noexcept = 0;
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
