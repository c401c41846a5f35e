// Where and how large the main frame comes up: the saved place and the frame overheads in,
// the frame rectangle out. Qt-free, so the rule is tested without a window manager.
#pragma once
#include "pm/pm.h"

namespace shell {

// H: frame width − client width; T: title bar; V: the rest of the vertical border; F: the
// footnote line (0 without one).
struct FrameOverheads {
  pm::LONG H = 0, T = 0, V = 0, F = 0;
};

struct FrameRect {
  pm::LONG x = 0, y = 0, cx = 0, cy = 0;
};

// The frame for a saved lower-left corner and width: square buttons of side cx ÷ 5 − 2 when
// the program ran before and a width was saved, else the 330-wide client of 64-pixel buttons.
FrameRect MainFrameFor(pm::LONG x, pm::LONG y, pm::LONG savedCx, bool ranBefore, const FrameOverheads& o);

struct FittedFrame {
  FrameRect rect;
  bool reset = false;  // the saved place is given up (cleared) and the frame starts at 0, 0
};

// A frame that sticks out at the top or bottom, or lies wholly beside the desktop, starts
// again at the lower-left corner; whatever is left sticking out is moved in, so the whole
// frame lies on the desktop (one larger than it keeps its top-left corner on it).
FittedFrame FitOnDesktop(FrameRect r, const pm::RECTL& desk);

}  // namespace shell
