// AUDIO commands: every rule of the keywords with its code and message, test mode, what
// reaches the audio panel, and the lock wait.
#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <thread>

#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "process/process.h"
#include "rexx/audio_cmd.h"
#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace rexx;

namespace {

// One call as the fake panel saw it; lockFree tells whether the sample lock was free at that
// moment.
struct Call {
  bool record;
  bool dontWait;
  bool lockFree;
};

// Runs commands through the dispatcher inside the test process. Settings, sample, test mode and
// panel calls are global, so both SetUp and TearDown put them back to a known state.
class AudioCommands : public ::testing::Test {
 public:
  void SetUp() override {
    settings::Global().Reset();
    settings::Global().status = settings::kDefaultStatus;
    sample::Clear(sample::Shared());
    TheHost().testMode = false;
    SetAudioPanelCalls({});
  }
  void TearDown() override {
    // The fake panel's functions hold a pointer to this fixture and must be gone before it is
    // destroyed.
    SetAudioPanelCalls({});
    TheHost().testMode = false;
    sample::Clear(sample::Shared());
  }
  int Run(const std::string& cmd, std::string& result) {
    return DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result);
  }
  // A null message stands for success, where the result is the length of the command as text:
  // "audio play async" gives "16". The "stale" start value shows that the command did write a
  // result.
  void Expect(const std::string& cmd, int code, const char* message) {
    std::string result = "stale";
    EXPECT_EQ(Run(cmd, result), code) << cmd;
    EXPECT_EQ(result, message ? std::string(message) : std::to_string(cmd.size())) << cmd;
  }
  // Ten mono values are enough for PLAY to find a sample in memory; their contents do not matter
  // here.
  void LoadSample() {
    sample::SampleFormat f;
    f.channels = 1;
    f.rate = 8000;
    f.size = 16;
    f.style = sample::STYLE_SIGNED;
    sample::Shared().Replace(f, 10, sample::Comment(), sample::Values::Allocate(10));
  }
  // The panel as the commands see it: records each call, answers `answer`.
  void FakePanel(int answer) {
    SetAudioPanelCalls({[this, answer](bool dontWait) {
                          calls.push_back({false, dontWait, !process::Lock().Query(0)});
                          return answer;
                        },
                        [this, answer](bool dontWait) {
                          calls.push_back({true, dontWait, !process::Lock().Query(0)});
                          return answer;
                        }});
  }
  ScriptContext ctx;
  std::vector<Call> calls;
  testing_support::ScriptedWindowSystem ws;
  testing_support::TempDir dir;
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
};

// The RECORD rows add their keywords to this prefix. Rows with a bad value leave out other
// required keywords too, which shows that a bad value is reported before a missing keyword.
constexpr const char* kRec = "AUDIO RECORD SYNC ";

