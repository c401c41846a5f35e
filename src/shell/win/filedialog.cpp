/*
 * Runs the Open and Save dialogs from one template and one window procedure; the kind decides
 * titles, settings and the request sent. OpenFileDialog creates a FileDialog and hands it to the
 * window. Notifications from the controls change its FileBrowser, and Sync then copies the
 * browser's state back into the controls. OK sends path and format type to the main window, and
 * UM_REFRESH later makes the buttons ready for another request. The window has to be destroyed
 * before its FileDialog is freed, because WM_DESTROY still reads it.
 */
#include "shell/win/filedialog.h"

#include <memory>

#include "os/path.h"
#include "settings/settings.h"
#include "shell/filebrowser.h"
#include "process/process.h"
#include "shell/winbase/busypointer.h"
#include "shell/winbase/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/winbase/placement.h"
#include "shell/winbase/styles.h"

namespace shell {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

struct FileDialog {
  int kind = FILE_DIALOG_OPEN;
  FileBrowser browser;
  FileBrowser::Config config;
  bool updating = false;       // texts and lists being set by the dialog itself
  bool skipNextNameChange = false;  // the entry text follows a list choice
  std::string chosenEntry;
  std::string requestPath;     // stays valid while the main window reads it
};

// Owns the state of each dialog, indexed by kind, so the two kind constants must be 0 and 1. The
// window itself holds just a bare pointer in QWL_USER.
std::unique_ptr<FileDialog> g_dialogs[2];
// Takes the place of formats::AbortLoad when set; like there, a result other than 0 brings up the
// message box in PressAbort.
std::function<int()> g_aborter;

// Returns the slot itself, so callers can assign to it. A kind other than Save gets the Open slot,
// which is why the public functions check the kind first.
HWND& Holder(int kind) { return kind == FILE_DIALOG_SAVE ? Windows().saveDialog : Windows().openDialog; }

bool IsOpenKind(const FileDialog& d) { return d.kind == FILE_DIALOG_OPEN; }

std::uint32_t DismissFlag(const FileDialog& d) {
  return IsOpenKind(d) ? settings::SF_AUTO_DISMISS_OPEN : settings::SF_AUTO_DISMISS_SAVE;
}

std::vector<std::string> HistoryOf(int kind) {
  // A local copy of the settings: the list below refers into it, so it has to live until the loop
  // is done.
  const settings::Values s = settings::Global().Snapshot();
  const auto& list = kind == FILE_DIALOG_SAVE ? s.saveHistory : s.openHistory;
  std::vector<std::string> v;
  for (const auto& t : list) v.push_back(settings::TextOf(t));
  return v;
}

const DLGTEMPLATE& Template() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_FILE;
    d.title = "";
    d.cx = 320;
    d.cy = 214;
    d.flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MINBUTTON;
    d.items = {
        {WC_STATIC, "Full Filename:", 0, 8, 200, 120, 9, kLabel},
        {WC_COMBOBOX, "", ID_FILE_FULLNAME, 8, 186, 304, 13, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN},
        {WC_STATIC, "File Mask:", 0, 8, 173, 100, 9, kLabel},
        {WC_COMBOBOX, "", ID_FILE_MASK, 8, 159, 100, 13, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN},
        {WC_STATIC, "Format:", 0, 116, 173, 100, 9, kLabel},
        {WC_COMBOBOX, "", ID_FILE_FORMAT, 116, 159, 196, 13, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
        {WC_STATIC, "Drive:", 0, 8, 146, 100, 9, kLabel},
        // As wide as the Directory list below it, so a place such as "Home (/home/name/)"
        // is not cut off.
        {WC_COMBOBOX, "", ID_FILE_DRIVE, 8, 132, 120, 13, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
        {WC_STATIC, "", ID_FILE_DIRTEXT, 136, 132, 176, 13, kLabel},
        {WC_STATIC, "Directory:", 0, 8, 119, 100, 9, kLabel},
        {WC_LISTBOX, "", ID_FILE_DIRS, 8, 30, 120, 88, WS_VISIBLE | WS_TABSTOP | LS_HORZSCROLL},
        {WC_STATIC, "File:", 0, 136, 119, 100, 9, kLabel},
        {WC_LISTBOX, "", ID_FILE_FILES, 136, 30, 176, 88, WS_VISIBLE | WS_TABSTOP | LS_HORZSCROLL},
        {WC_BUTTON, "Auto Dismiss", ID_FILE_AUTODISMISS, 8, 8, 80, 12,
         kCheckTab},
        {WC_BUTTON, "~OK", ID_FILE_OK, 96, 6, 50, 14,
         kPushFirst | BS_DEFAULT},
        {WC_BUTTON, "~Abort", ID_FILE_ABORT, 150, 6, 50, 14, kPush},
        {WC_BUTTON, "~Refresh", ID_FILE_REFRESH, 204, 6, 52, 14, kPush},
        {WC_BUTTON, "~Help", ID_FILE_HELP, 260, 6, 52, 14, kPush},
    };
    return d;
  }();
  return t;
}

// Serves list boxes and the lists of combo boxes alike. Drawing is off during the refill, so the
// list is repainted once and not for each item.
void FillList(HWND dlg, ULONG id, const std::vector<std::string>& items) {
  HWND list = WinWindowFromID(dlg, id);
  if (!list) return;
  WinEnableWindowUpdate(list, 0);
  WinDeleteAllLboxItems(list);
  for (const auto& s : items) WinInsertLboxItem(list, LIT_END, s);
  WinEnableWindowUpdate(list, 1);
}

// Leaves a field alone when it already shows the text, so a field the user is typing in is not
// written over with its own contents.
void SetTextIfChanged(HWND dlg, ULONG id, const std::string& text) {
  if (WinQueryDlgItemText(dlg, id) != text) WinSetDlgItemText(dlg, id, text);
}

// Bits that can be combined; SYNC_ALL is 1 + 2 + 4 + 8 = 15. SYNC_LISTS covers the selected place,
// the directory text and the mask as well as the two lists.
enum SyncParts { SYNC_LISTS = 1, SYNC_NAME = 2, SYNC_HISTORY = 4, SYNC_PLACES = 8, SYNC_ALL = 15 };

// Shows what the browser holds. The dialog's own changes raise notifications that it
// ignores while `updating` is set.
void Sync(HWND dlg, FileDialog& d, int parts) {
  d.updating = true;
  const FileBrowser& b = d.browser;
  if (parts & SYNC_PLACES) {
    std::vector<std::string> labels;
    for (const auto& p : b.places()) labels.push_back(p.label);
    FillList(dlg, ID_FILE_DRIVE, labels);
  }
  // Comes after the refill above, which drops the old selection. A negative index means no place
  // matches, and the selection stays as it is.
  if (parts & (SYNC_PLACES | SYNC_LISTS)) {
    HWND places = WinWindowFromID(dlg, ID_FILE_DRIVE);
    if (b.placeIndex() >= 0 && WinQueryLboxSelectedItem(places) != b.placeIndex())
      WinSelectLboxItem(places, b.placeIndex(), 1);
  }
  if (parts & SYNC_LISTS) {
    FillList(dlg, ID_FILE_DIRS, b.directories());
    FillList(dlg, ID_FILE_FILES, b.files());
    WinSetDlgItemText(dlg, ID_FILE_DIRTEXT, b.directoryText());
    SetTextIfChanged(dlg, ID_FILE_MASK, b.maskText());
  }
  if (parts & SYNC_HISTORY) {
    // Refilling the combo box may disturb its entry field, so the text is saved and put back.
    // SYNC_NAME comes afterwards and has the last word when both are asked for.
    std::string keep = WinQueryDlgItemText(dlg, ID_FILE_FULLNAME);
    FillList(dlg, ID_FILE_FULLNAME, b.historyList());
    SetTextIfChanged(dlg, ID_FILE_FULLNAME, keep);
  }
  if (parts & SYNC_NAME) SetTextIfChanged(dlg, ID_FILE_FULLNAME, b.fullNameText());
  d.updating = false;
}

// Puts the buttons into their idle state, OK on and Abort off. The check box is read from the
// settings again, so a tick not yet confirmed with OK is lost here.
void RefreshControls(HWND dlg, FileDialog& d) {
  ShowCurrentPointer();
  WinEnableControl(dlg, ID_FILE_ABORT, 0);
  WinEnableControl(dlg, ID_FILE_OK, 1);
  WinCheckButton(dlg, ID_FILE_AUTODISMISS, settings::Global().TestFlag(DismissFlag(d)));
}

// History and places are fetched again before the browser rereads the folder, so entries added
// since the dialog opened show up too.
void BrowserRefresh(HWND dlg, FileDialog& d) {
  d.browser.SetHistory(HistoryOf(d.kind));
  d.browser.Refresh(SystemPlaces());
  Sync(dlg, d, SYNC_ALL);
}

void ShowHelp(const FileDialog& d) {
  if (!WinDisplayHelp(IsOpenKind(d) ? HELP_OPEN_DIALOG : HELP_SAVE_DIALOG)) WinAlarm();
}

// Reached from the OK button and from a double click or Enter in the file list, so the test for a
// disabled OK is needed here as well.
void PressOk(HWND dlg, FileDialog& d) {
  if (!WinIsControlEnabled(dlg, ID_FILE_OK)) return;  // its request is still running
  // A folder is browsed into, as in every desktop file dialog; it is never loaded or
  // saved over.
  if (d.browser.EnterTypedDirectory()) {
    Sync(dlg, d, SYNC_LISTS | SYNC_NAME | SYNC_PLACES);
    return;
  }
  // A nonzero answer means the sample is in use; the dialog stays open with its buttons unchanged,
  // and the user can press OK again later.
  if (process::Lock().Query(process::SampleLock::kShowInUse, IsOpenKind(d) ? "Open" : "Save")) {
    WinAlarm();
    return;
  }
  // The check box is saved only at this point; closing the dialog without a request leaves the
  // setting as it was.
  settings::Global().SetFlag(DismissFlag(d), WinQueryButtonCheckstate(dlg, ID_FILE_AUTODISMISS) == 1);
  // The buttons change before the request is sent, because WinSendMsg returns only after the main
  // window has handled it. Changed afterwards, they could overwrite a state set by a UM_REFRESH
  // that arrived in between.
  if (IsOpenKind(d)) WinEnableControl(dlg, ID_FILE_ABORT, 1);
  WinEnableControl(dlg, ID_FILE_OK, 0);
  d.requestPath = d.browser.RequestPath();
  int type = d.browser.RequestType();
  // The last step on purpose: the main window runs inside this call, and nothing here uses the
  // dialog or its state afterwards.
  WinSendMsg(MainFrame(), IsOpenKind(d) ? UM_LOAD_FILE : UM_SAVE_FILE, MPFROMP(d.requestPath.c_str()),
             MPFROMLONG(type));
}

// Stops the main window's load, the one OK started; it ends as an aborted load does and
// reports that to the main window.
void PressAbort(HWND dlg) {
  int r = g_aborter ? g_aborter() : formats::AbortLoad(MainLoadRequest());
  if (r != 0)
    WinMessageBox(MainFrame(), "A file is currently not being saved.", "Abort File Save",
                  MB_OK | MB_ERROR | MB_MOVEABLE);
  // Done whatever the result was, so a new request can be started at once.
  WinEnableControl(dlg, ID_FILE_ABORT, 0);
  WinEnableControl(dlg, ID_FILE_OK, 1);
}

// Handles what the user does in the controls. Notifications caused by Sync or Create arrive with
// `updating` set and are dropped; without that, each refill would feed the browser its own output.
void OnControl(HWND dlg, FileDialog& d, int id, USHORT code) {
  FileBrowser& b = d.browser;
  switch (id) {
    case ID_FILE_FULLNAME: {
      if (d.updating) return;
      HWND combo = WinWindowFromID(dlg, id);
      if (code == CBN_LBSELECT) {
        LONG sel = WinQueryLboxSelectedItem(combo);
        if (sel == LIT_NONE) return;
        std::string entry = WinQueryLboxItemText(combo, sel);
        // The entry text follows the list choice; that change is not typing.
        d.skipNextNameChange = true;
        d.chosenEntry = entry;
        b.FullNameChanged(entry, true);
        Sync(dlg, d, SYNC_LISTS);
      } else if (code == CBN_EFCHANGE) {
        std::string text = WinQueryDlgItemText(dlg, id);
        // Choosing "/a/b.wav" in the list stores that text, and the change notification that
        // follows with the same text is skipped. If the text differs, say "/a/b.wa", it counts as
        // typing. The mark is cleared either way, so it covers one notification.
        bool followsChoice = d.skipNextNameChange && text == d.chosenEntry;
        d.skipNextNameChange = false;
        if (followsChoice) return;
        b.FullNameChanged(text, false);
        // Only the lists follow what is typed; the name is left out so the field does not change
        // under the user's hands.
        Sync(dlg, d, SYNC_LISTS);
      }
      return;
    }
    case ID_FILE_DRIVE:
      if (d.updating || code != CBN_LBSELECT) return;
      b.PlaceChosen(WinQueryLboxSelectedItem(WinWindowFromID(dlg, id)));
      Sync(dlg, d, SYNC_LISTS);
      return;
    case ID_FILE_FORMAT:
      if (d.updating || code != CBN_LBSELECT) return;
      b.FormatChosen(WinQueryDlgItemText(dlg, id));
      return;
    case ID_FILE_MASK: {
      if (d.updating) return;
      std::string text;
      HWND combo = WinWindowFromID(dlg, id);
      if (code == CBN_LBSELECT) {
        LONG sel = WinQueryLboxSelectedItem(combo);
        if (sel == LIT_NONE) return;
        text = WinQueryLboxItemText(combo, sel);
      } else if (code == CBN_EFCHANGE) {
        text = WinQueryDlgItemText(dlg, id);
      } else {
        return;
      }
      b.MaskChanged(text);
      Sync(dlg, d, SYNC_LISTS);
      return;
    }
    case ID_FILE_DIRS:
      if (d.updating || code != LN_ENTER) return;
      if (LONG sel = WinQueryLboxSelectedItem(WinWindowFromID(dlg, id)); sel != LIT_NONE) {
        b.DirectoryActivated(WinQueryLboxItemText(WinWindowFromID(dlg, id), sel));
        // Entering a directory can alter the full name and the matching place as well as the
        // lists, so all three are shown again.
        Sync(dlg, d, SYNC_LISTS | SYNC_NAME | SYNC_PLACES);
      }
      return;
    case ID_FILE_FILES: {
      if (d.updating) return;
      HWND list = WinWindowFromID(dlg, id);
      LONG sel = WinQueryLboxSelectedItem(list);
      if (code == LN_SELECT && sel != LIT_NONE) {
        b.FileSelected(WinQueryLboxItemText(list, sel));
        Sync(dlg, d, SYNC_NAME);
      } else if (code == LN_ENTER && sel != LIT_NONE) {
        // The file is selected again before OK, so the request is for the file that was activated.
        b.FileSelected(WinQueryLboxItemText(list, sel));
        Sync(dlg, d, SYNC_NAME);
        PressOk(dlg, d);
      }
      return;
    }
  }
}

void Create(HWND dlg, FileDialog& d) {
  bool open = IsOpenKind(d);
  // Paired with the button-up command sent in WM_DESTROY, so the main window's button stays down
  // as long as the dialog exists.
  WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(open ? CMD_OPEN_BUTTON_DOWN : CMD_SAVE_BUTTON_DOWN), 0);
  if (!open) WinShowWindow(WinWindowFromID(dlg, ID_FILE_ABORT), 0);
  RefreshControls(dlg, d);

