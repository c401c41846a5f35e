// The waveform view's zoom math: limits, stepping, zooming around the pointer and the view
// of a selection, on short samples and on an hour of stereo at 48 kHz.
#include "editor/zoom.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kHour = 3600LL * 48000;  // frames

TEST(Zoom, TheWholeSampleAndTheClosestViewAtAnyLength) {
  EXPECT_EQ(editor::WholeZoom(kHour, 660), kHour / 660 + 1);
  EXPECT_EQ(editor::WholeZoom(100, 660), 1);
  EXPECT_EQ(editor::WholeZoom(0, 660), 1);
  EXPECT_EQ(editor::WholeZoom(1000, 0), 1);
  // One frame a pixel at the very end of an hour: the first frame is reachable exactly.
  EXPECT_EQ(editor::LimitFirst(kHour, kHour, 1, 660), kHour - 660);
  EXPECT_EQ(editor::LimitFirst(-5, kHour, 1, 660), 0);
  EXPECT_EQ(editor::LimitFirst(10, 100, 1, 660), 0);  // shorter than the view
}

TEST(Zoom, StepsHalveAndDoubleWithinTheLimits) {
  struct Case { std::int32_t zoom; int steps; std::int32_t high; std::int32_t want; };
  const Case cases[] = {
      {64, 1, 1000, 32}, {64, 3, 1000, 8}, {1, 1, 1000, 1}, {3, 1, 1000, 1},
      {64, -1, 1000, 128}, {600, -1, 1000, 1000}, {1000, -2, 1000, 1000}, {5, 0, 4, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editor::StepZoom(c.zoom, c.steps, c.high), c.want) << c.zoom << " " << c.steps;
}

TEST(Zoom, TheFrameUnderThePointerStaysUnderIt) {
  struct Case { std::int64_t first; std::int32_t zoom, newZoom, x; std::int64_t frames; };
  const Case cases[] = {
      {0, 5000, 2500, 330, kHour}, {kHour / 2, 64, 1, 10, kHour}, {100000, 8, 16, 600, kHour},
      {kHour - 660 * 4, 4, 1, 659, kHour},
  };
  for (const Case& c : cases) {
    editor::ViewPos v = editor::ZoomAround(c.first, c.zoom, c.newZoom, c.x, c.frames, 660);
    EXPECT_EQ(v.zoom, c.newZoom);
    EXPECT_EQ(v.first + static_cast<std::int64_t>(c.x) * v.zoom, c.first + static_cast<std::int64_t>(c.x) * c.zoom)
        << c.first << " x " << c.x;
  }
  // Near the start or the end the view stops at the sample's edge instead.
  editor::ViewPos v = editor::ZoomAround(0, 1, 100, 600, kHour, 660);
  EXPECT_EQ(v.first, 0);
  v = editor::ZoomAround(kHour - 660, 1, 100, 0, kHour, 660);
  EXPECT_EQ(v.first, kHour - 66000);
}

TEST(Zoom, ASelectionFillsTheViewCentred) {
  struct Case { std::int64_t a, b; std::int32_t zoom; std::int64_t first; };
  const Case cases[] = {
      {1000, 1660, 1, 1000},              // exactly one view at a frame a pixel
      {1660, 1000, 1, 1000},              // reversed
      {1000, 1001, 1, 1000 - 329},        // one frame: the closest view, centred
      {0, kHour, static_cast<std::int32_t>(kHour / 660 + 1), 0},
      {100, 100 + 6600, 10, 100},
      {10000, 10000 + 6601, 11, 10000 - (7260 - 6601) / 2},
  };
  for (const Case& c : cases) {
    editor::ViewPos v = editor::ZoomToRange(c.a, c.b, kHour, 660);
    EXPECT_EQ(v.zoom, c.zoom) << c.a << ".." << c.b;
    EXPECT_EQ(v.first, c.first) << c.a << ".." << c.b;
    EXPECT_LE(v.first, std::min(c.a, c.b));
    EXPECT_GE(v.first + static_cast<std::int64_t>(v.zoom) * 660, std::max(c.a, c.b));
  }
}

}  // namespace
