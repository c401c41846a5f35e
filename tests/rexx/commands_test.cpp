// Every group's commands: message and result code, and what a success changes.
#include <gtest/gtest.h>

#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "rexx/mmpm.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace rexx;

namespace {

// Sends command strings through DispatchCommand and checks the returned code, the result text and
// the state left behind. Most error cases are tables that ExpectRows feeds through Run, while the
// tests of effects read the Host switches, the global settings or the recorded window messages.
// The Host and the settings are shared by the whole process, so SetUp puts them back to known
// values before each test. On success the result is the length of the command in characters; on
// failure it is normally an error message.
class Commands : public ::testing::Test {
 public:
  void SetUp() override {
    settings::Global().Reset();
    settings::Global().status = settings::kDefaultStatus;
    sample::Clear(sample::Shared());
    // The query reads the member at call time, so a test can change the answer halfway by setting
    // mmpmLoaded.
    SetMmpmLoadedQuery([this] { return mmpmLoaded; });
    // These switches persist between tests. A testMode left on, for instance, would make later
    // commands succeed without changing any setting.
    Host& h = TheHost();
    h.testMode = false;
    h.ignoreSyntaxErrors = false;
    h.keepWindow = false;
    h.echoCommands = true;
  }
  // The query holds a pointer to this fixture, so it has to go before the fixture is destroyed.
  void TearDown() override { SetMmpmLoadedQuery(nullptr); }
  // The length travels separately from the text, so an embedded NUL does not shorten what the
  // dispatcher is told it received.
  int Run(const std::string& cmd, std::string& result) {
    return DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result);
  }
  bool mmpmLoaded = false;
  ScriptContext ctx;
  testing_support::ScriptedWindowSystem ws;
  testing_support::TempDir dir;
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
};

// One command with the code it must return and the text it must leave in the result.
struct Row {
  const char* command;
  int code;
  const char* message;  // nullptr: the command length
};

// Takes Run as a member pointer, which the tests can name as &Commands::Run because the fixture's
// members are public. The result starts as "stale", so a command that fails to set it does not
// pass unnoticed.
void ExpectRows(Commands* t, int (Commands::*run)(const std::string&, std::string&),
                const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    std::string result = "stale";
    int code = (t->*run)(r.command, result);
    EXPECT_EQ(code, r.code) << r.command;
    // The length is that of the command as passed, spaces included: "varnek output yes" gives 17,
    // and the padded form of it in DispatcherRules gives 25.
    std::string want = r.message ? r.message : std::to_string(std::string(r.command).size());
    EXPECT_EQ(result, want) << r.command;
  }
}

}  // namespace

TEST_F(Commands, DispatcherRules) {
  std::string result = "stale";
  // A command of length 0 returns 1 with an empty result, whereas one made only of blanks is an
  // error with code 49 and a message.
  EXPECT_EQ(DispatchCommand(ctx, "", 0, result), 1);
  EXPECT_EQ(result, "");
  ExpectRows(this, &Commands::Run, {
      {"   \t ", 49, "Error:  No command found to parse"},
      {"QUERY INFO RATE", 49, "Error:  QUERY is a FUNCTION but is being used as a COMMAND"},
      {"file OPEN x.wav", 49, "Error:  file is a FUNCTION but is being used as a COMMAND"},
      {"Message TEXT x", 49, "Error:  Message is a FUNCTION but is being used as a COMMAND"},
      {"INFO RATE", 49, "Error:  Unknown command group INFO"},
      {"PLAY IT", 49, "Error:  Unknown command group PLAY"},
      {"varnek output yes", 0, nullptr},
      {"  VARNEK   OUTPUT   YES  ", 0, nullptr},
      {"AUDIO PLAY", 776, "Error:  Missing required keyword"},
      {"edit manipulate", 1298, "Error:  No sample in memory...command aborted"},
      {"TOOLS ECHO", 1554, "Error:  No sample in memory...command aborted"},
      {"DISPLAY", 1288, "Error:  Missing required keyword"},
  });
  // The command is a C string: an embedded NUL ends it, but RC counts what was passed.
  std::string withNul("VARNEK OUTPUT YES\0junk", 22);
  EXPECT_EQ(Run(withNul, result), 0);
  EXPECT_EQ(result, "22");
}

