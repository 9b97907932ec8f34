/*
 * Deletes the list's forms newest first, skipping those already deleted.
 */
#include "toolkit/widgets/FormList.h"

void TFormList::ReleaseAll() noexcept {
  while (!Forms.empty()) {
    delete Forms.back().data();
    Forms.pop_back();
  }
}
