// DISPLAY: every parse error with its message and code, and what each keyword asks of the
// windows (recorded through the hooks the window code fills), through the dispatcher and
// through real scripts.
#include <gtest/gtest.h>

#include <mutex>

#include "common/rexx_script.h"
#include "common/scripted_ws.h"
#include "common/values.h"
#include "rexx/context.h"
#include "rexx/display.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace rexx;
using Calls = std::vector<std::string>;

namespace {

// Labels for the recorded calls. The switch has no default, so a compiler can warn about an
// enumerator left out, and "?" covers a value outside the enumeration.
const char* Name(DisplayWindow w) {
  switch (w) {
    case DisplayWindow::Open: return "Open";
    case DisplayWindow::Save: return "Save";
    case DisplayWindow::Editor: return "Editor";
    case DisplayWindow::Tools: return "Tools";
    case DisplayWindow::Properties: return "Properties";
    case DisplayWindow::Audio: return "Audio";
  }
  return "?";
}

// Instead of real windows, the hooks write each request down as text, such as "open Tools" or
// "turn Tools 106". A test runs a command and compares what Take() returns, so both the requests
// and their order are checked.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    // The host is shared by the whole process, so flags left by an earlier test or script would
    // change how commands act here.
    Host& h = TheHost();
    h.testMode = false;
    h.ignoreSyntaxErrors = false;
    DisplayHooks hooks;
    // The hooks capture this, so they must not outlive the fixture. TearDown replaces them with
    // empty ones for that reason.
    hooks.open = [this](DisplayWindow w) { Record(std::string("open ") + Name(w)); };
    hooks.close = [this](DisplayWindow w) { Record(std::string("close ") + Name(w)); };
    hooks.turnToPage = [this](DisplayWindow w, int page) {
      Record(std::string("turn ") + Name(w) + " " + std::to_string(page));
    };
    hooks.showChannel = [this](int n) { Record("channel " + std::to_string(n)); };
    SetDisplayHooks(hooks);
  }
  void TearDown() override {
    SetDisplayHooks({});
    TheHost().testMode = false;
    sample::Clear(sample::Shared());
  }
  // Locked so that a hook may be called from a thread other than the one that runs the test.
  void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(m_);
    calls_.push_back(call);
  }
  // Hands over the calls made since the last Take() and leaves the list empty, so each comparison
  // sees just its own command.
  Calls Take() {
    std::lock_guard<std::mutex> lock(m_);
    Calls c;
    c.swap(calls_);
    return c;
  }
  // Sends one command through the dispatcher without an interpreter. The return value is the code,
  // and result receives the text.
  int Run(const std::string& cmd, std::string& result) {
    return DispatchCommand(ctx_, cmd.data(), static_cast<long>(cmd.size()), result);
  }
  void LoadChannels(int channels) {
    sample::SampleFormat f;
    f.channels = static_cast<std::int16_t>(channels);
    f.rate = 8000;
    f.size = 16;
    // Four frames with every value 1. The count passed is of values over all channels, so two
    // channels give 8. These tests depend on the number of channels, not on the sound.
    sample::Shared().Replace(f, 4 * channels, sample::Comment{},
                             testing_support::MakeValues(std::vector<std::int16_t>(4 * channels, 1)));
  }

  ScriptContext ctx_;
  testing_support::ScriptedWindowSystem ws_;
  testing_support::TempDir dir_;
  // Guards calls_, in both Record() and Take().
  std::mutex m_;
  Calls calls_;
};

// One command with all it should produce: the code, the result text and the window calls in order.
// An empty call list is a check as well, that no window was touched.
struct Row {
  const char* command;
  int code;
  const char* message;  // nullptr: the command length
  Calls calls;
};

}  // namespace

