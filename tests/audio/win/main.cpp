#include <gtest/gtest.h>

#include <QApplication>

#include "audio/alsa_home.h"
#include "pm/qt/qtws.h"

int main(int argc, char** argv) {
  // Discovery runs this without the test environment: never need a display.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // libasound reads its configuration once: the test home comes first.
  audio_test::AlsaHome::Get();
  QApplication app(argc, argv);
  pm::qt::Install();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
