// The tools notebook's window tests run on Qt's offscreen platform.
#include <gtest/gtest.h>

#include "pm/pm.h"

#include <QByteArray>

int main(int argc, char** argv) {
  // Discovery runs this without the test environment: never need a display.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  pm::WinInitialize(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int r = RUN_ALL_TESTS();
  pm::WinTerminate();
  return r;
}
