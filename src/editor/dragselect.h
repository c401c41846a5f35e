// What a press, the moves and the release of a mouse button on the waveform mean. A press on
// a mark picks it up and the release puts it down (back where it was when it lands on
// another mark); a click elsewhere puts the button's mark there. Where the marks are a
// selection (a pair), a drag from a press off the marks selects from the press to the
// release, and Shift+click moves the nearer mark. Qt-free.
#pragma once
#include <cstdint>

namespace editor {

struct DragStep {
  enum Kind { kNone, kPicked, kPlaced, kRange };
  Kind kind = kNone;
  int mark = 0;             // kPicked, kPlaced: the button's mark (1 or 2)
  std::int64_t frame = -1;  // kPicked, kPlaced: where; kRange: the press's frame
  std::int64_t to = -1;     // kRange: the release's frame
};

class DragSelect {
 public:
  // Pixels the pointer moves from the press before the press is a drag.
  static constexpr std::int32_t kThreshold = 3;

  // onMark: the frame of the mark drawn in the pressed column, −1 for none; pair: the marks
  // m1, m2 are a selection.
  DragStep Press(int button, std::int32_t x, std::int64_t frame, std::int64_t onMark, bool shift, bool pair,
                 std::int64_t m1, std::int64_t m2);
  void Move(std::int32_t x);
  // frame: the frame under the release; onMark: a mark is drawn in that column.
  DragStep Release(int button, std::int64_t frame, bool onMark);
  // The pointer left the waveform: a picked-up mark goes back.
  DragStep Leave();

  int Button() const { return button_; }
  bool Selecting() const { return mode_ == kRange; }
  std::int64_t PressFrame() const { return pressFrame_; }
  bool OnPickedMark() const { return mode_ == kMark; }

 private:
  enum Mode { kIdle, kMark, kPending, kRange };
  Mode mode_ = kIdle;
  int button_ = 0;
  bool pair_ = false;
  std::int32_t pressX_ = 0;
  std::int64_t pressFrame_ = -1, back_ = -1;
};

}  // namespace editor
