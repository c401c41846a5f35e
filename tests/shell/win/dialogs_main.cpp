// Runs the window tests on Qt's offscreen platform. Weak, so that a main() of another
// file of this suite takes its place.
#include <gtest/gtest.h>

#include <QApplication>

#include "pm/qt/qtws.h"

__attribute__((weak)) int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  pm::qt::Install();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
