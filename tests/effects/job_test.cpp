// The effect job protocol against the real sample store, lock and tracker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/scripted_ws.h"
#include "effects/effects.h"
#include "ids.h"
#include "settings/settings.h"
#include "process/process.h"

namespace effects {
namespace {

using namespace ids;
using Values = std::vector<std::int16_t>;
// Three different handles, so a recorded message or box shows which window it was meant for:
// completion posts go to kTools, progress goes to kClient, and kFrame owns the boxes of a run
// without a window.
constexpr pm::HWND kFrame = 11, kClient = 12, kTools = 77;

// The store, lock, memory tracker, settings and job are process-wide, so state left by one test
// would reach the next. SetUp and TearDown therefore clear them and check the balance around each
// test.
class JobTest : public ::testing::Test {
 protected:
  testing_support::ScriptedWindowSystem ws;
  sample::SharedSample& store = sample::Shared();
  std::int64_t baseline = 0;

  // The store is cleared before the baseline is read, so that a sample left from earlier does not
  // count as held memory. Undo is switched on because tests restore samples through it.
  void SetUp() override {
    settings::Global().Reset();
    settings::Global().SetFlag(settings::SF_UNDO, 1);
    pm::SetMainWindows(kFrame, kClient);
    sample::Clear(store);
    baseline = process::Memory().OutstandingBytes();
  }
  // The job is wound up before the sample is cleared: a test that left early at a failed ASSERT
  // may still have one open. Only then can the bytes be compared with the baseline and the lock be
  // expected free.
  void TearDown() override {
    EndEffect(Job());
    if (Job().busy) FinishEffect(Job(), true);
    sample::Clear(store);
    settings::Global().Reset();
    EXPECT_EQ(process::Memory().OutstandingBytes(), baseline);
    EXPECT_EQ(process::Lock().Query(0), 0);
  }

