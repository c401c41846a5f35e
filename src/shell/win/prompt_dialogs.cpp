/*
 * Runs the two modal prompts a load or save can raise: one for sampling rate, channels and byte
 * order, one for byte order alone. The caller's prompt record goes in as the dialog's creation
 * parameter, is kept in the window's QWL_USER pointer, and is written by each control as the user
 * works, so it must outlive the dialog. Edits stay in the record after Cancel; only a result of 1
 * says they were accepted. PromptDialogs wraps such dialog functions so that they can be called
 * from a working thread.
 */
#include "settings/settings.h"
#include "shell/prompts.h"
#include "shell/win/dialogs.h"
#include "shell/winbase/placement.h"
#include "shell/winbase/styles.h"

namespace shell {

using namespace pm;
using namespace shell::styles;
using namespace ids;
using formats::RatePrompt;
using formats::SwapPrompt;

namespace {

// The prompts stand alone on the desktop, so they carry the program's icon.
void ShowProgramIcon(HWND dlg) {
  // Loaded once and shared by both dialogs, so no dialog may destroy it. A failed load is not
  // tried again; the dialogs then go without an icon.
  static HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, PTR_PROGRAM);
  if (icon) WinSetIcon(dlg, icon);
}

// An id of 0 means that no button is to be checked.
void Check(HWND dlg, int id) {
  if (id) WinCheckButton(dlg, static_cast<ULONG>(id), 1);
}

// A click on a byte-order button sets the order (0 little, 1 big).
void OrderClicked(int id, std::int32_t& byteOrder) {
  // Other ids leave the order as it is, so callers can pass on the id of whatever button was
  // clicked.
  if (id == ID_ORDER_LITTLE) byteOrder = 0;
  else if (id == ID_ORDER_BIG) byteOrder = 1;
}

// The asking thread (a load or a save) waits while the dialog runs on the window thread.
// Nobody answers headless, nor once the exit path no longer waits for the window thread.
template <class Prompt>
std::function<int(Prompt&)> OnWindowThread(std::function<int(Prompt&)> dialog) {
  // An empty function must stay an empty hook: wrapped in the lambda it would look usable and
  // throw when called.
  if (!dialog) return nullptr;
  return [dialog = std::move(dialog)](Prompt& p) {
    if (IsHeadless()) return 0;
    // Stays 0, the same as Cancel, if the call comes back without having run the dialog.
    int r = 0;
    WinRunOnWindowThread([&] { r = dialog(p); });
    return r;
  };
}

// OK dismisses with 1 when okAllowed (Enter reaches OK through the default button even
// while it is disabled); Cancel and Esc with 0.
MRESULT PromptCommand(HWND dlg, MPARAM mp1, bool okAllowed) {
  switch (SHORT1FROMMP(mp1)) {
    case ID_PROMPT_OK:
      if (okAllowed) WinDismissDlg(dlg, 1);
      break;
    case ID_PROMPT_CANCEL:
    case DID_CANCEL:
      WinDismissDlg(dlg, 0);
      break;
  }
  // Commands end here and do not go on to WinDefDlgProc, so an unknown id leaves the dialog open.
  return 0;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid.
// Positions count from the bottom left: the buttons at y 6 are the lowest row, and the text at y
// 100 with height 30 ends at 130, just under the dialog's height of 136.
const DLGTEMPLATE& RateDialogTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_SAMPLING_RATE;
    d.title = "Sampling Rate";
    d.cx = 224;
    d.cy = 136;
    d.items = {
        {WC_STATIC, "", ID_PROMPT_TEXT, 8, 100, 208, 30, kLabelWrapped},
        {WC_STATIC, "Sampling Rate:", ID_RATE_LABEL, 8, 84, 64, 12, kLabel},
        {WC_ENTRYFIELD, "0", ID_RATE_ENTRY, 74, 84, 64, 12, kEntry},
        {WC_STATIC, "Channels", ID_CHANNELS_GROUP, 8, 26, 84, 52, kGroupBox},
        {WC_BUTTON, "1", ID_CHANNELS_1, 16, 56, 60, 10, kRadioTabFirst},
        {WC_BUTTON, "2", ID_CHANNELS_2, 16, 44, 60, 10, kRadioTab},
        {WC_BUTTON, "4", ID_CHANNELS_4, 16, 32, 60, 10, kRadioTab},
        {WC_STATIC, "Byte Order (Endian)", ID_ORDER_GROUP, 100, 26, 116, 52, kGroupBox},
        {WC_BUTTON, "Little", ID_ORDER_LITTLE, 108, 56, 90, 10, kRadioTabFirst},
        {WC_BUTTON, "Big", ID_ORDER_BIG, 108, 44, 90, 10, kRadioTab},
        {WC_BUTTON, "~OK", ID_PROMPT_OK, 108, 6, 52, 14,
         kPushFirst | BS_DEFAULT},
        {WC_BUTTON, "~Cancel", ID_PROMPT_CANCEL, 164, 6, 52, 14, kPush},
    };
    return d;
  }();
  return t;
}

// Uses the same ids for the text, order and push buttons as the rate dialog, which lets
// OrderClicked and PromptCommand serve both.
const DLGTEMPLATE& SwapDialogTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_SAMPLING_SWAP;
    d.title = "Byte Order";
    d.cx = 224;
    d.cy = 108;
    d.items = {
        {WC_STATIC, "", ID_PROMPT_TEXT, 8, 70, 208, 32, kLabelWrapped},
        {WC_STATIC, "Byte Order (Endian)", ID_ORDER_GROUP, 8, 26, 208, 40, kGroupBox},
        {WC_BUTTON, "Little", ID_ORDER_LITTLE, 16, 44, 90, 10, kRadioTabFirst},
        {WC_BUTTON, "Big", ID_ORDER_BIG, 16, 32, 90, 10, kRadioTab},
        {WC_BUTTON, "~OK", ID_PROMPT_OK, 108, 6, 52, 14,
         kPushFirst | BS_DEFAULT},
        {WC_BUTTON, "~Cancel", ID_PROMPT_CANCEL, 164, 6, 52, 14, kPush},
    };
    return d;
  }();
  return t;
}