TEST_F(Commands, Varnek) {
  // The codes are 2048 plus 8 for a missing keyword, 7 for a missing parameter, 4 for a keyword
  // that does not apply and 3 for a wrong value. PROPERTIES uses the same offsets on 1024. Extra
  // words give a plain 12 in both groups.
  ExpectRows(this, &Commands::Run, {
      {"VARNEK", 2056, "Error:  Missing required keyword"},
      {"VARNEK BOGUS YES", 2052, "Error:  Keyword BOGUS does not apply to this command"},
      {"VARNEK ZOOM YES", 2052, "Error:  Keyword ZOOM does not apply to this command"},
      {"VARNEK CLOSE", 2055, "Error:  Missing required parameter for keyword CLOSE"},
      {"VARNEK close maybe", 2051, "Error:  Expected YES or NO and found maybe"},
      {"VARNEK OUTPUT YES NO", 12, "Error:  Extra information ignored starting with NO"},
      {"VARNEK UPDATEWINDOWS NOW", 12, "Error:  Extra information ignored starting with NOW"},
      {"VARNEK UPDATEWINDOWS", 0, nullptr},
  });
  Host& h = TheHost();
  std::string r;
  // The sense is reversed: CLOSE NO sets keepWindow and CLOSE YES clears it.
  EXPECT_EQ(Run("VARNEK CLOSE NO", r), 0);
  EXPECT_TRUE(h.keepWindow);
  EXPECT_EQ(Run("VARNEK CLOSE YES", r), 0);
  EXPECT_FALSE(h.keepWindow);
  EXPECT_EQ(Run("VARNEK IGNORE_SYNTAX_ERRORS YES", r), 0);
  EXPECT_TRUE(h.ignoreSyntaxErrors);
  EXPECT_EQ(Run("VARNEK OUTPUT NO", r), 0);
  EXPECT_FALSE(h.echoCommands);
  EXPECT_EQ(Run("VARNEK TEST_MODE YES", r), 0);
  EXPECT_TRUE(h.testMode);
  // keepWindow was false after CLOSE YES above, so it is TEST_MODE YES that turned it on.
  EXPECT_TRUE(h.keepWindow);
  // Test mode still lets the host switches act.
  EXPECT_EQ(Run("VARNEK OUTPUT YES", r), 0);
  EXPECT_TRUE(h.echoCommands);
  EXPECT_EQ(Run("VARNEK TEST_MODE NO", r), 0);
  EXPECT_FALSE(h.testMode);
}

TEST_F(Commands, UpdateWindowsRefreshesTheMainWindowUnlessTesting) {
  // Two different handles show which window is told: the message must go to 8, the second one.
  pm::SetMainWindows(7, 8);
  std::string r;
  ASSERT_EQ(Run("VARNEK UPDATEWINDOWS", r), 0);
  TheHost().testMode = true;
  ASSERT_EQ(Run("VARNEK UPDATEWINDOWS", r), 0);
  // The handles are global, so they are cleared before the message checks, where a failed ASSERT
  // would leave the test early.
  pm::SetMainWindows(0, 0);
  auto msgs = ws.Messages();
  // The command ran twice, but the run in test mode must add no message. The one that remains is
  // sent, not posted.
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hwnd, 8u);
  EXPECT_EQ(msgs[0].msg, 5129u);
  EXPECT_EQ(msgs[0].mp1, 1);
  EXPECT_EQ(msgs[0].mp2, 1);
  EXPECT_FALSE(msgs[0].posted);
}

TEST_F(Commands, PropertiesErrors) {
  // MMPM is neither loaded nor enabled here. DEVICE without a parameter gives 1057 and not 1031,
  // so the enabled check comes before the parameter is looked for.
  ExpectRows(this, &Commands::Run, {
      {"PROPERTIES", 1032, "Error:  Missing required keyword"},
      {"PROPERTIES BOGUS YES", 1028, "Error:  Keyword BOGUS does not apply to this command"},
      {"PROPERTIES DATATYPE YES", 1028, "Error:  Keyword DATATYPE does not apply to this command"},
      {"PROPERTIES UNDO", 1031, "Error:  Missing required parameter for keyword UNDO"},
      {"PROPERTIES UNDO MAYBE", 1027, "Error:  Expected YES or NO and found MAYBE"},
      {"PROPERTIES UNDO YES NO", 12, "Error:  Extra information ignored starting with NO"},
      {"PROPERTIES FORCE_ULAW PERHAPS", 1027,
       "Error:  Expected YES, NO, or MAYBE and found PERHAPS"},
      {"PROPERTIES ENABLE_MMPM YES", 1056, "Error:  MMPM not loaded.  Unable to process command"},
      {"PROPERTIES SHARE_AUDIO YES", 1057,
       "Error:  This command requires that MMPM be enabled first"},
      {"PROPERTIES DEVICE", 1057, "Error:  This command requires that MMPM be enabled first"},
      {"PROPERTIES MEMORY", 1031, "Error:  Missing required parameter for keyword MEMORY"},
      {"PROPERTIES MEMORY MAX", 1027, "Error:  Expected AUTO and found MAX"},
      {"PROPERTIES MEMORY 0", 1027, "Error:  Expected AUTO and found 0"},
      {"PROPERTIES MEMORY 8193", 1027, "Error:  Expected AUTO and found 8193"},
      {"PROPERTIES REXX_DISPLAY_HISTORY", 1031,
       "Error:  Missing required parameter for keyword REXX_DISPLAY_HISTORY"},
      {"PROPERTIES REXX_DISPLAY_HISTORY 65536", 1026, "Error:  Invalid value 65536"},
      {"PROPERTIES REXX_DISPLAY_HISTORY many", 1026, "Error:  Invalid value many"},
      {"PROPERTIES INI_PATH", 1031, "Error:  Missing required parameter for keyword INI_PATH"},
      {"PROPERTIES INI_PATH /no/such/dir", 1040,
       "Error:  /no/such/dir is not a valid path for the .ini file\n"},
  });
  // With the flag on and the query answering true, the same DEVICE command gets past the MMPM
  // checks and fails on its missing parameter instead.
  settings::Global().SetFlag(settings::SF_MMPM, 1);
  mmpmLoaded = true;
  ExpectRows(this, &Commands::Run, {
      {"PROPERTIES DEVICE", 1031, "Error:  Missing required parameter for keyword DEVICE"},
      {"PROPERTIES SHARE_AUDIO", 1031,
       "Error:  Missing required parameter for keyword SHARE_AUDIO"},
      {"PROPERTIES ENABLE_MMPM NO", 0, nullptr},
  });
}