  // Installs a sample as a load would; the undo copy starts empty.
  void Load(const Values& v, int channels, int rate, const char* comment = "kept comment") {
    sample::Clear(store);
    // The block comes from the tracked allocator, so the sample counts towards OutstandingBytes
    // and the memory limit. An empty vector installs a null block with a count of 0.
    std::int16_t* d = v.empty() ? nullptr : process::AllocateValues(v.size());
    if (d) std::memcpy(d, v.data(), v.size() * 2);
    sample::SampleFormat f;
    f.byteOrder = 1;
    f.originType = 13;
    f.style = sample::STYLE_SIGNED;
    f.channels = static_cast<std::int16_t>(channels);
    f.rate = rate;
    // Deliberately not what the format implies (8000 Hz mono at 16 bits would be 16000), so an
    // effect that recomputed this field would be noticed.
    f.avgBytesPerSec = 4321;
    f.size = 16;
    auto len = static_cast<std::int32_t>(std::strlen(comment));
    sample::Replace(store, f, static_cast<std::int32_t>(v.size()), sample::CopyComment(comment, len),
                    len, d);
    // Replacing a sample counts as an edit, so the undo copy and the modified mark are reset here.
    // Tests can then take a later undo copy or mark as the work of the effect. The process lock is
    // not taken, which lets a test swap the sample while it holds the lock itself.
    store.Update([](sample::SampleStore& s) {
      sample::ReleaseBuffer(s.undo);
      s.current.modified = 0;
    });
  }
  // Copies the values out, so a result taken before an effect can still be compared after the
  // store has changed. The length is counted in single values, not frames.
  Values Current() const {
    const sample::SampleBuffer b = store.Current();
    return Values(b.data.get(), b.data.get() + b.count);
  }
  std::string Comment() const {
    const sample::SampleBuffer b = store.Current();
    return b.comment ? std::string(b.comment) : std::string();
  }
  // Searches the whole record since the last ClearRecords, so a command once posted keeps being
  // found. A test that waits twice for the same command must clear the records in between.
  bool Posted(pm::ULONG command) {
    for (const auto& m : ws.Messages())
      if (m.posted && m.hwnd == kTools && m.msg == pm::WM_COMMAND &&
          m.mp1 == static_cast<pm::MPARAM>(command) && m.mp2 == 0)
        return true;
    return false;
  }
  // Bounded wait for a worker's completion post.
  bool WaitForPost(pm::ULONG command) {
    // At most 30000 sleeps of 1 ms, about half a minute; then false makes the caller's ASSERT fail
    // instead of hanging the run.
    for (int i = 0; i < 30000; ++i) {
      if (Posted(command)) return true;
      os::Sleep(1);
    }
    return false;
  }
  static EffectRequest Volume(double m) {
    EffectRequest r;
    r.id = EFFECT_VOLUME;
    r.volume = m;
    return r;
  }
  // Positions count frames and the end is exclusive: {1, 3} covers frames 1 and 2. Channels count
  // from 1, and 0 stands for every channel.
  static EffectRequest Range(EffectId id, std::int32_t s, std::int32_t e, std::int32_t ch = 0) {
    EffectRequest r;
    r.id = id;
    r.range = {s, e, ch};
    return r;
  }
};

TEST_F(JobTest, ScriptRunReplacesTheDataKeepsTheCommentAndUndoRestoresItExactly) {
  Load({100, -200, 300, -400}, 2, 8000, "hello there");
  const Values before = Current();
  const sample::SampleFormat format = store.Current().format;
  const sample::SampleBuffer old = store.Current();
  const char* oldComment = old.comment;

  // RunEffect works without a window and returns once the job is over, so the results can be
  // checked at once. 0 means success.
  ASSERT_EQ(RunEffect(Volume(2.0)), 0);
  EXPECT_EQ(Current(), (Values{200, -400, 600, -800}));
  EXPECT_EQ(Comment(), "hello there");
  EXPECT_NE(store.Current().comment, oldComment);  // a copy: the undo buffer keeps the old one
  EXPECT_EQ(store.Current().comment.size(), 11);
  EXPECT_EQ(store.Current().modified, 1);
  {
    const sample::SampleFormat now = store.Current().format;
    // Comparing the raw bytes covers the whole description, so a field added to it later is
    // checked too.
    EXPECT_EQ(std::memcmp(&now, &format, sizeof format), 0);
  }
  EXPECT_FALSE(Job().busy);
  EXPECT_EQ(process::Lock().Query(0), 0);
  for (const auto& m : ws.Messages()) EXPECT_FALSE(m.hwnd == kTools);  // no window, no post

  ASSERT_EQ(sample::Undo(store), 0);
  EXPECT_EQ(Current(), before);
  EXPECT_EQ(Comment(), "hello there");
  {
    const sample::SampleFormat now = store.Current().format;
    EXPECT_EQ(std::memcmp(&now, &format, sizeof format), 0);
  }
}

TEST_F(JobTest, WindowJobRunsOnItsOwnThreadAndPostsItsCompletion) {
  Load({1, -2, 3, -4, 5, -6}, 2, 8000);
  // Frames 1 and 2 of channel 2 are the values at index 3 and 5, so only -4 and -6 change sign.
  ASSERT_EQ(StartEffect(Job(), kTools, Range(EFFECT_INVERT, 1, 3, 2)), 0);
  // This cannot race the worker: a finished worker only posts its command, and the job stays
  // marked as running until HandleDoneCommand has accepted it.
  EXPECT_EQ(Job().runningEffect, EFFECT_INVERT);
  ASSERT_TRUE(WaitForPost(CMD_INVERT_DONE));
  EXPECT_FALSE(HandleDoneCommand(Job(), CMD_REVERSE_DONE));  // not this job's command
  ASSERT_TRUE(HandleDoneCommand(Job(), CMD_INVERT_DONE));
  EXPECT_EQ(Job().runningEffect, 0);
  EXPECT_FALSE(HandleDoneCommand(Job(), CMD_INVERT_DONE));  // stale
  EXPECT_EQ(Current(), (Values{1, -2, 3, 4, 5, 6}));
  auto msgs = ws.Messages();
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(msgs.back().hwnd, kClient);  // the normal pointer again
  EXPECT_EQ(msgs.back().mp1, static_cast<pm::MPARAM>(ids::CMD_PROGRESS));
  EXPECT_EQ(msgs.back().mp2, 100);
}

TEST_F(JobTest, RefusesWhileRunningAndAbortLeavesTheSampleExactlyAsItWas) {
  Values v(8000);
  // The product wraps into 16 bits, for example 9 × 7919 = 71271 becomes 5735. As 7919 is odd, the
  // 8000 values all differ, so a moved or partly written sample cannot pass for the original.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(i * 7919);
  Load(v, 1, 8000);
  const sample::SampleBuffer before = store.Current();
  const std::int16_t* data = before.data;
  // Taken after the load and before the job, so the later comparison shows that the abort gave
  // back the worker's output and scratch memory.
  const std::int64_t held = process::Memory().OutstandingBytes();

  // A full-volume echo never dies away: the job runs until it is stopped.
  std::int32_t marks[kEchoSlots];
  double volumes[kEchoSlots];
  // A mark of -1 means an unused slot. Slots left uninitialised would be read as echo positions.
  for (int i = 0; i < kEchoSlots; ++i) marks[i] = -1, volumes[i] = 0.0;
  marks[0] = 100, volumes[0] = 1.0;
  EffectRequest echo;
  echo.id = EFFECT_ECHO;
  echo.echo = {marks, volumes, kEchoSlots};
  ASSERT_EQ(StartEffect(Job(), kTools, echo), 0);
  // The job counts as busy from the moment StartEffect returns, whether or not the worker has the
  // lock yet, and both ways of starting an effect are refused with 1.
  EXPECT_EQ(StartEffect(Job(), kTools, Volume(0.5)), 1);
  EXPECT_EQ(RunEffect(Volume(0.5)), 1);
  // Waits up to about ten seconds for the worker to take the lock, so that the abort meets an
  // effect at work. An abort during the wait for the lock is a separate test below.
  for (int i = 0; i < 10000 && process::Lock().Query(0) == 0; ++i) os::Sleep(1);
  ASSERT_EQ(process::Lock().Query(0), 1);  // the worker holds the lock

  // The abort only asks; the worker's own completion ends the job.
  AbortEffect(Job());
  ASSERT_TRUE(WaitForPost(CMD_ECHO_DONE));
  EXPECT_TRUE(HandleDoneCommand(Job(), CMD_ECHO_DONE));
  // The same address, not just equal values: an aborted job must not install a new block, even one
  // with identical contents.
  EXPECT_EQ(store.Current().data, data);
  EXPECT_EQ(Current(), v);
  EXPECT_EQ(store.Current().modified, 0);
  EXPECT_EQ(process::Lock().Query(0), 0);
  EXPECT_TRUE(Posted(CMD_ECHO_DONE));
  EXPECT_TRUE(ws.Boxes().empty());
  EXPECT_EQ(Job().runningEffect, 0);
  EXPECT_EQ(process::Memory().OutstandingBytes(), held);
  EXPECT_FALSE(sample::UndoAvailable(store));

  // A late second completion command changes nothing, and the next job starts.
  EXPECT_FALSE(HandleDoneCommand(Job(), CMD_ECHO_DONE));
  ASSERT_EQ(RunEffect(Volume(0.0)), 0);
  EXPECT_EQ(Current(), Values(v.size(), 0));
}

TEST_F(JobTest, AbortWithoutAJobDoesNothing) {
  Load({1, 2}, 1, 8000);
  // Drops whatever Load may have recorded, so that the empty lists below speak for the aborts
  // alone.
  ws.ClearRecords();
  AbortEffect(Job());
  AbortEffect(Job());
  EXPECT_EQ(Current(), (Values{1, 2}));
  EXPECT_TRUE(ws.Boxes().empty());
  EXPECT_TRUE(ws.Messages().empty());
}

TEST_F(JobTest, AbortWhileWaitingForTheLockLeavesAnotherOwnersLockAlone) {
  Load({1, 2, 3}, 1, 8000);
  // The test itself holds the lock, so the worker cannot get past its wait and the abort is sure
  // to reach it there.
  ASSERT_TRUE(process::Lock().Acquire());
  ASSERT_EQ(StartEffect(Job(), kTools, Range(EFFECT_REVERSE, 0, 3)), 0);
  AbortEffect(Job());
  ASSERT_TRUE(WaitForPost(CMD_REVERSE_DONE));
  EXPECT_TRUE(HandleDoneCommand(Job(), CMD_REVERSE_DONE));
  // The worker never got the lock, so it must not release it on its way out. A release here would
  // free the lock under its real owner.
  EXPECT_EQ(process::Lock().Query(0), 1);
  EXPECT_TRUE(Posted(CMD_REVERSE_DONE));
  EXPECT_EQ(Current(), (Values{1, 2, 3}));
  // Given back by hand, since TearDown expects the lock to be free.
  process::Lock().Release();
}

TEST_F(JobTest, FailedProcessShowsItsMessageAndStillPostsCompletion) {
  Load({10, 20, 30, 40}, 2, 8000);
  const sample::SampleBuffer before = store.Current();
  const std::int16_t* data = before.data;
  EffectRequest r;
  r.id = EFFECT_AVERAGE;
  r.average = {1, 5};  // no such stereo selection
  // The start succeeds because the selection is judged only in the worker. The failure therefore
  // arrives as a box plus the usual completion, which the window still has to handle.
  ASSERT_EQ(StartEffect(Job(), kTools, r), 0);
  ASSERT_TRUE(WaitForPost(CMD_AVERAGE_DONE));
  ASSERT_TRUE(HandleDoneCommand(Job(), CMD_AVERAGE_DONE));
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to average the channels for this sample.");
  EXPECT_EQ(boxes[0].caption, "Average Channels");
  // A failure during processing is shown over the main frame even for a window job, unlike the
  // start messages, which belong to the window that asked.
  EXPECT_EQ(boxes[0].owner, kFrame);
  EXPECT_EQ(boxes[0].style, pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
  EXPECT_EQ(store.Current().data, data);
  EXPECT_EQ(Current(), (Values{10, 20, 30, 40}));
}

TEST_F(JobTest, StartMessagesAndSilentRefusals) {
  struct Case {
    const char* name;
    Values data;
    int channels, rate;
    EffectRequest request;
    // Usually 1 for a refusal. The echo gives 0 although it shows a start message, because its
    // marks are examined in the worker, after the start has been accepted.
    int result;
    const char* text;   // nullptr = no box
    const char* title;
  };
  // Builds a request in one expression so it can stand inside the table; fill sets only the
  // parameters that matter and the rest keep their defaults.
  auto req = [](EffectId id, auto fill) {
    EffectRequest r;
    r.id = id;
    fill(r);
    return r;
  };
  auto none = [](EffectRequest&) {};
  std::int32_t noMarks[kEchoSlots];
  double noVolumes[kEchoSlots] = {};
  for (auto& m : noMarks) m = -1;
  const Case cases[] = {
      {"low-pass at rate 0", {1, 2}, 1, 0, req(EFFECT_LOWPASS, [](auto& r) { r.lowPass = {100, 1, 0}; }), 1,
       "Unable to start the Low Pass filter.  Process terminated.", "Low Pass Filter"},
      {"band-pass at rate 0", {1, 2}, 1, 0, req(EFFECT_BANDPASS, [](auto& r) { r.bandPass = {0, 100, 0, 0}; }), 1,
       "Unable to start the Band Pass Filter.  Process terminated.", "Band Pass Filter"},
      {"echo without marks", {1, 2}, 1, 8000,
       req(EFFECT_ECHO, [&](auto& r) { r.echo = {noMarks, noVolumes, kEchoSlots}; }), 0,
       "Unable to start the echo effect.  Process terminated.", "Echo Effect"},
      {"average of mono", {1, 2}, 1, 8000, req(EFFECT_AVERAGE, none), 1,
       "The source sample must have an even number of channels to start with.  Process terminated.",
       "Average Channels"},
      {"duplicate of four channels", {1, 2, 3, 4}, 4, 8000,
       req(EFFECT_DUPLICATE, [](auto& r) { r.duplicate = {4, 165}; }), 1,
       "Unable to allocate the memory necessary to duplicate the channels.  Process Terminated.",
       "Duplicate Channels"},
      {"fade ending before it starts", {1, 2, 3}, 1, 8000,
       req(EFFECT_FADE, [](auto& r) { r.fade = {2, 1, 0, DIRECTION_IN, METHOD_LINE}; }), 1,
       "Unable to start the Fade effect.  Process terminated.", "Fade Volume"},
      {"balance ending before it starts", {1, 2, 3, 4}, 2, 8000,
       req(EFFECT_BALANCE, [](auto& r) { r.balance.start = 2, r.balance.end = 1; }), 1,
       "Unable to start the Balance effect.  Process terminated.", "Balance Channels"},
      {"vibro at rate 0", {1, 2}, 1, 0, req(EFFECT_VIBRO, [](auto& r) { r.vibro = {2, 0.5f, 0}; }), 1,
       "Error while allocating memory from stack.  Process terminated.", "Vibro Effect"},
      {"rate change to 0", {1, 2}, 1, 8000, req(EFFECT_RATE, [](auto& r) { r.rate = 0; }), 1,
       "Unable to change sampling rate.  Process terminated.", "Change Rate"},
      {"speed change at rate 0", {1, 2}, 1, 0, req(EFFECT_SPEED, [](auto& r) { r.rate = 8000; }), 1,
       "Unable to change sampling speed.  Process terminated.", "Change Rate"},
      // Refused as before, with a box that says why.
      {"reverse of an empty range", {1, 2, 3}, 1, 8000, Range(EFFECT_REVERSE, 1, 1), 1,
       "The selected range is empty.  Select the samples to use in the editor first.", "Reverse Samples"},
      {"invert of an empty range", {1, 2, 3}, 1, 8000, Range(EFFECT_INVERT, 2, 2), 1,
       "The selected range is empty.  Select the samples to use in the editor first.", "Invert Samples"},
      {"reverse from before the start", {1, 2, 3}, 1, 8000, Range(EFFECT_REVERSE, -1, 2), 1, nullptr, nullptr},
      {"invert past the end", {1, 2, 3}, 1, 8000, Range(EFFECT_INVERT, 0, 4), 1, nullptr, nullptr},
      {"fade with an unknown method", {1, 2, 3}, 1, 8000,
       req(EFFECT_FADE, [](auto& r) { r.fade = {0, 3, 0, DIRECTION_IN, 14}; }), 1, nullptr, nullptr},
      {"duplicate of stereo to two", {1, 2}, 2, 8000,
       req(EFFECT_DUPLICATE, [](auto& r) { r.duplicate = {2, 165}; }), 1, nullptr, nullptr},
  };
  // Whatever the reason for the refusal, the sample must keep its very block and values, the job
  // must be idle and the lock free. The records are cleared per case so that one box means one box
  // from this case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.data, c.channels, c.rate);
    ws.ClearRecords();
    const sample::SampleBuffer before = store.Current();
  const std::int16_t* data = before.data;
    EXPECT_EQ(RunEffect(c.request), c.result);
    auto boxes = ws.Boxes();
    if (!c.text) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, c.title);
      EXPECT_EQ(boxes[0].owner, kFrame);
    }
    EXPECT_EQ(store.Current().data, data);
    EXPECT_EQ(Current(), c.data);
    EXPECT_FALSE(Job().busy);
    EXPECT_EQ(process::Lock().Query(0), 0);
  }
}