TEST_F(AudioCommands, KeywordsValuesAndTheirCodes) {
  // In test mode the valid rows succeed although there is neither a sample nor a panel.
  TheHost().testMode = true;
  // Giving RATE or CHANNELS twice is refused with 780, even with the same value, while OVERWRITE
  // and MONITOR may be repeated. Surplus words after a complete command give 12 instead.
  struct Row {
    std::string command;
    int code;
    const char* message;
  } rows[] = {
      {"AUDIO", 776, "Error:  Missing required keyword"},
      {"AUDIO BOGUS", 772, "Error:  Keyword BOGUS does not apply to this command"},
      {"AUDIO FILENAME x", 772, "Error:  Keyword FILENAME does not apply to this command"},
      {"AUDIO PLAY", 776, "Error:  Missing required keyword"},
      {"AUDIO PLAY NOW", 772, "Error:  Expected ASYNC or SYNC and found NOW"},
      {"AUDIO PLAY SYNC AGAIN", 12, "Error:  Extra information ignored starting with AGAIN"},
      {"audio play async", 0, nullptr},
      {"AUDIO RECORD", 776, "Error:  Missing required keyword"},
      {"AUDIO RECORD LATER", 772, "Error:  Expected ASYNC or SYNC and found LATER"},
      {std::string(kRec) + "RATE", 775, "Error:  Missing required parameter for keyword RATE"},
      {std::string(kRec) + "RATE abc", 770, "Error:  Invalid value abc"},
      {std::string(kRec) + "RATE 70000", 770, "Error:  Invalid value 70000"},
      {std::string(kRec) + "RATE 8000 RATE 8000", 780,
       "Error:  Extra information ignored starting with RATE"},
      {std::string(kRec) + "CHANNELS 1 TIME 1 CHANNELS 2", 780,
       "Error:  Extra information ignored starting with CHANNELS"},
      {std::string(kRec) + "CHANNELS", 775, "Error:  Missing required parameter for keyword CHANNELS"},
      {std::string(kRec) + "CHANNELS 4", 771, "Error:  Expected 1 or 2 and found 4"},
      {std::string(kRec) + "INPUT CD", 771, "Error:  Expected MIC or LINE and found CD"},
      {std::string(kRec) + "QUALITY 24", 771, "Error:  Expected 8 or 16 and found 24"},
      {std::string(kRec) + "OVERWRITE SOMETIMES", 771, "Error:  Expected YES or NO and found SOMETIMES"},
      {std::string(kRec) + "MONITOR", 775, "Error:  Missing required parameter for keyword MONITOR"},
      {std::string(kRec) + "GAIN 5", 772, "Error:  Keyword GAIN does not apply to this command"},
      {std::string(kRec) + "CHANNELS 1 INPUT MIC QUALITY 8 TIME 1", 776,
       "Error:  Missing required keyword RATE"},
      {std::string(kRec) + "RATE 8000 INPUT MIC QUALITY 8 TIME 1", 776,
       "Error:  Missing required keyword CHANNELS"},
      {std::string(kRec) + "RATE 8000 CHANNELS 1 QUALITY 8 TIME 1", 776,
       "Error:  Missing required keyword INPUT"},
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC TIME 1", 776,
       "Error:  Missing required keyword QUALITY"},
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8", 776,
       "Error:  Missing required keyword TIME, COUNT, or MEMORY"},
      // A length keyword without its value counts as not given.
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 TIME", 776,
       "Error:  Missing required keyword TIME, COUNT, or MEMORY"},
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 TIME 0", 770,
       "Error:  Invalid value 0"},
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT many", 770,
       "Error:  Invalid value many"},
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 MEMORY -5", 770,
       "Error:  Invalid value -5"},
      // TIME wins over COUNT, whose bad value is then never read.
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT x TIME 1", 0, nullptr},
      {std::string(kRec) + "RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT 5 OVERWRITE YES OVERWRITE NO "
                           "MONITOR NO MONITOR YES",
       0, nullptr},
      {"AUDIO REPEAT", 776, "Error:  Missing required keyword"},
      {"AUDIO REPEAT MAYBE", 772, "Error:  Expected YES or NO and found MAYBE"},
      {"AUDIO CHANNEL_SELECTION YES NO", 12, "Error:  Extra information ignored starting with NO"},
      {"AUDIO RANGE_SELECTION", 776, "Error:  Missing required keyword"},
      {"AUDIO VOLUME", 1543, "Error:  Missing required parameter for keyword VOLUME"},
      {"AUDIO VOLUME 0", 770, "Error:  Invalid value 0"},
      {"AUDIO VOLUME 101", 770, "Error:  Invalid value 101"},
      {"AUDIO VOLUME 50 60", 12, "Error:  Extra information ignored starting with 60"},
  };
  for (const Row& r : rows) Expect(r.command, r.code, r.message);
}

