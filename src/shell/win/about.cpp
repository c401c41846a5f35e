/*
 * Shows the About box, its form without buttons and the Welcome box, with one dialog procedure
 * behind them all. Each template is built on first use and kept; OpenBox loads the one it is given
 * and records the window in Windows().about. That single handle, shared by the three, is what
 * keeps a second box from opening. They also share one stored placement, written when the box is
 * destroyed and applied when the next one opens.
 */
#include <string>

#include "settings/settings.h"
#include "shell/win/dialogs.h"
#include "shell/winbase/hooks.h"
#include "shell/winbase/placement.h"
#include "shell/winbase/styles.h"

namespace shell {
namespace {

using namespace pm;
using namespace shell::styles;
using namespace ids;

struct AboutParams {
  bool withButtons = true;
};
// Static because OpenBox passes its address to the dialog, which reads it in WM_INITDLG; OpenBox
// sets it anew before each load.
AboutParams g_params;

const DLGTEMPLATE& AboutTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_ABOUT;
    d.title = "About Varnek";
    d.cx = 232;
    d.cy = 150;
    d.items = {
        {WC_STATIC, "#1", 0, 10, 118, 24, 24, WS_VISIBLE | SS_ICON},
        {WC_STATIC, "Varnek " VARNEK_VERSION, ID_ABOUT_VERSION, 42, 128, 180, 12, kLabel},
        {WC_STATIC, "Sound sample editor and converter", ID_ABOUT_SUBTITLE, 42, 118, 180, 10, kLabel},
        {WC_STATIC, "#2", ID_ABOUT_PICTURE, 10, 28, 212, 84, WS_VISIBLE | SS_BITMAP},
        {WC_BUTTON, "~Help", ID_ABOUT_HELP, 116, 6, 52, 14, kPush},
        {WC_BUTTON, "~Cancel", ID_ABOUT_CANCEL, 172, 6, 52, 14,
         kPush | BS_DEFAULT},
    };
    return d;
  }();
  return t;
}

// The banner of a later start has no buttons, and no empty strip where they would be.
const DLGTEMPLATE& BannerTemplate() {
  static const DLGTEMPLATE t = [] {
    constexpr SHORT kButtonStrip = 16;  // whole lines of text, so no rounding moves the rest
    DLGTEMPLATE d = AboutTemplate();
    d.cy = static_cast<SHORT>(d.cy - kButtonStrip);
    // Positions count from the bottom edge, so cutting the strip off means moving the rest down:
    // the height goes from 150 to 134, the icon from 118 to 102, the picture from 28 to 12. The
    // buttons stay in the list at their old place and are hidden in WM_INITDLG.
    for (DLGITEM& it : d.items)
      if (it.cls != WC_BUTTON) it.y = static_cast<SHORT>(it.y - kButtonStrip);
    return d;
  }();
  return t;
}

const DLGTEMPLATE& WelcomeTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_WELCOME;
    d.title = "Welcome";
    d.cx = 232;
    d.cy = 176;
    d.items = {
        {WC_STATIC, "#1", 0, 10, 144, 24, 24, WS_VISIBLE | SS_ICON},
        {WC_STATIC, "Varnek " VARNEK_VERSION, ID_ABOUT_VERSION, 42, 154, 180, 12, kLabel},
        {WC_STATIC, "Sound sample editor and converter", ID_ABOUT_SUBTITLE, 42, 144, 180, 10, kLabel},
        {WC_STATIC, "Highlights", ID_WELCOME_HIGHLIGHTS, 10, 26, 212, 112, kGroupBox},
    };
    static const char* const kLines[] = {
        "Convenient user interface",          "Read and write popular formats",
        "Tools to manipulate raw data",        "Play data through MMPM (if installed)",
        "Record samples (if MMPM is installed)", "Integrated full feature editor",
        "Drag and Drop capability",            "REXX command script support"};
    // One text per line going down, 11 units apart: the first at 114, the last at 114 - 7 * 11 =
    // 37, inside the group box that spans 26 to 138. The ids run on from ID_WELCOME_LINE_FIRST, so
    // eight in a row must be free.
    for (int i = 0; i < 8; ++i)
      d.items.push_back({WC_STATIC, kLines[i], ID_WELCOME_LINE_FIRST + i, 20,
                         static_cast<SHORT>(114 - i * 11), 196, 10, kLabel});
    d.items.push_back({WC_BUTTON, "~Cancel", ID_ABOUT_CANCEL, 172, 6, 52, 14,
                       kPush | BS_DEFAULT});
    return d;
  }();
  return t;
}

void ShowHelp() {
  if (!WinDisplayHelp(HELP_ABOUT)) WinAlarm();
}

MRESULT EXPENTRY ABOUTDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      const auto* p = static_cast<const AboutParams*>(PVOIDFROMMP(mp2));
      // A dialog loaded without parameters keeps its buttons.
      bool show = !p || p->withButtons;
      // The Welcome box has no Help button, hence the test of the handle.
      if (HWND help = WinWindowFromID(hwnd, ID_ABOUT_HELP)) WinShowWindow(help, show);
      WinShowWindow(WinWindowFromID(hwnd, ID_ABOUT_CANCEL), show);
      return 0;
    }
    case WM_HELP:
      ShowHelp();
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_ABOUT_HELP:
          ShowHelp();
          return 0;
        case ID_ABOUT_CANCEL:
        case DID_CANCEL:
          WinDestroyWindow(hwnd);
          return 0;
      }
      return 0;
    case WM_CLOSE:
      WinDestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // The placement is taken here because the window still exists. The handle is cleared only if
      // it is this window's, so a box that failed to become the recorded one does not wipe
      // another's entry.
      StorePlacement(hwnd, settings::PL_ABOUT);
      if (Windows().about == hwnd) Windows().about = 0;
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void OpenBox(HWND owner, const DLGTEMPLATE& t, bool withButtons) {
  // A handle whose window is gone does not count as open, so a new box can replace it.
  if (Windows().about && WinIsWindow(Windows().about)) return;
  g_params.withButtons = withButtons;
  HWND box = WinLoadDlg(HWND_DESKTOP, owner ? owner : HWND_DESKTOP, ABOUTDLGPROC, t, &g_params);
  if (!box) return;
  Windows().about = box;
  static HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, PTR_PROGRAM);
  WinSetIcon(box, icon);
  MoveToPlacement(box, settings::PL_ABOUT, false);
}

}  // namespace

void OpenAbout(HWND owner, bool withButtons) {
  OpenBox(owner, withButtons ? AboutTemplate() : BannerTemplate(), withButtons);
}

void OpenWelcome(HWND owner) {
  // OpenBox makes the same test, but it has to come before MarkWelcomed too: a request dropped
  // because a box is open must not mark the program as welcomed.
  if (Windows().about && WinIsWindow(Windows().about)) return;
  settings::Global().MarkWelcomed();
  OpenBox(owner, WelcomeTemplate(), true);
}

void DestroyAbout() {
  if (HWND box = Windows().about) {
    // Cleared before the window is destroyed, so WM_DESTROY finds the entry already empty and
    // leaves it alone.
    Windows().about = 0;
    if (WinIsWindow(box)) WinDestroyWindow(box);
  }
}

}  // namespace shell
