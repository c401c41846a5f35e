/*
 * Works out the main frame's rectangle from the saved place, then moves it onto the desktop; y is
 * the lower edge and grows upward.
 */
#include "shell/mainplace.h"

#include <algorithm>

namespace shell {

FrameRect MainFrameFor(pm::LONG x, pm::LONG y, pm::LONG savedCx, bool ranBefore, const FrameOverheads& o) {
  FrameRect r;
  r.x = x;
  r.y = y;
  if (savedCx != 0 && ranBefore) {
    // A saved width of 330 gives 330 / 5 - 2 = 64, and so the same height as the default, 68 plus
    // the overheads.
    pm::LONG d = savedCx / 5 - 2;
    r.cx = savedCx;
    r.cy = d + 4 + o.F + o.T + o.V;
  } else {
    r.cx = o.H + 330;
    r.cy = o.F + o.T + o.V + 68;
  }
  return r;
}

FittedFrame FitOnDesktop(FrameRect r, const pm::RECTL& desk) {
  FittedFrame out;
  if (r.x > desk.xRight || r.x + r.cx < desk.xLeft || r.y < desk.yBottom || r.y + r.cy > desk.yTop) {
    out.reset = true;
    r.x = desk.xLeft;
    r.y = desk.yBottom;
  }
  // The left limit here and the top limit below are applied last, so they win when the frame is
  // larger than the desktop.
  r.x = std::max(std::min(r.x, desk.xRight - r.cx), desk.xLeft);
  r.y = std::min(std::max(r.y, desk.yBottom), desk.yTop - r.cy);
  out.rect = r;
  return out;
}

}  // namespace shell