// Follows the words of a RECORD command into the option record. In the flags the hex digits stand,
// from the left, for quality (1 for 8 bits, 2 for 16), input (1 MIC, 2 LINE) and the kind of
// length (1 TIME, 2 COUNT, 4 MEMORY), so LINE, 16 and TIME give 0x221.
TEST_F(AudioCommands, RecordAssemblesTheOptionsAndTheirLength) {
  // The starting values differ from what the rows expect, so a flag, limit or switch carried over
  // from the settings would show. The volume of 65 is the one value that has to survive.
  settings::Global().Update([](settings::Values& v) {
    v.recordOptions = {0x777, 99, 2, 0, 44100, 65, 1, 1};
  });
  // The limit counts samples per channel. TIME 0:05.0 at 22050 gives 110250 even in stereo; MEMORY
  // 8001 in 16-bit stereo is divided by 4 bytes and rounded down to 2000; 1:01.5 at rate 100 gives
  // 6150. Where COUNT and MEMORY are both given, COUNT decides.
  struct Row {
    std::string words;
    std::int32_t flags, limit;
    std::int16_t channels;
    std::int32_t rate, monitor, overwrite;
  } rows[] = {
      {"RATE 22050 CHANNELS 2 INPUT LINE QUALITY 16 TIME 0:05.0", 0x221, 110250, 2, 22050, 0, 0},
      {"RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 MEMORY 8000", 0x114, 8000, 1, 8000, 0, 0},
      {"RATE 8000 CHANNELS 2 INPUT MIC QUALITY 16 MEMORY 8001", 0x214, 2000, 2, 8000, 0, 0},
      {"RATE 11025 CHANNELS 1 INPUT LINE QUALITY 8 COUNT 300 MEMORY 10 MONITOR YES", 0x122, 300, 1,
       11025, 1, 0},
      {"COUNT 7 TIME 1:01.5 QUALITY 8 INPUT MIC CHANNELS 1 RATE 100 OVERWRITE YES", 0x111, 6150, 1,
       100, 0, 1},
      // Minutes and seconds only: the hours of 1:02:03.5 are not read.
      {"RATE 10 CHANNELS 1 INPUT MIC QUALITY 8 TIME 1:02:03.5", 0x111, 1235, 1, 10, 0, 0},
  };
  // Test mode goes first, since it leaves the settings alone; the run outside it stores the
  // options of each row.
  for (bool testMode : {true, false}) {
    TheHost().testMode = testMode;
    FakePanel(0);
    for (const Row& r : rows) {
      std::string result;
      ASSERT_EQ(Run("AUDIO RECORD ASYNC " + r.words, result), 0) << r.words << ": " << result;
      // The script's own context receives the options in both modes, so they can be checked even
      // where no panel is called.
      const settings::RecordOptions& o = ctx.recording;
      EXPECT_EQ(o.flags, r.flags) << r.words;
      EXPECT_EQ(o.limit, r.limit) << r.words;
      EXPECT_EQ(o.channels, r.channels) << r.words;
      EXPECT_EQ(o.rate, r.rate) << r.words;
      // Outside test mode the row with MONITOR YES is stored before the next row runs, and that
      // row still expects 0: a switch not named is turned off, not inherited.
      EXPECT_EQ(o.monitor, r.monitor) << r.words;
      EXPECT_EQ(o.overwrite, r.overwrite) << r.words;
      EXPECT_EQ(o.volume, 65) << r.words;  // kept from the settings
      // Out of test mode the options stay in the settings for later recordings.
      settings::RecordOptions stored = settings::Global().Snapshot().recordOptions;
      // The limit of 99 and the flags 0x777 match no row, so in test mode a match could only come
      // from a wrong store.
      EXPECT_EQ(stored.limit == o.limit && stored.flags == o.flags, !testMode) << r.words;
    }
    // Test mode stops short of the panel; otherwise each row makes one call, and ASYNC arrives as
    // dontWait.
    EXPECT_EQ(calls.size(), testMode ? 0u : std::size(rows));
    for (const Call& c : calls) EXPECT_TRUE(c.record && c.dontWait);
    calls.clear();
    settings::Global().Update([](settings::Values& v) { v.recordOptions = {0x777, 99, 2, 0, 44100, 65, 1, 1}; });
  }
}

