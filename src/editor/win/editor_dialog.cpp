// The editor: dialog 90, "Edit samples".
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "editor/clipboard.h"
#include "editor/operations.h"
#include "editor/win/display.h"
#include "editor/win/editor.h"
#include "editor/zoom.h"
#include "effects/selection.h"
#include "os/thread.h"
#include "ids.h"
#include "process/process.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/winbase/busypointer.h"
#include "shell/winbase/hooks.h"
#include "shell/winbase/services.h"
#include "shell/winbase/placement.h"
#include "shell/winbase/styles.h"

namespace editor::win {
namespace {

using namespace pm;
using namespace shell::styles;
using namespace ids;

constexpr const char* kPasteText = "~Paste";
constexpr const char* kMergeText = "~Merge";

// The template is built on the first call and the same object is handed out afterwards. Sizes are
// in dialog units, and y counts upward from the bottom, so the display at y 106 sits above the
// groups and the top edge is at 252.
const DLGTEMPLATE& Template() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_EDITOR;
    d.title = "Edit samples";
    d.cx = 440;
    d.cy = 252;
    // Sizeable: the waveform and its zoom bar grow with the window.
    d.flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON;
    // The ids of the four channel buttons in a group must run in sequence, because the handlers
    // compute the channel as id minus the first id plus 1: ID_EDIT_SHOWN_1 + 2 gives channel 3.
    d.items = {
        {kEditDisplayClass, "", ID_EDIT_DISPLAY, 6, 106, 414, 140, WS_VISIBLE | WS_TABSTOP},
        {WC_SCROLLBAR, "", ID_EDIT_ZOOM, 424, 114, 10, 132, WS_VISIBLE | SBS_VERT},

        {WC_STATIC, "Channel Displayed", ID_EDIT_SHOWN_GROUP, 6, 54, 88, 48, kGroupBoxFirst},
        {WC_BUTTON, "~1", ID_EDIT_SHOWN_1, 16, 76, 32, 10, kRadioTabFirst},
        {WC_BUTTON, "~2", ID_EDIT_SHOWN_1 + 1, 54, 76, 32, 10, kRadioTab},
        {WC_BUTTON, "~3", ID_EDIT_SHOWN_1 + 2, 16, 62, 32, 10, kRadioTab},
        {WC_BUTTON, "~4", ID_EDIT_SHOWN_4, 54, 62, 32, 10, kRadioTab},

        {WC_STATIC, "Area", ID_EDIT_AREA_GROUP, 6, 4, 88, 46, kGroupBoxFirst},
        {WC_BUTTON, "Entire Sample", ID_EDIT_ENTIRE, 14, 26, 78, 10, kRadioTabFirst},
        {WC_BUTTON, "Select Part", ID_EDIT_PART, 14, 12, 78, 10, kRadioTab},

        {WC_STATIC, "Selection", ID_EDIT_SELECTION_GROUP, 98, 54, 136, 48, kGroupBoxFirst},
        {WC_STATIC, "Start", ID_EDIT_START_LABEL, 106, 76, 24, 10, kLabel},
        {WC_ENTRYFIELD, "", ID_EDIT_START, 132, 76, 94, 10, kEntry},
        {WC_STATIC, "End", ID_EDIT_END_LABEL, 106, 62, 24, 10, kLabel},
        {WC_ENTRYFIELD, "", ID_EDIT_END, 132, 62, 94, 10, kEntry},

        {WC_STATIC, "Manipulate", ID_EDIT_MANIPULATE_GROUP, 98, 4, 136, 46, kGroupBoxFirst},
        {WC_BUTTON, "~All Channels", ID_EDIT_ALL_CHANNELS, 106, 26, 78, 10, kRadioTabFirst},
        {WC_BUTTON, "~Select Channel", ID_EDIT_SELECT_CHANNEL, 106, 12, 78, 10, kRadioTab},
        {WC_BUTTON, "1", ID_EDIT_CHANNEL_1, 184, 26, 22, 10, kRadioTabFirst},
        {WC_BUTTON, "2", ID_EDIT_CHANNEL_1 + 1, 208, 26, 22, 10, kRadioTab},
        {WC_BUTTON, "3", ID_EDIT_CHANNEL_1 + 2, 184, 12, 22, 10, kRadioTab},
        {WC_BUTTON, "4", ID_EDIT_CHANNEL_4, 208, 12, 22, 10, kRadioTab},

        {WC_STATIC, "Operation", ID_EDIT_OPERATION_GROUP, 238, 4, 196, 98, kGroupBoxFirst},
        {WC_BUTTON, "Cu~t", ID_EDIT_CUT, 246, 72, 58, 15, kPush | WS_GROUP},
        {WC_BUTTON, "~Copy", ID_EDIT_COPY, 308, 72, 58, 15, kPush},
        {WC_BUTTON, kPasteText, ID_EDIT_PASTE, 370, 72, 58, 15, kPush},
        {WC_BUTTON, "~Zero", ID_EDIT_ZERO, 246, 44, 58, 15, kPush},
        {WC_BUTTON, "~Remove", ID_EDIT_REMOVE, 308, 44, 58, 15, kPush},
        {WC_BUTTON, "Cl~ear", ID_EDIT_CLEAR, 370, 44, 58, 15, kPush},
        {WC_BUTTON, "~Undo", ID_EDIT_UNDO, 246, 12, 58, 15, kPush},
        {WC_BUTTON, "Redra~w", ID_EDIT_REDRAW, 308, 12, 58, 15, kPush | BS_DEFAULT},
        {WC_BUTTON, "~Help", ID_EDIT_HELP, 370, 12, 58, 15, kPush},
    };
    return d;
  }();
  return t;
}

