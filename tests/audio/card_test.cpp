// The device over a stand-in libasound whose device keeps time like a sound card
// (tests/audio/fake): the paths a desktop takes, where writes wait for room, the PCM itself
// pauses, a device can be held by another program or stop working.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "audio/alsa_home.h"
#include "audio/device.h"
#include "common/scripted_ws.h"
#include "common/values.h"
#include "process/process.h"

namespace {

using audio_test::Completions;
using audio_test::Events;
using audio_test::High;
using audio_test::Low;
using audio_test::WaitFor;
using Bytes = std::vector<unsigned char>;

constexpr pm::HWND kPanel = 0x6b6b;

// Builds interleaved signed 16-bit stereo at 44100 Hz. count holds values, not frames: Stereo(100)
// has a count of 200. Each value is i * 7919 cut to 16 bits, so i = 5 gives 39595, stored as
// -25941. The step is odd, so no value returns within 65536 values, and a lost or repeated block
// shows up in a byte comparison.
sample::SampleBuffer Stereo(std::int32_t frames) {
  sample::SampleBuffer b;
  b.format.channels = 2;
  b.format.size = 16;
  b.format.style = sample::STYLE_SIGNED;
  b.format.rate = 44100;
  std::vector<std::int16_t> v(static_cast<std::size_t>(frames) * 2);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(i * 7919);
  b.count = static_cast<std::int32_t>(v.size());
  b.data = testing_support::MakeValues(v);
  return b;
}

Bytes BytesOf(const sample::SampleBuffer& s) {
  const std::int16_t* p = s.data;
  Bytes b(static_cast<std::size_t>(s.count) * 2);
  std::memcpy(b.data(), p, b.size());
  return b;
}

class CardTest : public ::testing::Test {
 protected:
  // The library name must be set before Bind, which loads it. RTLD_NOLOAD yields a handle just
  // when the library is already loaded, so this dlopen has to follow Bind, and the test then looks
  // into the same instance the device plays through.
  void SetUp() override {
    audio_test::AlsaHome::Get();
    process::Memory().ResetCounters();
    audio::AudioDevice::SetLibraryName(FAKE_ASOUND_PATH);
    ASSERT_EQ(dev.Bind(), 0);
    fake_ = dlopen(FAKE_ASOUND_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(fake_, nullptr);
    played_ = reinterpret_cast<std::size_t (*)(unsigned char*, std::size_t)>(dlsym(fake_, "fake_asound_played"));
    auto reset = reinterpret_cast<void (*)()>(dlsym(fake_, "fake_asound_reset"));
    ASSERT_TRUE(played_ && reset);
    reset();
  }
  // The device lets go of its PCM and buffer before the library is unbound. The name is shared by
  // all devices of the process, so it is put back for the tests that follow. The byte count comes
  // last, when the test's own samples are gone too.
  void TearDown() override {
    dev.Close();
    dev.FreeBuffer();
    if (fake_) dlclose(fake_);
    dev.Unbind();
    audio::AudioDevice::SetLibraryName("libasound.so.2");
    EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
  }
  // Asks for the size first, then fetches that many bytes. What the card plays between the two
  // calls is left out.
  Bytes Played() {
    Bytes b(played_(nullptr, 0));
    played_(b.data(), b.size());
    return b;
  }
  void StartPlaying(const sample::SampleBuffer& s, const char* device = "card") {
    ASSERT_EQ(dev.Prepare(s, 0, s.Frames(), 0, false), 0);
    ASSERT_EQ(dev.OpenForPlayback(kPanel, device, false), 0);
    ASSERT_EQ(dev.Acquire(false), 0);
    ASSERT_EQ(dev.PlayFromStart(kPanel, 100), 0);
  }

  testing_support::ScriptedWindowSystem ws;
  audio::AudioDevice dev;
  void* fake_ = nullptr;
  std::size_t (*played_)(unsigned char*, std::size_t) = nullptr;
};

// 13230 frames of 4 bytes make 52920 bytes, so the cue point is expected at 52919 and before the
// completion.
TEST_F(CardTest, PlaysEveryByteOnceAndEndsWhenTheLastIsHeard) {
  auto s = Stereo(44100 * 3 / 10);
  StartPlaying(s);
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == 1; }));
  auto ev = Events(ws, kPanel);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].msg, ids::MM_CUE_POINT);
  EXPECT_EQ(ev[0].mp2, static_cast<pm::MPARAM>(BytesOf(s).size()) - 1);
  EXPECT_EQ(Low(ev[1].mp1), audio::kNotifySuccessful);
  EXPECT_EQ(Played(), BytesOf(s));
}

// The sample lasts 500 ms and is paused after 30000 bytes, about 170 ms. The 600 ms wait outlasts
// the rest, so a pause that did not hold would show as more bytes or as a completion.
TEST_F(CardTest, PauseHoldsTheQueueOfTheCard) {
  auto s = Stereo(44100 / 2);
  StartPlaying(s);
  ASSERT_TRUE(WaitFor([&] { return dev.Position() >= 30000; }));
  ASSERT_EQ(dev.Pause(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  std::size_t at = Played().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Played().size(), at);
  EXPECT_TRUE(Events(ws, kPanel).empty());
  ASSERT_EQ(dev.Resume(), 0);
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == 1; }));
  EXPECT_EQ(Played(), BytesOf(s));
}