// Unlike PLAY and RECORD, these commands act on the settings in test mode as well. Each switch is
// turned on and then off, and the volume differs between the two passes, so the second pass cannot
// succeed on what the first one left.
TEST_F(AudioCommands, PlaybackSwitchesAndVolumeChangeEvenInTestMode) {
  struct Row {
    const char* command;
    std::uint32_t bit;
    bool on;
  } rows[] = {
      {"AUDIO REPEAT YES", settings::SF_REPEAT, true},
      {"AUDIO REPEAT no", settings::SF_REPEAT, false},
      {"AUDIO CHANNEL_SELECTION YES", settings::SF_CHANNEL_SELECTION, true},
      {"AUDIO CHANNEL_SELECTION NO", settings::SF_CHANNEL_SELECTION, false},
      {"AUDIO RANGE_SELECTION YES", settings::SF_RANGE_SELECTION, true},
      {"AUDIO RANGE_SELECTION NO", settings::SF_RANGE_SELECTION, false},
  };
  for (bool testMode : {true, false}) {
    TheHost().testMode = testMode;
    for (const Row& r : rows) {
      Expect(r.command, 0, nullptr);
      EXPECT_EQ(settings::Global().TestFlag(r.bit), r.on ? 1 : 0) << r.command;
    }
    Expect(testMode ? "AUDIO VOLUME 35" : "AUDIO VOLUME 100", 0, nullptr);
    EXPECT_EQ(settings::Global().Snapshot().recordOptions.volume, testMode ? 35 : 100);
  }
  // A value that is refused changes nothing.
  settings::Global().SetFlag(settings::SF_REPEAT, 1);
  // The flag was just set to 1 because the rows above leave it off, where a wrong clearing would
  // go unnoticed.
  Expect("AUDIO REPEAT PERHAPS", 772, "Error:  Expected YES or NO and found PERHAPS");
  EXPECT_EQ(settings::Global().TestFlag(settings::SF_REPEAT), 1);
}

// Checks the order of the conditions: a missing sample stops PLAY with 786 before the panel is
// asked, while RECORD goes ahead without one. A panel that answers 1 and a panel that is absent
// give the same result, 787 for PLAY and 788 for RECORD with one shared message.
TEST_F(AudioCommands, PlayAndRecordGoThroughThePanelAndReportItsFailure) {
  std::string rec = "AUDIO RECORD ASYNC RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT 10";
  // Nothing in memory: nothing reaches the panel.
  FakePanel(0);
  Expect("AUDIO PLAY SYNC", 786, "Error:  No sample in memory...command aborted");
  EXPECT_TRUE(calls.empty());
  // Recording needs no sample.
  Expect(rec, 0, nullptr);
  LoadSample();
  Expect("AUDIO PLAY SYNC", 0, nullptr);
  Expect("AUDIO PLAY ASYNC", 0, nullptr);
  // Three calls, not four: the PLAY refused for lack of a sample left none. The first is the
  // recording made before the sample was loaded.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].record && calls[0].dontWait);
  EXPECT_TRUE(!calls[1].record && !calls[1].dontWait);
  EXPECT_TRUE(!calls[2].record && calls[2].dontWait);
  // A panel that cannot play or record.
  FakePanel(1);
  Expect("AUDIO PLAY ASYNC", 787, "Error:  Cannot play sample");
  Expect(rec, 788, "Error:  Cannot play sample");
  // No panel at all (a run without windows).
  SetAudioPanelCalls({});
  Expect("AUDIO PLAY SYNC", 787, "Error:  Cannot play sample");
  Expect(rec, 788, "Error:  Cannot play sample");
  // Test mode plays nothing.
  FakePanel(0);
  // The calls made while the panel answered 1 are still recorded and have to go before the list
  // can be checked for being empty.
  calls.clear();
  TheHost().testMode = true;
  Expect("AUDIO PLAY SYNC", 0, nullptr);
  Expect(rec, 0, nullptr);
  EXPECT_TRUE(calls.empty());
}

