// The main frame's place at start-up: its size from the saved width and the overheads, and
// the rule that brings it whole onto the desktop.
#include <gtest/gtest.h>

#include "shell/mainplace.h"

namespace {

using shell::FitOnDesktop;
using shell::FrameOverheads;
using shell::FrameRect;
using shell::MainFrameFor;

TEST(MainPlace, TheSizeFollowsTheSavedWidthAndTheOverheadsMeasured) {
  const FrameOverheads openbox{2, 25, 0, 19};
  struct Case { pm::LONG savedCx; bool ranBefore; FrameOverheads o; pm::LONG cx, cy; };
  // The height grows with the width: 332 gives 64 and 432 gives 84, plus 4, the 19 and the 25 of
  // the overheads, so 112 and 132. A first run or a saved width of 0 falls back to 332 and the
  // same 112. With the other overheads at zero, only 64 + 4 + 19 = 87 remains.
  const Case cases[] = {
      {332, true, openbox, 332, 64 + 4 + 19 + 25},
      {432, true, openbox, 432, 84 + 4 + 19 + 25},
      {432, false, openbox, 332, 19 + 25 + 68},   // the very first run ignores a saved width
      {0, true, openbox, 332, 19 + 25 + 68},
      {332, true, FrameOverheads{0, 0, 0, 19}, 332, 64 + 4 + 19},  // measured before framing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedCx);
    FrameRect r = MainFrameFor(40, 50, c.savedCx, c.ranBefore, c.o);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 50);
    EXPECT_EQ(r.cx, c.cx);
    EXPECT_EQ(r.cy, c.cy);
  }
}

TEST(MainPlace, AFrameComesWholeOntoTheDesktop) {
  const pm::RECTL desk{0, 0, 1280, 876};
  struct Case { const char* what; FrameRect in; FrameRect out; bool reset; };
  // Coordinates have their origin at the bottom left, so y is the lower edge. A frame partly off
  // to one side is only shifted: 1280 - 332 = 948. Any overshoot above or below, even the 6 units
  // of y = -6, sends it to 0, 0 and sets reset, as does lying wholly off to a side. One too large
  // keeps its top edge at 876, hence y = 876 - 900 = -24.
  const Case cases[] = {
      {"inside stays", {300, 400, 332, 112}, {300, 400, 332, 112}, false},
      {"touching every edge stays", {0, 0, 1280, 876}, {0, 0, 1280, 876}, false},
      {"partly right comes in", {1100, 40, 332, 112}, {948, 40, 332, 112}, false},
      {"partly left comes in", {-100, 40, 332, 112}, {0, 40, 332, 112}, false},
      {"below the bottom starts at 0, 0", {300, -6, 332, 112}, {0, 0, 332, 112}, true},
      {"above the top starts at 0, 0", {300, 800, 332, 112}, {0, 0, 332, 112}, true},
      {"wholly right starts at 0, 0", {1300, 40, 332, 112}, {0, 0, 332, 112}, true},
      {"wholly left starts at 0, 0", {-400, 40, 332, 112}, {0, 0, 332, 112}, true},
      {"larger than the desktop keeps its top-left on it", {0, 0, 1400, 900}, {0, -24, 1400, 900}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::FittedFrame f = FitOnDesktop(c.in, desk);
    EXPECT_EQ(f.reset, c.reset);
    EXPECT_EQ(f.rect.x, c.out.x);
    EXPECT_EQ(f.rect.y, c.out.y);
    EXPECT_EQ(f.rect.cx, c.out.cx);
    EXPECT_EQ(f.rect.cy, c.out.cy);
  }
}

}  // namespace
