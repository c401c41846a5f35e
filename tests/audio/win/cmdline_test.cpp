// The command line plays what it loads and the program ends after it, when the settings
// say so (the real program over the ALSA test home).
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/alsa_home.h"
#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "settings/settings.h"

namespace {

const std::string kVarnek = testing_support::ProgramPath();

TEST(CommandLine, PlaysTheFileAndEndsWhenExitAfterPlayIsSet) {
  ASSERT_TRUE(std::filesystem::exists(kVarnek));
  testing_support::TempDir dir;
  std::string config = dir.path() + "/config";
  {
    testing_support::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
    settings::Settings& s = settings::Global();
    s.Reset();
    s.Load("", true);
    s.status = settings::kDefaultStatus | settings::SF_MMPM | settings::SF_PLAY_CMDLINE |
               settings::SF_EXIT_AFTER_CMDLINE;
    s.Update([](settings::Values& v) { v.recordOptions.volume = 100; });
    ASSERT_TRUE(s.Save());
    s.Reset();
  }
  std::vector<std::int16_t> values;
  for (int i = 0; i < 3000; ++i) values.push_back(static_cast<std::int16_t>(i * 11 - 16000));
  testing_support::WriteFileBytes(dir.File("a.wav"), testing_support::MonoWave16Of(values));
  std::string played = audio_test::AlsaHome::Get().Played();
  std::filesystem::remove(played);
  std::string home = std::filesystem::path(played).parent_path().string();
  // Not a batch run: the window shows (offscreen) and only the setting ends the program.
  int status = testing_support::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME='" +
                                           home + "' XDG_CONFIG_HOME='" + config + "' timeout 60 '" + kVarnek +
                                           "' '" + dir.File("a.wav") + "' 2>'" + dir.File("err") + "'");
  EXPECT_EQ(status, 0) << "124: it did not end";
  auto got = testing_support::ReadFileBytes(played);
  ASSERT_GE(got.size(), values.size() * 2);
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(static_cast<std::int16_t>(got[2 * i] | got[2 * i + 1] << 8), values[i]) << i;
  }
}

}  // namespace
