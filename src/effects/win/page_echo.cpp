// The echo page: up to 32 time marks placed on a waveform view, each with a volume.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/win/display.h"
#include "effects/win/pages.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// The mark list lives as long as the program.
struct EchoMarkList {
  // The three arrays run in parallel, indexed by slot. A mark is a frame number, and a negative
  // one means the slot is free.
  std::int32_t marks[kEchoSlots];
  double volumes[kEchoSlots];
  char texts[kEchoSlots][32];
};

struct EchoPage {
  EchoMarkList list;
  sample::SampleFormat format{};
  std::int32_t count = 0;
  std::uint64_t block = 0;  // the data block of the last refresh, by its serial (0 = none)
  // Slot and frame of the list's current choice, as OnSelect last saw them; -1 stands for no
  // choice or an empty slot.
  int selectedSlot = -1;
  std::int32_t selectedMark = -1;
  double volume = 0.0;
  // Zoom counts frames per column of the view, so a smaller value shows more detail. lower and
  // upper bound it, and upper is 0 while the view has no width.
  int zoom = 1, lower = 1, upper = 0;
  // While false, the next OnSelect leaves the view where it is and sets this to true; later
  // selections then centre the view on their mark.
  bool suppressScroll = false;
  EchoParams record;
};
EchoPage g_echo;

// count covers the values of all channels, so 1000 values in stereo are 500 frames. Without a
// format the result is 0, which makes AddMark and DeleteMark refuse every frame.
std::int32_t Frames() { return g_echo.format.channels > 0 ? g_echo.count / g_echo.format.channels : 0; }

void ClearSlots() {
  for (int i = 0; i < kEchoSlots; ++i) {
    g_echo.list.marks[i] = -1;
    g_echo.list.volumes[i] = 0.0;
    std::snprintf(g_echo.list.texts[i], sizeof g_echo.list.texts[i], "Empty");
  }
}

HWND Combo(HWND hwnd) { return WinWindowFromID(hwnd, ID_ECHO_MARKS); }

// Inserts one item per slot, in slot order and including the empty ones, so that an item's index
// is also its slot number. AddMark, DeleteMark and OnSelect depend on this. Window updating is off
// meanwhile, to avoid a repaint for each insertion.
void FillList(HWND hwnd) {
  HWND box = Combo(hwnd);
  WinEnableWindowUpdate(box, FALSE);
  WinDeleteAllLboxItems(box);
  for (const auto& t : g_echo.list.texts) WinInsertLboxItem(box, LIT_END, t);
  WinEnableWindowUpdate(box, TRUE);
}

bool AnyMark() {
  return std::any_of(std::begin(g_echo.list.marks), std::end(g_echo.list.marks), [](std::int32_t m) { return m >= 0; });
}

