// One of the places that talk to the operating system: the task bar.

#include "toolkit/widgets/TaskbarProgress.h"

#include <QWidget>

#if defined(_WIN32)

#include <shobjidl.h>
#include <windows.h>

namespace {

// Returns the top-level window's native handle only once that native window exists, otherwise
// null, so Show and Hide do nothing instead of calling winId, which would create one.
HWND WindowOf(const QWidget& Of) {
  const QWidget* Top = Of.window();
  return Top && Top->testAttribute(Qt::WA_WState_Created) ? reinterpret_cast<HWND>(Top->winId())
                                                          : nullptr;
}

}  // namespace

TTaskbarProgress::~TTaskbarProgress() {
  if (List) static_cast<ITaskbarList3*>(List)->Release();
}

void TTaskbarProgress::Show(const QWidget& Of, std::uint64_t Done, std::uint64_t Total) noexcept {
  const HWND Window = WindowOf(Of);
  if (!Window) return;
  // The task bar list is created on the first Show with a window and then kept; if creation or
  // HrInit fails, List stays null and the next Show tries again.
  if (!List) {
    ITaskbarList3* Created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&Created))))
      return;
    if (FAILED(Created->HrInit())) {
      // Releases the reference CoCreateInstance gave, since it is not kept.
      Created->Release();
      return;
    }
    List = Created;
  }
  auto* Bar = static_cast<ITaskbarList3*>(List);
  Bar->SetProgressState(Window, TBPF_NORMAL);
  Bar->SetProgressValue(Window, Done, Total);
}

void TTaskbarProgress::Hide(const QWidget& Of) noexcept {
  const HWND Window = WindowOf(Of);
  // Does nothing until a Show has created the list.
  if (List && Window) static_cast<ITaskbarList3*>(List)->SetProgressState(Window, TBPF_NOPROGRESS);
}

#else

// Where there is no such task bar, Show and Hide do nothing.
void TTaskbarProgress::Show(const QWidget&, std::uint64_t, std::uint64_t) noexcept {}

void TTaskbarProgress::Hide(const QWidget&) noexcept {}

#endif
