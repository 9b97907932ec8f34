#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// What the standard error report shows: the text, the caption and the window that owns the box.
struct TErrorReport {
  QString Text;
  QString Caption;
  QWidget* Owner = nullptr;
};

// Shows a report; the default one is a modal message box.
using TErrorReporter = std::function<void(const TErrorReport& Report)>;

// The program's one application object: it starts the toolkit, owns the forms, runs the event
// loop and reports every exception that leaves an event handler, after which the loop goes on.
class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Hands over the process's arguments, which only main is given here. Only the program's
  // own path is taken from them: the program reads no arguments, and neither does the toolkit.
  void TakeArguments(int ArgCount, char** ArgValues);

  // The full path of the running executable in the system's notation (backslashes on
  // Windows), also before Initialize.
  QString ExeName() const;
  // The application's title, derived from the executable's file name (see TitleOf).
  QString Title() const { return TitleOf(ExeName()); }
  // The part of ExeName's file name before its first full stop, with its first character as
  // it is and the rest in lower case.
  static QString TitleOf(const QString& ExeName);

  // Starts the toolkit: the event loop's object, the error report and the main icon. Throws
  // EToolkitError when the toolkit has been started already, by this object or another.
  void Initialize();
  // The main form carries the task bar button, as every Qt window does; only true is honoured.
  bool MainFormOnTaskBar() const noexcept { return OnTaskBar; }
  void SetMainFormOnTaskBar(bool Value) noexcept { OnTaskBar = Value; }

  // Creates a TFormClass owned by the application into Reference; the first one created is the
  // main form. Throws whatever the form's constructor throws, leaving Reference unchanged.
  template <typename TFormClass>
  void CreateForm(TFormClass*& Reference) {
    auto Form = std::make_unique<TFormClass>();
    Forms.emplace_back(Form.get());
    Reference = Form.release();
  }
  // The first form created, or null.
  QWidget* MainForm() const noexcept { return Forms.empty() ? nullptr : Forms.front().data(); }

  // Shows the main form and runs the event loop until it is closed; then releases the forms and
  // the toolkit. Returns the process's exit code.
  int Run();

  // Reports Error in the standard way: a full stop is added to its message unless the last
  // character is at or below one, and the box is captioned with the title and owned by the
  // active window (the main form when none is active). Never throws.
  void ShowException(const std::exception_ptr& Error) noexcept;
  // Puts Reporter in place of the message box (an empty one restores the box) and returns the
  // one it replaces.
  TErrorReporter SetErrorReporter(TErrorReporter Reporter);

 private:
  class TEventLoop;
  QWidget* ReportOwner() const;
  void Release() noexcept;

  int QtArgCount = 0;
  char* QtArgValues[2] = {nullptr, nullptr};
  QString StartPath;
  bool OnTaskBar = false;
  TErrorReporter Reporter;
  std::unique_ptr<TEventLoop> Loop;
  std::vector<QPointer<QWidget>> Forms;
};

// The program's application object.
extern TApplication Application;

// Shows the busy cursor over every window for the life of the object.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
