#include "toolkit/widgets/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <string_view>

namespace {

QtMessageHandler QtHandler = nullptr;

// Messages that say nothing the user can act on, which a normal run must not print. Run as
// root, or anywhere without a login session, Qt warns at every start that it made a runtime
// folder of its own, which is how this program is meant to run there. Text of a script the
// fonts do not cover, and a designed font that is not installed, make Qt's font matching
// warn, the former once per font it tries: the text then shows in whatever font holds it, and
// there is nothing more to be done about it.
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

}  // namespace

void FilterQtMessages() {
  if (!QtHandler) QtHandler = qInstallMessageHandler(QuietStartHandler);
}
