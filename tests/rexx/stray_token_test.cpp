// A command checks its whole argument list before it acts: every group, followed by a stray
// token, fails with its documented message and code and leaves the sample, the clipboard,
// the selection, the settings, the host's switches and the windows as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "common/rexx_script.h"
#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "common/values.h"
#include "effects/selection.h"
#include "ids.h"
#include "rexx/audio_cmd.h"
#include "rexx/context.h"
#include "rexx/display.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace rexx;

namespace {

// Arbitrary non-zero handles: SetUp installs them as the main windows and TearDown puts 0 back for
// both.
constexpr pm::HWND kFrame = 31, kClient = 32;

// Everything a command may change, as plain values.
struct State {
  // Copies of the sample values, not pointers, so a state taken before a command keeps the old
  // values even if the command rewrites the shared buffer.
  std::vector<std::int16_t> values, undo;
  std::int32_t rate = 0;
  std::string name;
  effects::Selection selection;
  std::uint32_t status = 0;
  std::int32_t maxMemory = 0;
  std::string iniPath, device;
  std::int32_t history = 0;
  settings::RecordOptions record;
  // Read from the script context, while record above is read from the global settings; a rejected
  // AUDIO RECORD has to leave both alone.
  settings::RecordOptions scratch;
  bool testMode = false, keepWindow = false, ignore = false, echo = false;
  std::string openPath, savePath;
  // No value means that the clipboard holds no image, which compares unequal to an image of zero
  // bytes.
  std::optional<std::vector<std::uint8_t>> clipboard;
};

// A buffer without data gives an empty list. The count covers the values of all channels, so 100
// stereo frames give 200 entries.
std::vector<std::int16_t> Of(const sample::SampleBuffer& b) {
  return b.data ? std::vector<std::int16_t>(b.data.get(), b.data.get() + b.count)
                : std::vector<std::int16_t>();
}

// Gives each test a known starting state and the means to prove it untouched. Now() copies the
// state out, ExpectSame() compares two copies, and Windows() hands over and empties what reached a
// window since it was last called. A check therefore takes Now(), runs one command, then compares
// both the state and the window list.
class StrayToken : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Global().Reset();
    // SF_UNDO starts set so that PROPERTIES UNDO NO has something to clear; the last test relies
    // on that.
    settings::Global().status = settings::kDefaultStatus | settings::SF_UNDO | settings::SF_MMPM;
    sample::Clear(sample::Shared());
    pm::SetMainWindows(kFrame, kClient);
    testing_support::RecordingConsole console;
    // This script runs before the host's switches are assigned, so whatever the run does to them,
    // the tests start from the values set below.
    testing_support::RunScript(dir.File("start.cmd"), "nop\n", console);
    Host& h = TheHost();
    h.testMode = false;
    h.ignoreSyntaxErrors = false;
    h.keepWindow = false;
    h.echoCommands = true;
    // The hooks stand in for real display windows: each one only leaves a word in calls_, and
    // Windows() later returns these words in the order they were noted.
    DisplayHooks hooks;
    hooks.open = [this](DisplayWindow) { Note("open"); };
    hooks.close = [this](DisplayWindow) { Note("close"); };
    hooks.turnToPage = [this](DisplayWindow, int) { Note("turn"); };
    hooks.showChannel = [this](int) { Note("channel"); };
    SetDisplayHooks(hooks);
    AudioPanelCalls calls;
    // Returning 0 lets the command count as successful, as the last test expects of AUDIO PLAY
    // SYNC.
    calls.play = [this](bool) { Note("play"); return 0; };
    calls.record = [this](bool) { Note("record"); return 0; };
    SetAudioPanelCalls(calls);