  // The browser has not been created yet, so notifications from filling these controls must not
  // reach it. The first Sync below shows its state once it exists.
  d.updating = true;
  WinSetDlgItemText(dlg, ID_FILE_OK, open ? "~Load" : "~Save");
  WinSetWindowText(dlg, open ? "Open File" : "Save File");
  WinSetEntryTextLimit(WinWindowFromID(dlg, ID_FILE_FULLNAME), 260);
  FillList(dlg, ID_FILE_MASK, d.config.masks);
  WinSelectLboxItem(WinWindowFromID(dlg, ID_FILE_MASK), 0, 1);
  std::vector<std::string> names;
  for (const auto& f : d.config.formats) names.push_back(f.name);
  FillList(dlg, ID_FILE_FORMAT, names);
  WinSelectLboxItem(WinWindowFromID(dlg, ID_FILE_FORMAT), d.config.selectedFormat, 1);
  d.updating = false;

  d.browser.Create(d.config, SystemPlaces());
  Sync(dlg, d, SYNC_ALL);
  // The name comes up marked in the field that has the focus: typing replaces it.
  HWND name = WinWindowFromID(dlg, ID_FILE_FULLNAME);
  WinSetEntrySelection(name, 0, 0x7FFFFFFF);
  WinSetFocus(HWND_DESKTOP, name);
}

}  // namespace

