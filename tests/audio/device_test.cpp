/*
 * Runs the audio device against the real ALSA library and compares bytes in files with bytes
 * worked out here. Playback goes Prepare, OpenForPlayback, Acquire, PlayFromStart; the end arrives
 * as messages in the scripted window system, and after Close the played file is read back.
 * Recording goes the other way: a source file is written first, StartRecording reads it, and
 * FinishRecording hands over the values. The helpers at the top build samples and the expected
 * bytes, and the fixture holds the window system and device that its tests share. The tests also
 * cover refusals, pausing, blocked opens, a missing library, ending a running device, and the
 * background transfer that prepares a buffer.
 */
#include "audio/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "audio/alsa.h"
#include "audio/alsa_home.h"
#include "common/scripted_ws.h"
#include "common/values.h"
#include "ids.h"
#include "os/thread.h"
#include "process/process.h"

namespace {

using audio_test::AlsaHome;
using audio_test::Completions;
using audio_test::Events;
using audio_test::High;
using audio_test::Low;
using audio_test::WaitFor;
using testing_support::ReadFileBytes;
using Bytes = std::vector<unsigned char>;

// The window the tests name as receiver. Events and Completions filter by it, so a command started
// for another handle would never be counted and its wait would run to the limit.
constexpr pm::HWND kPanel = 0x5a5a;

// Wraps interleaved values in a buffer. The count is of values, not frames: 2000 values with 2
// channels are 1000 frames. The values stay 16 bits wide whatever the size says; size 8 changes
// just the format fields, and the device is then expected to play one byte per value.
sample::SampleBuffer MakeSample(int channels, int size, int rate, const std::vector<std::int16_t>& v) {
  sample::SampleBuffer b;
  b.format.channels = static_cast<std::int16_t>(channels);
  b.format.size = static_cast<std::int16_t>(size);
  b.format.style = size == 8 ? sample::STYLE_UNSIGNED : sample::STYLE_SIGNED;
  b.format.rate = rate;
  b.count = static_cast<std::int32_t>(v.size());
  b.data = testing_support::MakeValues(v);
  return b;
}

// Values that sweep the whole range, so every byte of both conversions occurs.
std::vector<std::int16_t> Sweep(std::size_t n) {
  std::vector<std::int16_t> v(n);
  // The step 613 is odd, so no value recurs within 65536 entries and a dropped or shifted value
  // shows in a comparison. Entry 0 is -32768, entry 1 is -32155, and entry 107 wraps round to
  // -32713 (107 * 613 = 65591, less 65536 leaves 55).
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(i * 613 % 65536 - 32768);
  return v;
}

// The values as 16-bit samples in the machine's own byte order, two bytes each. It serves both for
// the expected output and for the source of a recording.
Bytes Words(const std::vector<std::int16_t>& v) {
  Bytes b(v.size() * 2);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// The 8-bit form of the values: the high byte with its sign bit flipped, which turns signed into
// unsigned around 0x80. The low byte is dropped without rounding, so -1 (0xFFFF) gives 0x7F, 256
// gives 0x81 and -257 (0xFEFF) gives 0x7E.
Bytes High8(const std::vector<std::int16_t>& v) {
  Bytes b;
  for (auto x : v) b.push_back(static_cast<unsigned char>((x >> 8) ^ 0x80));
  return b;
}

// Frames [start, end) of channel (0 = all) of interleaved values.
std::vector<std::int16_t> Pick(const std::vector<std::int16_t>& v, int channels, int start, int end,
                               int channel) {
  std::vector<std::int16_t> out;
  // Channels count from 1, frames from 0. Channel 3 of frame 2 in a four-channel sample is value 2
  // * 4 + 3 - 1 = 10.
  for (int f = start; f < end; ++f)
    for (int c = 1; c <= channels; ++c)
      if (channel == 0 || c == channel) out.push_back(v[static_cast<std::size_t>(f * channels + c - 1)]);
  return out;
}

// The file holds the expected bytes, then nothing but silence.
void ExpectPlayed(const Bytes& file, const Bytes& expected, unsigned char silence) {
  // The length has to be settled first, because the comparison below reads as many bytes from the
  // file as are expected.
  ASSERT_GE(file.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
  // Whatever follows the sound must be silence, which is 0 for 16-bit samples and 0x80 for
  // unsigned 8-bit ones. The first wrong byte ends the check, so a bad file does not print a
  // message per byte.
  for (std::size_t i = expected.size(); i < file.size(); ++i)
    ASSERT_EQ(file[i], silence) << "at byte " << i;
}

// Gives each test a newly bound device with its own message record, and checks afterwards that no
// sample memory is left allocated.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home has to exist before Bind, since libasound reads its configuration once and would
    // otherwise keep the user's own.
    AlsaHome::Get();
    process::Memory().ResetCounters();
    ASSERT_EQ(dev.Bind(), 0);
  }
  // The test body's own samples are already destroyed here, so once the device has closed and
  // dropped its buffer the outstanding count must be zero.
  void TearDown() override {
    dev.Close();
    dev.FreeBuffer();
    EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
  }

  // Opens, acquires and plays the prepared buffer to its end, as the panel does.
  Bytes PlayToTheEnd(const std::string& device = "Waveaudio01") {
    // Expectations rather than assertions, because an assertion cannot leave a function that
    // returns a value. A step that fails therefore still runs on into the wait below.
    EXPECT_EQ(dev.OpenForPlayback(kPanel, device, false), 0);
    EXPECT_EQ(dev.Acquire(false), 0);
    EXPECT_EQ(dev.PlayFromStart(kPanel, 100), 0);
    // The count covers all records since they were last cleared, so a caller that plays more than
    // once must clear them before each play.
    EXPECT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == 1; }));
    // Closed before the file is read, so that the file is complete.
    dev.Close();
    return ReadFileBytes(AlsaHome::Get().Played());
  }

  // Declared before the device and so destroyed after it: the device posts its messages here.
  testing_support::ScriptedWindowSystem ws;
  audio::AudioDevice dev;
};