// Rebuilds the page for the store's current sample and drops all marks, since they are frame
// numbers of the earlier block. A non-zero mp1 forces this even for an unchanged block. st may be
// null, which is handled like a store without data.
void Refresh(HWND hwnd, MPARAM mp1, const sample::SampleStore* st) {
  ShowPointer();
  const bool data = st && st->current.count != 0 && st->current.data;
  // The same block without forcing keeps the marks, the list and the view as they are.
  if (data && !mp1 && st->current.data.Cache()->Serial() == g_echo.block && st->current.count == g_echo.count)
    return;
  g_echo.format = st ? st->current.format : sample::SampleFormat{};
  g_echo.count = st ? st->current.count : 0;
  ClearSlots();
  g_echo.selectedSlot = -1;
  g_echo.selectedMark = -1;
  if (!data) {
    g_echo.block = 0;
    WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_EMPTY, 0, 0);
    FillList(hwnd);
    EnableAll(hwnd, {ID_ECHO_DEL, ID_ECHO_APPLY, ID_ECHO_ZOOM}, false);
    return;
  }
  g_echo.block = st->current.data.Cache()->Serial();
  const std::int32_t channels = std::max<std::int32_t>(1, g_echo.format.channels);
  const std::int32_t frames = g_echo.count / channels;
  // The lowest zoom keeps the sample's drawn width below 32767 columns. For example, 100000 stereo
  // values are 50000 frames; 50000 / 32767 is 1, plus 1 gives 2, so at most 25000 columns are
  // needed.
  g_echo.lower = g_echo.count > 32767 ? g_echo.count / channels / 32767 + 1 : 1;
  HWND zoom = WinWindowFromID(hwnd, ID_ECHO_ZOOM);
  const LONG width = static_cast<LONG>(WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_WIDTH, 0, 0));
  if (width != 0) {
    // Adding 1 makes up for the division rounding down. With 50000 frames and 400 columns the
    // result is 126, and 400 * 126 = 50400 covers the whole sample.
    g_echo.upper = frames / width + 1;
    WinSetScrollThumb(zoom, 1, g_echo.upper);
    WinSetScrollBar(zoom, g_echo.upper, g_echo.lower, std::max(g_echo.lower, g_echo.upper));
    WinEnableWindow(zoom, TRUE);
  } else {
    g_echo.upper = 0;
    WinEnableWindow(zoom, FALSE);
  }
  // The whole sample fits the view.
  g_echo.zoom = g_echo.upper;
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_ZOOM, g_echo.zoom, 0);
  // The view gets the address of the mark array itself; AddMark and DeleteMark later update that
  // array and send just the frame concerned.
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_MARKS, kEchoSlots, MPFROMP(g_echo.list.marks));
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_SAMPLE, MPFROMP(&st->current), 0);
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_BUTTON1, 0, 1);
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_BUTTON2, 0, 0);
  FillList(hwnd);
  // No marks are left after ClearSlots, so there is nothing to delete or apply until AddMark
  // succeeds.
  EnableAll(hwnd, {ID_ECHO_DEL, ID_ECHO_APPLY}, false);
  WinEnableControl(hwnd, ID_ECHO_ADD, TRUE);
  g_echo.volume = 0.0;
}

// Adds a mark at frame f; from the view (fromView) or the Add button.
void AddMark(HWND hwnd, std::int64_t f, bool fromView) {
  // The new mark goes into the first free slot found. If none is found, because the frame is out
  // of range or the list is full, the alarm sounds and nothing changes. A negative frame ends the
  // same way.
  int slot = -1;
  if (f >= 0 && f < Frames()) {
    for (int i = 0; i < kEchoSlots; ++i) {
      if (g_echo.list.marks[i] == f) break;
      if (g_echo.list.marks[i] < 0) {
        slot = i;
        break;
      }
    }
  }
  if (slot < 0) {
    WinAlarm();
    return;
  }
  // The narrowing loses nothing, because f is below Frames(), which is itself 32 bits wide.
  g_echo.list.marks[slot] = static_cast<std::int32_t>(f);
  std::snprintf(g_echo.list.texts[slot], sizeof g_echo.list.texts[slot], "%s",
                editor::win::TimeText(f, g_echo.format.rate).c_str());
  // The Add button takes the volume from the entry field now; a mark placed in the view uses the
  // volume last typed or selected.
  if (!fromView) g_echo.volume = ReadDouble(hwnd, ID_ECHO_VOLUME);
  g_echo.list.volumes[slot] = g_echo.volume;
  // The user has just clicked this spot, so the view needn't jump to it. The flag must be set
  // before the item is selected below, so that an OnSelect caused by the selection finds it.
  if (fromView) g_echo.suppressScroll = false;
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_DRAW_MARKS, static_cast<MPARAM>(f), 0);
  HWND box = Combo(hwnd);
  WinSetLboxItemText(box, slot, g_echo.list.texts[slot]);
  WinSelectLboxItem(box, slot, TRUE);
  EnableAll(hwnd, {ID_ECHO_DEL, ID_ECHO_APPLY}, true);
}

