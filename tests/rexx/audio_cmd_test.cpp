// AUDIO commands: every rule of the keywords with its code and message, test mode, what
// reaches the audio panel, and the lock wait.
#include <gtest/gtest.h>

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

struct Call {
  bool record;
  bool dontWait;
  bool lockFree;
};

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
    SetAudioPanelCalls({});
    TheHost().testMode = false;
    sample::Clear(sample::Shared());
  }
  int Run(const std::string& cmd, std::string& result) {
    return DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result);
  }
  void Expect(const std::string& cmd, int code, const char* message) {
    std::string result = "stale";
    EXPECT_EQ(Run(cmd, result), code) << cmd;
    EXPECT_EQ(result, message ? std::string(message) : std::to_string(cmd.size())) << cmd;
  }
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

constexpr const char* kRec = "AUDIO RECORD SYNC ";

TEST_F(AudioCommands, KeywordsValuesAndTheirCodes) {
  TheHost().testMode = true;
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

TEST_F(AudioCommands, RecordAssemblesTheOptionsAndTheirLength) {
  settings::Global().Update([](settings::Values& v) {
    v.recordOptions = {0x777, 99, 2, 0, 44100, 65, 1, 1};
  });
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
  for (bool testMode : {true, false}) {
    TheHost().testMode = testMode;
    FakePanel(0);
    for (const Row& r : rows) {
      std::string result;
      ASSERT_EQ(Run("AUDIO RECORD ASYNC " + r.words, result), 0) << r.words << ": " << result;
      const settings::RecordOptions& o = ctx.recording;
      EXPECT_EQ(o.flags, r.flags) << r.words;
      EXPECT_EQ(o.limit, r.limit) << r.words;
      EXPECT_EQ(o.channels, r.channels) << r.words;
      EXPECT_EQ(o.rate, r.rate) << r.words;
      EXPECT_EQ(o.monitor, r.monitor) << r.words;
      EXPECT_EQ(o.overwrite, r.overwrite) << r.words;
      EXPECT_EQ(o.volume, 65) << r.words;  // kept from the settings
      // Out of test mode the options stay in the settings for later recordings.
      settings::RecordOptions stored = settings::Global().Snapshot().recordOptions;
      EXPECT_EQ(stored.limit == o.limit && stored.flags == o.flags, !testMode) << r.words;
    }
    EXPECT_EQ(calls.size(), testMode ? 0u : std::size(rows));
    for (const Call& c : calls) EXPECT_TRUE(c.record && c.dontWait);
    calls.clear();
    settings::Global().Update([](settings::Values& v) { v.recordOptions = {0x777, 99, 2, 0, 44100, 65, 1, 1}; });
  }
}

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
  Expect("AUDIO REPEAT PERHAPS", 772, "Error:  Expected YES or NO and found PERHAPS");
  EXPECT_EQ(settings::Global().TestFlag(settings::SF_REPEAT), 1);
}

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
  calls.clear();
  TheHost().testMode = true;
  Expect("AUDIO PLAY SYNC", 0, nullptr);
  Expect(rec, 0, nullptr);
  EXPECT_TRUE(calls.empty());
}

TEST_F(AudioCommands, PlayAndRecordWaitForTheSampleLock) {
  LoadSample();
  FakePanel(0);
  for (const char* cmd : {"AUDIO PLAY SYNC", "AUDIO RECORD SYNC RATE 8000 CHANNELS 1 INPUT MIC QUALITY 8 COUNT 10"}) {
    ASSERT_TRUE(process::Lock().TryAcquire());
    std::atomic<bool> done{false};
    std::thread script([&] {
      std::string result;
      EXPECT_EQ(Run(cmd, result), 0) << result;
      done = true;
    });
    os::Sleep(250);
    EXPECT_FALSE(done) << cmd;  // still waiting for the lock
    process::Lock().Release();
    script.join();
  }
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].lockFree && calls[1].lockFree);
}

}  // namespace