// The stored default name matches in either case and with or without its number. Other names pass
// through unchanged.
TEST(DeviceNames, StoredDefaultAndEmptyNameAreTheDefaultPcm) {
  EXPECT_EQ(audio::PcmName("Waveaudio01"), "default");
  EXPECT_EQ(audio::PcmName("WAVEAUDIO01"), "default");
  EXPECT_EQ(audio::PcmName("Waveaudio"), "default");
  EXPECT_EQ(audio::PcmName(""), "default");
  EXPECT_EQ(audio::PcmName("plughw:1"), "plughw:1");
  EXPECT_EQ(audio::PcmName("null"), "null");
}

// One playback case. The values are interleaved, start and end are frames with end exclusive, and
// channel is 0 for all channels or counts from 1.
struct PlayCase {
  const char* name;
  int channels, size;
  std::vector<std::int16_t> values;
  int start, end, channel;  // end -1 = all frames
  bool play16as8;
};

TEST_F(AudioTest, PlaysExactlyTheBytesOfTheSample) {
  const auto stereo = Sweep(2000);
  const PlayCase cases[] = {
      {"whole stereo 16 bit", 2, 16, stereo, 0, -1, 0, false},
      {"a range", 2, 16, stereo, 150, 640, 0, false},
      {"channel 2 of stereo", 2, 16, stereo, 0, -1, 2, false},
      {"16 bits as 8", 2, 16, stereo, 0, -1, 0, true},
      {"channel 1 of a range as 8", 2, 16, stereo, 10, 900, 1, true},
      {"an 8-bit sample", 1, 8, Sweep(1500), 0, -1, 0, false},
      {"the edges as 8", 1, 16, {-32768, 0, 32767, -1, 256, -257}, 0, -1, 0, true},
      {"four channels, the third", 4, 16, Sweep(2400), 0, -1, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PlayToTheEnd waits for exactly one completion, so those of the previous case must go first.
    ws.ClearRecords();
    auto s = MakeSample(c.channels, c.size, 8000, c.values);
    int end = c.end < 0 ? s.Frames() : c.end;
    ASSERT_EQ(dev.Prepare(s, c.start, end, c.channel, c.play16as8), 0);
    auto picked = Pick(c.values, c.channels, c.start, end, c.channel);
    // Two ways lead to 8-bit output: a sample that is 8-bit already, and a 16-bit one played as 8.
    bool eight = c.size == 8 || c.play16as8;
    Bytes expected = eight ? High8(picked) : Words(picked);
    // For example, the range 150 to 640 in stereo is 490 frames * 2 channels * 2 bytes = 1960
    // bytes, and channel 1 of frames 10 to 900 as 8 bits is 890 bytes.
    EXPECT_EQ(dev.Header().lengthBytes, expected.size());
    EXPECT_EQ(dev.Header().channels, c.channel ? 1 : c.channels);
    EXPECT_EQ(dev.Header().bitsPerSample, eight ? 8 : 16);
    ExpectPlayed(PlayToTheEnd(), expected, eight ? 0x80 : 0);
  }
  // Checks the helper against literal bytes, so that an error in High8 cannot hide behind the same
  // error in the device.
  EXPECT_EQ(High8({-32768, 0, 32767}), (Bytes{0x00, 0x80, 0xFF}));
}

TEST_F(AudioTest, StereoThousandFramesIsAFourThousandByteBufferWithItsCuePointAtTheLastByte) {
  auto s = MakeSample(2, 16, 44100, Sweep(2000));
  ASSERT_EQ(dev.Prepare(s, 0, 1000, 0, false), 0);
  audio::AudioHeader h = dev.Header();
  EXPECT_EQ(h.headerLength, 40u);
  EXPECT_EQ(h.contentType, 4u);
  EXPECT_EQ(h.mediaType, 2u);
  EXPECT_EQ(h.formatTag, 1u);
  EXPECT_EQ(h.channels, 2u);
  EXPECT_EQ(h.samplesPerSec, 44100u);
  // 44100 frames * 2 channels * 2 bytes.
  EXPECT_EQ(h.avgBytesPerSec, 176400u);
  EXPECT_EQ(h.blockAlign, 4u);
  EXPECT_EQ(h.bitsPerSample, 16u);
  // 1000 frames at 44100 per second last 22.67 ms; the fraction is cut off.
  EXPECT_EQ(h.lengthMs, 22u);
  EXPECT_EQ(h.lengthBytes, 4000u);

  ASSERT_EQ(dev.OpenForPlayback(kPanel, "", false), 0);
  EXPECT_NE(dev.DeviceId(), 0);
  EXPECT_TRUE(dev.OpenDone());
  EXPECT_EQ(dev.CuePoint(), 3999);
  ASSERT_EQ(dev.Acquire(false), 0);
  ASSERT_EQ(dev.PlayFromStart(kPanel, 100), 0);
  std::uint16_t number = dev.PlayNumber();
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == 1; }));
  // Read straight after the completion is seen, so the device must leave the playing state before
  // it posts that message.
  EXPECT_FALSE(dev.Playing());
  auto ev = Events(ws, kPanel);
  // The cue point comes before the completion. It carries the play number and user value in mp1
  // and the byte position in mp2; the completion carries the result and user value in mp1 and the
  // play number and command in mp2, low word first in each case.
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].msg, ids::MM_CUE_POINT);
  EXPECT_EQ(ev[0].mp2, 3999);
  EXPECT_EQ(High(ev[0].mp1), audio::kUserPlay);
  EXPECT_EQ(Low(ev[0].mp1), number);
  EXPECT_EQ(ev[1].msg, ids::MM_COMMAND_DONE);
  EXPECT_EQ(Low(ev[1].mp1), audio::kNotifySuccessful);
  EXPECT_EQ(High(ev[1].mp1), audio::kUserPlay);
  EXPECT_EQ(High(ev[1].mp2), audio::kCmdPlay);
  EXPECT_EQ(Low(ev[1].mp2), number);
  // After the end the position stays at the full length instead of going back to zero.
  EXPECT_EQ(dev.Position(), 4000u);

  // Channel 2 alone: half the bytes, one channel, the sample's own rate figures.
  ASSERT_EQ(dev.Prepare(s, 0, 1000, 2, false), 0);
  EXPECT_EQ(dev.Header().lengthBytes, 2000u);
  EXPECT_EQ(dev.Header().channels, 1u);
  EXPECT_EQ(dev.Header().avgBytesPerSec, 176400u);
}

