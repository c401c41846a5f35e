// EDIT commands: their codes and messages, and what real scripts in batch mode do with the
// selection, the edit operations, the clipboard and undo.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/rexx_script.h"
#include "common/settings_env.h"
#include "common/values.h"
#include "effects/selection.h"
#include "ids.h"
#include "os/thread.h"
#include "process/process.h"
#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"
#include "settings/settings.h"

namespace {

using V = std::vector<std::int16_t>;
using testing_support::Captured;
// Window handles for the main frame and client. Refreshes() uses the client's to pick out the
// messages meant for it.
constexpr pm::HWND kFrame = 21, kClient = 22;

// EDIT works on state shared by the whole process: the sample, the selection, the settings, the
// main windows and the host's flags. The fixture resets these around each test. Run() sends one
// command straight to the dispatcher, while Batch() runs a whole script in this process, so a test
// can inspect the sample and selection after either, and they carry over from one script to the
// next.
class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    pm::SetMainWindows(kFrame, kClient);
    // An empty selection, so that a range left by another test cannot decide what an operation
    // works on.
    effects::SetSelection({});
    // A script that ends by itself leaves the host not stopping, whatever halted the last.
    testing_support::RecordingConsole console;
    testing_support::RunScript(dir.File("start.cmd"), "nop\n", console);
    // The flags are set after the script above has run, so each test starts from these values.
    rexx::Host& h = rexx::TheHost();
    h.testMode = false;
    h.ignoreSyntaxErrors = false;
  }
  void TearDown() override {
    sample::Clear(sample::Shared());
    effects::SetSelection({});
    rexx::TheHost().testMode = false;
    pm::SetMainWindows(0, 0);
  }
  // frames of two channels at 8000 Hz: channel 1 counts up, channel 2 down.
  void Install(int frames) {
    // The values of a frame lie side by side: frame 3 is v[6] = 3 and v[7] = -3. A value thus
    // tells which frame and channel it came from, which shows where an edit moved it.
    V v;
    for (int f = 0; f < frames; ++f) {
      v.push_back(static_cast<std::int16_t>(f));
      v.push_back(static_cast<std::int16_t>(-f));
    }
    sample::SampleFormat fmt;
    fmt.channels = 2;
    fmt.rate = 8000;
    fmt.size = 16;
    fmt.style = sample::STYLE_SIGNED;
    // The count is of values, not frames: 100 frames pass 200.
    sample::Shared().Replace(fmt, static_cast<std::int32_t>(v.size()), sample::Comment(),
                             testing_support::MakeValues(v));
  }
  // Returns a copy, so a test can keep the state before an edit and compare it later.
  static V Values() {
    const sample::SampleBuffer b = sample::Shared().Current();
    return V(b.data.get(), b.data.get() + b.count);
  }
  int Run(const std::string& cmd, std::string& result) {
    return rexx::DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result);
  }
  // The main-window refreshes sent, as their mp1.
  std::vector<pm::MPARAM> Refreshes() {
    // Gathers the refreshes sent to the client window since the records were last cleared. Posted
    // messages and those for other windows are left out, and each one counted must carry 0 as mp2.
    std::vector<pm::MPARAM> r;
    for (const auto& m : ws.Messages())
      if (m.hwnd == kClient && m.msg == ids::UM_REFRESH && !m.posted) {
        EXPECT_EQ(m.mp2, 0);
        r.push_back(m.mp1);
      }
    return r;
  }
  Captured Batch(const std::string& body) {
    // Every call overwrites the same script file, so a test can run several scripts in turn.
    testing_support::WriteFileBytes(dir.File("edit.cmd"), body.data(), body.size());
    return testing_support::RunBatch(dir, {dir.File("edit.cmd")});
  }
  testing_support::ScriptedWindowSystem ws;
  rexx::ScriptContext ctx;
  testing_support::TempDir dir;
  // Uses dir while it is being constructed, so dir must stay declared above it.
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().c_str()};
};