    // 100 stereo frames with an undo copy, a selection, something on the clipboard and a
    // file to open.
    Install(50, 1);
    // This second Replace turns the 50-frame sample into the undo copy. The two differ in length
    // and step, so a swap of current and undo cannot pass unseen.
    Install(100, 2);
    std::string result;
    ASSERT_EQ(Function({"SAVE", dir.File("a.wav")}, result), 0) << result;
    // At 8000 frames a second these times are frames 8 and 32, a part strictly inside the 100
    // frames.
    ASSERT_EQ(Command("EDIT AREA PART START 0:00.001 END 0:00.004", result), 0) << result;
    ASSERT_EQ(Command("EDIT OPERATION COPY", result), 0) << result;
    ASSERT_TRUE(ws.ClipboardImage().has_value());
    // Starts non-empty, so a command that cleared or replaced the path would show up in the
    // comparison.
    ctx.openPath = dir.path() + "/";
    // Drops what the setup commands themselves sent, which the first call of Windows() would
    // otherwise report as the work of the command under test.
    ws.ClearRecords();
  }
  // The hooks and panel calls capture this fixture, so they must go before it is destroyed. The
  // sample, the selection and the host's switches are global and would carry over into the next
  // test.
  void TearDown() override {
    SetDisplayHooks({});
    SetAudioPanelCalls({});
    sample::Clear(sample::Shared());
    effects::SetSelection({});
    TheHost().testMode = false;
    pm::SetMainWindows(0, 0);
  }
  // Fills interleaved values that count up by step over all channels. With 2 channels and step 2,
  // frame 3 holds 12 and 14. The largest use here, 4 channels of 100 frames with step 2, ends at
  // 798, well inside 16 bits.
  void Install(int frames, std::int16_t step, std::int16_t channels = 2) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < channels * frames; ++i) v.push_back(static_cast<std::int16_t>(i * step));
    sample::SampleFormat f;
    f.channels = channels;
    f.rate = 8000;
    f.size = 16;
    f.style = sample::STYLE_SIGNED;
    // The second argument is the number of values, channels times frames, not the number of
    // frames.
    sample::Shared().Replace(f, channels * frames, sample::Comment(), testing_support::MakeValues(v));
  }
  // Calls the dispatcher directly, without a script, so the numeric code can be checked as well as
  // the text left in result.
  int Command(const std::string& cmd, std::string& result) {
    return DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result);
  }
  int Function(const Tokens& args, std::string& result, const std::string& name = "file") {
    return DispatchFunction(ctx, name, args, result);
  }
  State Now() {
    State s;
    // One snapshot supplies both the current and the undo samples, so the two belong to the same
    // moment.
    const sample::SampleStore st = sample::Shared().Snapshot();
    s.values = Of(st.current);
    s.undo = Of(st.undo);
    s.rate = st.current.format.rate;
    s.name = sample::Shared().Name();
    s.selection = effects::GetSelection();
    settings::Settings& g = settings::Global();
    s.status = g.status;
    s.maxMemory = g.maxMemory;
    // The texts are turned into strings inside the callback, so the state does not lean on the
    // settings after Read returns.
    g.Read([&s](const settings::Values& v) {
      s.iniPath = settings::TextOf(v.iniPath);
      s.device = settings::TextOf(v.device);
      s.history = v.rexxOptions.history;
      s.record = v.recordOptions;
      return 0;
    });
    s.scratch = ctx.recording;
    Host& h = TheHost();
    s.testMode = h.testMode;
    s.keepWindow = h.keepWindow;
    s.ignore = h.ignoreSyntaxErrors;
    s.echo = h.echoCommands;
    s.openPath = ctx.openPath;
    s.savePath = ctx.savePath;
    s.clipboard = ws.ClipboardImage();
    return s;
  }
  // Uses EXPECT throughout, so a single run reports each part that changed, with the command's
  // text as the label.
  void ExpectSame(const State& a, const State& b, const std::string& what) {
    EXPECT_EQ(a.values, b.values) << what;
    EXPECT_EQ(a.undo, b.undo) << what;
    EXPECT_EQ(a.rate, b.rate) << what;
    EXPECT_EQ(a.name, b.name) << what;
    EXPECT_EQ(a.selection.start, b.selection.start) << what;
    EXPECT_EQ(a.selection.end, b.selection.end) << what;
    EXPECT_EQ(a.selection.channel, b.selection.channel) << what;
    EXPECT_EQ(a.status, b.status) << what;
    EXPECT_EQ(a.maxMemory, b.maxMemory) << what;
    EXPECT_EQ(a.iniPath, b.iniPath) << what;
    EXPECT_EQ(a.device, b.device) << what;
    EXPECT_EQ(a.history, b.history) << what;
    EXPECT_EQ(std::memcmp(&a.record, &b.record, sizeof a.record), 0) << what;
    EXPECT_EQ(std::memcmp(&a.scratch, &b.scratch, sizeof a.scratch), 0) << what;
    EXPECT_EQ(a.testMode, b.testMode) << what;
    EXPECT_EQ(a.keepWindow, b.keepWindow) << what;
    EXPECT_EQ(a.ignore, b.ignore) << what;
    EXPECT_EQ(a.echo, b.echo) << what;
    EXPECT_EQ(a.openPath, b.openPath) << what;
    EXPECT_EQ(a.savePath, b.savePath) << what;
    EXPECT_EQ(a.clipboard, b.clipboard) << what;
  }
  // What reached a window: hook calls, panel calls, main-window messages, boxes, alarms.
  std::vector<std::string> Windows() {
    std::vector<std::string> w;
    {
      std::lock_guard<std::mutex> lock(m_);
      // Swapping under the lock takes the notes and empties the list in one step, so no note is
      // lost or reported twice.
      w.swap(calls_);
    }
    // The number goes into the text so that a test can look for one particular message, as the
    // tool test does for UM_REFRESH.
    for (const auto& m : ws.Messages()) w.push_back("message " + std::to_string(m.msg));
    for (const auto& b : ws.Boxes()) w.push_back("box " + b.text);
    if (ws.Alarms()) w.push_back("alarm");
    ws.ClearRecords();
    return w;
  }
  // The lock lets a hook add its word from another thread while Windows() takes the list.
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_);
    calls_.push_back(what);
  }

  testing_support::ScriptedWindowSystem ws;
  testing_support::TempDir dir;
  // Has to follow dir, whose path it uses: members are initialised in the order they are declared.
  // It makes the temporary directory the configuration home, so the settings file is looked for at
  // varnek/user.ini below it.
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().c_str()};
  ScriptContext ctx;
  std::mutex m_;
  std::vector<std::string> calls_;
};