TEST_F(AudioTest, RepeatPlaysTheWholeSampleAgain) {
  auto v = Sweep(1200);
  auto s = MakeSample(1, 16, 8000, v);
  ASSERT_EQ(dev.Prepare(s, 0, 1200, 0, false), 0);
  ASSERT_EQ(dev.OpenForPlayback(kPanel, "", false), 0);
  ASSERT_EQ(dev.Acquire(false), 0);
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(dev.PlayFromStart(kPanel, 100), 0);
    // The records are not cleared between rounds, so the number of completions equals the round.
    // The wait also keeps the next play from starting before this one has ended.
    ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == round; }));
  }
  dev.Close();
  Bytes once = Words(v), thrice;
  for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), once.begin(), once.end());
  // Compared exactly, without the trailing silence ExpectPlayed allows: the file must be 3 * 2400
  // = 7200 bytes, with no padding between the rounds.
  EXPECT_EQ(ReadFileBytes(AlsaHome::Get().Played()), thrice);
  // Each play has its own number, and each ended with its cue point.
  auto ev = Events(ws, kPanel);
  ASSERT_EQ(ev.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ev[2 * i].msg, ids::MM_CUE_POINT);
    // Messages come in pairs, the cue point of round i at index 2i and its completion at 2i + 1.
    // Both must carry the same play number, which must differ from that of the completion one pair
    // earlier.
    EXPECT_EQ(Low(ev[2 * i].mp1), Low(ev[2 * i + 1].mp2));
    if (i) {
      EXPECT_NE(Low(ev[2 * i + 1].mp2), Low(ev[2 * i - 1].mp2));
    }
  }
}

TEST_F(AudioTest, StopEndsThePlayAtOnceWithAbortedAndPlayedAPrefix) {
  auto v = Sweep(8000);  // one second
  auto s = MakeSample(1, 16, 8000, v);
  ASSERT_EQ(dev.Prepare(s, 0, 8000, 0, false), 0);
  ASSERT_EQ(dev.OpenForPlayback(kPanel, "", false), 0);
  ASSERT_EQ(dev.Acquire(false), 0);
  ASSERT_EQ(dev.PlayFromStart(kPanel, 100), 0);
  // Positions are in bytes. At 8000 frames a second of 2 bytes each, 3200 is a fifth of the
  // second, which leaves plenty to cut off.
  ASSERT_TRUE(WaitFor([&] { return dev.Position() >= 3200; }));
  ASSERT_EQ(dev.Stop(), 0);
  EXPECT_FALSE(dev.Playing());
  // Read without waiting: the aborted completion must have been posted by the time Stop returns.
  // There is no cue point, as the play never reached its last byte.
  auto ev = Events(ws, kPanel);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(Low(ev[0].mp1), audio::kNotifyAborted);
  EXPECT_EQ(High(ev[0].mp2), audio::kCmdPlay);
  // The position stands where the sound stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  std::uint32_t at = dev.Position();
  // A play still running would move on by about 1920 bytes in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(dev.Position(), at);
  EXPECT_LT(at, 16000u);
  dev.Close();
  Bytes file = ReadFileBytes(AlsaHome::Get().Played());
  Bytes all = Words(v);
  // The stop was asked for after position 3200, so at least that much must have reached the file.
  EXPECT_GE(file.size(), 3200u);
  EXPECT_LT(file.size(), all.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), all.begin()));
  EXPECT_EQ(Events(ws, kPanel).size(), 1u);  // nothing after the stop
}

TEST_F(AudioTest, PauseHoldsThePlayAndResumeGoesOnWhereItStood) {
  auto v = Sweep(4000);  // half a second
  auto s = MakeSample(1, 16, 8000, v);
  ASSERT_EQ(dev.Prepare(s, 0, 4000, 0, false), 0);
  ASSERT_EQ(dev.OpenForPlayback(kPanel, "", false), 0);
  ASSERT_EQ(dev.Acquire(false), 0);
  ASSERT_EQ(dev.PlayFromStart(kPanel, 100), 0);
  // 2000 of 8000 bytes, so about 375 ms of sound are left when the pause comes.
  ASSERT_TRUE(WaitFor([&] { return dev.Position() >= 2000; }));
  ASSERT_EQ(dev.Pause(), 0);
  EXPECT_TRUE(dev.Paused());
  // A paused play still counts as playing; the two states are not exclusive.
  EXPECT_TRUE(dev.Playing());
  // Gives the position time to settle before it is taken as the mark to compare with.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  std::uint32_t at = dev.Position();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // longer than the rest
  EXPECT_EQ(dev.Position(), at);
  EXPECT_LT(at, 8000u);
  EXPECT_EQ(Events(ws, kPanel).size(), 0u);
  ASSERT_EQ(dev.Resume(), 0);
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == 1; }));
  EXPECT_EQ(Low(Events(ws, kPanel).back().mp1), audio::kNotifySuccessful);
  dev.Close();
  // Exact equality shows that the pause neither lost nor repeated a byte and left no silence in
  // the middle.
  EXPECT_EQ(ReadFileBytes(AlsaHome::Get().Played()), Words(v));
}