TEST_F(Edit, CodesAndMessages) {
  struct Row {
    const char* command;
    int code;
    const char* message;  // nullptr: the command length
  };
  // START and END may come in either order, but both are required and neither may appear twice. A
  // time of 0:00.0 is refused as invalid. The rows share one sample and run in order, so the
  // operations among them act on whatever the rows before have left.
  const Row rows[] = {
      {"EDIT", 1288, "Error:  Missing required keyword"},
      {"EDIT SHRINK", 1284, "Error:  Keyword SHRINK does not apply to this command"},
      {"EDIT ZOOM 2", 1284, "Error:  Keyword ZOOM does not apply to this command"},
      {"EDIT MANIPULATE", 1287, "Error:  Missing required parameter for keyword MANIPULATE"},
      {"EDIT MANIPULATE 5", 1283, "Error:  Expected 1, 2, 3, 4, or ALL and found 5"},
      {"EDIT MANIPULATE all", 0, nullptr},
      {"EDIT MANIPULATE 2 3", 12, "Error:  Extra information ignored starting with 3"},
      {"EDIT AREA", 1287, "Error:  Missing required parameter for keyword AREA"},
      {"EDIT AREA HALF", 1283, "Error:  Expected ENTIRE_SAMPLE or PART and found HALF"},
      {"EDIT AREA ENTIRE_SAMPLE", 0, nullptr},
      {"EDIT AREA ENTIRE_SAMPLE NOW", 12, "Error:  Extra information ignored starting with NOW"},
      {"EDIT AREA PART", 1288, "Error:  Missing required keyword"},
      {"EDIT AREA PART START 0:01.0", 1288, "Error:  Missing required keyword"},
      {"EDIT AREA PART START 0:01.0 START 0:02.0 END 0:03.0", 1292, "Error:  Duplicate keyword START"},
      {"EDIT AREA PART END 0:01.0 end 0:02.0", 1292, "Error:  Duplicate keyword end"},
      // A second START or END after a complete pair is a duplicate too.
      {"EDIT AREA PART START 0:01.0 END 0:02.0 START 0:03.0", 1292, "Error:  Duplicate keyword START"},
      {"EDIT AREA PART END 0:02.0 START 0:01.0 End 0:03.0", 1292, "Error:  Duplicate keyword End"},
      {"EDIT AREA PART START 0:00.0 END 0:01.0", 1282, "Error:  Invalid value 0:00.0"},
      {"EDIT AREA PART START 0:01.0 END soon", 1282, "Error:  Invalid value soon"},
      {"EDIT AREA PART START 0:01.0 END", 1287, "Error:  Missing required parameter for keyword END"},
      {"EDIT AREA PART START 0:01.0 TO 0:02.0", 1284, "Error:  Keyword TO does not apply to this command"},
      {"EDIT AREA PART START 0:01.0 END 0:02.0", 0, nullptr},
      {"EDIT AREA PART START 0:01.0 END 0:02.0 AGAIN", 12, "Error:  Extra information ignored starting with AGAIN"},
      {"EDIT OPERATION", 1287, "Error:  Missing required parameter for keyword OPERATION"},
      {"EDIT OPERATION FOLD", 1283,
       "Error:  Expected COPY, CUT, PASTE, ZERO, REMOVE, CLEAR, or MERGE and found FOLD"},
      {"EDIT OPERATION CLEAR", 0, nullptr},
      {"EDIT UNDO", 0, nullptr},
      {"EDIT UNDO TWICE", 12, "Error:  Extra information ignored starting with TWICE"},
  };
  std::string result;
  // Checked before anything is installed: without a sample, even well-formed commands are refused
  // with 1298.
  EXPECT_EQ(Run("EDIT UNDO", result), 1298);
  EXPECT_EQ(result, "Error:  No sample in memory...command aborted");
  EXPECT_EQ(Run("EDIT AREA ENTIRE_SAMPLE", result), 1298);
  // 16000 frames are two seconds at 8000 Hz, so the times 0:01.0 and 0:02.0 in the table lie
  // within the sample.
  Install(16000);
  for (const Row& r : rows) {
    result = "stale";
    EXPECT_EQ(Run(r.command, result), r.code) << r.command;
    EXPECT_EQ(result, r.message ? r.message : std::to_string(std::string(r.command).size())) << r.command;
  }
}

