#include "toolkit/widgets/Application.h"

#include <cstdlib>
#include <utility>

TApplication Application;

namespace {

// The object that started the toolkit last, released at exit if it is still there.
TApplication* Started = nullptr;

}  // namespace

TApplication::~TApplication() {
  if (Started == this) Started = nullptr;
  Release();
}

void TApplication::TakeArguments(int ArgCount, char** ArgValues) {
  if (ArgCount < 1 || !ArgValues || !ArgValues[0]) return;
  Loop.SetProgramName(ArgValues[0]);
  Exe.TakeProgramArgument(ArgValues[0]);
}

void TApplication::Initialize() {
  Loop.Start([this](const std::exception_ptr& Error) { ShowException(Error); },
             [this] { ShowHeldReport(); });
  // What a report needs is had now, while there is memory: the caption and room for the box.
  Exe.Title();
  Errors.Prepare();
  // A program may end without Run. Qt's statics die at exit before a static application
  // object would, and Qt's application must not outlive them; an exit handler registered
  // now runs before those Qt registered while starting.
  static bool ExitHandled = false;
  if (!std::exchange(ExitHandled, true))
    std::atexit([] {
      if (Started) Started->Release();
    });
  Started = this;
}

int TApplication::Run() {
  if (!Loop.Running()) Initialize();
  int ExitCode = 0;
  if (QWidget* Main = MainForm()) {
    Main->show();
    ExitCode = Loop.Exec();
  }
  Release();
  return ExitCode;
}

// The forms go before Qt's application object, which they need to the end.
void TApplication::Release() noexcept {
  Forms.ReleaseAll();
  Loop.Stop();
}

void TApplication::ShowException(const std::exception_ptr& Error) noexcept {
  Errors.Hold(Error);
  if (!TEventLoop::Delivering()) ShowHeldReport();
}

void TApplication::ShowHeldReport() noexcept {
  QString Caption;
  try {
    Caption = Exe.Title();
  } catch (...) {
    // Made ready at start; only a program that never started the toolkit gets here without it.
  }
  Errors.ShowHeld(Caption, MainForm());
}
