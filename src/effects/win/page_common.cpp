/*
 * Shared plumbing for the effect pages: default message handling, control set-up, number input and
 * the route by which a page starts an effect. Page procedures pass what they don't handle to
 * PageDefault, which also keeps the content centred when the page is resized. To start an effect,
 * a page asks LockFree first and then hands its command and a parameter record to its owner
 * window.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "effects/win/pages.h"
#include "process/process.h"
#include "shell/winbase/busypointer.h"

namespace effects::win {

using namespace pm;
using namespace ids;

namespace {

// How far each page's content was moved to sit in the middle of its page area.
std::map<HWND, POINTL>& Offsets() {
  static std::map<HWND, POINTL> offsets;
  return offsets;
}

// Moves the children only by the change since the last call, so repeated sizing doesn't add up.
// With 40 spare pixels the offset is 20; if the spare space grows to 60 it becomes 30 and the
// children move by 10. An area smaller than the content gives offset 0.
void Centre(HWND page, LONG cx, LONG cy) {
  const POINTL size = WinMapDlgPoints(kPageCx, kPageCy);
  const POINTL want{std::max<LONG>(0, (cx - size.x) / 2), std::max<LONG>(0, (cy - size.y) / 2)};
  POINTL& had = Offsets()[page];
  const LONG dx = want.x - had.x, dy = want.y - had.y;
  if (dx == 0 && dy == 0) return;
  had = want;
  // Every child moves by the same amount.
  for (HWND child = WinQueryWindow(page, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
    SWP swp;
    if (!WinQueryWindowPos(child, &swp)) continue;
    WinSetWindowPos(child, 0, swp.x + dx, swp.y + dy, 0, 0, SWP_MOVE);
  }
}

}  // namespace

DLGTEMPLATE PageTemplate(ULONG id, const char* title) {
  DLGTEMPLATE d;
  d.id = id;
  d.title = title;
  d.cx = kPageCx;
  d.cy = kPageCy;
  d.flags = 0;
  return d;
}

// Positions run from 0 to last inclusive, hence the count of last + 1. step must be above zero or
// the loop never ends, and major must not be zero.
void SetUpSliderTicks(HWND slider, int last, int step, int major) {
  WinSetSliderCount(slider, last + 1);
  for (int i = 0; i <= last; i += step) WinSetSliderTickSize(slider, i, i % major == 0 ? 6 : 3);
}

void SetUpFractionSlider(HWND slider) {
  SetUpSliderTicks(slider, 100, 5, 10);
  static const char* const kScale[] = {"0.0", "0.2", "0.4", "0.6", "0.8", "1"};
  for (int i = 0; i < 6; ++i) WinSetSliderScaleText(slider, i * 20, kScale[i]);
}

MRESULT PageDefault(HWND page, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_HELP:
      WinSendMsg(WinQueryWindow(page, QW_OWNER), WM_COMMAND, CMD_HELP, 0);
      return 0;
    case WM_MOUSEMOVE:
      ShowPointer();
      return 1;
    case WM_SIZE:
      Centre(page, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      return 0;
    case WM_DESTROY:
      // Window handles can be reused, and a new page must start from offset 0.
      Offsets().erase(page);
      return 0;
    case WM_COMMAND:
    case WM_CLOSE:
      return 0;  // a page is never dismissed; Enter and Escape do nothing here
    default: break;
  }
  return WinDefDlgProc(page, msg, mp1, mp2);
}

// Help and mouse moves bypass PageDefault here and go straight to the system default.
MRESULT EXPENTRY NULLDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SIZE || msg == WM_DESTROY || msg == WM_COMMAND || msg == WM_CLOSE)
    return PageDefault(hwnd, msg, mp1, mp2);
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void ShowPointer() { shell::ShowCurrentPointer(); }

bool LockFree(const char* caption) {
  if (process::Lock().Query(process::SampleLock::kShowInUse, caption)) {
    WinAlarm();
    return false;
  }
  return true;
}

void SendStart(HWND page, ULONG command, MPARAM mp2) {
  WinSendMsg(WinQueryWindow(page, QW_OWNER), WM_COMMAND, command, mp2);
}

Selection SelectionFor(const sample::SampleBuffer& b) {
  return Clamped(GetSelection(), b.Frames(), b.format.channels);
}

// Text that doesn't start with a number reads as 0.
long ReadLong(HWND dlg, ULONG id) {
  std::string t = WinQueryDlgItemText(dlg, id).substr(0, 32);
  return std::atol(t.c_str());
}

double ReadDouble(HWND dlg, ULONG id) {
  std::string t = WinQueryDlgItemText(dlg, id).substr(0, 32);
  return std::atof(t.c_str());
}

int ClampHz(long v) { return ClampHertz(v); }

void SetNumber(HWND dlg, ULONG id, long v) { WinSetDlgItemText(dlg, id, std::to_string(v)); }

void EnableAll(HWND dlg, std::initializer_list<ULONG> list, bool enable) {
  for (ULONG id : list) WinEnableControl(dlg, id, enable ? TRUE : FALSE);
}

}  // namespace effects::win
