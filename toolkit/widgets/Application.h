#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <memory>
#include <utility>

#include "toolkit/widgets/ErrorReport.h"
#include "toolkit/widgets/EventLoop.h"
#include "toolkit/widgets/Executable.h"
#include "toolkit/widgets/FormList.h"

// The program's one application object. It puts together the parts of the program's life:
// Qt's event loop (TEventLoop), the forms it owns (TFormList), the executable's path and
// title (TExecutable) and the standard error report (TErrorReporting), which shows every
// exception that leaves an event handler, once the event in which it left has been delivered,
// after which the loop goes on.
class TApplication {
 public:
  TApplication() = default;
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Hands over the process's arguments, which only main is given here. Only the program's
  // own path is taken from them: the program reads no arguments, and neither does the toolkit.
  void TakeArguments(int ArgCount, char** ArgValues);

  // The full path of the running executable in the system's notation (backslashes on
  // Windows), also before Initialize.
  QString ExeName() const { return Exe.ExeName(); }
  // The application's title, derived from the executable's file name (TExecutable::TitleOf).
  QString Title() const { return Exe.Title(); }

  // Starts the toolkit: the event loop's object, the error report with what it needs made
  // ready, and the main icon. Throws EToolkitError when the toolkit has been started already,
  // by this object or another, and std::bad_alloc.
  void Initialize();
  // The main form carries the task bar button, as every Qt window does; only true is honoured.
  bool MainFormOnTaskBar() const noexcept { return OnTaskBar; }
  void SetMainFormOnTaskBar(bool Value) noexcept { OnTaskBar = Value; }

  // Creates a TFormClass owned by the application into Reference; the first one created is the
  // main form. Throws whatever the form's constructor throws, leaving Reference unchanged.
  template <typename TFormClass>
  void CreateForm(TFormClass*& Reference) {
    auto Form = std::make_unique<TFormClass>();
    Forms.Add(Form.get());
    Reference = Form.release();
  }
  // The first form created, or null.
  QWidget* MainForm() const noexcept { return Forms.Main(); }

  // Shows the main form and runs the event loop until it is closed; then releases the forms and
  // the toolkit. Returns the process's exit code.
  int Run();

  // Reports Error in the standard way: a full stop is added to its message unless the last
  // character is at or below one, and the box is captioned with the title and owned by the
  // active window (the main form when none is active). While Qt delivers an event the box is
  // shown once that has returned, else at once; a report that comes while another waits or is
  // shown is dropped. Never throws.
  void ShowException(const std::exception_ptr& Error) noexcept;
  // Puts Reporter in place of the message box (an empty one restores the box) and returns the
  // one it replaces.
  TErrorReporter SetErrorReporter(TErrorReporter Reporter) noexcept {
    return Errors.SetReporter(std::move(Reporter));
  }

 private:
  void Release() noexcept;
  void ShowHeldReport() noexcept;

  TExecutable Exe;
  TErrorReporting Errors;
  TEventLoop Loop;
  TFormList Forms;
  bool OnTaskBar = false;
};

// The program's application object.
extern TApplication Application;