TEST_F(AudioCommands, PlayAndRecordWaitForTheSampleLock) {
  // Without a sample PLAY would end with 786 and never reach the panel.
  LoadSample();
  FakePanel(0);
  for (const char* cmd : {"AUDIO PLAY SYNC", "AUDIO RECORD SYNC RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT 10"}) {
    // The test thread holds the lock, so the command has to run on a thread of its own; on this
    // one it would wait for a release that cannot come.
    ASSERT_TRUE(process::Lock().TryAcquire());
    std::atomic<bool> done{false};
    std::thread script([&] {
      std::string result;
      EXPECT_EQ(Run(cmd, result), 0) << result;
      done = true;
    });
    // The pause gives the command time to reach its wait. If it did not wait at all, it would be
    // done by now.
    os::Sleep(250);
    EXPECT_FALSE(done) << cmd;  // still waiting for the lock
    process::Lock().Release();
    script.join();
  }
  ASSERT_EQ(calls.size(), 2u);
  // The lock is free again when the panel is called: the command waits for it but does not hold it
  // during the call.
  EXPECT_TRUE(calls[0].lockFree && calls[1].lockFree);
}

}  // namespace

// ---- Real scripts in the real program's batch run, over real ALSA ---------------------------
// The ALSA test home makes the default device a file: what is played arrives in played.raw,
// a recording reads source.raw. A device called "playonly" cannot record.

#include <filesystem>

#include "audio/alsa_home.h"

namespace {

using audio_test::BytesOf;
using audio_test::Ramp;
using testing_support::ReadFileText;

const std::string kVarnek = testing_support::ProgramPath();

// Runs the built program as a separate process on a script file, so checks rest on what it leaves
// behind: exit status, standard output and error, the file of played bytes and saved files.
class AudioBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kVarnek)) << kVarnek;
    played_ = audio_test::AlsaHome::Get().Played();
    // The folder of the played file serves as HOME for the program, which is how it comes to use
    // the ALSA test setup.
    home_ = std::filesystem::path(played_).parent_path().string();
    // Sound left from an earlier test would otherwise be taken for this one's.
    std::filesystem::remove(played_);
  }
  // Runs the script in a batch run at full volume (the values then play and record as they
  // are); the exit status (124 would be a hang cut short).
  int RunScript(const std::string& script) {
    std::string body = "'AUDIO VOLUME 100'\n" + script;
    testing_support::WriteFileBytes(dir_.File("s.cmd"), body.data(), body.size());
    // The display variables are removed so that the run has no window system to connect to, and
    // XDG_CONFIG_HOME points into the test's own folder, which keeps the user's settings out of
    // it. After 120 seconds timeout ends the program and returns 124.
    std::string cmd = "cd '" + dir_.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home_ +
                      "' XDG_CONFIG_HOME='" + dir_.path() + "/config' timeout 120 '" + kVarnek +
                      "' --batch s.cmd >out 2>err";
    int status = testing_support::RunCommand(cmd);
    EXPECT_NE(status, 124) << "the run did not end";
    return status;
  }
  std::string Out() { return ReadFileText(dir_.File("out")); }
  std::string Err() { return ReadFileText(dir_.File("err")); }
  std::vector<unsigned char> Played() { return testing_support::ReadFileBytes(played_); }
  // Returns script text and runs nothing; a test puts it in front of its own lines. Both paths
  // lead to the temporary folder, so the name is given without a folder.
  std::string Open(const std::string& name) {
    return "call file 'OPENPATH', '" + dir_.path() + "'\ncall file 'SAVEPATH', '" + dir_.path() +
           "'\ncall file 'OPEN', '" + name + "'\n";
  }
  testing_support::TempDir dir_;
  std::string played_, home_;
};