// The editor's state while the dialog exists.
struct Editor {
  // Zero while no editor exists. It is set in WM_INITDLG, and code that can run without a dialog
  // tests it first.
  HWND dlg = 0;
  // Mark 1 and mark 2 side by side: the display reads them as its two-slot mark array.
  std::int32_t marks[2] = {0, 0};
  sample::SampleBuffer sample;  // the current sample at the last refresh (holds its block)
  // Counts from 1 and concerns the view alone. The channel an edit works on is kept in the effects
  // selection.
  std::int32_t channelShown = 1;
  // Frames per pixel, with zoomLow <= zoom <= zoomHigh. zoomHigh is the value at which the whole
  // sample fits the display, so it changes with the sample and with the window's width.
  std::int32_t zoom = 1, zoomLow = 1, zoomHigh = 1;
  // count covers the values of all channels together; Frames() divides it by channels, which is
  // kept at 1 or more.
  std::int32_t count = 0, channels = 1;
  bool merge = false;           // "~Paste" reads "~Merge" while Shift is held
  std::int32_t rangeFrom = 0;   // the press of a drag that selected (DN_RANGE_FROM)
  // The layout's size and the waveform's and zoom bar's places in it (pixels): what the
  // window grows beyond goes to the waveform.
  LONG baseCx = 0, baseCy = 0;
  SWP display{}, zoomBar{};
  std::string shownStart, shownEnd;  // what the fields showed when the editor wrote them
};
// Used on the window thread. It goes back to a fresh Editor when a dialog opens, fails to load or
// goes away, so nothing carries over to the next one.
Editor g_ed;

// The edit running on its worker: Copy, Cut, Paste, Merge, Zero and Remove take as long as
// the sample is, so they run as effects do, under the sample lock, and post their end.
struct EditJob {
  os::Thread worker;
  // Goes up with each start and travels in UM_EDIT_DONE, so that a late message from an earlier
  // edit does not end the current one.
  long number = 0;
  bool running = false;   // started and not finished on the window thread
  ULONG id = 0;
  // Filled in by the window thread before the worker starts and read by the worker, so it must
  // stay untouched while running is set.
  EditRequest request;
  // Fixed when the edit starts, since Shift may be released while the worker is still waiting for
  // the lock.
  bool merge = false;
  // Written by the worker; the window thread reads it after joining the worker.
  EditResult result;
};
// Kept apart from g_ed because g_ed is replaced as a whole when the dialog goes, while a worker
// must not lose its request.
EditJob g_job;

settings::Settings& S() { return settings::Global(); }
// For example, a count of 88200 in 2 channels is 44100 frames.
std::int32_t Frames() { return g_ed.channels > 0 ? g_ed.count / g_ed.channels : 0; }
std::int32_t Rate() { return g_ed.sample.format.rate; }
HWND Display() { return WinWindowFromID(g_ed.dlg, ID_EDIT_DISPLAY); }
// The message is sent, not posted, so the control has dealt with it on return and a query such as
// UM_DISPLAY_WIDTH has its answer in the result.
MRESULT ToDisplay(ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) {
  return WinSendMsg(Display(), msg, mp1, mp2);
}
void Enable(ULONG id, bool on) { WinEnableControl(g_ed.dlg, id, on ? TRUE : FALSE); }
void EnableRange(ULONG first, ULONG last, bool on) {
  for (ULONG id = first; id <= last; ++id) Enable(id, on);
}

// The texts are remembered as well as shown, because FieldFrame and the Redraw button compare
// against them to see whether the user typed something.
void WriteTimes() {
  g_ed.shownStart = TimeText(g_ed.marks[0], Rate());
  g_ed.shownEnd = TimeText(g_ed.marks[1], Rate());
  WinSetDlgItemText(g_ed.dlg, ID_EDIT_START, g_ed.shownStart);
  WinSetDlgItemText(g_ed.dlg, ID_EDIT_END, g_ed.shownEnd);
}

// The frame a field stands for: its mark while it shows what the editor wrote there (the
// text rounds to a tenth of a millisecond), the typed time once the user changed it.
std::int32_t FieldFrame(ULONG id) {
  std::string text = WinQueryDlgItemText(g_ed.dlg, id);
  bool start = id == ID_EDIT_START;
  // Parsing the text back would move the mark. At rate 44100, frame 12345 shows as 0:00.2799, and
  // 0.2799 seconds gives 12343.59, cut to frame 12343.
  if (text == (start ? g_ed.shownStart : g_ed.shownEnd)) return g_ed.marks[start ? 0 : 1];
  return static_cast<std::int32_t>(ParseTime(text, Rate()));
}

// The selection runs from the smaller mark to the larger; the marks take the ordered values.
void OrderMarks(bool limit) {
  std::int32_t a = std::min(g_ed.marks[0], g_ed.marks[1]);
  std::int32_t b = std::max(g_ed.marks[0], g_ed.marks[1]);
  // With limit, marks past the end are pulled back to it: 1200 and 300 in a sample of 1000 frames
  // become 300 and 1000.
  if (limit) {
    a = std::min(a, Frames());
    b = std::min(b, Frames());
  }
  g_ed.marks[0] = a;
  g_ed.marks[1] = b;
  // The shared selection is set here, so callers have only the display and the audio panel left to
  // update.
  effects::SetSelectionRange(a, b);
}

// The lock test of an action; false (and the alarm) while the sample is in use.
bool Free(const char* caption) {
  // This asks about the lock without taking it. The worker started by Operation takes it later and
  // so has to cope with a failed Acquire.
  if (process::Lock().Query(process::SampleLock::kShowInUse, caption)) {
    WinAlarm();
    return false;
  }
  return true;
}

// The selection changed: the lock test, then the audio panel hears of it when it uses the
// range or the channel of the selection.
void SelectionTest(const char* caption, int kind) {
  if (!Free(caption)) return;
  // Any kind other than kSelectionRange is tested against the channel setting. Callers have
  // already stored the new selection, so an early return above leaves it changed but the panel
  // untold.
  std::uint32_t flag =
      kind == kSelectionRange ? settings::SF_RANGE_SELECTION : settings::SF_CHANNEL_SELECTION;
  if (S().TestFlag(flag) && Audio().selectionChanged) Audio().selectionChanged(kind);
}

// Unlike SelectionTest, this looks at neither the lock nor the settings: kSelectionAny asks the
// panel to reload in any case.
void TellAudio() {
  if (Audio().selectionChanged) Audio().selectionChanged(kSelectionAny);
}

void RestorePointer() {
  // The main window gets a progress of 100, the value that stands for finished work.
  if (MainFrame()) WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(static_cast<int>(CMD_PROGRESS)), 100);
}