TEST_F(Display, ParseErrorsWithTheirCodesAndWhatHappenedBefore) {
  // The codes tell the kinds of error apart: 1288 for no keyword, 1284 for an unknown one, 2567
  // for a missing parameter, 2563 for a wrong one and 12 for words left over. Messages repeat the
  // word as typed, except that a missing parameter names the keyword in capitals, so "display
  // editor" reports EDITOR. CHANNEL is read only after EDITOR YES, and after EDITOR NO it counts
  // as left over.
  const Row rows[] = {
      {"DISPLAY", 1288, "Error:  Missing required keyword", {}},
      {"DISPLAY ZOOM YES", 1284, "Error:  Keyword ZOOM does not apply to this command", {}},
      {"DISPLAY Channel 2", 1284, "Error:  Keyword Channel does not apply to this command", {}},
      {"DISPLAY WINDOWS YES", 1284, "Error:  Keyword WINDOWS does not apply to this command", {}},
      {"DISPLAY OPEN", 2567, "Error:  Missing required parameter for keyword OPEN", {}},
      {"display editor", 2567, "Error:  Missing required parameter for keyword EDITOR", {}},
      {"DISPLAY TOOLPAGE", 2567, "Error:  Missing required parameter for keyword TOOLPAGE", {}},
      {"DISPLAY PROPPAGE", 2567, "Error:  Missing required parameter for keyword PROPPAGE", {}},
      {"DISPLAY SAVE MAYBE", 2563, "Error:  Expected YES or NO and found MAYBE", {}},
      {"DISPLAY AUDIO 1", 2563, "Error:  Expected YES or NO and found 1", {}},
      {"DISPLAY TOOLPAGE WAVES", 2563, "Error:  Expected a toolpage name and found WAVES", {}},
      {"DISPLAY TOOLPAGE BALANCE2", 2563, "Error:  Expected a toolpage name and found BALANCE2", {}},
      {"DISPLAY PROPPAGE SOUND", 2563,
       "Error:  Expected AUDIO, MEMORY, MISC, REXX, or STARTUP and found SOUND", {}},
      // The editor opens before CHANNEL is read.
      {"DISPLAY EDITOR YES COLOUR 2", 1284, "Error:  Keyword COLOUR does not apply to this command",
       {"open Editor"}},
      {"DISPLAY EDITOR YES CHANNEL", 2567, "Error:  Missing required parameter for keyword CHANNEL",
       {"open Editor"}},
      {"DISPLAY EDITOR YES CHANNEL 5", 2563, "Error:  Expected 1, 2, 3, or 4 and found 5", {"open Editor"}},
      {"DISPLAY EDITOR YES CHANNEL ALL", 2563, "Error:  Expected 1, 2, 3, or 4 and found ALL",
       {"open Editor"}},
      {"DISPLAY EDITOR NO CHANNEL 2", 12, "Error:  Extra information ignored starting with CHANNEL", {}},
      {"DISPLAY EDITOR YES CHANNEL 1 AGAIN", 12, "Error:  Extra information ignored starting with AGAIN",
       {"open Editor"}},
      // Anything else acts only once nothing is left over.
      {"DISPLAY TOOLS YES NOW", 12, "Error:  Extra information ignored starting with NOW", {}},
      {"DISPLAY PROPPAGE REXX 87", 12, "Error:  Extra information ignored starting with 87", {}},
      {"DISPLAY AUDIO YES", 0, nullptr, {"open Audio"}},
  };
  for (const Row& r : rows) {
    // Filled beforehand so that a command that fails to set its result is noticed.
    std::string result = "stale";
    EXPECT_EQ(Run(r.command, result), r.code) << r.command;
    // Success returns the length of the command as text: "DISPLAY AUDIO YES" gives "17".
    EXPECT_EQ(result, r.message ? r.message : std::to_string(std::string(r.command).size())) << r.command;
    // Taken for every row, even where nothing is expected, or the calls of one row would show up
    // in the next.
    EXPECT_EQ(Take(), r.calls) << r.command;
  }
}