constexpr const char* kExtraX = "Error:  Extra information ignored starting with x";

}  // namespace

TEST_F(StrayToken, NoCommandActsBeforeItsWholeArgumentListIsChecked) {
  struct Row {
    std::string command;
    int code;
    std::string message;
  };
  const std::string iniDir = dir.path();
  const std::vector<Row> rows = {
      {"EDIT OPERATION REMOVE x", 12, kExtraX},
      {"EDIT OPERATION CUT x", 12, kExtraX},
      {"EDIT OPERATION ZERO x", 12, kExtraX},
      {"EDIT OPERATION PASTE x", 12, kExtraX},
      {"EDIT OPERATION MERGE x", 12, kExtraX},
      {"EDIT OPERATION CLEAR x", 12, kExtraX},
      {"EDIT UNDO x", 12, kExtraX},
      {"EDIT MANIPULATE 2 x", 12, kExtraX},
      {"EDIT AREA ENTIRE_SAMPLE x", 12, kExtraX},
      {"EDIT AREA PART START 0:00.002 END 0:00.009 x", 12, kExtraX},
      {"PROPERTIES UNDO NO x", 12, kExtraX},
      {"PROPERTIES FORCE_ULAW MAYBE x", 12, kExtraX},
      {"PROPERTIES MEMORY 256 x", 12, kExtraX},
      {"PROPERTIES MEMORY AUTO x", 12, kExtraX},
      {"PROPERTIES INI_PATH " + iniDir + " x", 12, kExtraX},
      {"PROPERTIES DEVICE null x", 12, kExtraX},
      {"PROPERTIES REXX_DISPLAY_HISTORY 100 x", 12, kExtraX},
      {"VARNEK TEST_MODE YES x", 12, kExtraX},
      {"VARNEK CLOSE NO x", 12, kExtraX},
      {"VARNEK IGNORE_SYNTAX_ERRORS YES x", 12, kExtraX},
      {"VARNEK OUTPUT NO x", 12, kExtraX},
      {"VARNEK UPDATEWINDOWS x", 12, kExtraX},
      {"VARNEK EXIT x", 12, kExtraX},
      {"AUDIO PLAY SYNC x", 12, kExtraX},
      {"AUDIO REPEAT YES x", 12, kExtraX},
      {"AUDIO CHANNEL_SELECTION YES x", 12, kExtraX},
      {"AUDIO VOLUME 50 x", 12, kExtraX},
      // In RECORD every further word is read as one of its keywords.
      {"AUDIO RECORD SYNC RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT 100 x", 772,
       "Error:  Keyword x does not apply to this command"},
      {"DISPLAY OPEN YES x", 12, kExtraX},
      {"DISPLAY AUDIO NO x", 12, kExtraX},
      {"DISPLAY TOOLPAGE ECHO x", 12, kExtraX},
      {"DISPLAY PROPPAGE REXX x", 12, kExtraX},
      {"DISPLAY EDITOR NO x", 12, kExtraX},
  };
  for (const Row& r : rows) {
    const State before = Now();
    // A text that no command produces, so a handler that left result untouched would fail the
    // message check.
    std::string result = "stale";
    EXPECT_EQ(Command(r.command, result), r.code) << r.command;
    EXPECT_EQ(result, r.message) << r.command;
    ExpectSame(before, Now(), r.command);
    // This call also empties the records, so each row answers only for its own messages.
    EXPECT_EQ(Windows(), std::vector<std::string>{}) << r.command;
  }
  // The PROPERTIES rows must not have written the settings file either, which the state comparison
  // could not show.
  EXPECT_NE(access((dir.path() + "/varnek/user.ini").c_str(), F_OK), 0);

  // The functions keep the same rule.
  const std::vector<std::pair<Tokens, std::string>> calls = {
      {{"OPENPATH", iniDir, "x"}, "file"},
      {{"SAVEPATH", iniDir, "x"}, "file"},
      {{"OPEN", dir.File("a.wav"), "FORMAT", "WAV", "x"}, "file"},
      {{"OPEN", dir.File("a.wav"), "FORMAT", "UB", "RATE", "8000", "x"}, "file"},
      {{"SAVE", dir.File("b.wav"), "FORMAT", "WAV", "x"}, "file"},
      {{"INFO", "RATE", "x"}, "query"},
  };
  // SetUp set this path to the very directory that OPENPATH is given below. Cleared, it would
  // differ as soon as the rejected call stored anything.
  ctx.openPath.clear();
  for (const auto& [args, name] : calls) {
    const State before = Now();
    std::string result = "stale";
    const int code = Function(args, result, name);
    std::string what = name + "(" + args[0] + ")";
    // Only the OPEN call with FORMAT UB has seven tokens, so the count picks out the one row with
    // another code and message.
    if (args.size() == 7) {  // a raw type reads its own keywords
      EXPECT_EQ(code, 516) << what;
      EXPECT_EQ(result, "Error:  Keyword x does not apply to this command") << what;
    } else {
      EXPECT_EQ(code, 12) << what;
      EXPECT_EQ(result, kExtraX) << what;
    }
    ExpectSame(before, Now(), what);
    EXPECT_EQ(Windows(), std::vector<std::string>{}) << what;
  }
  // The rejected SAVE must fail before it creates its target file.
  EXPECT_NE(access(dir.File("b.wav").c_str(), F_OK), 0);
}