void CheckManipulate() {
  std::int32_t ch = effects::GetSelection().channel;
  // Channel 0 means all channels, and a number the sample does not have is shown the same way:
  // channel 3 with a stereo sample checks "All Channels". The selection itself is not altered
  // here.
  bool one = ch >= 1 && ch <= std::min(4, g_ed.channels);
  WinCheckButton(g_ed.dlg, one ? ID_EDIT_SELECT_CHANNEL : ID_EDIT_ALL_CHANNELS, 1);
  for (std::int32_t c = 1; c <= 4; ++c) Enable(ID_EDIT_CHANNEL_1 + c - 1, one && c <= g_ed.channels);
  if (one) WinCheckButton(g_ed.dlg, ID_EDIT_CHANNEL_1 + ch - 1, 1);
}

// ---- Refresh ------------------------------------------------------------------------------

void Refresh(bool force, const sample::SampleStore& st) {
  const effects::Selection sel = effects::GetSelection();
  g_ed.marks[0] = sel.start;
  g_ed.marks[1] = sel.end;
  // These four are starting values. The next Timer tick sets Undo from the undo copy, and Paste
  // and Clear from the clipboard.
  Enable(ID_EDIT_UNDO, false);
  Enable(ID_EDIT_HELP, true);
  Enable(ID_EDIT_PASTE, true);
  Enable(ID_EDIT_CLEAR, true);
  const sample::SampleBuffer& cur = st.current;
  if (!cur.HasData()) {
    // Taking over the empty buffer also lets go of the block of the sample shown before.
    g_ed.sample = cur;
    g_ed.count = 0;
    g_ed.channels = std::max<std::int32_t>(1, cur.format.channels);
    g_ed.marks[0] = g_ed.marks[1] = 0;
    effects::SetSelection({});
    TellAudio();
    // Paste, Clear and Help are not in this list, so they keep the enabled state set above while
    // there is no sample.
    for (ULONG id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_ZERO, ID_EDIT_REMOVE, ID_EDIT_ENTIRE,
                     ID_EDIT_PART, ID_EDIT_START, ID_EDIT_END, ID_EDIT_ALL_CHANNELS,
                     ID_EDIT_SELECT_CHANNEL, ID_EDIT_UNDO, ID_EDIT_REDRAW})
      Enable(id, false);
    EnableRange(ID_EDIT_SHOWN_1, ID_EDIT_SHOWN_4, false);
    EnableRange(ID_EDIT_CHANNEL_1, ID_EDIT_CHANNEL_4, false);
    ToDisplay(UM_DISPLAY_EMPTY);
    return;
  }
  // Comparing addresses is enough to spot a replaced sample: g_ed.sample still holds the old
  // block, so a new block cannot have the same address.
  bool newBlock = cur.data.get() != g_ed.sample.data.get();
  g_ed.sample = cur;
  // With the same block and no force, the zoom and the channel shown stay as the user left them.
  // The marks were read from the selection above, so a selection changed elsewhere still appears.
  if (!newBlock && !force) {
    WriteTimes();
    ToDisplay(UM_DISPLAY_DRAW_MARKS);
    return;
  }
  g_ed.count = cur.count;
  g_ed.channels = std::max<std::int32_t>(1, cur.format.channels);
  // A new sample starts at channel 1; a forced refresh of the same block keeps the channel if the
  // sample still has it.
  if (newBlock || g_ed.channelShown > g_ed.channels) g_ed.channelShown = 1;
  std::int32_t frames = Frames();
  // The scroll bars hold 2^31 positions: one frame a pixel at any length.
  g_ed.zoomLow = 1;
  LONG width = LONGFROMMR(ToDisplay(UM_DISPLAY_WIDTH));
  HWND zoomBar = WinWindowFromID(g_ed.dlg, ID_EDIT_ZOOM);
  if (width != 0) {
    // The + 1 makes up for the truncated division. With 100000 frames and 600 pixels, 166 would
    // cover 99600 frames, while 167 covers 100200. It also keeps the result at 1 or more for short
    // samples.
    g_ed.zoomHigh = frames / width + 1;
    WinSetScrollThumb(zoomBar, 1, g_ed.zoomHigh);
    WinSetScrollBar(zoomBar, g_ed.zoomHigh, g_ed.zoomLow, g_ed.zoomHigh);
    WinEnableWindow(zoomBar, TRUE);
  } else {
    g_ed.zoomHigh = g_ed.zoomLow;
    WinEnableWindow(zoomBar, FALSE);
  }
  g_ed.zoom = g_ed.zoomHigh;
  ToDisplay(UM_DISPLAY_CHANNEL, g_ed.channelShown);
  ToDisplay(UM_DISPLAY_ZOOM, g_ed.zoom);
  // The control reads this array in place, so a later change of g_ed.marks needs a redraw message
  // but no second UM_DISPLAY_MARKS. The array must stay at this address while the control exists.
  ToDisplay(UM_DISPLAY_MARKS, 2, MPFROMP(g_ed.marks));
  ToDisplay(UM_DISPLAY_SAMPLE, MPFROMP(&g_ed.sample));
  ToDisplay(UM_DISPLAY_BUTTON1, 0, 1);
  ToDisplay(UM_DISPLAY_BUTTON2, 0, 1);
  ToDisplay(UM_DISPLAY_VALUE, 0, 1);
  // The selection may come from a longer sample. A start past the end goes back to 0.
  if (g_ed.marks[0] > frames) g_ed.marks[0] = 0;
  // An end past the sample, or at 0 or 1, becomes the last position. A selection of 0 to 0 over
  // 1000 frames thus turns into 0 to 1000, and 200 to 5000 into 200 to 1000.
  if (g_ed.marks[1] > frames || g_ed.marks[1] <= 1) g_ed.marks[1] = frames;
  WriteTimes();
  ToDisplay(UM_DISPLAY_DRAW_MARKS);
  effects::UpdateSelection([](effects::Selection& s) {
    s.start = g_ed.marks[0];
    s.end = g_ed.marks[1];
    // A channel this sample lacks falls back to 0, all channels. CheckManipulate below reads the
    // corrected value.
    if (s.channel > g_ed.channels) s.channel = 0;
  });
  Enable(ID_EDIT_ENTIRE, true);
  Enable(ID_EDIT_PART, true);
  // The time fields stay locked until "Select Part" is clicked or a mark is set with the mouse.
  Enable(ID_EDIT_START, false);
  Enable(ID_EDIT_END, false);
  for (ULONG id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_ZERO, ID_EDIT_REMOVE}) Enable(id, true);
  bool entire = g_ed.marks[0] == 0 && g_ed.marks[1] == frames;
  WinCheckButton(g_ed.dlg, entire ? ID_EDIT_ENTIRE : ID_EDIT_PART, 1);
  for (std::int32_t c = 1; c <= 4; ++c) Enable(ID_EDIT_SHOWN_1 + c - 1, c <= g_ed.channels);
  WinCheckButton(g_ed.dlg, ID_EDIT_SHOWN_1 + g_ed.channelShown - 1, 1);
  Enable(ID_EDIT_ALL_CHANNELS, true);
  Enable(ID_EDIT_SELECT_CHANNEL, true);
  CheckManipulate();
  Enable(ID_EDIT_HELP, true);
  Enable(ID_EDIT_REDRAW, true);
  Enable(ID_EDIT_UNDO, true);
  // The panel hears of the sample last, after the selection has been fitted to it; told earlier,
  // it could reload with a range or channel from the sample before.
  TellAudio();
}

