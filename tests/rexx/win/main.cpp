#include <gtest/gtest.h>

#include <QApplication>

#include "os/signals.h"
#include "pm/qt/qtws.h"

int main(int argc, char** argv) {
  // As the program does, before any thread.
  os::BlockStopSignals();
  // Discovery runs this without the test environment: never need a display.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  pm::qt::Install();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