// Every tool's complete form, on a sample it applies to: with a stray word nothing runs and
// nothing reaches a window; without it the same command runs and refreshes the main window.
TEST_F(StrayToken, EveryToolChecksItsWholeFormBeforeItActs) {
  struct Row {
    std::int16_t channels;
    std::string command;
    int code;
    std::string message;
  };
  // Where the form is a list of keyword pairs, the word is read as a keyword it lacks.
  const std::string notTaken = "Error:  Keyword x does not apply to this command";
  // The commands are written in their complete form; the loop adds the stray word for the first
  // run and leaves it off for the second.
  const std::vector<Row> rows = {
      {2, "TOOLS FORMAT AU", 12, kExtraX},
      {2, "TOOLS AVERAGE 2_TO_1 FROM CENTER", 12, kExtraX},
      {4, "TOOLS AVERAGE 4_TO_1 FROM FL FROM RR", 1284, notTaken},
      {4, "TOOLS AVERAGE 4_TO_2 FROM FL TO L FROM FR TO R", 1284, notTaken},
      {1, "TOOLS DUPE 1_TO_2", 12, kExtraX},
      {1, "TOOLS DUPE 1_TO_4", 12, kExtraX},
      {2, "TOOLS DUPE 2_TO_4 FROM L TO FL FROM R TO FR FROM L TO RL FROM R TO RR", 1284, notTaken},
      {2, "TOOLS RATE 11025", 12, kExtraX},
      {2, "TOOLS SPEED 4000", 12, kExtraX},
      {2, "TOOLS SPEED DOUBLE", 12, kExtraX},
      {2, "TOOLS SPEED HALF", 12, kExtraX},
      {2, "TOOLS FILTER LOWPASS CENTER 1000 GAIN 0.5", 1284, notTaken},
      {2, "TOOLS FILTER BANDPASS START 100 CUTOFF 2000", 1540, notTaken},
      {2, "TOOLS FILTER BANDPASS CENTER 1000 WIDTH 400 ADD_NOISE YES", 1540, notTaken},
      {2, "TOOLS EFFECT ECHO MARK 0.001 VOLUME 0.5", 1284, notTaken},
      {2, "TOOLS EFFECT INVERT", 12, kExtraX},
      {2, "TOOLS EFFECT REVERSE", 12, kExtraX},
      {2, "TOOLS EFFECT VIBRO SPEED 2 DEPTH 0.5", 1284, notTaken},
      {2, "TOOLS EFFECT FADE DIRECTION IN METHOD LINEAR", 1284, notTaken},
      {2, "TOOLS EFFECT LIMIT MAX 50", 12, kExtraX},
      {2, "TOOLS EFFECT LIMIT MULTIPLE 1.5", 12, kExtraX},
      {2, "TOOLS EFFECT BALANCE2 L 50 R 100 METHOD LINEAR DIRECTION IN", 1284, notTaken},
      {4, "TOOLS EFFECT BALANCE4 FL 50 FR 100 RL 100 RR 25 METHOD STEP DIRECTION OUT", 1284,
       notTaken},
  };
  // Kept because a tool that runs may replace the sample and the selection; each row puts this one
  // back first.
  const effects::Selection selection = effects::GetSelection();
  for (const Row& r : rows) {
    // A sample of the row's shape with an undo copy, and the fixture's selection.
    Install(50, 1, r.channels);
    Install(100, 2, r.channels);
    effects::SetSelection(selection);
    // The file type is not part of State, yet TOOLS FORMAT changes it, so it is checked on its
    // own.
    const std::int32_t type = sample::Shared().LoadedType();
    // Called only to throw away what installing the sample may have sent.
    Windows();
    const State before = Now();
    std::string result = "stale";
    EXPECT_EQ(Command(r.command + " x", result), r.code) << r.command;
    EXPECT_EQ(result, r.message) << r.command;
    ExpectSame(before, Now(), r.command);
    EXPECT_EQ(sample::Shared().LoadedType(), type) << r.command;
    EXPECT_EQ(Windows(), std::vector<std::string>{}) << r.command;

    // A command returns 0 even when its effect fails, so the flag is cleared first and checked
    // after the run.
    TheHost().effectFailed = false;
    EXPECT_EQ(Command(r.command, result), 0) << r.command << ": " << result;
    EXPECT_FALSE(TheHost().effectFailed) << r.command;
    const std::vector<std::string> w = Windows();
    EXPECT_NE(std::find(w.begin(), w.end(), "message " + std::to_string(ids::UM_REFRESH)), w.end())
        << r.command;
    // A search from position 0 with rfind matches only texts that begin with box, so no message
    // box may have appeared.
    for (const std::string& s : w) EXPECT_EQ(s.rfind("box", 0), std::string::npos) << r.command << s;
  }
  TheHost().effectFailed = false;
}

