/*
 * Ties each page's tab, help panel, layout and procedure together in one table, and holds the
 * handling the pages share. The notebook builds its pages from the table; the page procedures move
 * their flags through the box helpers and end in PageDefault.
 */
#include "settings/win/pages.h"

#include "settings/settings.h"

namespace settings::win {

using namespace pm;
using namespace ids;

const PageKind* PageKinds() {
  static const PageKind kinds[kPageCount] = {
      {DLG_PROP_AUDIO, "Audio", "Set Audio Parameters", HELP_PROP_AUDIO, AudioPageTemplate, AUDIOPAGEPROC},
      {DLG_PROP_MEMORY, "Memory", "Set Memory Parameters", HELP_PROP_MEMORY, MemoryPageTemplate,
       MEMORYPAGEPROC},
      {DLG_PROP_MISC, "Misc", "Set Miscellaneous Parameters", HELP_PROP_MISC, MiscPageTemplate, MISCPAGEPROC},
      {DLG_PROP_REXX, "Rexx", "Set REXX Parameters", HELP_PROP_REXX, RexxPageTemplate, REXXPAGEPROC},
      {DLG_PROP_STARTUP, "Startup", "Set Startup Parameters", HELP_PROP_STARTUP, StartupPageTemplate,
       STARTUPPAGEPROC},
  };
  return kinds;
}

void LoadFlagBox(HWND page, const FlagBox& box) {
  WinCheckButton(page, box.control, Global().TestFlag(box.flag));
}

void StoreFlagBox(HWND page, const FlagBox& box) {
  // Only state 1 counts as set; clear and grey both store 0.
  Global().SetFlag(box.flag, WinQueryButtonCheckstate(page, box.control) == 1 ? 1 : 0);
}

MRESULT PageDefault(HWND page, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The owner is the notebook dialog, not the notebook control, because BuildPages loads each page
  // with the dialog as owner.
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