TEST_F(AudioTest, TheFramesPlayedAdvanceWithThePlayAndStandWhilePaused) {
  auto s = MakeSample(2, 16, 8000, Sweep(2 * 8000));  // one second
  // Frames 2000 to 8000 are 6000 frames, or 750 ms, and the count must run from 0 to 6000, not
  // from 2000.
  ASSERT_EQ(dev.Prepare(s, 2000, 8000, 0, false), 0);  // a range: counted from its start
  // -1 means that nothing is playing; it comes back once the play has ended.
  EXPECT_EQ(dev.FramesPlayed(), -1);
  ASSERT_EQ(dev.OpenForPlayback(kPanel, "", false), 0);
  ASSERT_EQ(dev.Acquire(false), 0);
  ASSERT_EQ(dev.PlayFromStart(kPanel, 100), 0);
  std::vector<std::int64_t> seen;
  bool paused = false;
  while (Completions(ws, kPanel, audio::kCmdPlay) == 0) {
    std::int64_t f = dev.FramesPlayed();
    // The play can end between the check of the loop and this call, which then gives -1; that
    // would break the sorted order checked below.
    if (f >= 0) seen.push_back(f);
    // Pauses once, a third of the way in. In the 150 ms between the two readings a running play
    // would gain 1200 frames.
    if (!paused && f > 2000) {
      ASSERT_EQ(dev.Pause(), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      std::int64_t held = dev.FramesPlayed();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_EQ(dev.FramesPlayed(), held);
      paused = true;
      ASSERT_EQ(dev.Resume(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(paused);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  std::size_t between = 0;
  for (auto f : seen) {
    EXPECT_LE(f, 6000);
    if (f > 0 && f < 6000) ++between;
  }
  // The loop looks every 5 ms at 750 ms of sound, so five readings strictly inside the range are a
  // low bar that a slow machine still clears.
  EXPECT_GE(between, 5u);  // it moved on the way, not only at the end
  EXPECT_EQ(dev.FramesPlayed(), -1);
}

TEST_F(AudioTest, VolumeScalesTheValuesWritten) {
  std::vector<std::int16_t> v = {1000, -1000, 32767, -32768, 7};
  auto s = MakeSample(1, 16, 8000, v);
  ASSERT_EQ(dev.Prepare(s, 0, 5, 0, false), 0);
  ASSERT_EQ(dev.OpenForPlayback(kPanel, "", false), 0);
  ASSERT_EQ(dev.Acquire(false), 0);
  ASSERT_EQ(dev.PlayFromStart(kPanel, 50), 0);
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdPlay) == 1; }));
  dev.Close();
  // At volume 50 each value is halved and the fraction dropped: 32767 gives 16383 and 7 gives 3,
  // while -32768 gives exactly -16384.
  ExpectPlayed(ReadFileBytes(AlsaHome::Get().Played()), Words({500, -500, 16383, -16384, 3}), 0);
}

// One recording case. The gain is a percentage and the limit counts frames, so 450 in stereo makes
// 900 values.
struct RecordCase {
  const char* name;
  int bits, channels, gain, limit;
};

TEST_F(AudioTest, RecordsUpToTheLimitFromTheInput) {
  const RecordCase cases[] = {
      {"8 bit mono", 8, 1, 100, 700},
      {"16 bit stereo", 16, 2, 100, 450},
      {"8 bit at half gain", 8, 1, 50, 300},
      {"16 bit mono at half gain", 16, 1, 50, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ws.ClearRecords();
    const std::size_t values = static_cast<std::size_t>(c.limit) * c.channels;
    Bytes source;
    std::vector<std::int16_t> words = Sweep(values);
    if (c.bits == 8)
      for (std::size_t i = 0; i < values; ++i) source.push_back(static_cast<unsigned char>(i));
    else
      source = Words(words);
    // The source must be in place before the recording starts. It holds exactly as many values as
    // the limit allows.
    testing_support::WriteFileBytes(AlsaHome::Get().Source(), source);

    sample::SampleFormat f;
    f.channels = static_cast<std::int16_t>(c.channels);
    f.size = static_cast<std::int16_t>(c.bits);
    f.rate = 8000;
    ASSERT_EQ(dev.StartRecording(kPanel, c.limit, audio::kConnectorMic, f, c.gain, "", false), 0);
    EXPECT_TRUE(dev.Recording());
    ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdRecord) == 1; }));
    auto ev = Events(ws, kPanel);
    EXPECT_EQ(Low(ev.back().mp1), audio::kNotifySuccessful);
    EXPECT_EQ(High(ev.back().mp1), audio::kUserRecord);

    sample::SampleBuffer target;
    target.format = f;
    ASSERT_EQ(dev.FinishRecording(target, false), 0);
    ASSERT_EQ(target.count, static_cast<std::int32_t>(values));
    ASSERT_TRUE(target.HasData());
    const std::int16_t* got = target.data;
    for (std::size_t i = 0; i < values; ++i) {
      std::int16_t want;
      if (c.bits == 8) {
        // The gain works around the midpoint 128, not around zero. Byte 0 at half gain becomes
        // -128 * 50 / 100 + 128 = 64, stored as 64 * 256 - 32768 = -16384; byte 255 becomes 63 +
        // 128 = 191, stored as 16128.
        int b = (static_cast<int>(source[i]) - 128) * c.gain / 100 + 128;
        want = static_cast<std::int16_t>(b * 256 - 32768);
      } else {
        // Integer division cuts toward zero: -32155 at half gain gives -16077.
        want = static_cast<std::int16_t>(words[i] * c.gain / 100);
      }
      ASSERT_EQ(got[i], want) << "value " << i;
    }
    // Each source byte equals its index modulo 256, so the index used here is also the byte that
    // was recorded. The largest, 0xFF, gives 32512 and not 32767, since the low byte stays zero.
    if (c.bits == 8 && c.gain == 100) {
      EXPECT_EQ(got[0x80], 0);
      EXPECT_EQ(got[0x00], -32768);
      EXPECT_EQ(got[0xFF], 32512);
    }
    // Finishing also lets go of the device and its buffer, which leaves the next case a clean
    // start.
    EXPECT_FALSE(dev.HasSource());
    EXPECT_EQ(dev.DeviceId(), 0);
  }
}

