// The mouse on the waveform: clicks place marks, a press on a mark moves it, a drag on a
// selection's pair selects from press to release, Shift+click moves the nearer mark.
#include "editor/dragselect.h"

#include <gtest/gtest.h>

namespace {

using editor::DragSelect;
using editor::DragStep;

void ExpectStep(const DragStep& s, DragStep::Kind kind, int mark, std::int64_t frame, std::int64_t to = -1) {
  EXPECT_EQ(s.kind, kind);
  if (kind == DragStep::kPicked || kind == DragStep::kPlaced) {
    EXPECT_EQ(s.mark, mark);
  }
  if (kind != DragStep::kNone) {
    EXPECT_EQ(s.frame, frame);
  }
  if (kind == DragStep::kRange) {
    EXPECT_EQ(s.to, to);
  }
}

TEST(DragSelect, AClickPlacesTheButtonsMarkAndSmallJittersStayAClick) {
  for (bool pair : {true, false}) {
    DragSelect d;
    ExpectStep(d.Press(1, 100, 1000, -1, false, pair, 0, 5000), DragStep::kNone, 0, 0);
    d.Move(102);  // under the threshold
    EXPECT_FALSE(d.Selecting());
    ExpectStep(d.Release(1, 1020, false), DragStep::kPlaced, 1, 1020);
    ExpectStep(d.Press(2, 40, 400, -1, false, pair, 0, 5000), DragStep::kNone, 0, 0);
    ExpectStep(d.Release(2, 400, false), DragStep::kPlaced, 2, 400);
    // A click that lands on a mark does nothing.
    d.Press(1, 10, 10, -1, false, pair, 0, 5000);
    ExpectStep(d.Release(1, 10, true), DragStep::kNone, 0, 0);
  }
}

TEST(DragSelect, APressOnAMarkPicksItUpAndPutsItDownOrBack) {
  DragSelect d;
  ExpectStep(d.Press(1, 40, 400, 400, false, true, 400, 900), DragStep::kPicked, 1, 400);
  d.Move(80);
  EXPECT_FALSE(d.Selecting()) << "dragging a mark moves it, it does not select";
  ExpectStep(d.Release(1, 800, false), DragStep::kPlaced, 1, 800);
  // Released over another mark: back where it was.
  d.Press(2, 40, 400, 400, false, true, 400, 900);
  ExpectStep(d.Release(2, 900, true), DragStep::kPlaced, 2, 400);
  // Leaving the waveform puts it back too; a leave without a mark does nothing.
  d.Press(1, 40, 400, 400, false, true, 400, 900);
  ExpectStep(d.Leave(), DragStep::kPlaced, 1, 400);
  d.Press(1, 40, 450, -1, false, true, 400, 900);
  d.Move(90);
  ExpectStep(d.Leave(), DragStep::kNone, 0, 0);
  EXPECT_FALSE(d.Selecting());
}

TEST(DragSelect, ADragOnAPairSelectsFromPressToReleaseEitherWay) {
  struct Case { std::int32_t x0, x1; std::int64_t f0, f1; };
  for (const Case& c : {Case{100, 300, 1000, 3000}, Case{300, 100, 3000, 1000}, Case{10, 7, 10, 7}}) {
    DragSelect d;
    d.Press(1, c.x0, c.f0, -1, false, true, 0, 5000);
    d.Move(c.x1);
    EXPECT_TRUE(d.Selecting());
    EXPECT_EQ(d.PressFrame(), c.f0);
    // Back near the press is still the drag it became.
    d.Move(c.x0);
    EXPECT_TRUE(d.Selecting());
    ExpectStep(d.Release(1, c.f1, true), DragStep::kRange, 0, c.f0, c.f1);
  }
  // Without a pair (the echo page's many marks) a drag places the mark where it ends.
  DragSelect d;
  d.Press(1, 100, 1000, -1, false, false, 0, 0);
  d.Move(300);
  EXPECT_FALSE(d.Selecting());
  ExpectStep(d.Release(1, 3000, false), DragStep::kPlaced, 1, 3000);
}

TEST(DragSelect, ShiftClickMovesTheNearerMarkOfAPair) {
  DragSelect d;
  ExpectStep(d.Press(1, 0, 1200, -1, true, true, 1000, 5000), DragStep::kPlaced, 1, 1200);
  ExpectStep(d.Release(1, 1200, false), DragStep::kNone, 0, 0);  // the release adds nothing
  ExpectStep(d.Press(1, 0, 4000, -1, true, true, 1000, 5000), DragStep::kPlaced, 2, 4000);
  ExpectStep(d.Press(2, 0, 3000, -1, true, true, 1000, 5000), DragStep::kPlaced, 1, 3000);  // a tie
  // Without a pair Shift changes nothing.
  ExpectStep(d.Press(1, 0, 4000, -1, true, false, 1000, 5000), DragStep::kNone, 0, 0);
  ExpectStep(d.Release(1, 4000, false), DragStep::kPlaced, 1, 4000);
  // The other button's release does not end a drag.
  d.Press(1, 0, 10, -1, false, true, 0, 50);
  ExpectStep(d.Release(2, 10, false), DragStep::kNone, 0, 0);
  ExpectStep(d.Release(1, 10, false), DragStep::kPlaced, 1, 10);
}

}  // namespace
