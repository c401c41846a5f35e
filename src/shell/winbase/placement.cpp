#include "shell/winbase/placement.h"

#include <algorithm>

namespace shell {

namespace {
// The lower-left corner that keeps a cx × cy window inside the desktop.
void ClampToDesktop(const pm::RECTL& desk, pm::LONG cx, pm::LONG cy, pm::LONG& x, pm::LONG& y) {
  x = std::max(std::min(x, desk.xRight - cx), desk.xLeft);
  y = std::min(std::max(y, desk.yBottom), desk.yTop - cy);
}
}  // namespace

void KeepOnScreen(pm::HWND hwnd) {
  pm::RECTL desk;
  pm::SWP swp;
  if (!pm::WinQueryDesktopRect(&desk) || !pm::WinQueryWindowPos(hwnd, &swp)) return;
  pm::LONG x = swp.x, y = swp.y;
  ClampToDesktop(desk, swp.cx, swp.cy, x, y);
  if (x != swp.x || y != swp.y) pm::WinSetWindowPos(hwnd, 0, x, y, 0, 0, pm::SWP_MOVE);
}

void MoveToPlacement(pm::HWND hwnd, settings::Placement which, bool clampNegative) {
  const settings::WindowPlacement wp = settings::Global().PlacementOf(which);
  pm::SWP swp;
  pm::WinQueryWindowPos(hwnd, &swp);
  pm::LONG x = wp.x, y = wp.y;
  bool stored = wp.x || wp.y || wp.cx || wp.cy || wp.fl;
  pm::RECTL desk;
  const bool haveDesk = pm::WinQueryDesktopRect(&desk);
  if (!stored && haveDesk) {
    x = desk.xLeft + (desk.xRight - desk.xLeft - swp.cx) / 2;
    y = desk.yBottom + (desk.yTop - desk.yBottom - swp.cy) / 2;
  }
  if (clampNegative || !stored) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
  }
  if (haveDesk) ClampToDesktop(desk, swp.cx, swp.cy, x, y);
  pm::WinSetWindowPos(hwnd, pm::HWND_TOP, x, y, 0, 0, pm::SWP_MOVE | pm::SWP_SHOW | pm::SWP_ZORDER);
  // A window may take its final height only when first shown, which moves its lower-left
  // corner; left so, a stored position would creep down a little at every start.
  pm::SWP now;
  if (pm::WinQueryWindowPos(hwnd, &now) && (now.x != x || now.y != y))
    pm::WinSetWindowPos(hwnd, 0, x, y, 0, 0, pm::SWP_MOVE);
  KeepOnScreen(hwnd);
}

void StorePlacement(pm::HWND hwnd, settings::Placement which) {
  pm::SWP swp;
  if (!pm::WinQueryWindowPos(hwnd, &swp)) return;
  if (swp.fl & pm::SWP_MINIMIZE) {
    pm::WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, pm::SWP_RESTORE);
    pm::WinQueryWindowPos(hwnd, &swp);
  }
  settings::Global().Update([&](settings::Values& v) {
    settings::WindowPlacement& wp = v.placements[which];
    wp.fl = static_cast<std::int32_t>(swp.fl);
    wp.cy = swp.cy;
    wp.cx = swp.cx;
    wp.y = swp.y;
    wp.x = swp.x;
  });
}

}  // namespace shell