TEST_F(Commands, PropertiesChangeTheSettings) {
  settings::Settings& s = settings::Global();
  // A command and a test of the settings to run after it. The lambdas hold s by reference, so they
  // see the values as the command left them.
  struct Case {
    const char* command;
    std::function<bool()> check;
  } cases[] = {
      {"PROPERTIES UNDO YES", [&] { return s.TestFlag(settings::SF_UNDO) == 1; }},
      {"PROPERTIES UNDO no", [&] { return s.TestFlag(settings::SF_UNDO) == 0; }},
      {"PROPERTIES FOOTNOTES NO", [&] { return s.TestFlag(settings::SF_FOOTNOTE) == 0; }},
      {"PROPERTIES REQUIRE_AU_HEADER YES", [&] { return s.TestFlag(0x8000) == 1; }},
      {"PROPERTIES FORCE_ULAW YES", [&] { return (s.status & 0xC0000) == 0x80000; }},
      {"PROPERTIES FORCE_ULAW MAYBE", [&] { return (s.status & 0xC0000) == 0x40000; }},
      {"PROPERTIES FORCE_ULAW NO", [&] { return (s.status & 0xC0000) == 0; }},
      {"PROPERTIES MEMORY 256", [&] { return s.maxMemory == 256; }},
      {"PROPERTIES MEMORY auto", [&] { return s.maxMemory == 0; }},
      {"PROPERTIES REXX_DISPLAY_HISTORY 10", [&] { return s.Snapshot().rexxOptions.history == 64; }},
      {"PROPERTIES REXX_DISPLAY_HISTORY 44100", [&] { return s.Snapshot().rexxOptions.history == 32767; }},
      {"PROPERTIES REXX_DISPLAY_HISTORY 100abc", [&] { return s.Snapshot().rexxOptions.history == 100; }},
  };
  // The order matters, as all cases share one settings object. FORCE_ULAW uses the two bits of
  // 0xC0000, so MAYBE after YES must clear 0x80000 as well as set 0x40000. MEMORY auto must bring
  // 256 back to 0. History values are clamped, not refused: 10 becomes 64 and 44100 becomes 32767,
  // though PropertiesErrors shows 65536 rejected.
  for (const Case& c : cases) {
    std::string r;
    ASSERT_EQ(Run(c.command, r), 0) << c.command << ": " << r;
    EXPECT_EQ(r, std::to_string(std::string(c.command).size())) << c.command;
    EXPECT_TRUE(c.check()) << c.command;
  }
}

TEST_F(Commands, PropertiesIniPathGoesToTheUserProfile) {
  // Points the configuration at the temporary directory for this test, in place of the value the
  // fixture set.
  testing_support::ScopedEnv env("XDG_CONFIG_HOME", dir.path().c_str());
  std::string r;
  ASSERT_EQ(Run("PROPERTIES INI_PATH " + dir.path() + "/./", r), 0) << r;
  // The stored path is normalised: the "/./" at the end comes back as a single "/".
  EXPECT_EQ(settings::TextOf(settings::Global().Snapshot().iniPath), dir.path() + "/");
}

TEST_F(Commands, TestModeParsesButChangesNothing) {
  TheHost().testMode = true;
  settings::Settings& s = settings::Global();
  std::uint32_t before = s.status;
  std::string r;
  EXPECT_EQ(Run("PROPERTIES UNDO YES", r), 0);
  EXPECT_EQ(Run("PROPERTIES MEMORY 100", r), 0);
  EXPECT_EQ(Run("PROPERTIES REXX_DISPLAY_HISTORY 500", r), 0);
  // Test mode still checks values, so a wrong word gives the same 1027 as in a normal run.
  EXPECT_EQ(Run("PROPERTIES UNDO MAYBE", r), 1027);
  EXPECT_EQ(s.status, before);
  EXPECT_EQ(s.maxMemory, 0);
  // 64 is the value after Reset; the 500 asked for above lies within the accepted range, so it
  // would show if it had been stored.
  EXPECT_EQ(s.Snapshot().rexxOptions.history, 64);
}
