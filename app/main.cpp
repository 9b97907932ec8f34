#include "toolkit/widgets/Application.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
  // Elsewhere the toolkit takes the command line from the system before the main block runs;
  // here only main is given it, so handing it over comes first.
  Application.TakeArguments(argc, argv);
  Application.Initialize();
  Application.SetMainFormOnTaskBar(true);
  Application.CreateForm(Form1);
  return Application.Run();
}
