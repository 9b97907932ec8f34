// Starts the toolkit and ends without running the event loop, as a program whose window could
// not be made does: with "form" it also creates the main window first; with "messages" it
// logs the font warnings Qt gives for text no font covers, and "kept" as a warning of its own.
// Exits with 0.

#include <QLoggingCategory>
#include <cstring>

#include "toolkit/widgets/Application.h"
#include "ui/Unit1.h"

int main(int ArgCount, char** Args) {
  Application.TakeArguments(ArgCount, Args);
  Application.Initialize();
  if (ArgCount > 1 && std::strcmp(Args[1], "form") == 0) Application.CreateForm(Form1);
  if (ArgCount > 1 && std::strcmp(Args[1], "messages") == 0) {
    qWarning("  OpenType support missing for \"DejaVu Sans\", script 11");
    const QLoggingCategory Fonts("qt.qpa.fonts"), FontDatabase("qt.text.font.db");
    qCWarning(Fonts) << "Populating font family aliases took 80 ms";
    qCWarning(FontDatabase) << "font not found";
    qWarning("kept");
  }
  return 0;
}