TEST_F(AudioTest, StoppingARecordingKeepsWhatCameSoFar) {
  std::vector<std::int16_t> words = Sweep(8000);
  testing_support::WriteFileBytes(AlsaHome::Get().Source(), Words(words));
  sample::SampleFormat f;
  f.channels = 1;
  f.size = 16;
  f.rate = 8000;
  ASSERT_EQ(dev.StartRecording(kPanel, 8000, audio::kConnectorLine, f, 100, "Waveaudio01", false), 0);
  // 1600 bytes are 800 values, which is where the lower bound on the count below comes from.
  ASSERT_TRUE(WaitFor([&] { return dev.Position() >= 1600; }));
  sample::SampleBuffer target;
  ASSERT_EQ(dev.FinishRecording(target, true), 0);
  ASSERT_GE(target.count, 800);
  ASSERT_LT(target.count, 8000);
  // What was kept must be the beginning of the source, without a gap.
  EXPECT_EQ(std::memcmp(target.data.get(), words.data(), target.count * 2u), 0);
  auto ev = Events(ws, kPanel);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(Low(ev[0].mp1), audio::kNotifyAborted);
  EXPECT_EQ(High(ev[0].mp2), audio::kCmdRecord);
  EXPECT_EQ(dev.FinishRecording(target, false), 1);  // nothing is recording now
}

TEST_F(AudioTest, APausedRecordingGoesOnWithTheInputThatFollows) {
  std::vector<std::int16_t> words = Sweep(4000);
  testing_support::WriteFileBytes(AlsaHome::Get().Source(), Words(words));
  sample::SampleFormat f;
  f.channels = 1;
  f.size = 16;
  f.rate = 8000;
  ASSERT_EQ(dev.StartRecording(kPanel, 4000, audio::kConnectorMic, f, 100, "", false), 0);
  // Paused after at least 800 of the 4000 values, so there is input left to come after the resume.
  ASSERT_TRUE(WaitFor([&] { return dev.Position() >= 1600; }));
  ASSERT_EQ(dev.Pause(), 0);
  EXPECT_TRUE(dev.Paused());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  std::uint32_t at = dev.Position();
  // A recording that went on would add about 3200 bytes in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(dev.Position(), at);
  ASSERT_EQ(dev.Resume(), 0);
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdRecord) == 1; }));
  sample::SampleBuffer target;
  ASSERT_EQ(dev.FinishRecording(target, false), 0);
  ASSERT_EQ(target.count, 4000);
  // All 8000 bytes match the source in order, so no input was skipped or read twice around the
  // pause.
  EXPECT_EQ(std::memcmp(target.data.get(), words.data(), 8000), 0);
}

TEST_F(AudioTest, MonitoringPlaysWhatIsRecorded) {
  std::vector<std::int16_t> words = Sweep(800);
  testing_support::WriteFileBytes(AlsaHome::Get().Source(), Words(words));
  sample::SampleFormat f;
  f.channels = 1;
  f.size = 16;
  f.rate = 8000;
  // The last argument turns monitoring on: what is recorded is also played while it comes in.
  ASSERT_EQ(dev.StartRecording(kPanel, 800, audio::kConnectorMic, f, 100, "monitored", true), 0);
  ASSERT_TRUE(WaitFor([&] { return Completions(ws, kPanel, audio::kCmdRecord) == 1; }));
  sample::SampleBuffer target;
  ASSERT_EQ(dev.FinishRecording(target, false), 0);
  ASSERT_EQ(target.count, 800);
  ExpectPlayed(ReadFileBytes(AlsaHome::Get().Monitored()), Words(words), 0);
}

TEST_F(AudioTest, RecordingRefusesWhatCannotBeRecorded) {
  sample::SampleFormat f;
  f.channels = 1;
  f.size = 8;
  f.rate = 8000;
  sample::SampleFormat noRate = f;
  noRate.rate = 0;
  EXPECT_EQ(dev.StartRecording(kPanel, 100, audio::kConnectorMic, noRate, 100, "", false), 1);
  EXPECT_EQ(dev.StartRecording(kPanel, 0, audio::kConnectorMic, f, 100, "", false), 1);
  sample::SampleFormat stereo = f;
  stereo.channels = 2;
  // One frame more than fits: 1073741824 frames * 2 channels are 2147483648 values, just above the
  // largest 32-bit count. This has to be refused before anything is allocated.
  EXPECT_EQ(dev.StartRecording(kPanel, INT32_MAX / 2 + 1, audio::kConnectorMic, stereo, 100, "", false), 1);
  EXPECT_EQ(dev.StartRecording(kPanel, 100, 5, f, 100, "", false), audio::kErrConnector);
  EXPECT_EQ(dev.StartRecording(kPanel, 100, audio::kConnectorMic, f, 100, "varnek-no-such-pcm", false),
            audio::kErrCannotOpen);
  // This PCM exists but cannot record, and the answer is the same as for a name that does not
  // exist.
  EXPECT_EQ(dev.StartRecording(kPanel, 100, audio::kConnectorMic, f, 100, "playonly", false),
            audio::kErrCannotOpen);
  // After all these refusals the device must hold no buffer, no open device and no memory, and
  // must have posted nothing.
  EXPECT_FALSE(dev.HasSource());
  EXPECT_EQ(dev.DeviceId(), 0);
  EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
  EXPECT_TRUE(Events(ws, kPanel).empty());
}