// Once a second: the clipboard decides Paste and Clear, the undo copy decides Undo, and a
// released Shift gives "~Paste" back.
void Timer() {
  bool sound = ClipboardHasSound();
  Enable(ID_EDIT_PASTE, sound);
  Enable(ID_EDIT_CLEAR, sound);
  Enable(ID_EDIT_UNDO, sample::Shared().UndoAvailable());
  // WM_CHAR does not reach the dialog when Shift is released over another window, so the key is
  // also asked for here. Bit 0x8000 means it is down.
  if (g_ed.merge && !(WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000)) {
    g_ed.merge = false;
    WinSetDlgItemText(g_ed.dlg, ID_EDIT_PASTE, kPasteText);
  }
}

void SetMerge(bool merge) {
  // Key messages call this with each press and release, so an unchanged state returns before the
  // button text is written again.
  if (merge == g_ed.merge) return;
  g_ed.merge = merge;
  WinSetDlgItemText(g_ed.dlg, ID_EDIT_PASTE, merge ? kMergeText : kPasteText);
}

// ---- Controls -----------------------------------------------------------------------------

void FieldLeft(bool start) {
  ULONG id = start ? ID_EDIT_START : ID_EDIT_END;
  // A disabled field holds no input of the user, so losing the focus must not change the
  // selection.
  if (!WinIsControlEnabled(g_ed.dlg, id)) return;
  // The field has to be read before WriteTimes puts new text into it.
  g_ed.marks[start ? 0 : 1] = FieldFrame(id);
  // A start typed behind the end swaps the two: start 900 with end 500 becomes 500 to 900, and
  // both fields are rewritten to match.
  OrderMarks(false);
  WriteTimes();
  ToDisplay(UM_DISPLAY_REDRAW);
  SelectionTest(start ? "Edit Start" : "Edit End", kSelectionRange);
}

void OnControl(ULONG id, USHORT code) {
  if (id >= ID_EDIT_SHOWN_1 && id <= ID_EDIT_SHOWN_4 && code == BN_CLICKED) {
    g_ed.channelShown = static_cast<std::int32_t>(id - ID_EDIT_SHOWN_1 + 1);
    ToDisplay(UM_DISPLAY_CHANNEL, g_ed.channelShown);
    return;
  }
  if ((id == ID_EDIT_START || id == ID_EDIT_END) && code == EN_SETFOCUS) {
    // Entering a field brings its mark to the middle of the waveform, so the user sees the place
    // being edited.
    ToDisplay(UM_DISPLAY_CENTER, g_ed.marks[id == ID_EDIT_START ? 0 : 1]);
    return;
  }
  if ((id == ID_EDIT_START || id == ID_EDIT_END) && code == EN_KILLFOCUS) {
    FieldLeft(id == ID_EDIT_START);
    return;
  }
  // Everything below reacts to button clicks; other notifications end here.
  if (code != BN_CLICKED) return;
  switch (id) {
    case ID_EDIT_ENTIRE:
      g_ed.marks[0] = 0;
      g_ed.marks[1] = Frames();
      WriteTimes();
      ToDisplay(UM_DISPLAY_REDRAW);
      Enable(ID_EDIT_START, false);
      Enable(ID_EDIT_END, false);
      effects::SetSelectionRange(0, Frames());
      SelectionTest("Edit All", kSelectionRange);
      return;
    case ID_EDIT_PART:
      Enable(ID_EDIT_START, true);
      Enable(ID_EDIT_END, true);
      // The marks keep their values, so neither the selection nor the audio panel needs an update.
      ToDisplay(UM_DISPLAY_DRAW_MARKS);
      return;
    case ID_EDIT_ALL_CHANNELS:
      EnableRange(ID_EDIT_CHANNEL_1, ID_EDIT_CHANNEL_4, false);
      // Channel 0 stands for all channels in the selection.
      effects::SetSelectionChannel(0);
      SelectionTest("Edit Manip All", kSelectionChannel);
      return;
    case ID_EDIT_SELECT_CHANNEL: {
      for (std::int32_t c = 1; c <= 4; ++c) Enable(ID_EDIT_CHANNEL_1 + c - 1, c <= g_ed.channels);
      ULONG checked = WinQueryCheckedRadio(g_ed.dlg, ID_EDIT_CHANNEL_1);
      // The query gives the id of the checked button, or 0 for none, which counts as channel 1. A
      // button 3 left checked from a four-channel sample also falls back to 1 when the sample is
      // stereo.
      std::int32_t c = checked ? static_cast<std::int32_t>(checked - ID_EDIT_CHANNEL_1 + 1) : 1;
      if (c > g_ed.channels) c = 1;
      WinCheckButton(g_ed.dlg, ID_EDIT_CHANNEL_1 + c - 1, 1);
      effects::SetSelectionChannel(c);
      SelectionTest("Edit Sel", kSelectionChannel);
      return;
    }
    default:
      break;
  }
  if (id >= ID_EDIT_CHANNEL_1 && id <= ID_EDIT_CHANNEL_4) {
    std::int32_t n = static_cast<std::int32_t>(id - ID_EDIT_CHANNEL_1 + 1);
    // A click that leaves the button unchecked, or one for a channel the sample lacks, changes
    // nothing. The id test above keeps n within 1 to 4, as the captions index needs.
    if (!WinQueryButtonCheckstate(g_ed.dlg, id) || n > g_ed.channels) return;
    effects::SetSelectionChannel(n);
    static const char* const captions[] = {"Edit Manip 1", "Edit Manip 2", "Edit Manip 3",
                                           "Edit Manip 4"};
    SelectionTest(captions[n - 1], kSelectionChannel);
  }
}