TEST_F(Display, EachWindowOpensWithYesAndClosesWithNo) {
  const std::pair<const char*, const char*> windows[] = {
      {"OPEN", "Open"},         {"SAVE", "Save"},           {"EDITOR", "Editor"},
      {"TOOLS", "Tools"},       {"PROPERTIES", "Properties"}, {"AUDIO", "Audio"}};
  for (const auto& [word, name] : windows) {
    // The lower-case "no" also shows that answers are accepted in either case.
    for (const char* answer : {"YES", "no"}) {
      std::string cmd = std::string("DISPLAY ") + word + " " + answer, result;
      EXPECT_EQ(Run(cmd, result), 0) << cmd;
      EXPECT_EQ(result, std::to_string(cmd.size())) << cmd;
      // The upper-case 'Y' is enough to tell the two answers apart, since the other begins with
      // 'n'.
      EXPECT_EQ(Take(), (Calls{std::string(answer[0] == 'Y' ? "open " : "close ") + name})) << cmd;
    }
  }
}

TEST_F(Display, PageWordsOpenTheNotebookAndTurnToTheirPageDialog) {
  // Each word is paired with the page number that the hook should receive. The numbers do not
  // follow the order of the words, so a page worked out from its position would fail. "balance" is
  // in lower case to cover the matching of page words.
  const std::pair<const char*, int> toolPages[] = {
      {"INFO", 99},     {"FORMAT", 100},   {"CHANNELS", 113}, {"AVERAGE", 103}, {"DUPE", 108},
      {"SAMPLE", 115},  {"RATE", 98},      {"SPEED", 107},    {"FILTER", 116},  {"BANDPASS", 104},
      {"LOWPASS", 105}, {"EFFECT", 114},   {"ECHO", 106},     {"INVERT", 118},  {"REVERSE", 109},
      {"VIBRO", 102},   {"VOLUME", 117},   {"FADE", 110},     {"LIMIT", 101},   {"balance", 111}};
  for (const auto& [word, id] : toolPages) {
    std::string cmd = std::string("DISPLAY TOOLPAGE ") + word, result;
    EXPECT_EQ(Run(cmd, result), 0) << cmd;
    // The order matters: the notebook is opened first and then turned to its page.
    EXPECT_EQ(Take(), (Calls{"open Tools", "turn Tools " + std::to_string(id)})) << cmd;
  }
  // The same check for the other notebook, with "Rexx" as the word in mixed case.
  const std::pair<const char*, int> propertyPages[] = {
      {"AUDIO", 86}, {"MEMORY", 89}, {"MISC", 88}, {"Rexx", 87}, {"STARTUP", 85}};
  for (const auto& [word, id] : propertyPages) {
    std::string cmd = std::string("DISPLAY PROPPAGE ") + word, result;
    EXPECT_EQ(Run(cmd, result), 0) << cmd;
    EXPECT_EQ(Take(), (Calls{"open Properties", "turn Properties " + std::to_string(id)})) << cmd;
  }
}

TEST_F(Display, EditorChannelIsShownOnlyWhenTheSampleHasIt) {
  std::string result;
  // A channel that the sample lacks is not an error: the code is 0 and the editor opens, but no
  // channel is asked for.
  EXPECT_EQ(Run("DISPLAY EDITOR YES CHANNEL 1", result), 0);
  EXPECT_EQ(Take(), (Calls{"open Editor"}));  // no sample: no channel 1 either
  LoadChannels(2);
  struct Case { const char* channel; Calls calls; };
  // The parser accepts 1 to 4 whatever is loaded, and the sample's own count decides afterwards.
  // With two channels, CHANNEL 3 therefore succeeds and just opens the editor, whereas CHANNEL 5
  // is a parse error.
  const Case cases[] = {{"1", {"open Editor", "channel 1"}},
                        {"2", {"open Editor", "channel 2"}},
                        {"3", {"open Editor"}},
                        {"4", {"open Editor"}}};
  for (const Case& c : cases) {
    std::string cmd = std::string("DISPLAY EDITOR YES CHANNEL ") + c.channel;
    EXPECT_EQ(Run(cmd, result), 0) << cmd;
    EXPECT_EQ(result, std::to_string(cmd.size()));
    EXPECT_EQ(Take(), c.calls) << cmd;
  }
  // CHANNEL 4, without effect a moment ago, now gets through, so the limit follows the current
  // sample.
  LoadChannels(4);
  EXPECT_EQ(Run("DISPLAY EDITOR YES CHANNEL 4", result), 0);
  EXPECT_EQ(Take(), (Calls{"open Editor", "channel 4"}));
}

