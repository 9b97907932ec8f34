#include <gtest/gtest.h>

#include <QString>

#include "toolkit/widgets/Application.h"

int main(int argc, char** argv) {
#if !defined(_WIN32)
  // Test discovery runs this binary at build time, without a display. Windows keeps its own
  // platform: there the headless one measures text in no real font. The headless screens are
  // a small one, the first, a wide one and one smaller than the program's window beside it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZELK_SCREENS_FILE);
#endif
  if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
    qputenv("FONTCONFIG_FILE", ZELK_FONTCONFIG_FILE);
  testing::InitGoogleTest(&argc, argv);
  // The tests run under the program's own application object, as the program does; a report
  // that a test does not take itself (ReportCapture.h) is a failure, never a box waiting for a
  // click.
  Application.TakeArguments(argc, argv);
  Application.Initialize();
  Application.SetErrorReporter([](const TErrorReport& Report) {
    ADD_FAILURE() << "unexpected error report: " << Report.Text.toStdString();
  });
  const int Result = RUN_ALL_TESTS();
  // With no main form Run has no loop to run and only releases the toolkit, as at a program's end.
  Application.Run();
  return Result;
}
