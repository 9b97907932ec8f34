#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

// The forms an application owns, in the order they were made; the first is its main form.
class TFormList {
 public:
  TFormList() = default;
  ~TFormList() { ReleaseAll(); }
  TFormList(const TFormList&) = delete;
  TFormList& operator=(const TFormList&) = delete;

  // Takes Form over, to be deleted by ReleaseAll unless it is deleted before. Throws
  // std::bad_alloc, leaving Form to the caller.
  void Add(QWidget* Form) { Forms.emplace_back(Form); }
  // The first form added, or null when there is none or it has been deleted.
  QWidget* Main() const noexcept { return Forms.empty() ? nullptr : Forms.front().data(); }
  // Deletes every form, the last made first.
  void ReleaseAll() noexcept;

 private:
  std::vector<QPointer<QWidget>> Forms;
};
