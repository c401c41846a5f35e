/*
 * Checks a min/max summary of interleaved 16-bit values against a plain scan of the same data. A
 * Summary is laid over one block of values; Build fills it in steps of 65536 frames and may be
 * stopped by its callback and resumed by a later call. Range can be asked at any time: it uses the
 * finished part and reads the data for the rest, while Overall knows only what has been built.
 * SummaryOf hands out one shared Summary per block and channel count, so several threads may build
 * and read the same one.
 */
#include "editor/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/values.h"
#include "process/process.h"

namespace {

using editor::MinMax;
using editor::Summary;

// The brute-force answer the summary must give.
MinMax Expected(const std::vector<std::int16_t>& v, int channels, int channel, std::int64_t first,
                std::int64_t last) {
  // The range is half-open and limited to the whole frames: the division drops loose values at the
  // end, and a reversed or outlying range leaves the result empty.
  MinMax m;
  std::int64_t frames = static_cast<std::int64_t>(v.size()) / channels;
  for (std::int64_t f = std::max<std::int64_t>(0, first); f < std::min(last, frames); ++f)
    m.Add(v[static_cast<std::size_t>(f * channels + channel)]);
  return m;
}

// The fixed seed gives the same noise on each run, so a failure can be repeated.
std::vector<std::int16_t> Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-32768, 32767);
  std::vector<std::int16_t> v(n);
  for (auto& x : v) x = static_cast<std::int16_t>(d(rng));
  return v;
}

struct Shape {
  int channels;
  std::int64_t frames;
  int extraValues;  // values beyond the last whole frame
};

class SummaryShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SummaryShapes, EveryRangeMatchesTheData) {
  const Shape s = GetParam();
  // Noise keeps each block's extremes apart; a ramp per channel makes the order matter.
  std::vector<std::int16_t> v = Noise(static_cast<std::size_t>(s.frames * s.channels + s.extraValues), 7);
  // 977 is odd, so the indexes alternate between even and odd and so do the two extremes. In a
  // stereo shape the even ones all fall in channel 0, which gets only -32768, and channel 1 only
  // 32767; a mix-up of channels is then visible.
  for (std::size_t i = 0; i < v.size(); i += 977) v[i] = static_cast<std::int16_t>(i % 2 ? 32767 : -32768);
  Summary sum(testing_support::MakeValues(v), static_cast<std::int32_t>(v.size()), s.channels);
  ASSERT_EQ(sum.Frames(), s.frames);
  ASSERT_TRUE(sum.Build());
  ASSERT_TRUE(sum.Complete());

  std::mt19937 rng(11);
  // Positions reach ten frames past either end to exercise the limiting.
  std::uniform_int_distribution<std::int64_t> pos(-10, s.frames + 10);
  // The fixed ranges straddle or touch the edges at 256 and 65536 frames, and {100, 100} and {5,
  // 2} must come out empty. In the short shapes several lie partly or wholly past the end.
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {
      {0, s.frames}, {0, 1}, {s.frames - 1, s.frames}, {255, 257}, {256, 512},
      {65535, 65537}, {1, s.frames - 1}, {65536, 131072}, {100, 100}, {5, 2}};
  for (int i = 0; i < 300; ++i) {
    std::int64_t a = pos(rng), b = pos(rng);
    ranges.push_back({std::min(a, b), std::max(a, b)});
  }
  for (auto [a, b] : ranges)
    for (int c = 0; c < s.channels; ++c) {
      MinMax got = sum.Range(c, a, b), want = Expected(v, s.channels, c, a, b);
      // Emptiness is compared first, since the extremes of an empty result carry no meaning.
      ASSERT_EQ(got.Empty(), want.Empty()) << a << ".." << b << " channel " << c;
      if (!want.Empty()) {
        EXPECT_EQ(got.min, want.min) << a << ".." << b << " channel " << c;
        EXPECT_EQ(got.max, want.max) << a << ".." << b << " channel " << c;
      }
    }
  MinMax all;
  for (int c = 0; c < s.channels; ++c) all.Add(Expected(v, s.channels, c, 0, s.frames));
  EXPECT_EQ(sum.Overall().min, all.min);
  EXPECT_EQ(sum.Overall().max, all.max);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SummaryShapes,
                         ::testing::Values(Shape{1, 1, 0}, Shape{1, 255, 0}, Shape{1, 256, 0},
                                           Shape{1, 200000, 0}, Shape{2, 140000, 1},
                                           Shape{3, 70000, 2}, Shape{4, 65536 * 2 + 17, 3},
                                           Shape{2, 65536, 0}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and needs them unique; the second stereo shape reads
                           // 2ch_140000f_1more.
                           return std::to_string(i.param.channels) + "ch_" +
                                  std::to_string(i.param.frames) + "f_" +
                                  std::to_string(i.param.extraValues) + "more";
                         });