TEST_F(JobTest, StartMessagesOfAWindowJobBelongToTheToolsWindow) {
  // A rate of 0 makes the low-pass refuse before a worker exists, so StartEffect returns 1 and
  // there is no completion to wait for.
  Load({1, 2}, 1, 0);
  EffectRequest r;
  r.id = EFFECT_LOWPASS;
  EXPECT_EQ(StartEffect(Job(), kTools, r), 1);
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, kTools);
  EXPECT_EQ(Job().runningEffect, 0);

  // The echo finds its marks wanting in the worker; its start message is still the window's.
  Load({1, 2}, 1, 8000);
  // The low-pass box is still recorded and would otherwise be counted with the echo's.
  ws.ClearRecords();
  std::int32_t marks[kEchoSlots];
  double volumes[kEchoSlots] = {};
  for (auto& m : marks) m = -1;
  r.id = EFFECT_ECHO;
  r.echo = {marks, volumes, kEchoSlots};
  ASSERT_EQ(StartEffect(Job(), kTools, r), 0);
  ASSERT_TRUE(WaitForPost(CMD_ECHO_DONE));
  ASSERT_TRUE(HandleDoneCommand(Job(), CMD_ECHO_DONE));
  boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to start the echo effect.  Process terminated.");
  EXPECT_EQ(boxes[0].owner, kTools);
}