TEST_F(CardTest, StopDropsTheQueueAndThePositionIsWhatWasHeard) {
  auto s = Stereo(44100);
  StartPlaying(s);
  ASSERT_TRUE(WaitFor([&] { return dev.Position() >= 40000; }));
  ASSERT_EQ(dev.Stop(), 0);
  auto ev = Events(ws, kPanel);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(Low(ev[0].mp1), audio::kNotifyAborted);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Bytes played = Played();
  std::uint32_t at = dev.Position();
  // Heard is behind written by what the card still held, at most its buffer (100 ms).
  EXPECT_LE(at, played.size());
  // 4410 frames of 4 bytes are 17640 bytes, the 100 ms the card can hold.
  EXPECT_GE(at + 4410u * 4, played.size());
  Bytes all = BytesOf(s);
  // Must come before the comparison, which reads as many bytes of the sample as were played.
  ASSERT_LT(played.size(), all.size());
  EXPECT_TRUE(std::equal(played.begin(), played.end(), all.begin()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Played().size(), played.size());
}

// A held card still passes the format check and the open; the refusal comes from Acquire, and the
// play repeats it. Recording has no separate acquire step, so StartRecording itself reports it,
// and the buffer prepared earlier is gone afterwards.
TEST_F(CardTest, ACardAnotherProgramHoldsRefusesTheAcquire) {
  auto s = Stereo(100);
  ASSERT_EQ(dev.Prepare(s, 0, 100, 0, false), 0);
  EXPECT_EQ(dev.CheckFormat("busy", 16, 44100, 2, false), audio::kFormatSupported);
  EXPECT_EQ(dev.OpenForPlayback(kPanel, "busy", false), 0);
  EXPECT_EQ(dev.Acquire(false), audio::kErrDeviceBusy);
  EXPECT_EQ(dev.PlayFromStart(kPanel, 100), audio::kErrDeviceBusy);
  EXPECT_FALSE(dev.Playing());
  EXPECT_EQ(dev.StartRecording(kPanel, 100, audio::kConnectorMic, s.format, 100, "busy", false),
            audio::kErrDeviceBusy);
  EXPECT_FALSE(dev.HasSource());
  EXPECT_TRUE(Events(ws, kPanel).empty());
  EXPECT_EQ(dev.CheckFormat("nothing", 16, 44100, 2, false), audio::kFormatNoDevice);
}

TEST_F(CardTest, RecordsEveryFrameTheCardDelivers) {
  for (int bits : {16, 8}) {
    SCOPED_TRACE(bits);
    ws.ClearRecords();
    // Restarts the card for each width, since the expected values count from frame 0 again.
    reinterpret_cast<void (*)()>(dlsym(fake_, "fake_asound_reset"))();
    sample::SampleFormat f;
    f.channels = 2;
    f.size = static_cast<std::int16_t>(bits);
    f.rate = 44100;
    const int frames = 44100 / 5;
    ASSERT_EQ(dev.StartRecording(kPanel, frames, audio::kConnectorLine, f, 100, "card", false), 0);
    ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdRecord) == 1; }));
    sample::SampleBuffer got;
    ASSERT_EQ(dev.FinishRecording(got, false), 0);
    ASSERT_EQ(got.count, frames * 2);
    const std::int16_t* v = got.data;
    for (int i = 0; i < frames * 2; ++i) {
      // Both channels of a frame carry its number. With 16 bits frame 300 reads 300; with 8 bits
      // it is the byte 44, widened to 44 * 256 - 32768 = -21504.
      int frame = i / 2;
      std::int16_t want = bits == 16 ? static_cast<std::int16_t>(frame)
                                     : static_cast<std::int16_t>((frame % 256) * 256 - 32768);
      ASSERT_EQ(v[i], want) << "value " << i;
    }
  }
}

// Starting succeeds on this device, so the failure can reach the panel just as a completion: an
// error for the play, ended input for the recording. Finishing that recording still returns 0,
// with an empty buffer.
TEST_F(CardTest, ACardThatStopsWorkingEndsThePlayAndTheRecording) {
  auto s = Stereo(44100);
  StartPlaying(s, "stuck");
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == 1; }));
  EXPECT_EQ(Low(Events(ws, kPanel).back().mp1), audio::kNotifyError);
  EXPECT_FALSE(dev.Playing());
  dev.Close();

  // Without this the later checks would also see the messages of the play.
  ws.ClearRecords();
  ASSERT_EQ(dev.StartRecording(kPanel, 44100, audio::kConnectorMic, s.format, 100, "stuck", false), 0);
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdRecord) == 1; }));
  auto ev = Events(ws, kPanel);
  EXPECT_EQ(Low(ev.back().mp1), audio::kNotifyInputEnded);
  EXPECT_EQ(High(ev.back().mp1), audio::kUserRecord);
  sample::SampleBuffer got;
  ASSERT_EQ(dev.FinishRecording(got, false), 0);
  EXPECT_EQ(got.count, 0);
  EXPECT_FALSE(got.HasData());
}

}  // namespace