TEST(Summary, ExtremesInOneChannelDoNotLeakIntoAnother) {
  // Channel 0 holds the extremes, channel 1 is flat at 5: over long and short runs alike.
  std::vector<std::int16_t> v(2 * 300000, 5);
  for (std::size_t f = 0; f < 300000; ++f) v[2 * f] = static_cast<std::int16_t>(f % 3 == 0 ? -32768 : 32767);
  Summary sum(testing_support::MakeValues(v), static_cast<std::int32_t>(v.size()), 2);
  ASSERT_TRUE(sum.Build());
  for (auto [a, b] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 300000}, {3, 9}, {70000, 200000}}) {
    EXPECT_EQ(sum.Range(1, a, b).min, 5);
    EXPECT_EQ(sum.Range(1, a, b).max, 5);
    EXPECT_EQ(sum.Range(0, a, b).min, -32768);
    EXPECT_EQ(sum.Range(0, a, b).max, 32767);
  }
  // A channel outside 0 to 1 gives an empty result instead of reading a neighbour's values.
  EXPECT_TRUE(sum.Range(2, 0, 10).Empty());
  EXPECT_TRUE(sum.Range(-1, 0, 10).Empty());
}

TEST(Summary, AStoppedBuildPublishesWhatItDidAndResumes) {
  std::vector<std::int16_t> v = Noise(5 * 65536 + 100, 3);
  // Halving keeps the noise within -16384 to 16383, so the 32767 set next is the only one and
  // shows whether its block has been counted.
  for (auto& x : v) x = static_cast<std::int16_t>(x / 2);
  v[4 * 65536 + 7] = 32767;  // only in the part not built before the stop
  Summary sum(testing_support::MakeValues(v), static_cast<std::int32_t>(v.size()), 1);
  int calls = 0;
  // The callback is asked before each block of 65536 frames. It agrees twice and refuses the third
  // time, so exactly two blocks are finished.
  EXPECT_FALSE(sum.Build([&](std::int64_t) { return ++calls <= 2; }));
  EXPECT_EQ(sum.FramesDone(), 2 * 65536);
  EXPECT_FALSE(sum.Complete());
  EXPECT_LT(sum.Overall().max, 32767);
  // The ready part reads from the summary, the rest from the data: both right.
  EXPECT_EQ(sum.Range(0, 0, sum.Frames()).max, 32767);
  EXPECT_EQ(sum.Range(0, 1000, 2 * 65536).min, Expected(v, 1, 0, 1000, 2 * 65536).min);
  std::vector<std::int64_t> seen;
  EXPECT_TRUE(sum.Build([&](std::int64_t done) { seen.push_back(done); return true; }));
  EXPECT_TRUE(sum.Complete());
  EXPECT_EQ(sum.Overall().max, 32767);
  ASSERT_FALSE(seen.empty());
  // The resumed build reports the 131072 frames already done before adding any, which shows that
  // it did not start over.
  EXPECT_EQ(seen.front(), 2 * 65536);
  EXPECT_EQ(seen.back(), sum.Frames());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(Summary, NoDataOrTooFewValuesIsEmpty) {
  Summary none(sample::Values(), 0, 2);
  EXPECT_EQ(none.Frames(), 0);
  EXPECT_TRUE(none.Build());
  EXPECT_TRUE(none.Complete());
  EXPECT_TRUE(none.Overall().Empty());
  EXPECT_TRUE(none.Range(0, 0, 10).Empty());
  // A count beyond the block is limited to the block; a lone value is no frame of stereo.
  Summary one(testing_support::MakeValues({9}), 5, 2);
  EXPECT_EQ(one.Frames(), 0);
  Summary channelsZero(testing_support::MakeValues({1, -4, 3}), 3, 0);
  // A channel count of 0 is treated as 1, so three values make three frames.
  EXPECT_EQ(channelsZero.Frames(), 3);
  ASSERT_TRUE(channelsZero.Build());
  EXPECT_EQ(channelsZero.Overall().min, -4);
}

TEST(Summary, ReadersSeeOnlyFinishedBlocksWhileItBuilds) {
  std::vector<std::int16_t> v(2 * 40 * 65536);
  // Both channels carry the same ramp, from -10000 up to 9999 over 20000 frames, so the right
  // extremes of the first frames follow from their number alone.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>((i / 2) % 20000 - 10000);
  auto sum = std::make_shared<Summary>(testing_support::MakeValues(v), static_cast<std::int32_t>(v.size()), 2);
  std::thread builder([sum] { sum->Build(); });
  std::int64_t last = 0;
  while (!sum->Complete()) {
    // The count is read before Range is asked, so the range covers only frames already published.
    // It may never go backwards.
    std::int64_t done = sum->FramesDone();
    ASSERT_GE(done, last);
    last = done;
    if (done > 0) {
      MinMax m = sum->Range(1, 0, done);
      ASSERT_EQ(m.min, -10000);
      ASSERT_EQ(m.max, done >= 20000 ? 9999 : done - 1 - 10000);
    }
  }
  builder.join();
  EXPECT_EQ(sum->Range(0, 0, sum->Frames()).max, 9999);
}

}  // namespace

