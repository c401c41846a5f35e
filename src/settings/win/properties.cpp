/*
 * Builds and runs the modeless notebook window that holds the settings pages. OpenProperties loads
 * the dialog, whose WM_INITDLG creates and inserts the pages, and shows it only if that succeeded.
 * Apply and Reset are then sent to the pages as UM_STORE_PAGE and UM_REFRESH, so the pages do the
 * actual storing and loading. The state is one global Notebook record, reset on creation and
 * forgotten on destruction, and the functions here use it to tell whether a notebook is open.
 */
#include "settings/win/properties.h"

#include "process/process.h"
#include "settings/settings.h"
#include "settings/win/pages.h"
#include "shell/winbase/hooks.h"
#include "shell/winbase/services.h"
#include "shell/winbase/placement.h"
#include "shell/winbase/styles.h"

namespace settings::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// A slot is either wholly empty or wholly filled, since BuildPages assigns it only after the page
// was inserted. Loops over the slots therefore test for zero or null first.
struct Page {
  const PageKind* kind = nullptr;
  HWND window = 0;
  ULONG pageId = 0;
};

struct Notebook {
  HWND dlg = 0;
  HWND book = 0;
  Page pages[kPageCount];
  // Tells OpenProperties whether WM_INITDLG managed to build all the pages, as the dialog handle
  // alone does not show it.
  bool built = false;
};

Notebook g_nb;

void SetHolder(HWND dlg) {
  shell::Windows().properties = dlg;
}

// Inserts the pages in table order; any failure stops the building.
bool BuildPages(HWND dlg, Notebook& nb) {
  nb.book = WinWindowFromID(dlg, ID_PROP_NOTEBOOK);
  if (!nb.book) return false;
  for (int i = 0; i < kPageCount; ++i) {
    const PageKind& k = *PageKinds()[i];
    // The book is the parent but the dialog is the owner: PageDefault finds the notebook dialog
    // through QW_OWNER. The last argument reaches PAGEPROC as mp2 of WM_INITDLG, and the cast only
    // fits it to the untyped parameter.
    HWND page = WinLoadDlg(nb.book, dlg, PAGEPROC, k.layout(), const_cast<PageKind*>(&k));
    if (!page) return false;
    ULONG id = WinInsertNotebookPage(nb.book, page, BKA_MAJOR | BKA_STATUSTEXTON, k.tab, k.status);
    if (id == 0) return false;
    nb.pages[i] = {&k, page, id};
  }
  return true;
}

void SendToPages(ULONG msg) {
  for (const Page& p : g_nb.pages)
    if (p.window) WinSendMsg(p.window, msg, 0, 0);
}

void Apply() {
  // While the query reports the sample in use, nothing is stored: the alarm sounds and the
  // controls keep their edits for another try.
  if (process::Lock().Query(process::SampleLock::kShowInUse, "Settings DoIt")) {
    WinAlarm();
    return;
  }
  // Sent, not posted, so the pages have finished storing before the main window hears
  // CMD_SETTINGS_APPLIED.
  SendToPages(UM_STORE_PAGE);
  WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(CMD_SETTINGS_APPLIED), 0);
  // Their "Auto Dismiss" boxes follow the settings.
  const shell::Holders& h = shell::Windows();
  if (h.openDialog) WinSendMsg(h.openDialog, UM_REFRESH, 0, 0);
  if (h.saveDialog) WinPostMsg(h.saveDialog, UM_REFRESH, 0, 0);
}

void ShowHelp() {
  // The general panel stays in use when no inserted page is on top.
  ULONG panel = HELP_PROPERTIES;
  ULONG top = WinQueryNotebookTopPage(g_nb.book);
  // The test for a nonzero id matters: a top page of 0 would otherwise match an empty slot, whose
  // kind is null.
  for (const Page& p : g_nb.pages)
    if (p.pageId != 0 && p.pageId == top) panel = p.kind->help;
  if (!WinDisplayHelp(panel)) WinAlarm();
}

void Forget(HWND dlg) {
  // A handle that is not the current notebook's changes nothing. So when WM_DESTROY has already
  // cleared the record, the second call from DestroyProperties has no effect.
  if (g_nb.dlg != dlg) return;
  g_nb = Notebook{};
  SetHolder(0);
}

}  // namespace

