// The editor's window tests run on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pm/pm.h"

int main(int argc, char** argv) {
  // Discovery runs this without the test environment: never need a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!pm::WinInitialize(argc, argv)) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  pm::WinTerminate();
  return rc;
}