namespace {

// One summary per block: every view asks for it and gets the same one; another block, or
// the same block read with another shape, gets its own.
TEST(Summary, EachBlockKeepsOneSummaryForEveryView) {
  const std::vector<std::int16_t> v = Noise(4000, 3);
  const std::int64_t before = process::Memory().OutstandingBytes();
  // A weak pointer watches the summary without keeping it alive, so its expiry shows that nothing
  // else held on to it.
  std::weak_ptr<Summary> kept;
  {
    sample::Values a = testing_support::MakeValues(v);
    const sample::Values view = a;
    std::shared_ptr<Summary> s = editor::SummaryOf(a, 4000, 2);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Build());
    EXPECT_EQ(editor::SummaryOf(view, 4000, 2), s);
    EXPECT_TRUE(editor::SummaryOf(view, 4000, 2)->Complete());  // built once
    EXPECT_NE(editor::SummaryOf(a, 4000, 1), s);
    sample::Values b = testing_support::MakeValues(v);
    // The values are equal but the block is another one: a summary belongs to the block, not to
    // its contents.
    EXPECT_NE(editor::SummaryOf(b, 4000, 2), s);
    EXPECT_EQ(editor::SummaryOf(sample::Values{}, 0, 1), nullptr);
    kept = s;
  }
  // The summary lived with the block and went with it.
  EXPECT_TRUE(kept.expired());
  EXPECT_EQ(process::Memory().OutstandingBytes(), before);
}

// Two views build the one summary at once: one builds, the other follows it, and a builder
// that stops leaves the rest to whoever builds next.
TEST(Summary, TwoBuildersOfOneSummaryShareTheWork) {
  const std::vector<std::int16_t> v = Noise(2 * 700000, 11);
  sample::Values a = testing_support::MakeValues(v);
  std::shared_ptr<Summary> s = editor::SummaryOf(a, static_cast<std::int32_t>(v.size()), 2);
  std::atomic<bool> stopFirst{false};
  bool secondDone = false;
  // The f > 0 lets the first builder pass its opening call, so it does not give up before any
  // frame is done.
  std::thread first([&] { s->Build([&](std::int64_t f) { return !(stopFirst && f > 0); }); });
  std::thread second([&] { secondDone = s->Build(); });
  // Timing is left open: the first builder may stop midway or have nothing left to do. Only the
  // second one's result is checked, and it must be complete in either case.
  stopFirst = true;
  first.join();
  second.join();
  EXPECT_TRUE(secondDone);
  EXPECT_TRUE(s->Complete());
  // The step of 99991 starts the ranges at odd places within the blocks, and their length of
  // 300000 makes them overlap and cross several block edges.
  for (std::int64_t first = 0; first < s->Frames(); first += 99991) {
    const std::int64_t last = std::min(s->Frames(), first + 300000);
    for (int c = 0; c < 2; ++c) {
      const MinMax got = s->Range(c, first, last), want = Expected(v, 2, c, first, last);
      EXPECT_EQ(got.min, want.min);
      EXPECT_EQ(got.max, want.max);
    }
  }
}

}  // namespace
