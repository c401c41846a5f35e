// The invert, reverse and vibro pages.
#include "effects/win/pages.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// Layout shared by the invert and reverse pages, which differ only in id, title and Apply button.
// The three text rows sit at y = 86, 66 and 46, each with its icon 5 units lower. Both check boxes
// are disabled, so the user can't change the state RangePage gives them.
DLGTEMPLATE RangePageTemplate(ULONG id, const char* title, ULONG apply) {
  DLGTEMPLATE d = PageTemplate(id, title);
  const char* const lines[] = {"This really does something but", "all the information is obtained",
                               "from the editor."};
  const char* const icons[] = {"#59", "#60", "#1"};
  for (int i = 0; i < 3; ++i) {
    const SHORT y = static_cast<SHORT>(86 - i * 20);
    d.items.push_back({WC_STATIC, icons[i], 0, 2, static_cast<SHORT>(y - 5), 22, 19, WS_VISIBLE | SS_ICON});
    d.items.push_back({WC_STATIC, lines[i], 0, 26, y, 128, 10, kLabel});
  }
  d.items.push_back({WC_BUTTON, "Global Channel", ID_GLOBAL_CHANNEL, 8, 26, 90, 10, kCheckDisabled});
  d.items.push_back({WC_BUTTON, "Global Range", ID_GLOBAL_RANGE, 8, 14, 90, 10, kCheckDisabled});
  d.items.push_back({WC_BUTTON, "~Apply", apply, 98, 2, 52, 14, kPushFirstDisabled});
  return d;
}

// Dialog procedure behind both the invert and reverse pages. The caller supplies the Apply
// button's id, the command for the owner, the caption for LockFree and the record to fill.
MRESULT RangePage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG apply, ULONG command,
                  const char* caption, RangeParams& record) {
  switch (msg) {
    case WM_INITDLG:
      WinEnableControl(hwnd, apply, FALSE);
      WinCheckButton(hwnd, ID_GLOBAL_CHANNEL, 1);
      WinCheckButton(hwnd, ID_GLOBAL_RANGE, 1);
      return 0;
    case UM_REFRESH: {
      ShowPointer();
      const sample::SampleStore* st = StoreOf(mp2);
      // Apply is available only while the store holds a sample. A null store disables it too.
      WinEnableControl(hwnd, apply, st && st->current.count != 0);
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == apply) {
        if (!LockFree(caption)) return 0;
        WinEnableControl(hwnd, apply, FALSE);
        // The selection is read at the moment of Apply and clamped to the current sample, so a
        // range left from a longer sample can't reach past the end.
        const Selection sel = SelectionFor(sample::Shared().Current());
        record = {sel.start, sel.end, sel.channel};
        // Posted, not sent: this procedure returns before the owner handles the command. The
        // record must therefore outlive the call, which is why callers pass one with static
        // lifetime.
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND, command, MPFROMP(&record));
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

// One record per page, so that applying one effect doesn't overwrite a record the other has posted
// and the owner hasn't read yet.
RangeParams g_invert, g_reverse;

// Holds raw slider positions: speed from 0 to 30, depth from 0 to 100. Speed 0 and depth 50 are
// the resting values, and Apply stays disabled while either slider is at rest.
struct VibroPage {
  int speed = 0, depth = 50;
  VibroParams record;
};
VibroPage g_vibro;

// Sets the fields before the sliders. If moving a slider raises SLN_CHANGE, the handler already
// finds speed 0 and keeps Apply disabled.
void ResetVibro(HWND hwnd) {
  g_vibro.speed = 0;
  g_vibro.depth = 50;
  WinSetSliderPos(WinWindowFromID(hwnd, ID_VIBRO_SPEED), 0);
  WinSetSliderPos(WinWindowFromID(hwnd, ID_VIBRO_DEPTH), 50);
}

}  // namespace

const DLGTEMPLATE& InvertTemplate() {
  static const DLGTEMPLATE t = RangePageTemplate(DLG_INVERT, "Invert samples", ID_INVERT_APPLY);
  return t;
}
const DLGTEMPLATE& ReverseTemplate() {
  static const DLGTEMPLATE t = RangePageTemplate(DLG_REVERSE, "Reverse samples", ID_REVERSE_APPLY);
  return t;
}

MRESULT EXPENTRY INVERTDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return RangePage(hwnd, msg, mp1, mp2, ID_INVERT_APPLY, CMD_APPLY_INVERT, "Invert", g_invert);
}
MRESULT EXPENTRY REVERSEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return RangePage(hwnd, msg, mp1, mp2, ID_REVERSE_APPLY, CMD_APPLY_REVERSE, "Reverse", g_reverse);
}

