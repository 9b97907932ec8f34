#include "toolkit/widgets/EventLoop.h"

#include <QApplication>
#include <QIcon>
#include <utility>

#include "toolkit/text/Errors.h"
#include "toolkit/widgets/QtMessages.h"

namespace {

// Qt is handed no arguments; it still wants a program name.
std::array<char, 1> NoName{};

}  // namespace

// Qt's application object. The toolkit calls every event handler of the program's own inside a
// try; notify catches only what leaves some other code, so that the program goes on running.
class TEventLoop::TQtApplication final : public QApplication {
 public:
  TQtApplication(int& ArgCount, char** ArgValues, TLastResort LastResort)
      : QApplication(ArgCount, ArgValues), LastResort(std::move(LastResort)) {}

  bool notify(QObject* Receiver, QEvent* Event) override {
    std::exception_ptr Error;
    try {
      return QApplication::notify(Receiver, Event);
    } catch (...) {
      Error = std::current_exception();
    }
    if (LastResort) LastResort(Error);
    return false;
  }

 private:
  TLastResort LastResort;
};

TEventLoop::TEventLoop() : ArgValues{NoName.data(), nullptr} {}

TEventLoop::~TEventLoop() = default;

void TEventLoop::Start(TLastResort LastResort) {
  if (QCoreApplication::instance())
    throw EToolkitError(QStringLiteral("The toolkit has been started already"));
  FilterQtMessages();
  Qt = std::make_unique<TQtApplication>(ArgCount, ArgValues.data(), std::move(LastResort));
  // The program's main icon resource, as the executable provides it.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
}

int TEventLoop::Exec() {
  return QApplication::exec();
}

void TEventLoop::Stop() noexcept {
  Qt.reset();
}