// The one described exception: DISPLAY EDITOR YES opens the editor before it reads what
// follows; the channel after it keeps the rule.
TEST_F(StrayToken, TheEditorOpensBeforeItsChannelIsRead) {
  const State before = Now();
  std::string result;
  EXPECT_EQ(Command("DISPLAY EDITOR YES CHANNEL 2 x", result), 12);
  EXPECT_EQ(result, kExtraX);
  ExpectSame(before, Now(), "channel");
  // The missing channel entry proves that the channel was not shown, although the editor had
  // already opened.
  EXPECT_EQ(Windows(), std::vector<std::string>{"open"});
  EXPECT_EQ(Command("DISPLAY EDITOR YES CHANNEL 2", result), 0);
  EXPECT_EQ(Windows(), (std::vector<std::string>{"open", "channel"}));
}

// What the same commands do without the stray token, so the table above shows a change
// that did not happen rather than one that never could.
TEST_F(StrayToken, WithoutTheTokenTheSameCommandsAct) {
  std::string result;
  State before = Now();
  EXPECT_EQ(Command("EDIT OPERATION REMOVE", result), 0);
  // The selection covers 24 frames of 2 channels, so 48 of the 200 values go and 152 stay.
  EXPECT_EQ(Now().values.size(), before.values.size() - (32 - 8) * 2);  // frames 8 to 32
  EXPECT_EQ(Command("EDIT UNDO", result), 0);
  EXPECT_EQ(Now().values, before.values);
  EXPECT_EQ(Command("EDIT OPERATION CLEAR", result), 0);
  EXPECT_FALSE(ws.ClipboardImage().has_value());
  EXPECT_EQ(Command("EDIT MANIPULATE 2", result), 0);
  EXPECT_EQ(effects::GetSelection().channel, 2);
  EXPECT_EQ(Command("PROPERTIES MEMORY 256", result), 0);
  EXPECT_EQ(settings::Global().maxMemory, 256);
  EXPECT_EQ(Command("PROPERTIES UNDO NO", result), 0);
  EXPECT_FALSE(settings::Global().TestFlag(settings::SF_UNDO));
  EXPECT_EQ(Command("DISPLAY OPEN YES", result), 0);
  EXPECT_EQ(Command("AUDIO PLAY SYNC", result), 0);
  EXPECT_EQ(Function({"SAVE", dir.File("b.wav"), "FORMAT", "WAV"}, result), 0);
  EXPECT_EQ(access(dir.File("b.wav").c_str(), F_OK), 0);
  // Comes last because in test mode commands are accepted without acting, which would void the
  // checks above.
  EXPECT_EQ(Command("VARNEK TEST_MODE YES", result), 0);
  EXPECT_TRUE(TheHost().testMode);
  // Nothing has emptied the records since SetUp, so the list also holds what the earlier commands
  // sent; hence the search for single entries instead of a comparison of the whole.
  std::vector<std::string> w = Windows();
  EXPECT_NE(std::find(w.begin(), w.end(), "open"), w.end());
  EXPECT_NE(std::find(w.begin(), w.end(), "play"), w.end());
}