TEST_F(JobTest, OutputBeyondTheMemoryLimitShowsTheMemoryMessage) {
  Load(Values(1500, 3), 1, 8000);  // 3000 bytes of a 4096-byte limit
  // The limit is counted in units of 4096 bytes. An output as large as the sample would bring the
  // total to 6000 bytes, so the allocation is refused and the sample stays.
  settings::Global().maxMemory = 1;
  EXPECT_EQ(RunEffect(Volume(2.0)), 1);
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to allocate enough memory for the desired operation");
  EXPECT_EQ(boxes[0].caption, "Volume Adjustment");
  EXPECT_EQ(Current(), Values(1500, 3));
}

TEST_F(JobTest, EchoWithoutRoomForItsTailSaysSoBeforeItsCompletion) {
  // An output of the same length would just fit, at 4000 bytes. With the echo fed back at half
  // volume every 10 samples, the level settles near 6000 and takes about twelve halvings to reach
  // 0. That adds some 120 values or 240 bytes, more than the 96 left.
  Load(Values(1000, 3000), 1, 8000);  // 2000 of 4096 bytes
  settings::Global().maxMemory = 1;
  std::int32_t marks[kEchoSlots];
  double volumes[kEchoSlots] = {};
  for (auto& m : marks) m = -1;
  marks[0] = 10, volumes[0] = 0.5;
  EffectRequest r;
  r.id = EFFECT_ECHO;
  r.echo = {marks, volumes, kEchoSlots};
  ASSERT_EQ(StartEffect(Job(), kTools, r), 0);
  ASSERT_TRUE(WaitForPost(CMD_ECHO_DONE));
  auto boxes = ws.Boxes();  // already shown when the completion arrives
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to allocate enough memory for the desired operation");
  EXPECT_EQ(boxes[0].caption, "Echo Effect");
  ASSERT_TRUE(HandleDoneCommand(Job(), CMD_ECHO_DONE));
  EXPECT_EQ(Current(), Values(1000, 3000));
}