// Looks the slot up by its frame. The range test also keeps -1 from matching an empty slot.
void DeleteMark(HWND hwnd, std::int32_t frame, bool fromView) {
  int slot = -1;
  if (frame >= 0 && frame < Frames())
    for (int i = 0; i < kEchoSlots && slot < 0; ++i)
      if (g_echo.list.marks[i] == frame) slot = i;
  if (slot < 0) {
    WinAlarm();
    return;
  }
  g_echo.list.marks[slot] = -1;
  g_echo.list.volumes[slot] = 0.0;
  std::snprintf(g_echo.list.texts[slot], sizeof g_echo.list.texts[slot], "Empty");
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_REDRAW, frame, 0);
  if (fromView) g_echo.suppressScroll = false;
  HWND box = Combo(hwnd);
  WinSetLboxItemText(box, slot, "Empty");
  // After the Del button the same slot stays selected, now empty. After a pick in the view, the
  // selection goes to the first slot that still holds a mark, if there is one.
  if (!fromView) {
    WinSelectLboxItem(box, slot, TRUE);
  } else {
    for (int i = 0; i < kEchoSlots; ++i)
      if (g_echo.list.marks[i] >= 0) {
        WinSelectLboxItem(box, i, TRUE);
        break;
      }
  }
  if (!AnyMark()) EnableAll(hwnd, {ID_ECHO_DEL, ID_ECHO_APPLY}, false);
}

// Takes over the chosen slot's mark and volume. selectedSlot and volume are set before the entry
// field's text, so an EN_CHANGE raised by that text writes the volume back to the slot it came
// from.
void OnSelect(HWND hwnd) {
  const LONG i = WinQueryLboxSelectedItem(Combo(hwnd));
  g_echo.selectedSlot = i;
  g_echo.selectedMark = i >= 0 && i < kEchoSlots ? g_echo.list.marks[i] : -1;
  if (g_echo.selectedMark >= 0) {
    g_echo.volume = g_echo.list.volumes[i];
    char text[64];
    std::snprintf(text, sizeof text, "%f", g_echo.volume);
    WinSetDlgItemText(hwnd, ID_ECHO_VOLUME, text);
  }
  if (!g_echo.suppressScroll) {
    g_echo.suppressScroll = true;
    return;
  }
  if (g_echo.selectedSlot >= 0 && g_echo.selectedMark >= 0)
    WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_CENTER, g_echo.selectedMark, 0);
}

// Line commands step the zoom by 1, page commands halve or double it, and slider commands take the
// position as it is. From zoom 5, page up gives 2 and page down gives 10, before clamping.
void OnZoom(HWND hwnd, USHORT cmd, int pos) {
  int z = g_echo.zoom;
  switch (cmd) {
    case SB_LINEUP: z -= 1; break;
    case SB_LINEDOWN: z += 1; break;
    case SB_PAGEUP: z /= 2; break;
    case SB_PAGEDOWN: z *= 2; break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: z = pos; break;
    default: return;
  }
  // std::clamp needs an upper bound no smaller than the lower one. Since upper is 0 for a view
  // without width, the larger of the two is used.
  g_echo.zoom = std::clamp(z, g_echo.lower, std::max(g_echo.lower, g_echo.upper));
  HWND zoom = WinWindowFromID(hwnd, ID_ECHO_ZOOM);
  WinSetScrollBar(zoom, g_echo.zoom, g_echo.lower, std::max(g_echo.lower, g_echo.upper));
  WinSendDlgItemMsg(hwnd, ID_ECHO_DISPLAY, UM_DISPLAY_ZOOM, g_echo.zoom, 0);
}

}  // namespace

