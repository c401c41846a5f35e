// The engines' arithmetic, pinned with small hand-checked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "common/scripted_ws.h"
#include "common/values.h"
#include "effects/engines.h"
#include "ids.h"
#include "settings/settings.h"

namespace effects {
namespace {

using Values = std::vector<std::int16_t>;

// A sample view over test data; engines only borrow the input.
struct Input {
  // The plain copy stays beside the engine's view, so a test can go on using the values it listed.
  Values data;
  sample::SampleBuffer buf;
  Input(Values v, int channels, int rate = 8000) : data(std::move(v)) {
    buf.data = testing_support::MakeValues(data);
    // The count is in single interleaved values, not frames: eight values in two channels make
    // four frames.
    buf.count = static_cast<std::int32_t>(data.size());
    buf.format.channels = static_cast<std::int16_t>(channels);
    buf.format.rate = rate;
    buf.format.style = sample::STYLE_SIGNED;
    buf.format.size = 16;
  }
};

// Prepare and Process as the job does; an empty result when Prepare refuses.
Values Apply(Engine& e, const sample::SampleBuffer& in) {
  // Prepare returns the output length in values over all channels, or 0 when it refuses. Five
  // frames from three are normal here, as with echo tails, so the result's size comes from this
  // number and not from the input. Validate is not called; tests that care about it call it
  // themselves.
  std::int64_t n = e.Prepare(in);
  if (n <= 0) return {};
  Values out(static_cast<std::size_t>(n), 0);
  // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with a
  // result, and Release should still run after a failed Process.
  EXPECT_EQ(e.Process(in, out.data(), n), ProcessResult::Done);
  e.Release();
  return out;
}

// Picks one channel out of interleaved data; c counts from 0, while the engines' own channel
// parameter counts from 1 and uses 0 for both. Channel({10, 0, 20, 0}, 2, 0) gives {10, 20}.
Values Channel(const Values& v, int channels, int c) {
  Values r;
  for (std::size_t i = c; i < v.size(); i += channels) r.push_back(v[i]);
  return r;
}

// GoogleTest builds a fresh fixture for each test, so messages, boxes and queued answers in ws do
// not carry over from one test to the next.
class EngineTest : public ::testing::Test {
 protected:
  // The settings are global to the process, so the value is set again before each test instead of
  // relying on what ran earlier.
  void SetUp() override { settings::Global().maxMemory = 0; }
  testing_support::ScriptedWindowSystem ws;
};

// ---- echo ----

struct EchoSetup {
  std::int32_t marks[kEchoSlots];
  double volumes[kEchoSlots];
  EchoSetup(std::initializer_list<std::pair<std::int32_t, double>> taps) {
    // Slots without a tap hold mark -1 and volume 0, so the engine receives all kEchoSlots entries
    // with defined values.
    for (int i = 0; i < kEchoSlots; ++i) marks[i] = -1, volumes[i] = 0.0;
    int i = 0;
    // Taps fill the slots from the front; the list must hold at most kEchoSlots of them.
    for (auto [m, v] : taps) marks[i] = m, volumes[i] = v, ++i;
  }
  // Hands over the member arrays themselves, so the setup has to stay alive while an engine may
  // read them. The tests declare it before the engine for that reason.
  EchoParams Params() const { return {marks, volumes, kEchoSlots}; }
};

TEST_F(EngineTest, EchoTruncatesEachTapTowardZeroAndRunsTheTailOut) {
  struct Case {
    Values in, out;
  } cases[] = {
      // out[n] = in[n] + trunc(0.5 × out[n − 2]); the tail stops once every window of three
      // outputs has summed to at most 10 for the longest delay (2 frames).
      {{10, 20, 30, 40}, {10, 20, 35, 50, 17, 25, 8, 12, 4, 6, 2, 3, 1, 1}},
      {{-10, -20, -30, -40}, {-10, -20, -35, -50, -17, -25, -8, -12, -4, -6, -2, -3, -1, -1}},
      // Silence still gets the three tail frames the starting values force.
      {{0, 0}, {0, 0, 0, 0, 0}},
  };
  EchoSetup setup({{2, 0.5}});
  for (const Case& c : cases) {
    Input in(c.in, 1);
    EchoEngine e(setup.Params());
    EXPECT_EQ(Apply(e, in.buf), c.out);
  }
}

// Frame 2 is 30000 + trunc(30000 × 0.99) = 59700, which is stored as 59700 − 65536 = -5836. If the
// ring kept the wrapped value too, frame 4 would be trunc(-5836 × 0.99) = -5777 instead of 59103 −
// 65536 = -6433.
TEST_F(EngineTest, EchoWrapsTheOutputButKeepsThirtyTwoBitsInTheRing) {
  EchoSetup setup({{2, 0.99}});
  Input in({30000, 0, 30000}, 1);
  EchoEngine e(setup.Params());
  Values out = Apply(e, in.buf);
  ASSERT_GT(out.size(), 5u);
  EXPECT_EQ(out[2], -5836);  // 59700 keeps its low 16 bits
  EXPECT_EQ(out[4], -6433);  // trunc(59700 × 0.99) = 59103, read back from the full ring value
}

TEST_F(EngineTest, EchoDelayZeroReadsTheSlotOfTheLongestDelay) {
  EchoSetup setup({{0, 0.25}, {2, 0.5}});
  Input in({10, 20, 30, 40}, 1);
  EchoEngine e(setup.Params());
  Values out = Apply(e, in.buf);
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[2], 37);  // trunc(30 + 2.5) + 5: both taps read out[0]
  EXPECT_EQ(out[3], 55);
}

TEST_F(EngineTest, EchoPadsTheShorterChannelWithZeros) {
  EchoSetup setup({{2, 0.5}});
  Input in({10, 0, 20, 0, 30, 0, 40, 0}, 2);
  EchoEngine e(setup.Params());
  Values out = Apply(e, in.buf);
  EXPECT_EQ(Channel(out, 2, 0), (Values{10, 20, 35, 50, 17, 25, 8, 12, 4, 6, 2, 3, 1, 1}));
  EXPECT_EQ(Channel(out, 2, 1), Values(14, 0));
}

// The recursion written out one frame and one tap at a time, far past any tail.
std::vector<std::int32_t> EchoReference(const Values& x, int channels, int c,
                                        const std::vector<std::pair<std::int32_t, double>>& taps,
                                        std::int64_t frames) {
  std::int32_t longest = 0;
  for (auto [d, f] : taps) longest = std::max(longest, d);
  std::vector<std::int32_t> y(static_cast<std::size_t>(frames), 0);
  const std::int64_t F = static_cast<std::int64_t>(x.size()) / channels;
  for (std::int64_t n = 0; n < frames; ++n) {
    std::int32_t acc = n < F ? x[n * channels + c] : 0;
    for (auto [d, f] : taps) {
      const std::int64_t back = n - (d == 0 ? longest : d);
      const double v = back >= 0 ? y[back] : 0;
      acc = TruncInt32(v * f + acc);
    }
    y[n] = acc;
  }
  return y;
}

// A click with echoes at 0.3 s and 0.45 s on a sample of 0.1 s: every echo still arrives
// after the input has ended, and the tail ends only when none left can rise above the quiet
// level. Several taps, a delay of 0, and delays that are not multiples of anything the
// engine steps by give the same values as the plain recursion.
TEST_F(EngineTest, EchoKeepsEveryLateEchoAndMatchesThePlainRecursion) {
  struct Case {
    const char* name;
    int channels;
    Values in;
    std::vector<std::pair<std::int32_t, double>> taps;
  };
  Values click(800, 0);
  click[10] = 30000;
  Values noise(2 * 3001);
  std::uint32_t r = 7;
  for (auto& v : noise) v = static_cast<std::int16_t>((r = r * 1664525u + 1013904223u) >> 16);
  const Case cases[] = {
      {"click, marks at 0.3 s and 0.45 s", 1, click, {{2400, 0.5}, {3600, 0.3}}},
      {"stereo noise, many taps", 2, noise, {{1, 0.2}, {0, 0.1}, {37, 0.3}, {250, 0.25}, {251, 0.1}}},
      {"loud: the 16-bit output wraps, the ring keeps 32 bits", 1, Values(300, 30000), {{7, 0.6}, {101, 0.3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EchoSetup setup({});
    for (std::size_t i = 0; i < c.taps.size(); ++i) setup.marks[i] = c.taps[i].first, setup.volumes[i] = c.taps[i].second;
    Input in(c.in, c.channels);
    EchoEngine e(setup.Params());
    const Values out = Apply(e, in.buf);
    ASSERT_FALSE(out.empty());
    const std::int64_t frames = static_cast<std::int64_t>(out.size()) / c.channels;
    for (int ch = 0; ch < c.channels; ++ch) {
      const auto ref = EchoReference(c.in, c.channels, ch, c.taps, frames + 20000);
      const Values got = Channel(out, c.channels, ch);
      std::int64_t length = frames;  // where this channel's own output ends (zeros after it)
      while (length > 0 && got[length - 1] == 0 && ref[length - 1] != 0) --length;
      for (std::int64_t n = 0; n < length; ++n)
        ASSERT_EQ(got[n], Low16(ref[n])) << "channel " << ch << " frame " << n;
      for (std::int64_t n = length; n < frames + 20000; ++n)
        ASSERT_LE(std::abs(ref[n]), 10) << "an echo above the quiet level was cut at frame " << n;
    }
    if (c.channels == 1 && c.in == click) {
      EXPECT_EQ(out[10 + 2400], 15000);
      EXPECT_EQ(out[10 + 3600], 9000);
      EXPECT_EQ(out[10 + 4800], 7500);             // the first echo's echo
      EXPECT_EQ(out[10 + 6000], 4500 + 4500);      // two paths arrive together
      EXPECT_GT(frames, 10 + 6 * 3600);            // still ringing long after the input
    }
  }
}

// A volume of 1.0 never dies away; the memory limit ends it with the memory message and
// everything the engine held is given back.
TEST_F(EngineTest, EchoThatNeverDiesIsBoundedByTheMemoryLimit) {
  settings::Global().maxMemory = 64;  // 256 KiB
  EchoSetup setup({{50, 1.0}});
  Input in(Values(100, 1000), 1);
  const std::int64_t held = process::Memory().OutstandingBytes();
  EchoEngine e(setup.Params());
  EXPECT_EQ(e.Prepare(in.buf), kPrepareNoMemory);
  e.Release();
  EXPECT_EQ(process::Memory().OutstandingBytes(), held);
}

TEST_F(EngineTest, EchoWithoutAUsableTapCannotStart) {
  Input in({1, 2, 3, 4}, 1);
  // Taken after the input is built, so a difference at the end can come only from the engines.
  const std::int64_t inputs = process::Memory().OutstandingBytes();
  // In turn: no tap, a volume of zero, a negative volume, and a delay of zero with no longer tap
  // to give the ring a length.
  for (EchoSetup setup : {EchoSetup({}), EchoSetup({{3, 0.0}}), EchoSetup({{3, -1.0}}),
                          EchoSetup({{0, 0.5}})}) {
    EchoEngine e(setup.Params());
    EXPECT_EQ(e.Prepare(in.buf), 0);
    // Release has to be callable after a refused Prepare.
    e.Release();
  }
  EXPECT_EQ(process::Memory().OutstandingBytes(), inputs);  // the engines left nothing behind
}

// ---- low-pass and band-pass ----

// A second of a tone, and the level a filter leaves of it in decibels, measured after the
// filter has settled (the first 0.2 s are left out).
Values Tone(double hz, int rate, double amplitude = 10000.0) {
  Values v(static_cast<std::size_t>(rate));
  for (std::size_t n = 0; n < v.size(); ++n)
    v[n] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * n / rate));
  return v;
}
double Rms(const Values& v, std::size_t from) {
  double sum = 0;
  for (std::size_t n = from; n < v.size(); ++n) sum += static_cast<double>(v[n]) * v[n];
  return std::sqrt(sum / static_cast<double>(v.size() - from));
}
double LevelDb(Engine& e, const Values& in, int rate) {
  Input s(in, 1, rate);
  const Values out = Apply(e, s.buf);
  const std::size_t from = in.size() / 5;
  return 20 * std::log10(std::max(Rms(out, from), 1e-3) / Rms(in, from));
}

// Tones through each filter: the pass band stays within a fraction of a decibel, the edge
// is 3 dB down, and the stop band falls as a fourth-order Butterworth does (24 dB per
// octave). The measured level is the one the design's response (which the pages draw) says.
TEST_F(EngineTest, FiltersPassTheirBandAndCutTheRest) {
  auto low = [](float centre, float gain) {
    return [=] { return std::make_unique<LowPassEngine>(LowPassParams{centre, gain, 0}); };
  };
  auto band = [](float start, float cutoff) {
    return [=] { return std::make_unique<BandPassEngine>(BandPassParams{start, cutoff, 0, 0}); };
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Engine>()> make;
    int rate;
    double hz, lowDb, highDb;
  } cases[] = {
      {"low-pass 1000: well below", low(1000, 1), 44100, 250, -0.1, 0.1},
      {"low-pass 1000: at the centre", low(1000, 1), 44100, 1000, -3.3, -2.7},
      {"low-pass 1000: an octave up", low(1000, 1), 44100, 2000, -26, -23},
      {"low-pass 1000: two octaves up", low(1000, 1), 44100, 4000, -51, -47},
      {"low-pass 1000: 6 kHz", low(1000, 1), 44100, 6000, -200, -60},
      {"low-pass at 8000 Hz, centre 2000, gain 0.5", low(2000, 0.5f), 8000, 500, -6.2, -5.8},
      {"band-pass 500-2000: 100 Hz", band(500, 2000), 44100, 100, -200, -50},
      {"band-pass 500-2000: 250 Hz", band(500, 2000), 44100, 250, -26, -22},
      {"band-pass 500-2000: 1000 Hz", band(500, 2000), 44100, 1000, -0.5, 0.5},
      {"band-pass 500-2000: the centre", band(500, 2000), 44100, 1250, -0.05, 0.05},
      {"band-pass 500-2000: 4000 Hz", band(500, 2000), 44100, 4000, -26, -23},
      {"band-pass 500-2000: 10 kHz", band(500, 2000), 44100, 10000, -200, -55},
      {"band-pass 1000-3000 at 8000 Hz: 2000 Hz", band(1000, 3000), 8000, 2000, -0.05, 0.05},
      {"band-pass 1000-3000 at 8000 Hz: 300 Hz", band(1000, 3000), 8000, 300, -200, -40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Engine> e = c.make();
    const double db = LevelDb(*e, Tone(c.hz, c.rate), c.rate);
    EXPECT_GE(db, c.lowDb);
    EXPECT_LE(db, c.highDb);
    auto* lp = dynamic_cast<LowPassEngine*>(e.get());
    const FilterDesign& d = lp ? lp->Design() : dynamic_cast<BandPassEngine*>(e.get())->Design();
    if (db > -40) {
      EXPECT_NEAR(MagnitudeDb(d, c.hz, c.rate), db, 0.1);
    }
  }
}

// The default low-pass (centre at the sampling rate, gain 1.0) and any centre at or above half
// the rate leave the sound as it is, but for the gain; the page's default band does too.
TEST_F(EngineTest, FiltersThatCoverTheWholeBandLeaveTheSoundAlone) {
  Values v = Tone(440, 8000, 32767);
  v[0] = -32768;
  v[1] = 32767;
  Input in(v, 1, 8000);
  LowPassEngine atRate({8000, 1.0f, 0}), atHalf({4000, 1.0f, 0});
  BandPassEngine wholeBand({0, 8000, 0, 0}), wholeBandNoise({0, 8000, 1, 0});
  Values expect = v;
  expect[0] = -32767;  // every value is clipped to ±32767
  for (Engine* e : {static_cast<Engine*>(&atRate), static_cast<Engine*>(&atHalf),
                    static_cast<Engine*>(&wholeBand), static_cast<Engine*>(&wholeBandNoise)})
    EXPECT_EQ(Apply(*e, in.buf), expect);
  LowPassEngine half({8000, 0.5f, 0});
  const Values out = Apply(half, in.buf);
  for (std::size_t n = 0; n < v.size(); ++n) ASSERT_EQ(out[n], static_cast<std::int16_t>(v[n] * 0.5)) << n;
}

// "Add filter noise": unity noise gain, so white noise keeps its power through the band
// (without the flag its level falls by the share of the band it keeps).
TEST_F(EngineTest, BandPassWithFilterNoiseKeepsThePowerOfWhiteNoise) {
  Values noise(44100);
  std::uint32_t r = 99;
  for (auto& v : noise) v = static_cast<std::int16_t>(static_cast<std::int32_t>((r = r * 1664525u + 1013904223u) >> 16) / 8 - 4096);
  BandPassEngine withNoise({2000, 8000, 1, 0}), without({2000, 8000, 0, 0});
  EXPECT_NEAR(LevelDb(withNoise, noise, 44100), 0.0, 0.5);
  // About 6 kHz of the 22 kHz band: some 5.7 dB down.
  EXPECT_NEAR(LevelDb(without, noise, 44100), 10 * std::log10(6000.0 / 22050.0), 1.0);

  // The design's impulse response, summed plainly, has unit energy, narrow bands and bands
  // without one of their edges too.
  const struct { double start, cutoff, rate; } bands[] = {
      {2000, 8000, 44100}, {95, 105, 8000}, {0, 300, 8000}, {3000, 99999, 8000}, {20, 400, 48000}};
  for (auto b : bands) {
    const FilterDesign d = BandPassDesign(b.start, b.cutoff, true, b.rate);
    double s1[4] = {}, s2[4] = {}, energy = 0;
    for (int n = 0; n < 2000000; ++n) {
      double v = n == 0 ? 1.0 : 0.0;
      for (int k = 0; k < d.sections; ++k) {
        const Biquad& q = d.section[k];
        const double y = q.b0 * v + s1[k];
        s1[k] = q.b1 * v - q.a1 * y + s2[k];
        s2[k] = q.b2 * v - q.a2 * y;
        v = y;
      }
      energy += v * v * d.gain * d.gain;
    }
    EXPECT_NEAR(energy, 1.0, 1e-5) << b.start << "-" << b.cutoff << " at " << b.rate;
  }
  // A low band at the highest rate a sample can have is still designed in closed form.
  const FilterDesign huge = BandPassDesign(2, 1000, true, 2147483647.0);
  EXPECT_TRUE(std::isfinite(huge.gain) && huge.gain > 0);
}

// Full-scale input never wraps: every value is clipped, frame 0 too, whatever the gain.
TEST_F(EngineTest, FiltersClipFullScaleInputInsteadOfWrapping) {
  Values square(8000);
  for (std::size_t n = 0; n < square.size(); ++n) square[n] = (n / 40) % 2 ? -32768 : 32767;
  Input in(square, 1, 8000);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Engine>()> make;
    bool keepsSide;  // the filter's delay is short beside a half cycle
  } cases[] = {
      {"low-pass gain 1.25", [] { return std::make_unique<LowPassEngine>(LowPassParams{1000, 1.25f, 0}); }, true},
      {"low-pass at the rate, gain 1.25", [] { return std::make_unique<LowPassEngine>(LowPassParams{8000, 1.25f, 0}); }, true},
      {"band-pass", [] { return std::make_unique<BandPassEngine>(BandPassParams{20, 400, 0, 0}); }, true},
      // Ringing at 100 Hz far above full scale.
      {"narrow band-pass with filter noise", [] { return std::make_unique<BandPassEngine>(BandPassParams{95, 105, 1, 0}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Engine> e = c.make();
    const Values out = Apply(*e, in.buf);
    ASSERT_EQ(out.size(), square.size());
    bool clipped = false;
    for (std::size_t n = 0; n < out.size(); ++n) {
      ASSERT_GE(out[n], -32767) << n;
      clipped = clipped || out[n] == 32767 || out[n] == -32767;
      // Inside each half cycle of the square the output keeps its side: nothing wrapped.
      if (c.keepsSide && n % 40 >= 20) {
        ASSERT_EQ(out[n] > 0, square[n] > 0) << n;
      }
    }
    EXPECT_TRUE(clipped);
    EXPECT_GE(out[0], 0);
  }
}

TEST_F(EngineTest, FiltersOnOneFrameWriteOnlyThatFrame) {
  Input in({1000}, 1, 8000);
  LowPassEngine lp({8000.0f, 1.25f, 0});
  EXPECT_EQ(Apply(lp, in.buf), (Values{1250}));
  BandPassEngine bp({0.0f, 8000.0f, 0, 0});
  EXPECT_EQ(Apply(bp, in.buf), (Values{1000}));
}

TEST_F(EngineTest, FiltersOnOneChannelLeaveTheOtherBitIdentical) {
  Values stereo = {1000, -7, 2000, 12345, -3000, -32768, 4000, 32767};
  for (int channel : {1, 2}) {
    Input in(stereo, 2, 8000);
    LowPassEngine lp({1000.0f, 1.0f, channel});
    BandPassEngine bp({100.0f, 900.0f, 0, channel});
    for (Engine* e : {static_cast<Engine*>(&lp), static_cast<Engine*>(&bp)}) {
      Values out = Apply(*e, in.buf);
      int other = 2 - channel;
      EXPECT_EQ(Channel(out, 2, other), Channel(stereo, 2, other));
      EXPECT_NE(Channel(out, 2, channel - 1), Channel(stereo, 2, channel - 1));
    }
  }
}

TEST_F(EngineTest, FiltersRefuseARateOfZero) {
  Input in({1, 2, 3}, 1, 0);
  LowPassEngine lp({1000.0f, 1.0f, 0});
  BandPassEngine bp({100.0f, 900.0f, 0, 0});
  EXPECT_EQ(lp.Prepare(in.buf), 0);
  EXPECT_EQ(bp.Prepare(in.buf), 0);
}

// ---- average, duplicate, balance ----

TEST_F(EngineTest, AverageDividesEachInputBeforeSumming) {
  // The selection has one bit per input channel, and with two outputs the low four bits feed the
  // first and the next four the second. Each input is divided by the number selected before it is
  // added, so 3 and 3 give 1 + 1 = 2, and four 3s give 0. For 0x5 | 0xA0 the first frame is 10/2 +
  // 30/2 = 20 and 20/2 + 40/2 = 30.
  struct Case {
    Values in;
    int channels, outputs, selection;
    Values out;
  } cases[] = {
      {{3, 3, -3, -3, 32767, 32767}, 2, 1, 3, {2, -2, 32766}},
      {{1, 2, 3, 4}, 2, 1, 1, {1, 3}},
      {{1, 2, 3, 4}, 2, 1, 2, {2, 4}},
      {{3, 3, 3, 3}, 4, 1, 0xF, {0}},
      {{3, 5, 100, 100}, 4, 1, 0x3, {3}},                    // 1 + 2
      {{10, 20, 30, 40, -9, 9, -9, 9}, 4, 2, 0x5 | 0xA0, {20, 30, -8, 8}},
      // An output fed by no input is silent instead of a division by zero.
      {{10, 20, 30, 40}, 4, 2, 0x1, {10, 0}},
  };
  for (const Case& c : cases) {
    Input in(c.in, c.channels);
    AverageEngine e({c.outputs, c.selection});
    EXPECT_EQ(Apply(e, in.buf), c.out) << c.channels << " → " << c.outputs << " sel " << c.selection;
    // Describe changes the format it is given, so it gets a copy and the input keeps its own
    // channel count.
    sample::SampleFormat f = in.buf.format;
    e.Describe(f);
    EXPECT_EQ(f.channels, c.outputs);
  }
}

TEST_F(EngineTest, AverageRefusesOddChannelsAndFailsUnknownSelections) {
  Input mono({1, 2}, 1);
  AverageEngine a({1, 3});
  EXPECT_EQ(a.Prepare(mono.buf), 0);
  Input stereo({1, 2}, 2);
  // Bit 2 names a third channel that stereo input lacks. Prepare still sizes the output, and the
  // selection is turned down in Process.
  AverageEngine b({1, 4});
  Values out(1);
  ASSERT_EQ(b.Prepare(stereo.buf), 1);
  EXPECT_EQ(b.Process(stereo.buf, out.data(), 1), ProcessResult::Failed);
  Input quad({1, 2, 3, 4}, 4);
  // Three outputs are also caught only in Process; Prepare sizes this single frame at two values,
  // hence the buffer of two.
  AverageEngine c({3, 0xF});
  Values out2(2);
  ASSERT_EQ(c.Prepare(quad.buf), 2);
  EXPECT_EQ(c.Process(quad.buf, out2.data(), 2), ProcessResult::Failed);
}

TEST_F(EngineTest, DuplicateRoutesChannels) {
  // The low four routing bits send left to outputs 0 to 3 and the next four send right. 165 is
  // 0xA5, so left goes to outputs 0 and 2 and right to 1 and 3. Mono input is copied to each
  // output even with routing 0.
  struct Case {
    Values in;
    int channels, outputs, routing;
    Values out;
  } cases[] = {
      {{5, -6}, 1, 2, 0, {5, 5, -6, -6}},
      {{5}, 1, 4, 0, {5, 5, 5, 5}},
      {{1, 2, 3, 4}, 2, 4, 165, {1, 2, 1, 2, 3, 4, 3, 4}},
      // Left wins when both bits are set; an output with neither is silent.
      {{1, 2}, 2, 4, 0x01 | 0x10 | 0x20 | 0x08, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    Input in(c.in, c.channels);
    DuplicateEngine e({c.outputs, c.routing});
    // Apply goes straight to Prepare, so the layout check is made here.
    ASSERT_TRUE(e.Validate(in.buf));
    EXPECT_EQ(Apply(e, in.buf), c.out);
  }
}

TEST_F(EngineTest, DuplicateAcceptsOnlyLayoutsThatMatchTheirData) {
  Input mono({1}, 1), stereo({1, 2}, 2), quad({1, 2, 3, 4}, 4);
  EXPECT_FALSE(DuplicateEngine({0, 0}).Validate(mono.buf));
  EXPECT_FALSE(DuplicateEngine({3, 0}).Validate(mono.buf));
  EXPECT_FALSE(DuplicateEngine({2, 165}).Validate(stereo.buf));
  DuplicateEngine q({4, 165});
  // Four channels in are refused at Prepare by a length of 0.
  EXPECT_EQ(q.Prepare(quad.buf), 0);
}

// The range is in frames and excludes its end. Left starts at 50 percent and covers the other 50
// in four steps, so frames 1 to 4 are 500, 625, 750 and 875. Right is set to 100 percent, which
// makes its ramp flat.
TEST_F(EngineTest, BalanceRampsFromThePercentageAndLeavesTheRestAlone) {
  Values in(12, 1000);
  Input s(in, 2);
  BalanceParams p;
  p.start = 1;
  p.end = 5;
  p.method = METHOD_LINE;
  p.direction = DIRECTION_IN;
  p.percent[0] = 50;
  p.percent[1] = 100;
  BalanceEngine e(p);
  Values out = Apply(e, s.buf);
  EXPECT_EQ(Channel(out, 2, 0), (Values{1000, 500, 625, 750, 875, 1000}));
  EXPECT_EQ(Channel(out, 2, 1), Values(6, 1000));
}

TEST_F(EngineTest, BalanceCurvesAndWrap) {
  // With x as the part of the range passed, fast-in uses x² (0.25² × 10000 = 625) and slow-in uses
  // 1 − (1 − x)² (4375). The last case ramps from 300 percent down to 100: 60000, 50000 and 40000
  // wrap, and 30000 fits.
  struct Case {
    std::int16_t method, direction, percent;
    std::int16_t value;
    Values out;  // frames 0..3 of a 4-frame range
  } cases[] = {
      {METHOD_LINE, DIRECTION_OUT, 0, 1000, {1000, 750, 500, 250}},
      {METHOD_FAST, DIRECTION_IN, 0, 10000, {0, 625, 2500, 5625}},
      {METHOD_SLOW, DIRECTION_IN, 0, 10000, {0, 4375, 7500, 9375}},
      // Above 100 percent the value leaves the 16-bit range and wraps.
      {METHOD_LINE, DIRECTION_IN, 300, 20000, {-5536, -15536, -25536, 30000}},
  };
  for (const Case& c : cases) {
    Input s(Values(4, c.value), 1);
    BalanceParams p;
    p.start = 0;
    p.end = 4;
    p.method = c.method;
    p.direction = c.direction;
    p.percent[0] = c.percent;
    BalanceEngine e(p);
    EXPECT_EQ(Apply(e, s.buf), c.out) << c.method << "/" << c.direction;
  }
}

TEST_F(EngineTest, BalanceOverAnEmptyRangeChangesExactlyOneFrame) {
  Input s(Values(6, 1000), 1);
  BalanceParams p;
  // Equal start and end still touch the frame at start, which takes the starting percentage: 1000
  // × 40 percent = 400.
  p.start = p.end = 3;
  p.percent[0] = 40;
  BalanceEngine e(p);
  EXPECT_EQ(Apply(e, s.buf), (Values{1000, 1000, 400, 1000, 1000, 1000}));
}

TEST_F(EngineTest, BalanceAndFadeStartChecks) {
  Input s(Values(10, 1), 1);
  // Two stages are told apart: Validate checks the bounds, method and direction, while Prepare
  // refuses ranges that run backwards or start past the last frame.
  struct Case {
    std::int32_t start, end;
    std::int16_t method, direction;
    bool valid;
    bool prepares;
  } cases[] = {
      {0, 10, METHOD_LINE, DIRECTION_IN, true, true},
      {-1, 5, METHOD_LINE, DIRECTION_IN, false, false},
      {0, 11, METHOD_LINE, DIRECTION_IN, false, false},
      {0, 5, 9, DIRECTION_IN, false, false},
      {0, 5, METHOD_LINE, 22, false, false},
      {6, 5, METHOD_LINE, DIRECTION_IN, true, false},   // end before start
      {10, 10, METHOD_LINE, DIRECTION_IN, true, false}, // start at the end
  };
  for (const Case& c : cases) {
    BalanceParams b;
    b.start = c.start, b.end = c.end, b.method = c.method, b.direction = c.direction;
    FadeParams f;
    f.start = c.start, f.end = c.end, f.method = c.method, f.direction = c.direction;
    BalanceEngine be(b);
    FadeEngine fe(f);
    EXPECT_EQ(be.Validate(s.buf), c.valid) << c.start << ".." << c.end;
    EXPECT_EQ(fe.Validate(s.buf), c.valid) << c.start << ".." << c.end;
    // Prepare is tried just on parameters that passed Validate, the order a caller has to keep.
    if (c.valid) {
      EXPECT_EQ(be.Prepare(s.buf) != 0, c.prepares);
      EXPECT_EQ(fe.Prepare(s.buf) != 0, c.prepares);
    }
  }
  // Step is a balance method only.
  FadeParams step;
  step.end = 5, step.method = METHOD_STEP;
  EXPECT_FALSE(FadeEngine(step).Validate(s.buf));
  // A lone frame has no frame before it to stand in for an empty range.
  Input one({1}, 1);
  FadeParams empty;
  EXPECT_EQ(FadeEngine(empty).Prepare(one.buf), 0);
}

// ---- volume and fade ----

TEST_F(EngineTest, VolumeTruncatesAndClipsToPlusMinus32767) {
  // Even a multiplier of 1.0 changes one input: -32768 lies outside the symmetric limit and
  // becomes -32767.
  Input s({20000, -20000, 3, -3, -32768, 0}, 1);
  VolumeEngine twice(2.0), half(0.5), same(1.0);
  EXPECT_EQ(Apply(twice, s.buf), (Values{32767, -32767, 6, -6, -32767, 0}));
  EXPECT_EQ(Apply(half, s.buf), (Values{10000, -10000, 1, -1, -16384, 0}));
  EXPECT_EQ(Apply(same, s.buf), (Values{20000, -20000, 3, -3, -32767, 0}));
}

TEST_F(EngineTest, SamplePeakAndLimitMultipliers) {
  Input s({100, -20000, 5}, 1);
  EXPECT_EQ(SamplePeak(s.buf), 20000);
  Input low({-32768}, 1);
  EXPECT_EQ(SamplePeak(low.buf), 32768);
  EXPECT_EQ(PeakPosition(32768), 100);
  EXPECT_EQ(PeakPosition(20000), 61);
  sample::SampleBuffer empty;
  EXPECT_EQ(SamplePeak(empty), 0);

  double m = -1;
  ASSERT_TRUE(LimitPageMultiplier(false, 100, 10, false, 20000, 0, m));
  EXPECT_DOUBLE_EQ(m, 32767.0 / 20000);
  ASSERT_TRUE(LimitPageMultiplier(false, 50, 10, false, 20000, 0, m));
  EXPECT_DOUBLE_EQ(m, 0.5 * 32767 / 20000);
  ASSERT_TRUE(LimitPageMultiplier(false, 70, 10, false, 0, 0, m));
  EXPECT_EQ(m, 0.0);
  ASSERT_TRUE(LimitPageMultiplier(true, 0, 20, false, 20000, 0, m));
  EXPECT_DOUBLE_EQ(m, 32767.0 / 20000);
  ASSERT_TRUE(LimitPageMultiplier(true, 0, 15, false, 20000, 0, m));
  EXPECT_DOUBLE_EQ(m, 1.5);
  EXPECT_TRUE(ws.Boxes().empty());

  ws.QueueAnswer(pm::MBID_YES);
  ASSERT_TRUE(LimitPageMultiplier(true, 0, 20, true, 20000, 9, m));
  EXPECT_DOUBLE_EQ(m, 2.0);
  ws.QueueAnswer(pm::MBID_NO);
  EXPECT_FALSE(LimitPageMultiplier(true, 0, 20, true, 20000, 9, m));
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Change Volume");
  EXPECT_EQ(boxes[0].owner, 9u);
  EXPECT_EQ(boxes[0].style & pm::MB_BUTTONMASK, pm::MB_YESNO);
  EXPECT_EQ(boxes[0].text.rfind("Clipping will occur.  To avoid clipping", 0), 0u);

  EXPECT_DOUBLE_EQ(ScriptMaxMultiplier(50, 20000), 0.5 * 32767 / 20000);
  EXPECT_EQ(ScriptMaxMultiplier(50, 0), 0.0);
  EXPECT_DOUBLE_EQ(ScriptMultipleMultiplier(2.0, 20000), 32767.0 / 20000);
  EXPECT_DOUBLE_EQ(ScriptMultipleMultiplier(1.5, 10000), 1.5);
  EXPECT_DOUBLE_EQ(ScriptMultipleMultiplier(1.5, 32768), 32767.0 / 32768);  // not 0: no silence
}

TEST_F(EngineTest, FadeCurvesUseSinglePrecisionGains) {
  // Single precision shows where the exact product is a whole number: 30000 × 0.9 would be 27000,
  // but the gain lies just below 0.9 and truncation gives 26999. Likewise -31770 × 5/6 gives
  // -26474, not -26475. Computing the gains in double would change these results.
  struct Case {
    std::int16_t method, direction;
    std::int32_t frames;
    std::int16_t value;
    std::size_t frame;
    std::int16_t expect;
  } cases[] = {
      {METHOD_LINE, DIRECTION_IN, 100, 10000, 0, 0},
      {METHOD_LINE, DIRECTION_IN, 100, 10000, 99, 9900},
      {METHOD_LINE, DIRECTION_IN, 10, 30000, 9, 26999},  // 0.9f is just below 0.9
      {METHOD_LINE, DIRECTION_IN, 6, -31770, 5, -26474},
      {METHOD_LINE, DIRECTION_OUT, 100, 10000, 0, 10000},
      {METHOD_LINE, DIRECTION_OUT, 100, 10000, 99, 99},  // 0.01f is just below 0.01
      {METHOD_SLOW, DIRECTION_IN, 4, 10000, 1, 4375},
      {METHOD_SLOW, DIRECTION_OUT, 4, 10000, 1, 9375},
      {METHOD_FAST, DIRECTION_IN, 4, 10000, 1, 625},
      {METHOD_FAST, DIRECTION_OUT, 4, 10000, 1, 5625},
  };
  for (const Case& c : cases) {
    Input s(Values(c.frames, c.value), 1);
    FadeParams p;
    p.start = 0, p.end = c.frames, p.method = c.method, p.direction = c.direction;
    FadeEngine e(p);
    Values out = Apply(e, s.buf);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(c.frames));
    EXPECT_EQ(out[c.frame], c.expect) << c.method << "/" << c.direction << " frame " << c.frame;
  }
}

TEST_F(EngineTest, FadeTouchesOnlyTheSelectedChannelAndRange) {
  Values in;
  for (int i = 0; i < 20; ++i) in.push_back(static_cast<std::int16_t>(1000 + i));
  Input s(in, 2);
  FadeParams p;
  // Start and end count frames of one channel, so this range covers frames 2 to 5 of the left
  // channel's ten.
  p.start = 2, p.end = 6, p.channel = 1;
  FadeEngine e(p);
  Values out = Apply(e, s.buf);
  EXPECT_EQ(Channel(out, 2, 1), Channel(in, 2, 1));
  Values left = Channel(out, 2, 0), inLeft = Channel(in, 2, 0);
  EXPECT_EQ(left[1], inLeft[1]);
  EXPECT_EQ(left[2], 0);
  EXPECT_EQ(left[6], inLeft[6]);
  EXPECT_EQ(Values(left.begin() + 7, left.end()), Values(inLeft.begin() + 7, inLeft.end()));
}

// ---- invert, reverse, vibro ----

TEST_F(EngineTest, InvertNegatesInSixteenBits) {
  // The range 1 to 5 excludes its end, so the first and last values stay. Negating -32768 gives
  // 32768, which wraps back to -32768.
  Input s({1, -32768, 32767, 0, 5, 6}, 1);
  InvertEngine e({1, 5, 0});
  EXPECT_EQ(Apply(e, s.buf), (Values{1, -32768, -32767, 0, -5, 6}));
}

TEST_F(EngineTest, ReverseSwapsFramesOfTheRange) {
  Values in;
  for (int i = 0; i < 30; ++i) in.push_back(static_cast<std::int16_t>(i));
  Input s(in, 1);
  ReverseEngine e({10, 20, 0});
  Values out = Apply(e, s.buf);
  for (int i = 0; i < 30; ++i) {
    // The mirror image within the range is start + end − 1 − i, here 29 − i: frame 10 receives 19.
    int expect = i >= 10 && i < 20 ? 29 - i : i;
    EXPECT_EQ(out[i], expect) << i;
  }
}

TEST_F(EngineTest, RangeEnginesOnOneChannelLeaveTheOtherBitIdentical) {
  Values in;
  // Distinct values that stay within 16 bits (-20000 to 18883), so a moved or negated frame is
  // sure to show.
  for (int i = 0; i < 40; ++i) in.push_back(static_cast<std::int16_t>(i * 997 - 20000));
  Input s(in, 2);
  ReverseEngine r({0, 20, 2});
  InvertEngine v({3, 9, 2});
  for (Engine* e : {static_cast<Engine*>(&r), static_cast<Engine*>(&v)}) {
    Values out = Apply(*e, s.buf);
    EXPECT_EQ(Channel(out, 2, 0), Channel(in, 2, 0));
    EXPECT_NE(Channel(out, 2, 1), Channel(in, 2, 1));
  }
}

TEST_F(EngineTest, RangeEnginesChecks) {
  Input s(Values(10, 1), 1);
  EXPECT_FALSE(InvertEngine({-1, 5, 0}).Validate(s.buf));
  EXPECT_FALSE(ReverseEngine({0, 11, 0}).Validate(s.buf));
  // An empty range is valid but yields no output, unlike balance, which changes one frame for it.
  InvertEngine empty({4, 4, 0});
  EXPECT_TRUE(empty.Validate(s.buf));
  EXPECT_EQ(empty.Prepare(s.buf), 0);  // the job then fails at its allocation
}

TEST_F(EngineTest, VibroTableAndGain) {
  // Rate 8 at speed 2: a period of 4 frames.
  Input s({1000, 32767, -1000, 255, 32767, 254}, 1, 8);
  // The table swings around 192 between 256 and 256 × (1 − 0.5) = 128. Its entries can be read
  // only between Prepare and Release, so this test makes the calls itself instead of using Apply.
  VibroEngine e({2.0f, 0.5f, 0});
  ASSERT_EQ(e.Prepare(s.buf), 6);
  ASSERT_EQ(e.Period(), 4u);
  EXPECT_EQ(Values(e.Table(), e.Table() + 4), (Values{192, 256, 192, 128}));
  Values out(6);
  ASSERT_EQ(e.Process(s.buf, out.data(), 6), ProcessResult::Done);
  // (input ÷ 255) × table, integer division first; 128 × 256 = 32768 wraps.
  EXPECT_EQ(out, (Values{3 * 192, -32768, -3 * 192, 128, 128 * 192, 0}));
  e.Release();
}

TEST_F(EngineTest, VibroPeriodFollowsTheSpeed) {
  Input s(Values(10, 0), 1, 22050);
  VibroEngine e({2.0f, 0.5f, 0});
  ASSERT_NE(e.Prepare(s.buf), 0);
  EXPECT_EQ(e.Period(), 11025u);
}

TEST_F(EngineTest, VibroTableIsTrackedAndBoundedByTheSample) {
  struct Case {
    std::int32_t rate;
    float speed;
    std::int64_t frames;
    std::uint32_t period, length;
  } cases[] = {
      {2147483647, 1.0f, 100, 2147483647u, 100},  // a period far longer than the sample
      {8000, 2.0f, 10000, 4000, 4000},            // whole periods: the table is one period
      {8000, 2.0f, 4000, 4000, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Input s(Values(static_cast<std::size_t>(c.frames), 2550), 1, c.rate);
    VibroEngine e({c.speed, 0.5f, 0});
    const std::int64_t before = process::Memory().OutstandingBytes();
    ASSERT_EQ(e.Prepare(s.buf), c.frames);
    EXPECT_EQ(e.Period(), c.period);
    EXPECT_EQ(e.TableLength(), c.length);
    EXPECT_EQ(process::Memory().OutstandingBytes() - before, 2 * std::int64_t{c.length});
    Values out(static_cast<std::size_t>(c.frames));
    ASSERT_EQ(e.Process(s.buf, out.data(), c.frames), ProcessResult::Done);
    // The period still sets the position's wrap: frame n reads entry n modulo the period.
    for (std::int64_t n = 0; n < c.frames; n += 997)
      EXPECT_EQ(out[n], 10 * e.Table()[n % c.period]) << n;
    e.Release();
    EXPECT_EQ(process::Memory().OutstandingBytes(), before);
  }
}

TEST_F(EngineTest, VibroFasterThanTheRateStillSteps) {
  Input s({2550, 2550, 2550}, 1, 50);
  // Half a frame per period would round to an empty table. Each frame reads the entry 192 instead:
  // 2550 / 255 × 192 = 1920.
  VibroEngine e({100.0f, 0.5f, 0});
  Values out = Apply(e, s.buf);
  EXPECT_EQ(out, (Values{1920, 1920, 1920}));
}

TEST_F(EngineTest, VibroOnOneChannelAdvancesPerFrame) {
  Input s({2550, 2550, 2550, 2550, 2550, 2550}, 2, 8);
  VibroEngine e({2.0f, 0.5f, 2});
  Values out = Apply(e, s.buf);
  EXPECT_EQ(Channel(out, 2, 0), (Values{2550, 2550, 2550}));
  // The table moves on once per frame. If it moved once per value, this channel would read entries
  // 1, 3 and 1 and give 2560, 1280, 2560.
  EXPECT_EQ(Channel(out, 2, 1), (Values{1920, 2560, 1920}));
}

// Every tenth reaches the main window when each tenth is one reporting step long.
TEST_F(EngineTest, ProgressArrivesAtEveryTenth) {
  struct Case {
    const char* name;
    int channels;
    std::int64_t values;
    std::function<std::unique_ptr<Engine>()> make;
  } cases[] = {
      // Vibro counts values, whatever the channel count.
      {"vibro stereo", 2, 1000, [] { return std::make_unique<VibroEngine>(VibroParams{2.0f, 0.5f, 0}); }},
      {"vibro three channels", 3, 999, [] { return std::make_unique<VibroEngine>(VibroParams{2.0f, 0.5f, 1}); }},
      {"vibro four channels", 4, 1000, [] { return std::make_unique<VibroEngine>(VibroParams{2.0f, 0.5f, 0}); }},
      {"volume", 2, 1000, [] { return std::make_unique<VolumeEngine>(0.5); }},
      {"duplicate stereo", 2, 1000, [] { return std::make_unique<DuplicateEngine>(DuplicateParams{4, 165}); }},
      {"invert", 2, 2000, [] { return std::make_unique<InvertEngine>(RangeParams{0, 1000, 0}); }},
  };
  const std::vector<pm::MPARAM> tenths = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input in(Values(static_cast<std::size_t>(c.values), 1000), c.channels, 8000);
    // Drops the messages of the previous case, so the comparison sees one engine's reports.
    ws.ClearRecords();
    std::unique_ptr<Engine> e = c.make();
    ASSERT_FALSE(Apply(*e, in.buf).empty());
    std::vector<pm::MPARAM> got;
    for (const auto& m : ws.Messages())
      if (m.msg == pm::WM_COMMAND && m.mp1 == static_cast<pm::MPARAM>(ids::CMD_PROGRESS))
        got.push_back(m.mp2);
    // Comparing whole lists also checks the order and that no tenth is reported twice.
    EXPECT_EQ(got, tenths);
  }
}

// ---- rate and speed ----

TEST_F(EngineTest, ResampleRatePairs) {
  // Means are truncated toward zero: (100 + 201) / 2 gives 150 and (-3 + 0) / 2 gives -1. Halving
  // the rate takes each second frame without averaging.
  struct Case {
    int from, to;
    Values in;
    Values out;
  } cases[] = {
      // Doubling: copies at even frames, truncated means between them; the last frame
      // interpolates towards the last input value instead of past the end.
      {22050, 44100, {100, 201, -3, 0}, {100, 150, 201, 99, -3, -1, 0, 0}},
      {22050, 44100, {100, 200}, {100, 150, 200, 200}},
      {44100, 22050, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 2, 4, 6}},
  };
  for (const Case& c : cases) {
    Input s(c.in, 1, c.from);
    ResampleEngine e(ResampleEngine::Mode::Rate, c.to);
    EXPECT_EQ(Apply(e, s.buf), c.out) << c.from << " → " << c.to;
    sample::SampleFormat f = s.buf.format;
    e.Describe(f);
    EXPECT_EQ(f.rate, c.to);
  }
}

TEST_F(EngineTest, ResampleSteps) {
  Input s(Values(320, 7), 1, 8000);
  ResampleEngine e(ResampleEngine::Mode::Rate, 11025);
  EXPECT_EQ(e.Prepare(s.buf), 441);
  // Both rates are laid on a common grid: an input frame is 3528000 / 8000 = 441 units long and an
  // output frame 3528000 / 11025 = 320, so 320 input frames fill exactly 441 output frames.
  EXPECT_EQ(e.Lcm(), 3528000u);
  EXPECT_EQ(e.InputStep(), 441u);
  EXPECT_EQ(e.OutputStep(), 320u);
  Values out(441);
  ASSERT_EQ(e.Process(s.buf, out.data(), 441), ProcessResult::Done);
  EXPECT_EQ(out, Values(441, 7));
}

// Six values scale to three, which is one and a half frames, so the length goes up to two frames.
// The second is taken from input frame 2, with left and right kept in place.
TEST_F(EngineTest, ResampleRoundsUpToWholeFramesAndKeepsChannelsApart) {
  Input s({10, -10, 20, -20, 30, -30}, 2, 44100);
  ResampleEngine e(ResampleEngine::Mode::Rate, 22050);
  Values out = Apply(e, s.buf);
  EXPECT_EQ(out, (Values{10, -10, 30, -30}));
}

TEST_F(EngineTest, SpeedChangeKeepsTheRate) {
  Input s({0, 1, 2, 3, 4, 5, 6, 7}, 1, 22050);
  // In speed mode the second argument acts as the target rate for the step alone; Describe leaves
  // the format's rate as it was.
  ResampleEngine e(ResampleEngine::Mode::Speed, 44100);  // played twice as fast
  Values out = Apply(e, s.buf);
  EXPECT_EQ(out, (Values{0, 2, 4, 6}));
  sample::SampleFormat f = s.buf.format;
  e.Describe(f);
  EXPECT_EQ(f.rate, 22050);
}

TEST_F(EngineTest, ResampleLengthOfALongSampleIsComputedInSixtyFourBits) {
  sample::SampleBuffer b;  // Prepare reads only the description
  // 20000000 × 44099 is about 8.8 × 10¹¹, far beyond 32 bits. Divided by 44100 it is 19999546.49,
  // and the fraction is dropped.
  b.count = 20000000;
  b.format.channels = 1;
  b.format.rate = 44100;
  ResampleEngine e(ResampleEngine::Mode::Rate, 44099);
  EXPECT_EQ(e.Prepare(b), 19999546);
}

TEST_F(EngineTest, EnginesRefuseEmptyOrShapelessSamples) {
  // noFrames holds one value for two channels, less than a whole frame. ok is a sound sample, used
  // to show that a target rate of zero is refused by itself.
  Input zeroRate({1, 2}, 1, 0), zeroChannels({1, 2}, 0), noFrames({1}, 2), ok({1, 2}, 1, 8000);
  const std::int64_t inputs = process::Memory().OutstandingBytes();
  ResampleEngine rate(ResampleEngine::Mode::Rate, 8000), speed(ResampleEngine::Mode::Speed, 8000);
  VibroEngine vibro({2.0f, 0.5f, 0});
  EchoSetup setup({{1, 0.5}});
  EchoEngine echo(setup.Params());
  FadeEngine fade(FadeParams{0, 0, 0, DIRECTION_IN, METHOD_LINE});
  BalanceEngine balance(BalanceParams{});
  for (const Input* in : {&zeroRate, &zeroChannels, &noFrames}) {
    EXPECT_EQ(rate.Prepare(in->buf), 0);
    EXPECT_EQ(speed.Prepare(in->buf), 0);
    EXPECT_EQ(vibro.Prepare(in->buf), 0);
  }
  // The sample with rate zero is left out here, because these engines are set up in frames and not
  // in hertz.
  for (const Input* in : {&zeroChannels, &noFrames}) {
    EXPECT_EQ(echo.Prepare(in->buf), 0);
    EXPECT_EQ(fade.Prepare(in->buf), 0);
    EXPECT_EQ(balance.Prepare(in->buf), 0);
    // Releases after each refusal, so the next Prepare starts afresh and the byte count below can
    // match.
    echo.Release();
  }
  ResampleEngine toZero(ResampleEngine::Mode::Rate, 0);
  EXPECT_EQ(toZero.Prepare(ok.buf), 0);
  EXPECT_EQ(process::Memory().OutstandingBytes(), inputs);  // the engines left nothing behind
}

}  // namespace
}  // namespace effects