// The vibro table goes through the memory tracker and holds no more of its period than the
// sample has frames: a sample whose header says 2^31 − 1 Hz (a period of as many frames at one
// cycle a second) is treated within a one-page limit, while a table the limit cannot hold
// refuses with the vibro's start message.
TEST_F(JobTest, VibroTableIsTrackedAndNoLongerThanTheSample) {
  EffectRequest r;
  r.id = EFFECT_VIBRO;
  r.vibro = {1.0f, 0.5f, 0};

  Load(Values(100, 2550), 1, 2147483647);
  settings::Global().maxMemory = 1;  // 4096 bytes: the sample, the output and the table
  ASSERT_EQ(RunEffect(r), 0);
  EXPECT_TRUE(ws.Boxes().empty());
  // sin(2πh ÷ P) is all but 0 for h < 100, so the level is 192 of 256 throughout.
  EXPECT_EQ(Current(), Values(100, 10 * 192));

  // Lifts the one-page limit while the next sample is loaded; the limit under test is set only
  // afterwards.
  settings::Global().maxMemory = 0;
  Load(Values(1000, 2550), 1, 8000);  // one cycle is 8000 frames; the table needs 1000
  // Sample and output take 4000 of the 4096 bytes, and the remaining 96 cannot hold 1000 table
  // entries.
  settings::Global().maxMemory = 1;   // the sample and the output fit, the table does not
  ASSERT_EQ(RunEffect(r), 1);         // refused, with the box
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error while allocating memory from stack.  Process terminated.");
  EXPECT_EQ(Current(), Values(1000, 2550));
  // Two units are 8192 bytes, which leaves 4192 for the table once the sample and the output are
  // counted.
  settings::Global().maxMemory = 2;
  ASSERT_EQ(RunEffect(r), 0);
  EXPECT_NE(Current(), Values(1000, 2550));
}

TEST_F(JobTest, DescriptionChangesOnlyWhereTheEffectChangesIt) {
  struct Case {
    const char* name;
    Values data;
    int channels;
    EffectRequest request;
    // Counted in values over all channels: two mono values duplicated to four channels make 8.
    std::int32_t count;
    int outChannels, outRate;
  };
  auto with = [](EffectId id, auto fill) {
    EffectRequest r;
    r.id = id;
    fill(r);
    return r;
  };
  // Rate and speed differ in what they keep. Going from 8000 to 16000, the rate change doubles 4
  // values to 8 and stores the new rate, while the speed change halves them to 2 and leaves the
  // rate at 8000.
  const Case cases[] = {
      {"average", {1, 3, 5, 7}, 2, with(EFFECT_AVERAGE, [](auto& r) { r.average = {1, 3}; }), 2, 1, 8000},
      {"duplicate", {1, 2}, 1, with(EFFECT_DUPLICATE, [](auto& r) { r.duplicate = {4, 0}; }), 8, 4, 8000},
      {"rate", {1, 2, 3, 4}, 1, with(EFFECT_RATE, [](auto& r) { r.rate = 16000; }), 8, 1, 16000},
      {"speed", {1, 2, 3, 4}, 1, with(EFFECT_SPEED, [](auto& r) { r.rate = 16000; }), 2, 1, 8000},
      {"reverse", {1, 2, 3, 4}, 2, Range(EFFECT_REVERSE, 0, 2), 4, 2, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.data, c.channels, 8000);
    ASSERT_EQ(RunEffect(c.request), 0);
    const sample::SampleFormat f = store.Current().format;
    EXPECT_EQ(store.Current().count, c.count);
    EXPECT_EQ(f.channels, c.outChannels);
    EXPECT_EQ(f.rate, c.outRate);
    // From here on the fields must be exactly what Load wrote, whichever effect ran.
    EXPECT_EQ(f.byteOrder, 1);
    EXPECT_EQ(f.originType, 13);
    EXPECT_EQ(f.style, sample::STYLE_SIGNED);
    EXPECT_EQ(f.avgBytesPerSec, 4321);
    EXPECT_EQ(f.size, 16);
    EXPECT_EQ(Comment(), "kept comment");
  }
}