// Built on the first call and then reused. The zoom bar, Del and Apply start disabled; Refresh and
// AddMark enable them once they have something to work on.
const DLGTEMPLATE& EchoTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_ECHO, "Echo Effect");
    d.items = {
        {editor::win::kEchoDisplayClass, "", ID_ECHO_DISPLAY, 4, 46, 135, 66, WS_VISIBLE},
        {WC_SCROLLBAR, "", ID_ECHO_ZOOM, 141, 46, 10, 66, WS_VISIBLE | SBS_VERT | WS_DISABLED},
        {WC_STATIC, "Time Mark", 16819, 2, 32, 44, 10, kLabel},
        {WC_COMBOBOX, "", ID_ECHO_MARKS, 46, 31, 62, 13, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN},
        {WC_BUTTON, "Add", ID_ECHO_ADD, 111, 31, 40, 13, kPush},
        {WC_STATIC, "Volume", 16821, 4, 18, 40, 10, kLabel},
        {WC_ENTRYFIELD, "", ID_ECHO_VOLUME, 46, 18, 62, 10, kEntryRight},
        {WC_BUTTON, "Del", ID_ECHO_DEL, 111, 16, 40, 13, kPush | WS_DISABLED},
        {WC_BUTTON, "~Apply", ID_ECHO_APPLY, 99, 1, 52, 14, kPushFirstDisabled},
    };
    return d;
  }();
  return t;
}

MRESULT EXPENTRY ECHODLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // Needed before first use: the static page state starts zeroed, and a mark of 0 would count
      // as a real mark on frame 0.
      ClearSlots();
      return 0;
    case UM_REFRESH: Refresh(hwnd, mp1, StoreOf(mp2)); return 0;
    case UM_DISPLAY_NOTIFY: {
      const auto code = static_cast<ULONG>(static_cast<USHORT>(SHORT2FROMMP(mp1)));
      if (code == DN_MARK1_PLACED) AddMark(hwnd, LONGFROMMP(mp2), true);
      else if (code == DN_MARK1_PICKED) DeleteMark(hwnd, LONGFROMMP(mp2), true);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      const USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      if (id == ID_ECHO_MARKS && code == CBN_EFCHANGE) {
        OnSelect(hwnd);
      } else if (id == ID_ECHO_VOLUME && code == EN_CHANGE) {
        // A typed volume goes to the selected slot at once, and is also kept for the next mark
        // placed in the view.
        g_echo.volume = ReadDouble(hwnd, ID_ECHO_VOLUME);
        if (g_echo.selectedSlot >= 0 && g_echo.selectedSlot < kEchoSlots)
          g_echo.list.volumes[g_echo.selectedSlot] = g_echo.volume;
      }
      return 0;
    }
    case WM_VSCROLL:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_ECHO_ZOOM)
        OnZoom(hwnd, static_cast<USHORT>(SHORT2FROMMP(mp2)), static_cast<USHORT>(SHORT1FROMMP(mp2)));
      return 0;
    case WM_COMMAND:
      switch (static_cast<USHORT>(SHORT1FROMMP(mp1))) {
        case ID_ECHO_ADD: {
          // The time is read from the combo box's entry field, so the user can type one as well as
          // pick it in the view.
          const std::string text = WinQueryWindowText(Combo(hwnd)).substr(0, 32);
          AddMark(hwnd, editor::win::ParseTime(text, g_echo.format.rate), false);
          return 0;
        }
        case ID_ECHO_DEL:
          if (g_echo.selectedMark < 0) {
            WinAlarm();
            return 0;
          }
          DeleteMark(hwnd, g_echo.selectedMark, false);
          return 0;
        case ID_ECHO_APPLY:
          if (!LockFree("Echo")) return 0;
          // Disabled only once the lock check has passed, so a refused Apply can be tried again.
          // The next successful AddMark enables the button again.
          WinEnableControl(hwnd, ID_ECHO_APPLY, FALSE);
          // The record covers all slots, so whoever reads it must skip those with a negative mark.
          // It is kept in g_echo rather than on the stack because its address goes to the owner.
          g_echo.record = {g_echo.list.marks, g_echo.list.volumes, kEchoSlots};
          SendStart(hwnd, CMD_APPLY_ECHO, MPFROMP(&g_echo.record));
          return 0;
        default: return 0;
      }
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

}  // namespace effects::win