// Where want first appears in got; npos when nowhere.
std::size_t Find(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want) {
  // The search goes byte by byte, so the place found can be odd and split a 16-bit value; a caller
  // that cares has to check.
  auto it = std::search(got.begin(), got.end(), want.begin(), want.end());
  return it == got.end() ? std::string::npos : static_cast<std::size_t>(it - got.begin());
}

}  // namespace

TEST_F(AudioBatch, PlaySyncPlaysEveryValueBeforeTheScriptGoesOn) {
  auto values = Ramp(4000);
  testing_support::WriteFileBytes(dir_.File("a.wav"), testing_support::MonoWave16Of(values));
  EXPECT_EQ(RunScript(Open("a.wav") + "'AUDIO PLAY SYNC'\nsay 'played' rc\n"), 0) << Err();
  // Success puts the command's length in rc, and AUDIO PLAY SYNC has 15 characters.
  EXPECT_EQ(Out(), "played 15\n");  // a command's length is its success
  auto got = Played();
  auto want = BytesOf(values);
  // This has to stop the test when too little was played, because the comparison below would read
  // past the end of got.
  ASSERT_GE(got.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  // The device may receive more than the sample, but whatever follows it has to be silence.
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(want.size()), got.end(), [](unsigned char c) { return c == 0; }));
}

TEST_F(AudioBatch, PlayAsyncGoesOnAtOnceAndTheNextPlayStartsAgain) {
  auto values = Ramp(16000);  // two seconds
  testing_support::WriteFileBytes(dir_.File("a.wav"), testing_support::MonoWave16Of(values));
  // The second PLAY comes while the two seconds of the first are still running, so it has to cut
  // them short and start from the beginning.
  EXPECT_EQ(RunScript(Open("a.wav") + "'AUDIO PLAY ASYNC'\nsay 'async' rc\n'AUDIO PLAY SYNC'\nsay 'sync' rc\n"),
            0)
      << Err();
  EXPECT_EQ(Out(), "async 16\nsync 15\n");
  auto got = Played();
  auto want = BytesOf(values);
  // The first play was cut short by the second, which played the whole sample.
  std::size_t at = Find(got, want);
  ASSERT_NE(at, std::string::npos);
  // The place where the whole sample starts is also the number of bytes the first play got out. It
  // must be less than the full sample, an even number, since values have 2 bytes, and made up of
  // the sample's own beginning.
  EXPECT_LT(at, want.size());
  EXPECT_EQ(at % 2, 0u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(at), want.begin()));
}