TEST_F(JobTest, EchoRunsItsMeasurementInTheWorker) {
  Load({10, 20, 30, 40}, 1, 8000);
  std::int32_t marks[kEchoSlots];
  double volumes[kEchoSlots] = {};
  for (auto& m : marks) m = -1;
  // Slot 5 is used while the slots before it stay empty, so the engine must skip gaps rather than
  // stop at the first -1.
  marks[5] = 2, volumes[5] = 0.5;
  EffectRequest r;
  r.id = EFFECT_ECHO;
  r.echo = {marks, volumes, kEchoSlots};
  ASSERT_EQ(RunEffect(r), 0);
  // Each value adds half of the output two places back, with fractions dropped: 30 + 10 ÷ 2 = 35
  // and 40 + 20 ÷ 2 = 50. After the input ends the tail goes on as 17, 25, 8, 12 and so on, until
  // both interleaved runs reach 0, which makes 14 values from 4.
  EXPECT_EQ(Current(), (Values{10, 20, 35, 50, 17, 25, 8, 12, 4, 6, 2, 3, 1, 1}));
  // A progress message with -1 is looked for anywhere in the record, since other progress values
  // may come before or after it.
  bool sawChannelEnd = false;
  for (const auto& m : ws.Messages())
    if (m.hwnd == kClient && m.mp1 == static_cast<pm::MPARAM>(ids::CMD_PROGRESS) && m.mp2 == -1)
      sawChannelEnd = true;
  EXPECT_TRUE(sawChannelEnd);
}

TEST_F(JobTest, ASampleReplacedBeforeTheWorkerRunsIsLeftAlone) {
  Load({1, 2, 3, 4}, 1, 8000);
  // Holding the lock keeps the worker waiting, so the sample is certain to be swapped between the
  // start of the job and its turn.
  ASSERT_TRUE(process::Lock().Acquire());
  ASSERT_EQ(StartEffect(Job(), kTools, Range(EFFECT_INVERT, 0, 4)), 0);
  // The request was checked against four values; applied to these two, its range 0 to 4 would run
  // past the end. The worker must notice the change and refuse, not merely carry on with the new
  // block.
  Load({9, 8}, 1, 8000);  // another operation got the lock first
  process::Lock().Release();
  ASSERT_TRUE(WaitForPost(CMD_INVERT_DONE));
  ASSERT_TRUE(HandleDoneCommand(Job(), CMD_INVERT_DONE));
  EXPECT_EQ(Current(), (Values{9, 8}));
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The samples in memory are currently in use.");
  EXPECT_EQ(boxes[0].caption, "Invert Samples");
}

TEST_F(JobTest, ToolsWindowCommands) {
  // No sample: the notebook's own message, and nothing starts.
  EXPECT_FALSE(HandleStartCommand(Job(), kTools, CMD_APPLY_AVERAGE, 1 | (3 << 16)));
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "No samples currently in memory.  You must first load a sample before using the tools.");
  EXPECT_EQ(boxes[0].caption, "Tools");
  auto msgs = ws.Messages();
  ASSERT_FALSE(msgs.empty());
  // Even a refusal ends with a progress of 100, and it is sent directly rather than posted.
  EXPECT_FALSE(msgs.back().posted);
  EXPECT_EQ(msgs.back().mp2, 100);

  Load({3, 3, -3, -3}, 2, 8000);
  ASSERT_TRUE(HandleStartCommand(Job(), kTools, CMD_APPLY_AVERAGE, 1 | (3 << 16)));
  ASSERT_TRUE(WaitForPost(CMD_AVERAGE_DONE));
  ASSERT_TRUE(HandleDoneCommand(Job(), CMD_AVERAGE_DONE));
  // Each channel is halved before the sum, dropping the fraction: 3 ÷ 2 gives 1 and 1 + 1 = 2, not
  // 3. The negative frame comes out as -2 in the same way.
  EXPECT_EQ(Current(), (Values{2, -2}));

  double m = 0.5;
  // The volume does not fit the packed form, so the parameter carries the address of a double. The
  // variable stays in scope until the job has been completed.
  ASSERT_TRUE(HandleStartCommand(Job(), kTools, CMD_APPLY_VOLUME, reinterpret_cast<pm::MPARAM>(&m)));
  ASSERT_TRUE(WaitForPost(CMD_VOLUME_DONE));
  ASSERT_TRUE(HandleDoneCommand(Job(), CMD_VOLUME_DONE));
  EXPECT_EQ(Current(), (Values{1, -1}));

  EffectRequest r;
  EXPECT_FALSE(RequestFromCommand(CMD_APPLY_VOLUME, 0, r));  // no record
  // Only an effect's start command makes a request. A parameter of 1 is no usable address, so
  // these commands must be turned down before it is read as one.
  EXPECT_FALSE(RequestFromCommand(CMD_VOLUME_DONE, 1, r));
  EXPECT_FALSE(RequestFromCommand(CMD_CHANGE_TYPE, 1, r));
  // 165 × 65536 + 4 must come apart again as 4 outputs and routing 165.
  ASSERT_TRUE(RequestFromCommand(CMD_APPLY_DUPLICATE, 4 | (165 << 16), r));
  EXPECT_EQ(r.id, EFFECT_DUPLICATE);
  EXPECT_EQ(r.duplicate.outputs, 4);
  EXPECT_EQ(r.duplicate.routing, 165);
}

