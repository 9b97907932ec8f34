#include "toolkit/widgets/Application.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>

#include "toolkit/text/Errors.h"
#include "toolkit/widgets/ErrorBox.h"

TApplication Application;

namespace {

// The object that started the toolkit last, released at exit if it is still there.
TApplication* Started = nullptr;

// Qt is handed no arguments; it still wants a program name.
char NoName[] = "";

QtMessageHandler QtHandler = nullptr;

// Messages that say nothing the user can act on, which a normal run must not print; every
// other goes on to Qt's handler. Run as root, or anywhere without a login session, Qt warns at
// every start that it made a runtime folder of its own, which is how this program is meant to
// run there. Text of a script the fonts do not cover, and a designed font that is not
// installed, make Qt's font matching warn, the former once per font it tries: the text then
// shows in whatever font holds it, and there is nothing more to be done about it.
bool Unwanted(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type != QtWarningMsg && Type != QtInfoMsg && Type != QtDebugMsg) return false;
  if (Text.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set")) return true;
  if (Text.contains(u"OpenType support missing for")) return true;
  const std::string_view Category(Context.category ? Context.category : "");
  return Category.starts_with("qt.text") || Category.starts_with("qt.qpa.fonts");
}

void QuietStartHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (!Unwanted(Type, Context, Text)) QtHandler(Type, Context, Text);
}

QString MessageOf(const std::exception_ptr& Error) {
  const QString Unknown = QStringLiteral("An unexpected error occurred");
  if (!Error) return Unknown;
  try {
    std::rethrow_exception(Error);
  } catch (const EToolkitError& E) {
    return E.Message();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& E) {
    return QString::fromUtf8(E.what());
  } catch (...) {
    return Unknown;
  }
}

void ShowMessageBox(const TErrorReport& Report) {
  TErrorBox Box(Report.Caption, Report.Text, Report.Owner);
  Box.exec();
}

// argv[0] as the full path of the program: taken as it is when it names a folder, otherwise
// looked up on the search path as the shell did.
QString ProgramPath(const char* Arg) {
  const QString Name = QDir::fromNativeSeparators(QString::fromLocal8Bit(Arg));
  const QString Found = Name.contains(u'/') ? Name : QStandardPaths::findExecutable(Name);
  if (Found.isEmpty()) return {};
  const QFileInfo Info(Found);
  const QString Canonical = Info.canonicalFilePath();
  return QDir::toNativeSeparators(Canonical.isEmpty() ? Info.absoluteFilePath() : Canonical);
}

}  // namespace

// Qt's application object, which delivers every event through notify.
class TApplication::TEventLoop final : public QApplication {
 public:
  TEventLoop(int& ArgCount, char** ArgValues, TApplication& Owner)
      : QApplication(ArgCount, ArgValues), Owner(Owner) {}

  bool notify(QObject* Receiver, QEvent* Event) override {
    std::exception_ptr Error;
    try {
      return QApplication::notify(Receiver, Event);
    } catch (...) {
      Error = std::current_exception();
    }
    Owner.ShowException(Error);
    return false;
  }

 private:
  TApplication& Owner;
};

TApplication::TApplication() {
  QtArgValues[0] = NoName;
  QtArgCount = 1;
}

TApplication::~TApplication() {
  if (Started == this) Started = nullptr;
  Release();
}

void TApplication::TakeArguments(int ArgCount, char** ArgValues) {
  if (ArgCount < 1 || !ArgValues || !ArgValues[0]) return;
  QtArgValues[0] = ArgValues[0];
  StartPath = ProgramPath(ArgValues[0]);
}

QString TApplication::ExeName() const {
  // Once Qt runs it asks the system, which is right even when argv[0] is not.
  // In the system's own form: backslashes on Windows.
  if (QCoreApplication::instance())
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
  return StartPath;
}

QString TApplication::TitleOf(const QString& ExeName) {
  const QString Name = QFileInfo(ExeName).fileName();
  const QString Stem = Name.left(Name.indexOf(u'.'));
  return Stem.left(1) + Stem.mid(1).toLower();
}

void TApplication::Initialize() {
  if (QCoreApplication::instance())
    throw EToolkitError(QStringLiteral("The toolkit has been started already"));
  if (!QtHandler) QtHandler = qInstallMessageHandler(QuietStartHandler);
  Loop = std::make_unique<TEventLoop>(QtArgCount, QtArgValues, *this);
  // A program may end without Run. Qt's statics die at exit before a static application
  // object would, and Qt's application must not outlive them; an exit handler registered
  // now runs before those Qt registered while starting.
  static bool ExitHandled = false;
  if (!std::exchange(ExitHandled, true))
    std::atexit([] {
      if (Started) Started->Release();
    });
  Started = this;
  // The program's main icon resource, as the executable provides it.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
}

int TApplication::Run() {
  if (!Loop) Initialize();
  int ExitCode = 0;
  if (QWidget* Main = MainForm()) {
    Main->show();
    ExitCode = QApplication::exec();
  }
  Release();
  return ExitCode;
}

void TApplication::Release() noexcept {
  while (!Forms.empty()) {
    delete Forms.back().data();
    Forms.pop_back();
  }
  Loop.reset();
}

QWidget* TApplication::ReportOwner() const {
  QWidget* Active = QApplication::activeWindow();
  // Without a window manager no window need ever become active.
  return Active ? Active : MainForm();
}

void TApplication::ShowException(const std::exception_ptr& Error) noexcept {
  try {
    TErrorReport Report{MessageOf(Error), Title(), ReportOwner()};
    if (!Report.Text.isEmpty() && Report.Text.back().unicode() > u'.') Report.Text += u'.';
    if (Reporter)
      Reporter(Report);
    else
      ShowMessageBox(Report);
  } catch (...) {
    // A report that cannot be made, for want of memory above all, is dropped: the program must
    // go on running.
  }
}

TErrorReporter TApplication::SetErrorReporter(TErrorReporter NewReporter) {
  return std::exchange(Reporter, std::move(NewReporter));
}

TBusyCursor::TBusyCursor() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TBusyCursor::~TBusyCursor() {
  QGuiApplication::restoreOverrideCursor();
}
