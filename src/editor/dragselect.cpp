/*
 * Turns one mouse gesture at a time into steps for the caller to carry out; it moves no marks
 * itself. Press starts a gesture, Move may promote it to a range, and Release or Leave ends it and
 * returns to idle. A Shift+click on a pair is finished within Press, so its release yields
 * nothing.
 */
#include "editor/dragselect.h"

#include <cstdlib>

namespace editor {

DragStep DragSelect::Press(int button, std::int32_t x, std::int64_t frame, std::int64_t onMark, bool shift,
                           bool pair, std::int64_t m1, std::int64_t m2) {
  DragStep s;
  if (mode_ != kIdle) return s;
  if (shift && pair) {
    // The nearer mark comes here; ties go to the first.
    s.kind = DragStep::kPlaced;
    s.mark = std::llabs(frame - m1) <= std::llabs(frame - m2) ? 1 : 2;
    s.frame = frame;
    return s;
  }
  button_ = button;
  pair_ = pair;
  pressX_ = x;
  pressFrame_ = frame;
  if (onMark >= 0) {
    mode_ = kMark;
    back_ = onMark;
    s.kind = DragStep::kPicked;
    s.mark = button;
    s.frame = onMark;
  } else {
    mode_ = kPending;
    back_ = -1;
  }
  return s;
}

void DragSelect::Move(std::int32_t x) {
  // The change is one-way: after a press at 100, reaching 103 or 97 makes a range even if the
  // pointer comes back.
  if (mode_ == kPending && pair_ && std::abs(x - pressX_) >= kThreshold) mode_ = kRange;
}

DragStep DragSelect::Release(int button, std::int64_t frame, bool onMark) {
  DragStep s;
  if (mode_ == kIdle || button != button_) return s;
  Mode m = mode_;
  std::int64_t back = back_;
  mode_ = kIdle;
  if (m == kRange) {
    s.kind = DragStep::kRange;
    s.frame = pressFrame_;
    s.to = frame;
    return s;
  }
  // A plain click that ends on a mark falls through both branches and yields kNone.
  if (!onMark) {
    s.kind = DragStep::kPlaced;
    s.mark = button;
    s.frame = frame;
  } else if (m == kMark && back >= 0) {
    s.kind = DragStep::kPlaced;
    s.mark = button;
    s.frame = back;
  }
  return s;
}

DragStep DragSelect::Leave() {
  DragStep s;
  if (mode_ == kMark && back_ >= 0) {
    s.kind = DragStep::kPlaced;
    s.mark = button_;
    s.frame = back_;
  }
  mode_ = kIdle;
  return s;
}

}  // namespace editor
