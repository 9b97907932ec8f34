// Starts the toolkit and ends without running the event loop, as a program whose window could
// not be made does: with "form" it also creates the main window first. Exits with 0.

#include <cstring>

#include "toolkit/widgets/Application.h"
#include "ui/Unit1.h"

int main(int ArgCount, char** Args) {
  Application.TakeArguments(ArgCount, Args);
  Application.Initialize();
  if (ArgCount > 1 && std::strcmp(Args[1], "form") == 0) Application.CreateForm(Form1);
  return 0;
}