TEST_F(Edit, SelectionCommandsSetTheSharedSelectionAndRefresh) {
  Install(16000);
  std::string result;
  // The selection and refreshes expected after one command. The selection is cumulative, since
  // nothing resets it between rows.
  struct Row {
    const char* command;
    effects::Selection after;
    std::vector<pm::MPARAM> refreshes;
  };
  // Times become frames at 8000 Hz: 0:00.5 is 4000 and 0:01.0 is 8000. An end of 9:00.0 would be
  // 4320000 and is cut to the 16000 frames there are. MANIPULATE changes the channel and keeps the
  // range, while AREA does the reverse, so ENTIRE_SAMPLE still shows channel 1. That command is
  // also the one row that expects no refresh.
  const Row rows[] = {
      {"EDIT AREA PART END 0:01.0 START 0:00.5", {4000, 8000, 0}, {1}},
      {"EDIT AREA PART START 0:01.5 END 0:00.25", {12000, 2000, 0}, {1}},  // kept as given
      {"EDIT AREA PART START 0:01.0 END 9:00.0", {8000, 16000, 0}, {1}},   // limited
      {"EDIT MANIPULATE 2", {8000, 16000, 2}, {1}},
      {"EDIT MANIPULATE 4", {8000, 16000, 0}, {1}},  // more than the sample has: all
      {"EDIT MANIPULATE 1", {8000, 16000, 1}, {1}},
      {"EDIT AREA ENTIRE_SAMPLE", {0, 16000, 1}, {}},
      {"EDIT MANIPULATE ALL", {0, 16000, 0}, {1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    // Drops the messages of the previous row, so the refreshes compared below belong to this
    // command.
    ws.ClearRecords();
    ASSERT_EQ(Run(r.command, result), 0);
    const effects::Selection s = effects::CurrentSelection();
    EXPECT_EQ(s.start, r.after.start);
    EXPECT_EQ(s.end, r.after.end);
    EXPECT_EQ(s.channel, r.after.channel);
    EXPECT_EQ(Refreshes(), r.refreshes);
  }
}

TEST_F(Edit, TestModeParsesButChangesNothingExceptUndo) {
  Install(100);
  // Undo has to be on before the ZERO below, or EDIT UNDO would have nothing to bring back.
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  std::string result;
  // At 8000 Hz, 0.001 s is frame 8 and 0.002 s is frame 16, the range that must survive the
  // test-mode commands.
  ASSERT_EQ(Run("EDIT AREA PART START 0:00.001 END 0:00.002", result), 0);
  ASSERT_EQ(Run("EDIT OPERATION ZERO", result), 0);
  const V zeroed = Values();
  rexx::TheHost().testMode = true;
  ws.ClearRecords();
  // Each of these would change the selection, the sample or the clipboard outside test mode. Here
  // they return 0, and the checks below find all three as they were.
  for (const char* c : {"EDIT AREA ENTIRE_SAMPLE", "EDIT MANIPULATE 2", "EDIT OPERATION REMOVE",
                        "EDIT OPERATION COPY", "EDIT AREA PART START 0:00.003 END 0:00.004"})
    EXPECT_EQ(Run(c, result), 0) << c;
  EXPECT_EQ(effects::CurrentSelection().start, 8);
  EXPECT_EQ(effects::CurrentSelection().end, 16);
  EXPECT_EQ(effects::CurrentSelection().channel, 0);
  EXPECT_EQ(Values(), zeroed);
  EXPECT_FALSE(ws.ClipboardImage().has_value());
  EXPECT_TRUE(Refreshes().empty());
  // UNDO is the exception: it acts in test mode too, restores the zeroed frames and sends a
  // refresh with mp1 0.
  EXPECT_EQ(Run("EDIT UNDO", result), 0);
  EXPECT_NE(Values(), zeroed);
  EXPECT_EQ(Refreshes(), (std::vector<pm::MPARAM>{0}));
  // With no sample, test mode still parses.
  sample::Clear(sample::Shared());
  // Outside test mode a missing sample stops EDIT commands with 1298, as the first test shows for
  // UNDO and AREA.
  EXPECT_EQ(Run("EDIT MANIPULATE 3", result), 0);
}

TEST_F(Edit, UndoWithTheLockHeldSoundsTheAlarm) {
  Install(100);
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  std::string result;
  ASSERT_EQ(Run("EDIT OPERATION ZERO", result), 0);
  const V zeroed = Values();
  // The test itself holds the lock here, as a running process would.
  ASSERT_TRUE(process::Lock().TryAcquire());
  // The count keeps growing, so the check is on the difference.
  const int alarms = ws.Alarms();
  ws.ClearRecords();
  // UNDO does not wait for the lock. It sounds one alarm, changes nothing, sends no refresh and
  // still returns 0, so a script cannot tell from the code that the undo did not happen.
  EXPECT_EQ(Run("EDIT UNDO", result), 0);
  process::Lock().Release();
  EXPECT_EQ(ws.Alarms(), alarms + 1);
  EXPECT_EQ(Values(), zeroed);
  EXPECT_TRUE(Refreshes().empty());
}

TEST_F(Edit, AnOperationWaitsForTheLock) {
  Install(100);
  effects::SetSelection({0, 100, 0});
  ASSERT_TRUE(process::Lock().TryAcquire());
  // Atomic because the script thread sets it while the test thread reads it.
  std::atomic<bool> done{false};
  std::string result;
  // The command needs a thread of its own: it blocks until the lock is free, and the test thread
  // is the one that frees it. Until join(), the checks are EXPECT and not ASSERT, since returning
  // early would destroy a joinable std::thread and end the program.
  std::thread script([&] {
    Run("EDIT OPERATION ZERO", result);
    done = true;
  });
  // Time for the thread to reach the lock. A command that did not wait would most likely have
  // finished by then.
  os::Sleep(300);
  EXPECT_FALSE(done.load());
  // Value 2 is frame 1 of channel 1, which Install() set to 1, so the zeroing has not begun.
  EXPECT_EQ(Values()[2], 1);
  process::Lock().Release();
  script.join();
  EXPECT_EQ(Values(), V(200, 0));
  EXPECT_EQ(process::Lock().Query(0), 0);  // taken for the operation and given back
  EXPECT_FALSE(ctx.holdsLock);
}

TEST_F(Edit, AScriptCopiesRemovesPastesZeroesAndUndoes) {
  Install(16000);
  const V original = Values();
  // Copying and removing frames 4000 to 8000 leaves 12000. The paste then goes in at 4000, the
  // start of the new selection, without replacing the 800 frames selected, so the length returns
  // to 16000 and the sample equals the original.
  Captured c = Batch(
      "'PROPERTIES UNDO YES'\n"
      "'EDIT AREA PART START 0:00.5 END 0:01.0'\n"
      "'EDIT OPERATION COPY'\n"
      "'EDIT OPERATION REMOVE'\n"
      "say query('INFO', 'SAMPLES')\n"
      "'EDIT AREA PART START 0:00.5 END 0:00.6'\n"
      "'EDIT OPERATION PASTE'\n"
      "say query('INFO', 'SAMPLES')\n");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, "12000\n16000\n");
  EXPECT_EQ(Values(), original);
  // The selection became the pasted frames.
  EXPECT_EQ(effects::CurrentSelection().start, 4000);
  EXPECT_EQ(effects::CurrentSelection().end, 8000);
  // Every refresh these commands sent carries mp1 1, unlike the 0 that UNDO sends.
  for (pm::MPARAM m : Refreshes()) EXPECT_EQ(m, 1);

  // No range is given, so ZERO works on frames 4000 to 8000, still selected from the script
  // before, and on channel 2 alone. The first UNDO takes the zeroing back and the second undoes
  // that undo.
  c = Batch(
      "'PROPERTIES UNDO YES'\n"
      "'EDIT MANIPULATE 2'\n"
      "'EDIT OPERATION ZERO'\n"
      "'EDIT UNDO'\n"
      "'EDIT UNDO'\n");
  ASSERT_EQ(c.status, 0) << c.err;
  V want = original;
  // The + 1 picks channel 2 within each frame.
  for (int f = 4000; f < 8000; ++f) want[std::size_t(f) * 2 + 1] = 0;
  EXPECT_EQ(Values(), want);  // two undos: back to the zeroed state

  // Cut a reversed range of channel 1 and merge it back at its start.
  c = Batch(
      "'EDIT MANIPULATE 1'\n"
      "'EDIT AREA PART START 0:00.002 END 0:00.001'\n"
      "'EDIT OPERATION CUT'\n"
      "'EDIT OPERATION MERGE'\n");
  ASSERT_EQ(c.status, 0) << c.err;
  V now = Values();
  // After the cut, frame 8 of channel 1 holds the old value 16. Merging adds half of each side: 8
  // / 2 + 16 / 2 = 12.
  EXPECT_EQ(now[16], 8 / 2 + 16 / 2);  // frame 8 mixes frame 16 (moved up) with the clip's frame 8
  // The range was given backwards, as 16 to 8, and is in ascending order after the operations.
  EXPECT_EQ(effects::CurrentSelection().start, 8);
  EXPECT_EQ(effects::CurrentSelection().end, 16);

  c = Batch("'EDIT OPERATION CLEAR'\n");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_FALSE(ws.ClipboardImage().has_value());
}

TEST_F(Edit, OperationsAfterTheSampleShrankStayInsideIt) {
  Install(1000);
  effects::SetSelection({900, 50000, 2});  // left from a longer sample
  // The end of 50000 is limited to 1000, so REMOVE takes frames 900 to 1000 of channel 2. Channel
  // 1 keeps its length, so the sample stays at 1000 frames and the gap at the end of channel 2 is
  // filled with zeros.
  Captured c = Batch("'EDIT OPERATION REMOVE'\n'EDIT OPERATION COPY'\n");
  ASSERT_EQ(c.status, 0) << c.err;
  const V now = Values();
  ASSERT_EQ(now.size(), 2000u);
  // Values 1799 and 1800 sit on either side of the range: frame 899 of channel 2, just before it,
  // and frame 900 of channel 1, which the removal must not touch.
  EXPECT_EQ(now[1799], -899);
  EXPECT_EQ(now[1800], 900);
  for (std::size_t f = 900; f < 1000; ++f) EXPECT_EQ(now[f * 2 + 1], 0) << f;
  EXPECT_EQ(effects::CurrentSelection().end, 1000);
  ASSERT_TRUE(ws.ClipboardImage().has_value());
  // 100 frames of one channel at two bytes each, plus 44 bytes, make 244. Copying both channels
  // would give 444.
  EXPECT_EQ(ws.ClipboardImage()->size(), 44u + 100 * 2);
}

TEST_F(Edit, WithoutAWindowSystemTheBatchRunHasAClipboardOfItsOwn) {
  pm::SetWindowSystem(nullptr);  // as `varnek --batch` runs: boxes on standard error
  Install(16000);
  const V original = Values();
  // The cut leaves 12000 frames and the first paste brings back 16000. After CLEAR the second
  // paste has nothing to insert: the length stays the same and the script does not fail.
  Captured c = Batch(
      "'EDIT AREA PART START 0:00.5 END 0:01.0'\n"
      "'EDIT OPERATION CUT'\n"
      "'EDIT OPERATION PASTE'\n"
      "'EDIT OPERATION CLEAR'\n"
      "'EDIT OPERATION PASTE'\n"
      "say query('INFO', 'SAMPLES')\n");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, "16000\n");
  EXPECT_EQ(Values(), original);
}

}  // namespace