// Feeds known bytes to the input device and compares them with the saved recording. COUNT is in
// samples, so 600 of them at 16 bits make 1200 bytes, while 1000 at 8 bits make 1000.
TEST_F(AudioBatch, RecordSyncReadsTheInputIntoTheSample) {
  struct Case {
    const char* quality;
    const char* count;
    const char* save;  // the saved form holds the recorded bytes as they came
    std::size_t bytes;
  } cases[] = {
      {"8", "1000", "call file 'SAVE', 'rec.ub', 'FORMAT', 'UB'", 1000},
      {"16", "600", "call file 'SAVE', 'rec.sw', 'FORMAT', 'SW', 'ENDIAN', 'LITTLE'", 1200},
  };
  for (const Case& c : cases) {
    // The source holds 4000 bytes, more than either case takes, so it is COUNT that ends the
    // recording and not the end of the input.
    std::vector<unsigned char> input(4000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<unsigned char>(i * 7 + 3);
    testing_support::WriteFileBytes(audio_test::AlsaHome::Get().Source(), input);
    std::string out = std::string(c.save).find(".ub") != std::string::npos ? "rec.ub" : "rec.sw";
    std::filesystem::remove(dir_.File(out));
    EXPECT_EQ(RunScript("call file 'SAVEPATH', '" + dir_.path() +
                        "'\n'AUDIO RECORD SYNC RATE 8000 CHANNELS 1 INPUT MIC QUALITY " + c.quality +
                        " COUNT " + c.count + "'\nsay query('INFO', 'SAMPLES') query('INFO', 'FORMAT')\n" +
                        c.save + "\n"),
              0)
        << c.quality << Err();
    EXPECT_EQ(Out(), std::string(c.count) + " WAV\n") << c.quality;
    auto saved = testing_support::ReadFileBytes(dir_.File(out));
    // The comparison starts at the first input byte, so a recording that dropped its beginning or
    // changed the values would fail. It relies on the volume of 100 that RunScript sets.
    EXPECT_EQ(saved, std::vector<unsigned char>(input.begin(), input.begin() + static_cast<long>(c.bytes)))
        << c.quality;
  }
}

// Also a device whose open blocks (it used to hold the window thread for good, and the
// program with it) and one that fails after its first periods (the play "succeeded" in a
// tenth of its time, the recording with a tenth of its frames): each fails the command in
// bounded time, with the device's reason on standard error, and the run ends.
TEST_F(AudioBatch, WhatCannotPlayOrRecordFailsAndTheRunEnds) {
  testing_support::WriteFileBytes(dir_.File("a.wav"), testing_support::MonoWave16Of(Ramp(16000)));  // 2 s
  const std::string rec = "'AUDIO RECORD SYNC RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT 100 OVERWRITE YES'\n";
  // At rate 8000 this asks for a full second, against an eightieth of one for the 100 samples
  // above, so that the device which fails after its first periods does so before the recording is
  // complete.
  const std::string longRec = "'AUDIO RECORD SYNC RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT 8000 OVERWRITE YES'\n";
  struct Case {
    const char* setup;  // makes playing or recording impossible
    const char* command;
    const char* said;   // on standard error, when the device failed mid-way
  } cases[] = {
      {"'PROPERTIES DEVICE nosuchpcm'", "'AUDIO PLAY SYNC'", ""},
      {"'PROPERTIES DEVICE nosuchpcm'", "'AUDIO PLAY ASYNC'", ""},
      {"'PROPERTIES DEVICE playonly'", rec.c_str(), ""},
      {"'PROPERTIES ENABLE_MMPM NO'", "'AUDIO PLAY SYNC'", ""},
      {"'PROPERTIES ENABLE_MMPM NO'", rec.c_str(), ""},
      {"'PROPERTIES DEVICE blocking'", "'AUDIO PLAY SYNC'", ""},
      {"'PROPERTIES DEVICE blocking'", rec.c_str(), ""},
      {"'PROPERTIES DEVICE nofolder'", "'AUDIO PLAY SYNC'", "The audio device failed while playing."},
      {"'PROPERTIES DEVICE full'", "'AUDIO PLAY SYNC'", "The audio device failed while playing."},
      {"'PROPERTIES DEVICE full'", longRec.c_str(), "The audio device failed while recording."},
  };
  for (const Case& c : cases) {
    auto t0 = std::chrono::steady_clock::now();
    // With IGNORE_SYNTAX_ERRORS the script goes on after the failed command and can print rc, yet
    // the run still has to end with status 1.
    EXPECT_EQ(RunScript("'VARNEK IGNORE_SYNTAX_ERRORS YES'\n" + Open("a.wav") + c.setup + "\n" +
                        c.command + "\nsay rc\n"),
              1)
        << c.setup << c.command;
    // The bound covers the whole run, program start included, and lies well below the 120 seconds
    // at which timeout would cut it off.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30)) << c.setup << c.command;
    // After a failure rc holds the message instead of the command's length, and a failed recording
    // uses the same words as a failed play.
    EXPECT_EQ(Out(), "Error:  Cannot play sample\n") << c.setup << c.command << Err();
    EXPECT_NE(Err().find(c.said), std::string::npos) << c.setup << c.command << Err();
  }
}