// One question to CheckFormat: a PCM name, a format, the direction, and the answer expected.
struct CheckCase {
  const char* device;
  int bits, rate, channels;
  bool record;
  int result;
};

TEST_F(AudioTest, CheckFormatAsksTheNamedPcm) {
  // The last two cases show the order of the checks: a missing device is reported as such even
  // when the bits would be refused too. The playonly pair shows that the answer depends on the
  // direction as well as on the format.
  const CheckCase cases[] = {
      {"Waveaudio01", 16, 44100, 2, false, audio::kFormatSupported},
      {"", 8, 11025, 1, true, audio::kFormatSupported},
      {"", 24, 44100, 2, false, audio::kFormatBits},
      {"twochannels", 16, 22050, 2, false, audio::kFormatSupported},
      {"twochannels", 16, 22050, 1, false, audio::kFormatChannels},
      {"twochannels", 16, 22050, 4, false, audio::kFormatChannels},
      {"playonly", 16, 44100, 2, false, audio::kFormatSupported},
      {"playonly", 16, 44100, 2, true, audio::kFormatMode},
      {"varnek-no-such-pcm", 16, 44100, 2, false, audio::kFormatNoDevice},
      {"varnek-no-such-pcm", 24, 44100, 2, true, audio::kFormatNoDevice},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dev.CheckFormat(c.device, c.bits, c.rate, c.channels, c.record), c.result)
        << c.device << " " << c.bits << "/" << c.rate << "/" << c.channels << (c.record ? " record" : "");
}

TEST_F(AudioTest, ADeviceThatDoesNotExistCannotBeOpenedNorPlayed) {
  auto s = MakeSample(1, 16, 8000, Sweep(100));
  ASSERT_EQ(dev.Prepare(s, 0, 100, 0, false), 0);
  EXPECT_EQ(dev.OpenForPlayback(kPanel, "varnek-no-such-pcm", false), audio::kErrCannotOpen);
  EXPECT_EQ(dev.DeviceId(), 0);
  EXPECT_EQ(dev.Acquire(false), audio::kErrNoDevice);
  // The buffer is ready but no device is open, which gives kErrNoDevice; with no buffer at all the
  // same call gives 1.
  EXPECT_EQ(dev.PlayFromStart(kPanel, 100), audio::kErrNoDevice);
  EXPECT_FALSE(dev.Playing());
  // A PCM that takes no mono sample refuses the format.
  EXPECT_EQ(dev.OpenForPlayback(kPanel, "twochannels", false), audio::kErrFormat);
  EXPECT_TRUE(Events(ws, kPanel).empty());
}

// A PCM whose open blocks (a file plugin onto a FIFO nobody reads). A thread asked to stop
// gives its open up at once (the panel's transfer when a new sample comes or the panel
// closes) without refusing the name; one that waits the open's bound out refuses the name
// from then on, at once. The device lock stays free while the open waits.
TEST_F(AudioTest, AnOpenThatBlocksIsGivenUpOnAStopOrAfterItsBound) {
  auto s = MakeSample(1, 16, 8000, Sweep(100));
  ASSERT_EQ(dev.Prepare(s, 0, 100, 0, false), 0);
  // -1 stands for an open that has not returned yet. The thread writes it and this one reads it,
  // hence the atomic.
  std::atomic<int> stopped{-1};
  const std::uint64_t before = audio::alsa::OpensBegun();
  os::Thread t;
  ASSERT_TRUE(t.Start([&] { stopped = dev.OpenForPlayback(kPanel, "blocking", false); }));
  // Waits until the open has really begun, so that the stop below meets a blocked open and not a
  // thread that has yet to reach it.
  ASSERT_TRUE(WaitFor([before] { return audio::alsa::OpensBegun() != before; }));
  // This call would hang if the device lock were held during the open, and the -1 after it shows
  // the open is still waiting.
  EXPECT_TRUE(dev.HasSource());
  EXPECT_EQ(stopped, -1);
  t.RequestStop();
  t.Join();
  EXPECT_EQ(stopped, audio::kErrCannotOpen);
  EXPECT_EQ(dev.OpenError(), ECANCELED);
  // This thread is not asked to stop, so the open runs to its bound and fails with ETIMEDOUT
  // instead of ECANCELED. That it tries at all shows the stopped attempt did not get the name
  // refused.
  EXPECT_EQ(dev.OpenForPlayback(kPanel, "blocking", false), audio::kErrCannotOpen);
  EXPECT_EQ(dev.OpenError(), ETIMEDOUT);
  // A new buffer must not lift the refusal of the name.
  dev.FreeBuffer();
  ASSERT_EQ(dev.Prepare(s, 0, 100, 0, false), 0);
  const std::uint64_t refused = audio::alsa::OpensBegun();
  EXPECT_EQ(dev.OpenForPlayback(kPanel, "blocking", false), audio::kErrCannotOpen);
  EXPECT_EQ(audio::alsa::OpensBegun(), refused);  // refused without trying
  EXPECT_EQ(dev.DeviceId(), 0);
  EXPECT_TRUE(Events(ws, kPanel).empty());
}

