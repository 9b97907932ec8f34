#include <gtest/gtest.h>

#include <QApplication>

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
  QApplication Application(argc, argv);
  return RUN_ALL_TESTS();
}