// No sample the program can hold makes an engine read or write outside its blocks (the
// sanitizers watch), and every run leaves the memory balanced and the job idle.
TEST_F(JobTest, EveryEffectCopesWithOddShapedSamples) {
  struct Shape {
    Values data;
    int channels, rate;
  } shapes[] = {
      {{-32768}, 1, 8000},
      {{32767, -32768, 5}, 2, 8000},                        // a value left over
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, 11025},          // three frames and a value
      {{32767, -32768, 32767, -32768, 1, 2, 3, 4}, 4, 1},  // rate 1
      {Values(1000, -32768), 2, 7},
  };
  std::int32_t marks[kEchoSlots];
  double volumes[kEchoSlots] = {};
  for (auto& m : marks) m = -1;
  marks[0] = 1, volumes[0] = 0.9;
  marks[1] = 7, volumes[1] = 0.05;
  for (const Shape& shape : shapes) {
    // Channels 2 and 4 do not exist in some of the shapes, so selections beyond the sample's
    // channels are tried as well. Five shapes, three channels and thirteen effects make 195 runs.
    for (std::int32_t channel : {0, 2, 4}) {
      Load(shape.data, shape.channels, shape.rate);
      // Whole frames only: ten values in three channels give 3, and the tenth value lies outside
      // the ranges requested below.
      const std::int32_t frames = store.Current().Frames();
      std::vector<EffectRequest> requests;
      auto add = [&](EffectId id, auto fill) {
        EffectRequest r;
        r.id = id;
        fill(r);
        requests.push_back(r);
      };
      add(EFFECT_ECHO, [&](auto& r) { r.echo = {marks, volumes, kEchoSlots}; });
      add(EFFECT_LOWPASS, [&](auto& r) { r.lowPass = {65534.0f, 1.25f, channel}; });
      add(EFFECT_BANDPASS, [&](auto& r) { r.bandPass = {0.0f, 65534.0f, 1, channel}; });
      add(EFFECT_AVERAGE, [&](auto& r) { r.average = {2, 0xFF}; });
      add(EFFECT_DUPLICATE, [&](auto& r) { r.duplicate = {4, 0xFF}; });
      add(EFFECT_BALANCE, [&](auto& r) {
        r.balance.end = frames;
        r.balance.method = METHOD_SLOW;
        for (auto& p : r.balance.percent) p = 32767;
      });
      // Far beyond what 16 bits can hold, so the engine has to cope with a product it cannot
      // simply convert.
      add(EFFECT_VOLUME, [&](auto& r) { r.volume = 1e300; });
      add(EFFECT_FADE, [&](auto& r) { r.fade = {0, frames, channel, DIRECTION_OUT, METHOD_FAST}; });
      add(EFFECT_INVERT, [&](auto& r) { r.range = {0, frames, channel}; });
      add(EFFECT_REVERSE, [&](auto& r) { r.range = {0, frames, channel}; });
      add(EFFECT_VIBRO, [&](auto& r) { r.vibro = {30.0f, 1.0f, channel}; });
      add(EFFECT_RATE, [&](auto& r) { r.rate = 65535; });
      add(EFFECT_SPEED, [&](auto& r) { r.rate = 3; });
      for (const EffectRequest& r : requests) {
        SCOPED_TRACE(testing::Message() << "effect " << r.id << ", " << shape.channels
                                        << " channels, channel " << channel);
        const std::int64_t before = process::Memory().OutstandingBytes();
        // The result is ignored on purpose, as some combinations are rightly refused: averaging,
        // for instance, needs an even number of channels. What counts is the state left behind,
        // checked next.
        RunEffect(r);
        EXPECT_FALSE(Job().busy);
        EXPECT_EQ(process::Lock().Query(0), 0);
        ASSERT_GE(store.Current().format.channels, 1);
        // An effect may shrink a sample to nothing, but the block and the count must then vanish
        // together.
        EXPECT_EQ(!store.Current().HasData(), store.Current().count == 0);
        if (sample::UndoAvailable(store)) {
          sample::Undo(store);  // back to the odd shape for the next effect
          // What the undo buffer still holds after the restore would count against the balance
          // below, so it is released. A refused effect leaves nothing to undo and skips this step.
          store.Update([](sample::SampleStore& s) { sample::ReleaseBuffer(s.undo); });
        }
        EXPECT_EQ(process::Memory().OutstandingBytes(), before);
      }
    }
  }
}

}  // namespace
}  // namespace effects