TEST_F(AudioTest, TheDeviceListHoldsTheConfiguredPcmsAndAFailedOpenKeepsItsReason) {
  auto names = dev.PcmNames();
  for (const char* want : {"null", "default", "twochannels", "playonly"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  // adjacent_find sees only equal neighbours, so the names have to be sorted first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());  // each once
  EXPECT_EQ(dev.CheckFormat("varnek-no-such-pcm", 16, 8000, 1, false), audio::kFormatNoDevice);
  EXPECT_EQ(dev.OpenError(), ENOENT);
  auto s = MakeSample(1, 16, 8000, Sweep(100));
  ASSERT_EQ(dev.Prepare(s, 0, 100, 0, false), 0);
  EXPECT_EQ(dev.OpenForPlayback(kPanel, "twochannels", false), audio::kErrFormat);
  // The PCM exists and refused the format, so the reason must be another one than for the missing
  // name above.
  EXPECT_NE(dev.OpenError(), 0);
  EXPECT_NE(dev.OpenError(), ENOENT);
  // Without Bind a device lists no names, even though the library is in use by the other device.
  audio::AudioDevice unbound;
  EXPECT_TRUE(unbound.PcmNames().empty());
}

TEST_F(AudioTest, PrepareRefusesWhatCannotBePlayed) {
  auto mono = MakeSample(1, 16, 8000, Sweep(100));
  auto threeChannels = MakeSample(3, 16, 8000, Sweep(300));
  auto longWords = MakeSample(1, 32, 8000, Sweep(100));
  sample::SampleBuffer empty;
  empty.format = mono.format;
  EXPECT_EQ(dev.Prepare(empty, 0, 0, 0, false), 1);
  EXPECT_EQ(dev.Prepare(longWords, 0, 100, 0, false), 1);
  // Three channels cannot be played together, though a single one of them can, as the end of this
  // test shows.
  EXPECT_EQ(dev.Prepare(threeChannels, 0, 100, 0, false), 1);
  // The end is exclusive, so 100 is the largest one for 100 frames; an empty range such as 50 to
  // 50 is refused too.
  EXPECT_EQ(dev.Prepare(mono, 0, 101, 0, false), 1);
  EXPECT_EQ(dev.Prepare(mono, 50, 50, 0, false), 1);
  EXPECT_EQ(dev.Prepare(mono, 0, 100, 2, false), 1);
  EXPECT_FALSE(dev.HasSource());
  // With no buffer these calls answer 1, and none of them may start anything.
  EXPECT_EQ(dev.PlayFromStart(kPanel, 100), 1);
  EXPECT_EQ(dev.Stop(), 1);
  EXPECT_EQ(dev.Pause(), 1);
  EXPECT_EQ(dev.Resume(), 1);
  // One channel of three plays, from the sample's own block: nothing more is allocated.
  const auto before = process::Memory().OutstandingBytes();
  EXPECT_EQ(dev.Prepare(threeChannels, 0, 100, 3, false), 0);
  // One channel of 100 frames, 2 bytes each.
  EXPECT_EQ(dev.Header().lengthBytes, 200u);
  EXPECT_EQ(process::Memory().OutstandingBytes(), before);
}

TEST(AudioLibrary, WithoutLibasoundThereIsNoAudioAndNothingBreaks) {
  // The home comes first here too, because the end of this test binds the real library.
  AlsaHome::Get();
  testing_support::ScriptedWindowSystem ws;
  // No such library; a library without the entry points.
  for (const char* name : {"libvarnek-no-such-asound.so.2", "libm.so.6"}) {
    SCOPED_TRACE(name);
    // The name is shared by all devices and must be set before Bind looks for the library.
    audio::AudioDevice::SetLibraryName(name);
    audio::AudioDevice dev;
    EXPECT_EQ(dev.Bind(), audio::kErrNotBound);
    EXPECT_FALSE(dev.Bound());
    EXPECT_EQ(dev.Unbind(), 1);
    EXPECT_EQ(dev.CheckFormat("", 16, 44100, 2, false), audio::kFormatNoDevice);
    auto s = MakeSample(1, 16, 8000, Sweep(10));
    // Preparing a buffer needs no library; the first call that does need one reports that it is
    // missing.
    EXPECT_EQ(dev.Prepare(s, 0, 10, 0, false), 0);
    EXPECT_EQ(dev.OpenForPlayback(kPanel, "", false), audio::kErrNotBound);
    EXPECT_EQ(dev.Acquire(false), audio::kErrNotBound);
    EXPECT_NE(dev.PlayFromStart(kPanel, 100), 0);
    sample::SampleFormat f = s.format;
    EXPECT_EQ(dev.StartRecording(kPanel, 10, audio::kConnectorMic, f, 100, "", false),
              audio::kErrNotBound);
    EXPECT_TRUE(Events(ws, kPanel).empty());
  }
  // Puts the real name back, or the tests that run after this one in the same process would find
  // no audio.
  audio::AudioDevice::SetLibraryName("libasound.so.2");
  audio::AudioDevice dev;
  EXPECT_EQ(dev.Bind(), 0);
  // Binding twice succeeds but is not counted: one Unbind undoes both, and the next answers 1.
  EXPECT_EQ(dev.Bind(), 0);
  EXPECT_EQ(dev.Unbind(), 0);
  EXPECT_EQ(dev.Unbind(), 1);
}

// Runs fn on a thread of its own; false when it has not returned in ten seconds (a hang).
bool Returns(const std::function<void()>& fn) {
  // Shared with the thread, because after a hang this function returns while the detached thread
  // may still set the flag.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t([fn, done] {
    fn();
    *done = true;
  });
  bool ok = WaitFor([&] { return done->load(); });
  // Joining a thread that hangs would hang the test as well, so it is joined only once it has
  // reported its end.
  if (ok) t.join();
  else t.detach();
  return ok;
}