// A mark placed or picked up with the mouse (code, frame).
void OnDisplay(ULONG code, std::int32_t frame) {
  // Setting marks with the mouse means selecting a part, so the radio button and the time fields
  // follow.
  auto part = [] {
    WinCheckButton(g_ed.dlg, ID_EDIT_PART, 1);
    Enable(ID_EDIT_START, true);
    Enable(ID_EDIT_END, true);
  };
  switch (code) {
    case DN_MARK1_PLACED:
    case DN_MARK2_PLACED: {
      bool first = code == DN_MARK1_PLACED;
      part();
      // A mark may be placed beyond the other one. With marks at 100 and 500, placing mark 1 at
      // 800 gives 500 and 800 after ordering.
      g_ed.marks[first ? 0 : 1] = frame;
      OrderMarks(first);
      WriteTimes();
      ToDisplay(UM_DISPLAY_REDRAW);
      SelectionTest(first ? "Edit Set1" : "Edit Set2", kSelectionRange);
      return;
    }
    case DN_RANGE_FROM:
      // A notification carries one frame, so a dragged range arrives as two. The marks stay as
      // they are until DN_RANGE_TO brings the other end.
      g_ed.rangeFrom = frame;
      return;
    case DN_RANGE_TO:
      part();
      g_ed.marks[0] = g_ed.rangeFrom;
      g_ed.marks[1] = frame;
      OrderMarks(true);
      WriteTimes();
      ToDisplay(UM_DISPLAY_REDRAW);
      SelectionTest("Edit Select", kSelectionRange);
      return;
    case DN_ZOOMED:
      // The display reports its own zoom here, so the scroll bar follows and no UM_DISPLAY_ZOOM is
      // sent back.
      g_ed.zoom = std::max(g_ed.zoomLow, std::min(frame, g_ed.zoomHigh));
      WinSetScrollBar(WinWindowFromID(g_ed.dlg, ID_EDIT_ZOOM), g_ed.zoom, g_ed.zoomLow, g_ed.zoomHigh);
      return;
    case DN_MARK1_PICKED:
    case DN_MARK2_PICKED: {
      bool first = code == DN_MARK1_PICKED;
      part();
      // The marks are not ordered here, so each keeps its slot until the picked one is put down.
      // With 200 and 500, picking mark 2 leaves 200 and 0; ordering would make that 0 and 200, and
      // placing mark 2 at 600 would then lose the 200.
      g_ed.marks[first ? 0 : 1] = 0;
      WriteTimes();
      SelectionTest(first ? "Edit Erase1" : "Edit Erase2", kSelectionRange);
      return;
    }
    default:
      return;
  }
}

void Zoom(USHORT cmd, int pos) {
  std::int32_t z = g_ed.zoom;
  switch (cmd) {
    case SB_LINEUP: z -= 1; break;
    case SB_LINEDOWN: z += 1; break;
    case SB_PAGEUP: z /= 2; break;
    // Above 2^29 the value is left alone. At 2^29 itself, doubling gives 2^30, which still fits in
    // 32 bits.
    case SB_PAGEDOWN: z = z > (1 << 29) ? z : z * 2; break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: z = pos; break;
    default: return;
  }
  // The limits catch the steps above: a page up from 1 gives 0 and comes back to zoomLow.
  g_ed.zoom = std::max(g_ed.zoomLow, std::min(z, g_ed.zoomHigh));
  WinSetScrollBar(WinWindowFromID(g_ed.dlg, ID_EDIT_ZOOM), g_ed.zoom, g_ed.zoomLow, g_ed.zoomHigh);
  ToDisplay(UM_DISPLAY_ZOOM, g_ed.zoom);
}

// ---- Buttons ------------------------------------------------------------------------------

void AfterChange(bool changed) {
  // The views are brought up to date before the panel reloads. Copy passes false, since it leaves
  // the sample as it was.
  shell::Refresh(ids::Refresh::Update);
  RestorePointer();
  if (changed) TellAudio();
}

// The progress the main window hears (mp2 of CMD_PROGRESS), in the title while an edit runs.
void ShowEditProgress(int percent) {
  if (!g_ed.dlg) return;
  std::string title = Template().title;
  // Between the two ends the title reads, for example, "Edit samples - 42%"; 0 and 100 give the
  // plain title, as does progress heard while no edit runs.
  if (g_job.running && percent > 0 && percent < 100) title += " - " + std::to_string(percent) + "%";
  if (WinQueryWindowText(g_ed.dlg) != title) WinSetWindowText(g_ed.dlg, title);
}

// The job's end on the window thread: the selection after a paste, the views refreshed.
void FinishEdit() {
  // Both UM_EDIT_DONE and Gone can end the same job, so whichever comes second finds running
  // cleared and does nothing.
  if (!g_job.running) return;
  // The join has to come before the result is read: it guarantees that the worker's writes are
  // complete, and it frees the thread object for the next start.
  g_job.worker.Join();
  g_job.running = false;
  const ULONG id = g_job.id;
  const EditResult res = g_job.result;
  if (g_ed.dlg && id == ID_EDIT_PASTE && res.code >= 1) {
    // After a paste or merge the end mark follows the new material: a start of 1000 and a code of
    // 500 put it at 1500. A code below 1 leaves the marks alone.
    g_ed.marks[1] = res.used.start + res.code;
    effects::UpdateSelection([](effects::Selection& s) { s.end = g_ed.marks[1]; });
  }
  if (g_ed.dlg) WinSetWindowText(g_ed.dlg, Template().title);
  AfterChange(id != ID_EDIT_COPY);
}