namespace effects {
namespace {

// The one table: every effect is found by its id, by both of its commands and by the words a
// script names it with, and each takes of the editor's selection what its scope says.
TEST(EffectTable, EveryEffectIsFoundByItsIdCommandsAndScriptWords) {
  // Matched by position with the ids below, so the two lists must keep the same order and length.
  // A null second word means the first stands alone, and the lower-case fade entry shows that case
  // is ignored.
  const std::pair<const char*, const char*> words[] = {
      {"RATE", nullptr},        {"EFFECT", "LIMIT"},    {"EFFECT", "VIBRO"},
      {"FILTER", "BANDPASS"},   {"FILTER", "LOWPASS"},  {"EFFECT", "ECHO"},
      {"SPEED", nullptr},       {"DUPE", nullptr},      {"EFFECT", "REVERSE"},
      {"effect", "fade"},       {"EFFECT", "BALANCE4"}, {"AVERAGE", nullptr},
      {"EFFECT", "INVERT"},
  };
  const EffectId ids[] = {EFFECT_RATE,    EFFECT_VOLUME,  EFFECT_VIBRO,     EFFECT_BANDPASS,
                          EFFECT_LOWPASS, EFFECT_ECHO,    EFFECT_SPEED,     EFFECT_DUPLICATE,
                          EFFECT_REVERSE, EFFECT_FADE,    EFFECT_BALANCE,   EFFECT_AVERAGE,
                          EFFECT_INVERT};
  for (const EffectDescriptor* d : Effects()) {
    SCOPED_TRACE(d->title);
    // Comparing addresses also proves the keys unique: if two effects shared an id or a command,
    // one of them would find the other's entry.
    EXPECT_EQ(FindEffect(d->id), d);
    EXPECT_EQ(FindEffectByCommand(d->startCommand), d);
    EXPECT_EQ(FindEffectByCommand(d->doneCommand), d);
  }
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    const EffectDescriptor* d = FindEffectByScript(words[i].first, words[i].second);
    ASSERT_NE(d, nullptr) << words[i].first;
    EXPECT_EQ(d->id, ids[i]) << words[i].first;
  }
  // Both balance words lead to the same effect.
  EXPECT_EQ(FindEffectByScript("EFFECT", "BALANCE2"), FindEffect(EFFECT_BALANCE));
  // The two words must match as a pair. A filter named under EFFECT is not found, nor is ECHO
  // without its first word.
  EXPECT_EQ(FindEffectByScript("EFFECT", "LOWPASS"), nullptr);
  EXPECT_EQ(FindEffectByScript("FORMAT", "AU"), nullptr);
  EXPECT_EQ(FindEffectByScript("ECHO", nullptr), nullptr);
}

TEST(EffectTable, EachEffectTakesTheSelectionItsScopeSays) {
  sample::SampleBuffer b;
  // 40 values in two channels are 20 frames. The buffer holds no data, as only the count and the
  // channel number matter here.
  b.count = 40;
  b.format.channels = 2;
  const Selection s{12, 4, 2};  // reversed: put in order first
  auto take = [&](EffectId id) {
    EffectRequest r;
    r.id = id;
    TakeSelection(r, s, b);
    return r;
  };
  // The filters and the vibro take only the channel from the selection.
  EXPECT_EQ(take(EFFECT_LOWPASS).lowPass.channel, 2);
  EXPECT_EQ(take(EFFECT_BANDPASS).bandPass.channel, 2);
  EXPECT_EQ(take(EFFECT_VIBRO).vibro.channel, 2);
  for (EffectId id : {EFFECT_INVERT, EFFECT_REVERSE}) {
    const RangeParams p = take(id).range;
    EXPECT_EQ(p.start, 4);
    EXPECT_EQ(p.end, 12);
    EXPECT_EQ(p.channel, 2);
  }
  const FadeParams f = take(EFFECT_FADE).fade;
  EXPECT_EQ(f.start, 4);
  EXPECT_EQ(f.end, 12);
  EXPECT_EQ(f.channel, 2);
  const BalanceParams bal = take(EFFECT_BALANCE).balance;  // every channel, the range only
  EXPECT_EQ(bal.start, 4);
  EXPECT_EQ(bal.end, 12);
  // The selection names channel 2, but the balance works across channels and must not take it
  // over.
  EXPECT_EQ(bal.channel, 0);
  // A selection past the sample's end is cut to its 20 frames.
  EffectRequest r;
  r.id = EFFECT_INVERT;
  TakeSelection(r, Selection{5, 900, 0}, b);
  // The end is limited in frames, not values: a cut at 40 would let the effect run to twice the
  // sample's length.
  EXPECT_EQ(r.range.end, 20);
}

}  // namespace
}  // namespace effects