const DLGTEMPLATE& PropertiesTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_PROPERTIES;
    d.title = "Properties";
    d.cx = 264;
    d.cy = 184;
    d.flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MINBUTTON;
    d.items = {
        {WC_NOTEBOOK, "", ID_PROP_NOTEBOOK, 4, 24, 256, 156,
         WS_VISIBLE | WS_TABSTOP | BKS_SPIRALBIND | BKS_MAJORTABRIGHT | BKS_BACKPAGESBR},
        {WC_BUTTON, "~Apply", ID_PROP_APPLY, 6, 5, 52, 14,
         kPushFirst | BS_DEFAULT},
        {WC_BUTTON, "~Reset", ID_PROP_RESET, 62, 5, 52, 14, kPush},
        {WC_BUTTON, "~Help", ID_PROP_HELP, 118, 5, 52, 14, kPush},
    };
    return d;
  }();
  return t;
}

MRESULT EXPENTRY SETTINGSDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // Runs inside WinLoadDlg, before that call returns, so OpenProperties can test g_nb.built
      // straight afterwards.
      g_nb = Notebook{};
      g_nb.dlg = hwnd;
      g_nb.built = BuildPages(hwnd, g_nb);
      return 0;
    case WM_COMMAND:
      switch (static_cast<ULONG>(SHORT1FROMMP(mp1))) {
        case ID_PROP_APPLY: Apply(); return 0;
        case ID_PROP_RESET: SendToPages(UM_REFRESH); return 0;
        case ID_PROP_HELP: ShowHelp(); return 0;
        case CMD_TURN_PAGE: WinTurnToNotebookPage(g_nb.book, static_cast<ULONG>(LONGFROMMP(mp2))); return 0;
        // Escape, also from a page: closed once the key's handling is over.
        case DID_CANCEL: WinPostMsg(hwnd, WM_CLOSE, 0, 0); return 0;
      }
      return 0;
    case WM_HELP:
      ShowHelp();
      return 0;
    case WM_CLOSE:
      WinDestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // False for a half-built dialog, because OpenProperties clears the record before destroying
      // it; its position is then not saved.
      if (g_nb.dlg == hwnd) {
        // Must happen while the window still exists to be measured, thus here and not after
        // WinDestroyWindow.
        shell::StorePlacement(hwnd, PL_SETTINGS);
        Forget(hwnd);
      }
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

int OpenProperties(HWND owner) {
  // WinIsWindow also lets a new notebook open if the recorded handle no longer names a window.
  if (g_nb.dlg && WinIsWindow(g_nb.dlg)) return 0;
  HWND dlg = WinLoadDlg(HWND_DESKTOP, owner ? owner : MainFrame(), SETTINGSDLGPROC,
                        PropertiesTemplate(), nullptr);
  if (!dlg) return 0;
  if (!g_nb.built) {
    // Nothing half built is shown, and nothing of it is stored.
    g_nb = Notebook{};
    WinDestroyWindow(dlg);
    return 0;
  }
  SetHolder(dlg);
  // Loaded on the first opening and reused by later ones.
  static HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, PTR_PROGRAM);
  WinSetIcon(dlg, icon);
  shell::MoveToPlacement(dlg, PL_SETTINGS, true);
  return 1;
}

int OpenPropertiesAndWait() { return shell::OpenAndWait(shell::SW_PROPERTIES); }

void CloseProperties() { shell::CloseWindow(shell::SW_PROPERTIES); }

void DestroyProperties() {
  // Copied first, because WM_DESTROY resets g_nb during WinDestroyWindow. The Forget below then
  // matters only if the window was already gone and its handle was still recorded.
  HWND dlg = g_nb.dlg;
  if (dlg && WinIsWindow(dlg)) WinDestroyWindow(dlg);
  Forget(dlg);
}

int TurnToPropertiesPage(ULONG pageDialog) {
  if (!g_nb.dlg || !WinIsWindow(g_nb.dlg)) return 1;
  for (const Page& p : g_nb.pages)
    if (p.kind && p.kind->dialog == pageDialog) {
      // Page ids are given out by the notebook control at insertion, so the dialog id is
      // translated to the stored id, which travels in mp2.
      WinSendMsg(g_nb.dlg, WM_COMMAND, MPFROMSHORT(CMD_TURN_PAGE), MPFROMLONG(static_cast<LONG>(p.pageId)));
      return 0;
    }
  return 1;
}

HWND PropertiesWindow() { return g_nb.dlg; }

HWND PropertiesPage(ULONG pageDialog) {
  // Needs no check for an open notebook: after Forget the slots have null kinds and the result is
  // 0.
  for (const Page& p : g_nb.pages)
    if (p.kind && p.kind->dialog == pageDialog) return p.window;
  return 0;
}

void InstallPropertiesHooks() {
  shell::WindowHooks& h = shell::Hooks();
  h.openProperties = [](HWND owner) { OpenProperties(owner); };
  h.destroyProperties = [] { DestroyProperties(); };
}

}  // namespace settings::win