TEST_F(Display, TestModeParsesButTouchesNoWindow) {
  // Two channels are loaded so that CHANNEL 2 would be shown if test mode did not hold it back.
  LoadChannels(2);
  TheHost().testMode = true;
  // Good commands return their usual length and bad ones their usual code and message. Even the
  // CHANNEL 9 row records no call, although outside test mode the editor opens before the channel
  // is read.
  const Row rows[] = {
      {"DISPLAY OPEN YES", 0, nullptr, {}},
      {"DISPLAY SAVE NO", 0, nullptr, {}},
      {"DISPLAY EDITOR YES CHANNEL 2", 0, nullptr, {}},
      {"DISPLAY TOOLPAGE ECHO", 0, nullptr, {}},
      {"DISPLAY PROPPAGE MISC", 0, nullptr, {}},
      {"DISPLAY EDITOR YES CHANNEL 9", 2563, "Error:  Expected 1, 2, 3, or 4 and found 9", {}},
      {"DISPLAY", 1288, "Error:  Missing required keyword", {}},
  };
  for (const Row& r : rows) {
    std::string result;
    EXPECT_EQ(Run(r.command, result), r.code) << r.command;
    EXPECT_EQ(result, r.message ? r.message : std::to_string(std::string(r.command).size())) << r.command;
    EXPECT_EQ(Take(), r.calls) << r.command;
  }
}

TEST_F(Display, ThroughARealScript) {
  LoadChannels(2);
  testing_support::RecordingConsole con;
  // Each quoted string is a command that the interpreter passes to the program, and rc then holds
  // the result text, not the numeric code. AUDIO YES falls between TEST_MODE YES and NO and must
  // leave no trace. Ignoring syntax errors lets the script reach its last SAY after the bad
  // channel.
  testing_support::RunScript(dir_.File("display.cmd"),
                             "'DISPLAY TOOLPAGE ECHO'\nsay rc\n"
                             "'DISPLAY EDITOR YES CHANNEL 2'\nsay rc\n"
                             "'DISPLAY PROPPAGE REXX'\n"
                             "'DISPLAY PROPERTIES NO'\n"
                             "'VARNEK TEST_MODE YES'\n"
                             "'DISPLAY AUDIO YES'\n"
                             "'VARNEK TEST_MODE NO'\n"
                             "'VARNEK IGNORE_SYNTAX_ERRORS YES'\n"
                             "'DISPLAY EDITOR YES CHANNEL 0'\nsay rc\n",
                             con);
  // The final "open Editor" belongs to the failing CHANNEL 0 command, which opens the window
  // before it reads the channel.
  EXPECT_EQ(Take(), (Calls{"open Tools", "turn Tools 106", "open Editor", "channel 2", "open Properties",
                           "turn Properties 87", "close Properties", "open Editor"}));
  // 21 and 28 are the lengths of the first two commands. The third line is the error message,
  // which rc carries when a command fails.
  EXPECT_EQ(con.Of(LineKind::Output),
            (std::vector<std::string>{"21", "28", "Error:  Expected 1, 2, 3, or 4 and found 0"}));
  // The failure's message, then the interpreter's trace of the failed command.
  auto errors = con.Of(LineKind::Error);
  // Stops the test before errors[0] is read from an empty list.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "Error:  Expected 1, 2, 3, or 4 and found 0");
}