MRESULT EXPENTRY FILEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Null until WM_INITDLG has stored the pointer and again after WM_DESTROY, so the cases below
  // test it before use.
  auto* d = static_cast<FileDialog*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      d = static_cast<FileDialog*>(PVOIDFROMMP(mp2));
      WinSetWindowPtr(hwnd, QWL_USER, d);
      if (d) Create(hwnd, *d);
      return 0;
    case UM_REFRESH:
      if (!d) return 0;
      RefreshControls(hwnd, *d);
      // The Open dialog also rereads its folder and history; the Save dialog only gets its buttons
      // back.
      if (IsOpenKind(*d)) BrowserRefresh(hwnd, *d);
      return 0;
    case WM_CONTROL:
      if (d) OnControl(hwnd, *d, SHORT1FROMMP(mp1), static_cast<USHORT>(SHORT2FROMMP(mp1)));
      return 0;
    case WM_HELP:
      if (d) ShowHelp(*d);
      return 0;
    case WM_COMMAND:
      if (!d) return 0;
      switch (static_cast<ULONG>(SHORT1FROMMP(mp1))) {
        case ID_FILE_OK: PressOk(hwnd, *d); return 0;
        case ID_FILE_ABORT:
          if (IsOpenKind(*d)) PressAbort(hwnd);
          return 0;
        case ID_FILE_REFRESH: BrowserRefresh(hwnd, *d); return 0;
        case ID_FILE_HELP:
        case CMD_HELP: ShowHelp(*d); return 0;
        // This frees *d, so the procedure has to return without touching it again. The same holds
        // for WM_CLOSE below.
        case DID_CANCEL: DestroyFileDialog(d->kind); return 0;
      }
      return 0;
    case WM_MOUSEMOVE:
      ShowCurrentPointer();
      break;
    case WM_CLOSE:
      if (d) DestroyFileDialog(d->kind);
      else WinDestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (d) {
        // Placement and button state are handled while window and FileDialog both still exist;
        // DestroyFileDialog frees the state only after this message.
        StorePlacement(hwnd, d->kind == FILE_DIALOG_SAVE ? settings::PL_SAVE : settings::PL_OPEN);
        WinSendMsg(MainFrame(), WM_COMMAND,
                   MPFROMSHORT(IsOpenKind(*d) ? CMD_OPEN_BUTTON_UP : CMD_SAVE_BUTTON_UP), 0);
        if (Holder(d->kind) == hwnd) Holder(d->kind) = 0;
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      }
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void OpenFileDialog(int kind, HWND owner, const std::string& dir, const std::string& name) {
  if (kind != FILE_DIALOG_OPEN && kind != FILE_DIALOG_SAVE) return;
  // An open dialog of this kind is left as it is, and the new directory and name are ignored.
  if (Holder(kind) && WinIsWindow(Holder(kind))) return;
  auto d = std::make_unique<FileDialog>();
  d->kind = kind;
  d->config.formats = kind == FILE_DIALOG_OPEN ? OpenFormats() : SaveFormats();
  d->config.masks = FileMasks();
  d->config.history = HistoryOf(kind);
  // Nothing is put between the two parts, so the directory must bring its own final slash: "/a/"
  // and "b.wav" give "/a/b.wav".
  d->config.fullName = dir + name;
  d->config.selectedFormat = 0;
  FileDialog* raw = d.get();
  // Stored before the load, since WM_INITDLG arrives during WinLoadDlg and already works on this
  // state. If the load fails, it is released again.
  g_dialogs[kind] = std::move(d);
  HWND dlg = WinLoadDlg(HWND_DESKTOP, owner ? owner : MainFrame(), FILEDLGPROC, Template(), raw);
  if (!dlg) {
    g_dialogs[kind].reset();
    return;
  }
  // Set only once the load has succeeded, so FileDialogWindow does not return this window while
  // Create is running.
  Holder(kind) = dlg;
  // Loaded once, at the first dialog of either kind; the order has to match the kind, which picks
  // the icon.
  static HPOINTER icons[2] = {WinLoadPointer(HWND_DESKTOP, 0, PTR_OPEN),
                              WinLoadPointer(HWND_DESKTOP, 0, PTR_SAVE)};
  WinSetIcon(dlg, icons[kind]);
  MoveToPlacement(dlg, kind == FILE_DIALOG_SAVE ? settings::PL_SAVE : settings::PL_OPEN, true);
}

void DestroyFileDialog(int kind) {
  if (kind != FILE_DIALOG_OPEN && kind != FILE_DIALOG_SAVE) return;
  HWND dlg = Holder(kind);
  // The window goes first, because its WM_DESTROY still reads the state freed below. A handle
  // whose window is already gone skips this step, and slot and state are cleared all the same.
  if (dlg && WinIsWindow(dlg)) WinDestroyWindow(dlg);
  Holder(kind) = 0;
  g_dialogs[kind].reset();
}

HWND FileDialogWindow(int kind) {
  if (kind != FILE_DIALOG_OPEN && kind != FILE_DIALOG_SAVE) return 0;
  return Holder(kind);
}

void SetLoadAborter(std::function<int()> abort) { g_aborter = std::move(abort); }

}  // namespace shell