void Operation(ULONG id) {
  if ((id == ID_EDIT_CUT || id == ID_EDIT_COPY) && !Free("Edit Cut/Copy")) return;
  if (!Free("Edit Zero/Remove/Paste")) return;
  if (g_job.running) {  // the last one has not taken the lock yet
    WinAlarm();
    return;
  }
  EditRequest r;
  r.owner = g_ed.dlg;
  // 0 is sent for all channels. If no channel button is checked the query gives 0, which max
  // raises to the first button's id, so the result is channel 1.
  r.selection.channel = WinQueryButtonCheckstate(g_ed.dlg, ID_EDIT_ALL_CHANNELS)
                            ? 0
                            : static_cast<std::int32_t>(
                                  std::max<ULONG>(WinQueryCheckedRadio(g_ed.dlg, ID_EDIT_CHANNEL_1),
                                                  ID_EDIT_CHANNEL_1) -
                                  ID_EDIT_CHANNEL_1 + 1);
  // The fields are read instead of the marks, so a time typed but not yet left with the focus
  // counts for this edit.
  r.selection.start = FieldFrame(ID_EDIT_START);
  r.selection.end = FieldFrame(ID_EDIT_END);
  g_job.id = id;
  g_job.request = r;
  // Shift is also read from the keyboard, because the dialog's own flag follows key messages and
  // can miss a Shift pressed while another window had the focus.
  g_job.merge = g_ed.merge || (WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000);
  g_job.result = {};
  const long number = ++g_job.number;
  // The worker gets its own copy of the handle and does not touch g_ed, which belongs to the
  // window thread.
  const HWND dlg = g_ed.dlg;
  g_job.running = g_job.worker.Start([number, dlg] {
    // The window thread waits for nothing here: the boxes and the progress the operation
    // shows are carried to it while this thread waits.
    EditResult res;
    // When the lock cannot be taken, the default result is still stored and posted below; without
    // that message running would stay set and block later edits.
    if (process::Lock().Acquire()) {
      const EditRequest& rq = g_job.request;
      switch (g_job.id) {
        case ID_EDIT_CUT: res = Cut(rq); break;
        case ID_EDIT_COPY: res = Copy(rq); break;
        case ID_EDIT_PASTE: res = g_job.merge ? Merge(rq) : Paste(rq); break;
        case ID_EDIT_ZERO: res = Zero(rq); break;
        case ID_EDIT_REMOVE: res = Remove(rq); break;
        default: break;
      }
      // The lock is released before the end is posted, so the refresh in FinishEdit does not find
      // the sample still in use by this edit.
      process::Lock().Release();
    }
    g_job.result = res;
    // This must be a post. A send would keep the worker waiting for the window thread, while
    // FinishEdit, run by that very message, waits for the worker to end.
    WinPostMsg(dlg, UM_EDIT_DONE, static_cast<MPARAM>(number), 0);
  });
  // If the thread did not start, running is false and no UM_EDIT_DONE will come; the alarm is the
  // one sign of it.
  if (!g_job.running) WinAlarm();
}

void OnCommand(ULONG id) {
  switch (id) {
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_EDIT_ZERO:
    case ID_EDIT_REMOVE:
      Operation(id);
      return;
    case ID_EDIT_CLEAR:
      ClearClipboard();
      RestorePointer();
      return;
    case ID_EDIT_UNDO:
      if (g_job.running) {  // the edit's result would land on the undone sample
        WinAlarm();
        return;
      }
      editor::Undo();
      AfterChange(true);
      return;
    case ID_EDIT_REDRAW:
      // Enter in a field lands here: what was typed counts first.
      if (HWND f = WinWindowFromID(g_ed.dlg, ID_EDIT_START); f && WinIsControlEnabled(g_ed.dlg, ID_EDIT_START))
        if (WinQueryWindowText(f) != g_ed.shownStart) FieldLeft(true);
      if (HWND f = WinWindowFromID(g_ed.dlg, ID_EDIT_END); f && WinIsControlEnabled(g_ed.dlg, ID_EDIT_END))
        if (WinQueryWindowText(f) != g_ed.shownEnd) FieldLeft(false);
      WinSetScrollBar(WinWindowFromID(g_ed.dlg, ID_EDIT_ZOOM), g_ed.zoom, g_ed.zoomLow, g_ed.zoomHigh);
      ToDisplay(UM_DISPLAY_ZOOM, g_ed.zoom);
      RestorePointer();
      return;
    case ID_EDIT_HELP:
      if (!WinDisplayHelp(HELP_EDITOR)) WinAlarm();
      return;
    default:
      return;
  }
}

// Shows the selection across the whole width (Ctrl+E).
void ZoomToSelection() {
  if (Frames() <= 0) return;
  LONG width = LONGFROMMR(ToDisplay(UM_DISPLAY_WIDTH));
  if (width <= 0) return;
  editor::ViewPos p = editor::ZoomToRange(g_ed.marks[0], g_ed.marks[1], Frames(), width);
  g_ed.zoom = std::max(g_ed.zoomLow, std::min(p.zoom, g_ed.zoomHigh));
  WinSetScrollBar(WinWindowFromID(g_ed.dlg, ID_EDIT_ZOOM), g_ed.zoom, g_ed.zoomLow, g_ed.zoomHigh);
  ToDisplay(UM_DISPLAY_ZOOM, g_ed.zoom);
  // The sum is taken in 64 bits: marks at 1500000000 and 1600000000 add up to more than a 32-bit
  // integer holds, though their middle, 1550000000, fits. The zoom goes first because the frame at
  // the left edge depends on it.
  ToDisplay(UM_DISPLAY_CENTER, static_cast<MPARAM>((static_cast<std::int64_t>(g_ed.marks[0]) + g_ed.marks[1]) / 2));
}

