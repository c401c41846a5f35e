/*
 * Runs a table of selections through Clamped and compares start, end and channel with the wanted
 * values.
 */
#include "effects/selection.h"

#include <gtest/gtest.h>

namespace effects {
namespace {

TEST(Selection, ClampedIsOrderedAndInsideTheSample) {
  struct Case {
    const char* name;
    Selection in;
    std::int32_t frames, channels;
    Selection want;
  };
  // Ends are both put in order and held between 0 and the frame count: {30, -2} in 10 frames gives
  // 0 to 10. With 0 frames both ends are 0, yet channel 1 is kept although the channel count is 0.
  const Case cases[] = {
      {"inside stays", {2, 5, 1}, 10, 2, {2, 5, 1}},
      {"reversed is ordered", {7, 3, 0}, 10, 2, {3, 7, 0}},
      {"past the end is cut", {4, 900, 2}, 10, 2, {4, 10, 2}},
      {"stale range of a longer sample", {50, 90, 0}, 10, 1, {10, 10, 0}},
      {"negative start", {-5, 3, 0}, 10, 1, {0, 3, 0}},
      {"reversed and past the end", {30, -2, 0}, 10, 1, {0, 10, 0}},
      {"channel beyond the last", {0, 4, 4}, 10, 2, {0, 4, 2}},
      {"negative channel is all", {0, 4, -1}, 10, 2, {0, 4, 0}},
      {"empty sample", {3, 8, 1}, 0, 0, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Selection s = Clamped(c.in, c.frames, c.channels);
    EXPECT_EQ(s.start, c.want.start);
    EXPECT_EQ(s.end, c.want.end);
    EXPECT_EQ(s.channel, c.want.channel);
  }
}

}  // namespace
}  // namespace effects