MRESULT EXPENTRY SAMPLINGRATEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Null until WM_INITDLG has stored the record, so the other cases must test it before use.
  auto* p = static_cast<RatePrompt*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG: {
      p = static_cast<RatePrompt*>(PVOIDFROMMP(mp2));
      WinSetWindowPtr(hwnd, QWL_USER, p);
      // Without a record nothing is filled in; later on control messages take the default path and
      // OK is refused.
      if (!p) return 0;
      ShowProgramIcon(hwnd);
      MoveToPlacement(hwnd, settings::PL_RATE, false);
      RatePromptView v = InitialRateView(*p);
      WinSetDlgItemText(hwnd, ID_PROMPT_TEXT, v.explanation);
      WinEnableControl(hwnd, ID_ORDER_LITTLE, v.orderEnabled);
      WinEnableControl(hwnd, ID_ORDER_BIG, v.orderEnabled);
      Check(hwnd, v.checkedOrder);
      Check(hwnd, v.checkedChannels);
      WinSetEntryTextLimit(WinWindowFromID(hwnd, ID_RATE_ENTRY), 10);
      WinSetDlgItemText(hwnd, ID_RATE_ENTRY, v.rateText);
      // Set after the entry is filled, so the view's state is what remains even if filling it
      // raised an EN_CHANGE.
      WinEnableControl(hwnd, ID_PROMPT_OK, v.okEnabled);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, ID_RATE_ENTRY));
      return 1;  // focus was set here
    }
    case WM_CONTROL: {
      if (!p) break;
      int id = SHORT1FROMMP(mp1);
      USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      if (id == ID_RATE_ENTRY && code == EN_CHANGE) {
        // The record follows every change of the text, so the check made on OK sees the rate as it
        // now stands in the entry.
        p->rate = RateFromText(WinQueryDlgItemText(hwnd, ID_RATE_ENTRY));
        WinEnableControl(hwnd, ID_PROMPT_OK, RateOkEnabled(p->rate));
      } else if (code == BN_CLICKED) {
        // A result of 0 means the button is not a channel button, and the click is then tried as a
        // byte-order choice. Clicking Big, for instance, leaves the channels alone and sets
        // byteOrder to 1.
        if (int ch = ChannelsForButton(id)) p->channels = static_cast<std::int16_t>(ch);
        else OrderClicked(id, p->byteOrder);
      }
      return 0;
    }
    case WM_COMMAND:
      return PromptCommand(hwnd, mp1, p && RateOkEnabled(p->rate));
    case WM_DESTROY:
      // Stored here rather than on OK, so the position is remembered however the dialog was
      // closed.
      StorePlacement(hwnd, settings::PL_RATE);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY SAMPLINGSWAPDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* p = static_cast<SwapPrompt*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG: {
      p = static_cast<SwapPrompt*>(PVOIDFROMMP(mp2));
      WinSetWindowPtr(hwnd, QWL_USER, p);
      if (!p) return 0;
      ShowProgramIcon(hwnd);
      MoveToPlacement(hwnd, settings::PL_SWAP, false);
      SwapPromptView v = InitialSwapView(*p);
      WinSetDlgItemText(hwnd, ID_PROMPT_TEXT, v.explanation);
      WinEnableControl(hwnd, ID_PROMPT_OK, 1);
      Check(hwnd, v.checkedOrder);
      // Unlike the rate dialog, this one sets no focus itself and leaves that to the dialog's
      // default.
      return 0;
    }
    case WM_CONTROL: {
      if (!p) break;
      int id = SHORT1FROMMP(mp1);
      if (static_cast<USHORT>(SHORT2FROMMP(mp1)) == BN_CLICKED) OrderClicked(id, p->byteOrder);
      return 0;
    }
    case WM_COMMAND:
      // OK needs no condition here, as there is no typed value that could be out of range.
      return PromptCommand(hwnd, mp1, true);
    case WM_DESTROY:
      StorePlacement(hwnd, settings::PL_SWAP);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// A nonzero result from PrepareRatePrompt settles the prompt without a dialog, and the caller sees
// the same 1 as after OK. Any dialog result other than 1, an error included, counts as Cancel.
int RunRateDialog(RatePrompt& p) {
  if (PrepareRatePrompt(p)) return 1;
  ULONG r = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, SAMPLINGRATEDLGPROC, RateDialogTemplate(), &p);
  return r == 1 ? 1 : 0;
}

// Preparation cannot answer this prompt, so the dialog is shown each time.
int RunSwapDialog(SwapPrompt& p) {
  PrepareSwapPrompt(p);
  ULONG r = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, SAMPLINGSWAPDLGPROC, SwapDialogTemplate(), &p);
  return r == 1 ? 1 : 0;
}

// Both functions must be fit to run on the window thread, as RunRateDialog and RunSwapDialog are;
// the hooks returned do the switch of thread. An empty argument gives an empty hook.
formats::PromptHooks PromptDialogs(std::function<int(RatePrompt&)> rate,
                                   std::function<int(SwapPrompt&)> swap) {
  return {OnWindowThread(std::move(rate)), OnWindowThread(std::move(swap))};
}

}  // namespace shell