// The keys a desktop user reaches for, besides the mnemonics: the edit buttons (while they
// are enabled), the whole sample, play or stop, open and save. Keys an entry field uses for
// its text reach the field first.
bool ShortcutKey(USHORT flags, USHORT ch, USHORT vk) {
  if (flags & (KC_KEYUP | KC_ALT)) return false;
  // A shortcut for a disabled button sounds the alarm and still counts as used, so the key goes no
  // further.
  auto press = [](ULONG id) {
    if (WinIsControlEnabled(g_ed.dlg, id)) OnCommand(id);
    else WinAlarm();
    return true;
  };
  const bool ctrl = (flags & KC_CTRL) != 0;
  if (!ctrl && (flags & KC_VIRTUALKEY) && vk == VK_DELETE) return press(ID_EDIT_REMOVE);
  if (!ctrl && !(flags & KC_SHIFT) && ((flags & KC_VIRTUALKEY) && vk == VK_SPACE)) {
    if (shell::Hooks().playOrStop) shell::Hooks().playOrStop();
    return true;
  }
  if (!ctrl || !(flags & KC_CHAR)) return false;
  // Shift is not excluded for these letters, so Ctrl+Shift+V also presses Paste, and Operation
  // turns it into a merge. The mask keeps the value in the range tolower accepts.
  switch (std::tolower(ch & 0xFF)) {
    case 'z': return press(ID_EDIT_UNDO);
    case 'x': return press(ID_EDIT_CUT);
    case 'c': return press(ID_EDIT_COPY);
    case 'v': return press(ID_EDIT_PASTE);
    case 'a':
      if (!WinIsControlEnabled(g_ed.dlg, ID_EDIT_ENTIRE)) return true;
      // The button is checked and then the click handler is called directly, so the key takes the
      // same path as the mouse.
      WinCheckButton(g_ed.dlg, ID_EDIT_ENTIRE, 1);
      OnControl(ID_EDIT_ENTIRE, BN_CLICKED);
      return true;
    case 'e': ZoomToSelection(); return true;
    case 'o':
      if (MainFrame()) WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(static_cast<int>(CMD_OPEN_LOAD_DIALOG)), 0);
      return true;
    case 's':
      if (MainFrame()) WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(static_cast<int>(CMD_OPEN_SAVE_DIALOG)), 0);
      return true;
    default: return false;
  }
}

void Layout(LONG cx, LONG cy) {
  // Zero until WM_INITDLG has recorded the layout; before that there are no places to work from.
  if (!g_ed.baseCx) return;
  // Growth alone is passed on. A window smaller than the template keeps the controls at their
  // first size.
  LONG dw = std::max<LONG>(0, cx - g_ed.baseCx), dh = std::max<LONG>(0, cy - g_ed.baseCy);
  const SWP& d = g_ed.display;
  const SWP& z = g_ed.zoomBar;
  // The display takes the extra width and height, while the zoom bar moves right by dw and grows
  // by dh. Both are computed from the recorded places, so repeated resizing adds up no error.
  WinSetWindowPos(Display(), 0, d.x, d.y, d.cx + dw, d.cy + dh, SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(WinWindowFromID(g_ed.dlg, ID_EDIT_ZOOM), 0, z.x + dw, z.y, z.cx, z.cy + dh, SWP_MOVE | SWP_SIZE);
  // The widest zoom follows the width; a closer one stays.
  if (Frames() > 0) {
    LONG width = LONGFROMMR(ToDisplay(UM_DISPLAY_WIDTH));
    if (width > 0) {
      // This must be read before zoomHigh is replaced. A view that showed the whole sample goes on
      // showing it at the new width, and a closer zoom changes only if it exceeds the new limit.
      const bool whole = g_ed.zoom >= g_ed.zoomHigh;
      g_ed.zoomHigh = editor::WholeZoom(Frames(), width);
      if (whole || g_ed.zoom > g_ed.zoomHigh) g_ed.zoom = g_ed.zoomHigh;
      HWND bar = WinWindowFromID(g_ed.dlg, ID_EDIT_ZOOM);
      WinSetScrollThumb(bar, 1, g_ed.zoomHigh);
      WinSetScrollBar(bar, g_ed.zoom, g_ed.zoomLow, g_ed.zoomHigh);
      ToDisplay(UM_DISPLAY_ZOOM, g_ed.zoom);
    }
  }
}

// The dialog goes: its place is stored, the Edit button comes up, the holder forgets it.
void Gone(HWND dlg) {
  // The worker may be waiting for this thread to show a box or progress, so messages are handled
  // until it ends. A plain Join here could leave both waiting for each other.
  if (g_job.running) {
    while (g_job.worker.Running()) WinProcessPending(5);
    FinishEdit();
  }
  // The place is read from the window, so this has to happen while it still exists.
  shell::StorePlacement(dlg, settings::PL_EDIT);
  if (MainFrame()) WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(static_cast<int>(CMD_EDIT_BUTTON_UP)), 0);
  if (shell::Windows().editor == dlg) shell::Windows().editor = 0;
  if (g_ed.dlg == dlg) g_ed = Editor{};
}

// Closing by the user: refused while the sample is in use.
void Close(HWND dlg) {
  if (!Free("Edit Dismiss")) return;
  // Gone clears g_ed, so the WM_DESTROY that follows no longer matches g_ed.dlg and goes to the
  // default procedure; the cleanup is not run twice.
  Gone(dlg);
  WinDestroyWindow(dlg);
  shell::Refresh(ids::Refresh::Update);
  RestorePointer();
}

