#include "toolkit/widgets/EventLoop.h"

#include <QApplication>
#include <QIcon>
#include <QThread>
#include <utility>

#include "toolkit/text/Errors.h"
#include "toolkit/widgets/DrawingThread.h"
#include "toolkit/widgets/HeldInput.h"
#include "toolkit/widgets/QtMessages.h"

namespace {

// Qt is handed no arguments; it still wants a program name.
std::array<char, 1> NoName{};

// Deliveries of events under way on this thread, one inside another.
thread_local int Deliveries = 0;

}  // namespace

// Qt's application object. The toolkit runs all of its own code that Qt calls inside a guard
// (Guard.h); notify catches only what leaves some other code, so that the program goes on
// running.
class TEventLoop::TQtApplication final : public QApplication {
 public:
  TQtApplication(int& ArgCount, char** ArgValues, TLastResort LastResort, TAfterEvent AfterEvent)
      : QApplication(ArgCount, ArgValues),
        LastResort(std::move(LastResort)),
        AfterEvent(std::move(AfterEvent)) {}

  bool notify(QObject* Receiver, QEvent* Event) override {
    const bool Main = QThread::currentThread() == thread();
    if (Main && HeldInput::Keeps(Receiver, Event)) return true;
    bool Done = false;
    std::exception_ptr Error;
    ++Deliveries;
    try {
      Done = QApplication::notify(Receiver, Event);
    } catch (...) {
      Error = std::current_exception();
    }
    --Deliveries;
    if (Error && LastResort) LastResort(Error);
    if (Deliveries == 0 && Main) {
      // Input kept while a command ran is delivered as the system delivered it, kept copy and
      // all: straight to notify, which sending it anew would mark as the program's own.
      HeldInput::DeliverKept([this](QObject* To, QEvent* Kept) { notify(To, Kept); });
      if (AfterEvent) AfterEvent();
    }
    return Done;
  }

 private:
  TLastResort LastResort;
  TAfterEvent AfterEvent;
};

bool TEventLoop::Delivering() noexcept {
  return Deliveries > 0;
}

TEventLoop::TEventLoop() : ArgValues{NoName.data(), nullptr} {}

TEventLoop::~TEventLoop() = default;

void TEventLoop::Start(TLastResort LastResort, TAfterEvent AfterEvent) {
  if (QCoreApplication::instance())
    throw EToolkitError(QStringLiteral("The toolkit has been started already"));
  FilterQtMessages();
  Qt = std::make_unique<TQtApplication>(ArgCount, ArgValues.data(), std::move(LastResort),
                                        std::move(AfterEvent));
  KeepDrawingThreadStarted();
  // The program's main icon resource, as the executable provides it.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
}

int TEventLoop::Exec() {
  return QApplication::exec();
}

void TEventLoop::Stop() noexcept {
  Qt.reset();
}
