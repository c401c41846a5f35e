/*
 * Runs the notebook's pages through one shared dialog procedure. The PageKind that arrives with
 * WM_INITDLG is kept in the window's user pointer, and later messages are dispatched through its
 * functions; what they do not cover goes to PageDefault, which passes help and unused keys to the
 * owner. The flag box helpers move single status bits between check boxes and the global settings.
 */
#include "settings/win/pages.h"

#include "settings/settings.h"

namespace settings::win {

using namespace pm;
using namespace ids;

const PageKind* const* PageKinds() {
  // Built on the first call, so it does not depend on the order in which other source files
  // initialise their statics.
  static const PageKind* const kinds[kPageCount] = {&AudioPage(), &MemoryPage(), &MiscPage(),
                                                    &RexxPage(), &StartupPage()};
  return kinds;
}

MRESULT EXPENTRY PAGEPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Has to precede the lookup below, which needs the pointer for WM_INITDLG itself. A message that
  // arrives earlier finds null and gets the default handling.
  if (msg == WM_INITDLG) WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
  if (const auto* k = static_cast<const PageKind*>(WinQueryWindowPtr(hwnd, QWL_USER))) {
    switch (msg) {
      case WM_INITDLG:
        if (k->create) k->create(hwnd);
        k->load(hwnd);
        return 0;
      case UM_REFRESH:
        k->load(hwnd);
        return 0;
      case UM_STORE_PAGE:
        k->store(hwnd);
        return 0;
      case WM_CONTROL:
        if (!k->control) break;
        k->control(hwnd, static_cast<ULONG>(SHORT1FROMMP(mp1)), static_cast<USHORT>(SHORT2FROMMP(mp1)));
        return 0;
    }
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

void LoadFlagBox(HWND page, const FlagBox& box) {
  WinCheckButton(page, box.control, Global().TestFlag(box.flag));
}

void StoreFlagBox(HWND page, const FlagBox& box) {
  // Only state 1 sets the flag; a grey box (2) would clear it.
  Global().SetFlag(box.flag, WinQueryButtonCheckstate(page, box.control) == 1 ? 1 : 0);
}

MRESULT PageDefault(HWND page, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND notebook = WinQueryWindow(page, QW_OWNER);
  switch (msg) {
    case WM_HELP:
      WinSendMsg(notebook, WM_COMMAND, MPFROMSHORT(CMD_HELP), 0);
      return 0;
    // Keys the page does not use are the notebook's: Enter presses "~Apply", Escape closes.
    case WM_CHAR:
      return WinSendMsg(notebook, WM_CHAR, mp1, mp2);
    // A page is never dismissed by itself.
    case WM_COMMAND:
    case WM_CLOSE:
      return 0;
  }
  return WinDefDlgProc(page, msg, mp1, mp2);
}

}  // namespace settings::win