MRESULT EXPENTRY EDITDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // WM_INITDLG is let through because it is the message that sets g_ed.dlg. Messages for a dialog
  // already forgotten get the default handling.
  if (hwnd != g_ed.dlg && msg != WM_INITDLG) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_INITDLG: {
      // Set here because WinLoadDlg has not returned yet, and the helpers find their controls
      // through this handle.
      g_ed.dlg = hwnd;
      POINTL base = WinMapDlgPoints(Template().cx, Template().cy);
      g_ed.baseCx = base.x;
      g_ed.baseCy = base.y;
      // The places are taken at the template's size, before OpenEditor applies a stored larger
      // one; Layout adds the growth to them.
      WinQueryWindowPos(WinWindowFromID(hwnd, ID_EDIT_DISPLAY), &g_ed.display);
      WinQueryWindowPos(WinWindowFromID(hwnd, ID_EDIT_ZOOM), &g_ed.zoomBar);
      return 0;
    }
    case WM_SIZE:
      Layout(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      return 0;
    case UM_REFRESH: {
      // mp2 may point to a store the sender holds for the length of the call; with 0 a snapshot is
      // taken here. mp1 1 forces the full refresh.
      const auto* st = static_cast<const sample::SampleStore*>(PVOIDFROMMP(mp2));
      if (st) Refresh(mp1 == 1, *st);
      else Refresh(mp1 == 1, sample::Shared().Snapshot());
      return 0;
    }
    case WM_TIMER:
      Timer();
      return 0;
    case UM_EDIT_DONE:
      // Gone may already have finished a job whose message is still queued; the number keeps it
      // from ending a newer one.
      if (static_cast<long>(mp1) == g_job.number) FinishEdit();
      return 0;
    case WM_CHAR: {
      USHORT flags = static_cast<USHORT>(SHORT1FROMMP(mp1));
      USHORT vk = static_cast<USHORT>(SHORT2FROMMP(mp2));
      bool shiftUp = (flags & KC_KEYUP) && (flags & KC_VIRTUALKEY) && vk == VK_SHIFT;
      // The release of Shift may still carry KC_SHIFT in its flags, so that message is recognised
      // by its key and counts as not held.
      SetMerge((flags & KC_SHIFT) && !shiftUp);
      if (ShortcutKey(flags, static_cast<USHORT>(SHORT1FROMMP(mp2)), vk)) return 1;
      break;
    }
    case WM_CONTROL:
      // The display reports through UM_DISPLAY_NOTIFY, so its ordinary control notifications are
      // dropped.
      if (static_cast<ULONG>(SHORT1FROMMP(mp1)) == ID_EDIT_DISPLAY) return 0;
      OnControl(static_cast<ULONG>(SHORT1FROMMP(mp1)), static_cast<USHORT>(SHORT2FROMMP(mp1)));
      return 0;
    case UM_DISPLAY_NOTIFY:
      OnDisplay(static_cast<ULONG>(static_cast<USHORT>(SHORT2FROMMP(mp1))), LONGFROMMP(mp2));
      return 0;
    case WM_VSCROLL:
      if (static_cast<ULONG>(SHORT1FROMMP(mp1)) == ID_EDIT_ZOOM)
        Zoom(static_cast<USHORT>(SHORT2FROMMP(mp2)), static_cast<USHORT>(SHORT1FROMMP(mp2)));
      return 0;
    case WM_COMMAND: {
      ULONG id = static_cast<ULONG>(static_cast<USHORT>(SHORT1FROMMP(mp1)));
      if (id == DID_CANCEL) Close(hwnd);
      else if (id == CMD_PROGRESS) ShowEditProgress(static_cast<int>(LONGFROMMP(mp2)));
      else OnCommand(id);
      return 0;
    }
    case WM_HELP:
      if (!WinDisplayHelp(HELP_EDITOR)) WinAlarm();
      return 0;
    case WM_MOUSEMOVE:
      shell::ShowCurrentPointer();
      break;
    case WM_CLOSE:
      Close(hwnd);
      return 0;
    case WM_DESTROY:
      // Reached when the window is destroyed without Close, as DestroyEditor does.
      Gone(hwnd);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void OpenEditor(HWND owner) {
  if (g_ed.dlg && WinIsWindow(g_ed.dlg)) return;
  // The template names this window class, so it must be registered before the dialog loads. The
  // static makes that happen once per run.
  static const bool registered = RegisterWaveformClass(kEditDisplayClass) != 0;
  (void)registered;
  g_ed = Editor{};
  HWND dlg = WinLoadDlg(HWND_DESKTOP, owner ? owner : MainFrame(), EDITDLGPROC, Template(), nullptr);
  if (!dlg) {
    g_ed = Editor{};
    return;
  }
  shell::Windows().editor = dlg;
  if (MainFrame()) WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(static_cast<int>(CMD_EDIT_BUTTON_DOWN)), 0);
  static const HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, PTR_EDIT);
  WinSetIcon(dlg, icon);
  // The size it had comes back with its place (never smaller than its layout).
  const settings::WindowPlacement wp = settings::Global().PlacementOf(settings::PL_EDIT);
  SWP now;
  // The larger value is taken for each side separately: a stored 1000 by 300 with a window of 890
  // by 540 gives 1000 by 540. The resulting WM_SIZE lets Layout stretch the waveform.
  if (wp.cx > 0 && wp.cy > 0 && WinQueryWindowPos(dlg, &now) && (wp.cx > now.cx || wp.cy > now.cy))
    WinSetWindowPos(dlg, 0, 0, 0, std::max(wp.cx, now.cx), std::max(wp.cy, now.cy), SWP_SIZE);
  shell::MoveToPlacement(dlg, settings::PL_EDIT, true);
  const sample::SampleStore st = sample::Shared().Snapshot();
  // Sent, not posted, because st lives on this stack frame. The force flag builds the whole
  // display state for the new dialog.
  WinSendMsg(dlg, UM_REFRESH, 1, MPFROMP(&st));
}

void DestroyEditor() {
  // The handle is copied first, since WM_DESTROY runs Gone, which clears g_ed, and the holder
  // still has to be compared with it below.
  HWND dlg = g_ed.dlg;
  if (!dlg) return;
  if (WinIsWindow(dlg)) WinDestroyWindow(dlg);
  g_ed = Editor{};
  if (shell::Windows().editor == dlg) shell::Windows().editor = 0;
  // Without the editor the views take the whole sample again.
  shell::Refresh(ids::Refresh::Update);
  RestorePointer();
}

HWND EditorWindow() { return g_ed.dlg; }

void ShowPlayPosition(std::int64_t frame) {
  // A 64-bit frame travels in mp2 unchanged, including the -1 that removes the line.
  if (g_ed.dlg) WinSendMsg(Display(), UM_DISPLAY_PLAY_LINE, 0, static_cast<MPARAM>(frame));
}

bool EditRunning() { return g_job.running; }

void InstallEditorHooks() {
  shell::WindowHooks& h = shell::Hooks();
  h.openEditor = [](HWND owner) { OpenEditor(owner); };
  h.destroyEditor = [] { DestroyEditor(); };
  h.resetSelection = [](int channel, long start, long end) {
    // The hook takes the channel first, while Selection holds start, end, channel, so the
    // arguments change places here.
    effects::SetSelection({static_cast<std::int32_t>(start), static_cast<std::int32_t>(end), channel});
  };
}

}  // namespace editor::win
