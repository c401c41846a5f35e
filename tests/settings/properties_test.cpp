// What the properties notebook's pages show and store: colour names, the memory text, the
// history count and the INI location with what lands in the user profile.
#include "settings/properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "os/path.h"
#include "os/profile.h"

using settings::IniLocation;
using settings::TextOf;

namespace {

// The two markers keep apart a profile that was never created and one that lacks the key, so a
// test can prove that nothing was written at all.
std::string ProfileIniPath() {
  os::Profile user;
  if (!user.Open(os::UserProfilePath(), false)) return "<no profile>";
  auto v = user.QueryString(settings::kAppName, "INI path");
  return v ? *v : "<no key>";
}

}  // namespace

// BLACK is the exception, stored as -1 at position 0; from BLUE on, value and position agree. The
// value 0 therefore has no name, and a result of -1 from ColourPosition means not found, not
// BLACK.
TEST(PropertiesValues, ColourNamesAndTheirPositions) {
  const char* const names[] = {"BLACK", "BLUE",  "RED",   "PINK",  "GREEN",  "CYAN",  "YELLOW",  "GREY",
                               "DGRAY", "DBLUE", "DRED",  "DPINK", "DGREEN", "DCYAN", "DYELLOW", "LGREY"};
  const std::int32_t values[] = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < settings::kColourCount; ++i) {
    EXPECT_STREQ(settings::kColourNames[i].name, names[i]);
    EXPECT_EQ(settings::kColourNames[i].value, values[i]);
    EXPECT_EQ(settings::ColourPosition(values[i]), i);
  }
  for (std::int32_t unnamed : {0, -2, 16, 255}) EXPECT_EQ(settings::ColourPosition(unnamed), -1) << unnamed;
}

// The setting counts pages of 4096 bytes, so 256 pages show as 1048576. Zero pages means no fixed
// limit and shows as AUTO.
TEST(PropertiesValues, MemoryTextIsBytesOrAuto) {
  struct Case { std::int32_t pages; const char* text; };
  const Case cases[] = {{0, "AUTO"}, {1, "4096"}, {256, "1048576"}, {32767, "134213632"}};
  for (const Case& c : cases) EXPECT_EQ(settings::MemoryText(c.pages), c.text) << c.pages;
}

// Leading blanks are skipped and reading stops at the first character that is not a digit, so
// "300x" gives 300 and "abc" ends at the minimum. Numbers too large for any integer type are held
// at 32767 like 40000.
TEST(PropertiesValues, HistoryIsAtLeast64AndFitsSixteenBits) {
  struct Case { const char* text; std::int32_t lines; };
  const Case cases[] = {{"10", 64},      {"64", 64},   {"65", 65},     {"1000", 1000}, {"", 64},
                        {"abc", 64},     {"-5", 64},   {" 200", 200},  {"300x", 300},  {"32767", 32767},
                        {"40000", 32767}, {"99999999999999999999", 32767}};
  for (const Case& c : cases) EXPECT_EQ(settings::HistoryLinesFrom(c.text), c.lines) << c.text;
}

class IniLocationTest : public ::testing::Test {
 protected:
  // The constructor starts from "/old/", a path no test types, so an unchanged setting can be
  // recognised.
  IniLocationTest() : xdg_("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str()) {
    s_.Update([](settings::Values& v) { settings::CopyText(v.iniPath, "/old/"); });
  }
  std::string IniPath() { return s_.Read([](const settings::Values& v) { return TextOf(v.iniPath); }); }
  // This must stay ahead of xdg_, whose initializer uses its path; members are initialized in the
  // order of their declaration.
  testing_support::TempDir dir_;
  testing_support::ScopedEnv xdg_;
  settings::Settings s_;
};

TEST_F(IniLocationTest, ADirectoryWithOrWithoutItsSlashBecomesThePathWithOneSlash) {
  std::string target = dir_.path() + "/inis";
  ASSERT_TRUE(std::filesystem::create_directories(target));
  // The second and third spellings lead to the path already set, yet they still report Changed.
  for (const std::string& typed : {target, target + "/", target + "//"}) {
    EXPECT_EQ(settings::ApplyIniLocation(s_, typed), IniLocation::Changed) << typed;
    EXPECT_EQ(IniPath(), target + "/") << typed;
    EXPECT_EQ(ProfileIniPath(), target + "/") << typed;
    EXPECT_EQ(s_.IniFile(), target + "/varnek.ini");
  }
}

TEST_F(IniLocationTest, AFileOrAMissingDirectoryChangesNothing) {
  std::string file = dir_.File("plain");
  testing_support::WriteFileBytes(file, "x", 1);
  // 251 characters, so even without being missing it would exceed 259 once the slash and the file
  // name are added.
  std::string tooLong = "/" + std::string(250, 'd');
  for (const std::string& typed : {file, file + "/", dir_.File("missing"), tooLong}) {
    EXPECT_EQ(settings::ApplyIniLocation(s_, typed), IniLocation::Invalid) << typed;
    EXPECT_EQ(IniPath(), "/old/") << typed;
    EXPECT_EQ(ProfileIniPath(), "<no profile>") << typed;
  }
}

TEST_F(IniLocationTest, EmptyMeansTheDefaultDirectory) {
  EXPECT_EQ(settings::ApplyIniLocation(s_, ""), IniLocation::Default);
  // The profile names no directory, so the next start uses the default; so does this run.
  EXPECT_EQ(ProfileIniPath(), "");
  EXPECT_EQ(IniPath(), dir_.path() + "/config/varnek/");
  // A second object loaded from scratch stands for the next program start and has to reach the
  // same file on its own.
  settings::Settings next;
  next.Load("/usr/bin/varnek", false);
  EXPECT_EQ(next.IniFile(), dir_.path() + "/config/varnek/varnek.ini");
}