const DLGTEMPLATE& VibroTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_VIBRO, "Vibro Effect");
    // The sliders are created disabled; WM_INITDLG enables them after giving them their ticks and
    // labels.
    const ULONG slider = WS_VISIBLE | WS_TABSTOP | SLS_HORIZONTAL | WS_DISABLED;
    d.items = {
        {WC_STATIC, "Speed", 0, 6, 96, 30, 10, kLabel},
        {WC_SLIDER, "", ID_VIBRO_SPEED, 36, 84, 113, 24, slider},
        {WC_STATIC, "Depth", 0, 6, 62, 30, 10, kLabel},
        {WC_SLIDER, "", ID_VIBRO_DEPTH, 36, 50, 113, 24, slider},
        {WC_BUTTON, "Global Channel", ID_GLOBAL_CHANNEL, 8, 20, 90, 10, kCheckDisabled},
        {WC_BUTTON, "~Apply", ID_VIBRO_APPLY, 98, 2, 52, 14, kPushFirstDisabled},
    };
    return d;
  }();
  return t;
}

MRESULT EXPENTRY VIBRODLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      HWND speed = WinWindowFromID(hwnd, ID_VIBRO_SPEED);
      // Gives 31 positions with a tick at each one, a longer tick at every fifth, and labels at 0,
      // 10, 20 and 30.
      SetUpSliderTicks(speed, 30, 1, 5);
      for (int i = 0; i <= 30; i += 10) WinSetSliderScaleText(speed, i, std::to_string(i));
      SetUpFractionSlider(WinWindowFromID(hwnd, ID_VIBRO_DEPTH));
      EnableAll(hwnd, {ID_VIBRO_SPEED, ID_VIBRO_DEPTH}, true);
      WinCheckButton(hwnd, ID_GLOBAL_CHANNEL, 1);
      return 0;
    }
    case UM_REFRESH:
      ShowPointer();
      ResetVibro(hwnd);
      WinEnableControl(hwnd, ID_VIBRO_APPLY, FALSE);
      return 0;
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      const USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      // Reacts while the slider is being dragged as well as on the final change, so Apply follows
      // the movement.
      if ((id != ID_VIBRO_SPEED && id != ID_VIBRO_DEPTH) || (code != SLN_CHANGE && code != SLN_SLIDERTRACK))
        return 0;
      const int pos = WinQuerySliderPos(WinWindowFromID(hwnd, id));
      (id == ID_VIBRO_SPEED ? g_vibro.speed : g_vibro.depth) = pos;
      // Both sliders must have left their resting values: speed 10 with depth 50 keeps Apply
      // disabled, while speed 10 with depth 70 enables it.
      WinEnableControl(hwnd, ID_VIBRO_APPLY, g_vibro.speed != 0 && g_vibro.depth != 50);
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_VIBRO_APPLY) {
        if (!LockFree("Vibro")) return 0;
        WinEnableControl(hwnd, ID_VIBRO_APPLY, FALSE);
        const Selection sel = SelectionFor(sample::Shared().Current());
        // Depth becomes a fraction that matches the slider's scale, so position 70 gives 0.7,
        // while speed is passed on unscaled. The values are copied here, so the ResetVibro below
        // doesn't alter the record.
        g_vibro.record = {static_cast<float>(g_vibro.speed), static_cast<float>(g_vibro.depth / 100.0), sel.channel};
        SendStart(hwnd, CMD_APPLY_VIBRO, MPFROMP(&g_vibro.record));
        ResetVibro(hwnd);
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

}  // namespace effects::win