TEST_F(AudioTest, EndingTheDeviceWhileItRunsNeverHangs) {
  auto s = MakeSample(2, 16, 44100, Sweep(2 * 44100 * 5));  // five seconds
  const char* ways[] = {"close", "free the buffer", "unbind", "prepare anew", "release and stop",
                        "close while paused", "finish a recording", "close a recording"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    ws.ClearRecords();
    // The unbind round leaves the device without a library, so every round binds again; where it
    // is still bound this changes nothing.
    ASSERT_EQ(dev.Bind(), 0);
    bool recording = std::strstr(way, "recording") != nullptr;
    if (recording) {
      // Five seconds of silence at 4 bytes a frame, 882000 bytes, so the input cannot run out
      // before the recording is ended.
      testing_support::WriteFileBytes(AlsaHome::Get().Source(), Bytes(44100 * 4 * 5, 0));
      ASSERT_EQ(dev.StartRecording(kPanel, 44100 * 5, audio::kConnectorMic, s.format, 100, "", true), 0);
    } else {
      ASSERT_EQ(dev.Prepare(s, 0, s.Frames(), 0, false), 0);
      ASSERT_EQ(dev.OpenForPlayback(kPanel, "", false), 0);
      ASSERT_EQ(dev.Acquire(false), 0);
      ASSERT_EQ(dev.PlayFromStart(kPanel, 100), 0);
    }
    // The sound must really be moving, or the calls below would end a device that has not started
    // yet.
    ASSERT_TRUE(WaitFor([&] { return dev.Position() > 0; }));
    std::string w = way;
    EXPECT_TRUE(Returns([&] {
      // These strings must match the list above exactly. A way with no branch here would end
      // nothing, and the checks after it would find the device still running.
      if (w == "close") dev.Close();
      if (w == "free the buffer") dev.FreeBuffer();
      if (w == "unbind") dev.Unbind();
      if (w == "prepare anew") dev.Prepare(s, 0, 100, 0, false);
      if (w == "release and stop") {
        dev.Release();
        dev.Stop();
      }
      if (w == "close while paused") {
        dev.Pause();
        dev.Close();
      }
      if (w == "finish a recording") {
        sample::SampleBuffer t;
        dev.FinishRecording(t, true);
      }
      if (w == "close a recording") dev.Close();
    }));
    EXPECT_FALSE(dev.Playing());
    EXPECT_FALSE(dev.Recording());
    // Whatever ended it, no success is reported afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // An aborted completion or none at all is accepted; only success would be wrong.
    for (const auto& m : Events(ws, kPanel))
      if (m.msg == ids::MM_COMMAND_DONE) {
        EXPECT_NE(Low(m.mp1), audio::kNotifySuccessful);
      }
    dev.Close();
    dev.FreeBuffer();
  }
}

TEST_F(AudioTest, TheTransferConvertsUnderTheSampleLockAndPostsItsEnd) {
  constexpr pm::ULONG kDone = 5133;
  // Finds the message that reports the end of a transfer and hands out its mp2, the result: 0 when
  // the buffer is ready, 1 when the sample was refused.
  auto posted = [&](pm::MPARAM* mp2) {
    for (const auto& m : ws.Messages())
      if (m.hwnd == kPanel && m.msg == kDone) {
        *mp2 = m.mp2;
        return true;
      }
    return false;
  };
  pm::MPARAM result = -1;
  audio::Transfer t;
  ASSERT_TRUE(t.Start(dev, kPanel, kDone, MakeSample(2, 16, 8000, Sweep(2000)), 0, 1000, 0, false));
  ASSERT_TRUE(WaitFor([&] { return posted(&result); }));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(dev.HasSource());
  // Read right after the end message, so the transfer must give up the sample lock before it
  // posts.
  EXPECT_EQ(process::Lock().Query(process::SampleLock::kSilent), 0);
  EXPECT_FALSE(t.Stop());  // it had ended

  ws.ClearRecords();
  // 32-bit values are refused by Prepare, and the transfer passes that on as its result. The
  // buffer of the first transfer must be gone as well, not left to be played by mistake.
  ASSERT_TRUE(t.Start(dev, kPanel, kDone, MakeSample(1, 32, 8000, Sweep(10)), 0, 10, 0, false));
  ASSERT_TRUE(WaitFor([&] { return posted(&result); }));
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(dev.HasSource());
}

TEST_F(AudioTest, AStoppedTransferIsJoinedLeavesTheLockFreeAndPostsNothing) {
  constexpr pm::ULONG kDone = 5133;
  // Held here so that the transfer has to wait for the lock and cannot finish by itself.
  ASSERT_TRUE(process::Lock().Acquire());  // someone else works on the sample
  audio::Transfer t;
  ASSERT_TRUE(t.Start(dev, kPanel, kDone, MakeSample(1, 16, 8000, Sweep(100)), 0, 100, 0, false));
  EXPECT_TRUE(t.Running());
  // Stop comes while the lock is still held, so the transfer must give up its wait. Unlike above,
  // Stop answers true, because it cut the transfer short.
  EXPECT_TRUE(Returns([&] { EXPECT_TRUE(t.Stop()); }));
  EXPECT_FALSE(t.Running());
  process::Lock().Release();
  bool progress = false;
  for (const auto& m : ws.Messages()) {
    EXPECT_NE(m.msg, kDone);
    // Although the end is not posted, progress must still reach 100.
    if (m.msg == pm::WM_COMMAND && m.mp1 == ids::CMD_PROGRESS && m.mp2 == 100) progress = true;
  }
  EXPECT_TRUE(progress);
  EXPECT_FALSE(dev.HasSource());

  // Stopped while it converts a long sample: either it finished first (and said so) or it
  // unwound without a buffer; the lock is free either way.
  ws.ClearRecords();
  // Sixty seconds of stereo, 5292000 values, reduced to one channel at 8 bits, so the stop is
  // likely to fall within the conversion.
  ASSERT_TRUE(t.Start(dev, kPanel, kDone, MakeSample(2, 16, 44100, Sweep(2 * 44100 * 60)), 0,
                      44100 * 60, 1, true));
  t.Stop();
  EXPECT_EQ(process::Lock().Query(process::SampleLock::kSilent), 0);
  bool done = false;
  // Stop has joined the thread, so the records are final and need no waiting.
  for (const auto& m : ws.Messages()) done = done || m.msg == kDone;
  if (done) {
    EXPECT_TRUE(dev.HasSource());
  }
}

}  // namespace
