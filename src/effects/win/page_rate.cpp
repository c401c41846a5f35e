// The rate change and speed change pages.
#include "effects/win/pages.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// The order must match the texts in StandardRates and the first four ids of both button tables,
// because they are all used with the same index.
constexpr int kStandardRates[] = {8000, 11025, 22050, 44100};

struct RatePage {
  // The sample's own rate and the one chosen on the page, both in hertz; Apply makes sense only
  // while they differ.
  int current = 0, target = 0;
};
RatePage g_rate;

// The speed page's target may be a computed rate ("x 2" of a rate above 32767 Hz), which is
// no typed field: only what the user types is clamped to 0..65534.
struct SpeedPage {
  long current = 0, target = 0;
  bool filling = false;  // the page writes its own entry field
};
SpeedPage g_speed;

void RateApplyRule(HWND hwnd) { WinEnableControl(hwnd, ID_RATE_APPLY, g_rate.target != g_rate.current); }

// Shows the target in both controls. The scroll bar runs from 0 to 32767 in units of two hertz,
// because a position is 16 bits wide: 44100 Hz sits at 22050.
void ShowRateTarget(HWND hwnd) {
  SetNumber(hwnd, ID_RATE_TARGET, g_rate.target);
  WinSetScrollBar(WinWindowFromID(hwnd, ID_RATE_SCROLL), g_rate.target / 2, 0, 32767);
}

void EnableNonStandard(HWND hwnd, bool on) { EnableAll(hwnd, {ID_RATE_SCROLL, ID_RATE_TARGET}, on); }

// The group of the four standard rates, as both pages show it (the first four buttons).
void StandardRates(DLGTEMPLATE& d, const char* group, SHORT x, const ULONG* buttons) {
  static const char* const kTexts[] = {"~8000 Hz", "~11025 Hz", "~22050 Hz", "~44100 Hz"};
  d.items.push_back({WC_STATIC, group, 0, x, 44, 70, 66, kGroupBox});
  for (int i = 0; i < 4; ++i)
    d.items.push_back({WC_BUTTON, kTexts[i], buttons[i], static_cast<SHORT>(x + 6), static_cast<SHORT>(88 - 12 * i),
                       60, 10, kRadioDisabled | (i == 0 ? WS_GROUP | WS_TABSTOP : 0)});
}

// The ids must be consecutive from ID_RATE_8000, since RATEDLGPROC subtracts that id to get an
// index into kStandardRates.
const ULONG kRateButtons[] = {ID_RATE_8000, 16658, 16659, 16660};
// The four standard rates come first, in the order of kStandardRates; SPEEDDLGPROC matches only
// those by index and enables all seven on a refresh.
const ULONG kSpeedButtons[] = {ID_SPEED_8000, 16834, 16835, ID_SPEED_44100, ID_SPEED_X2, ID_SPEED_HALF, ID_SPEED_USER};

// Writing the field can raise EN_CHANGE, which would read the number back and clamp it: a doubled
// 44100 would shrink from 88200 to 65534. The flag makes SPEEDDLGPROC ignore that notification.
void SpeedField(HWND hwnd) {
  g_speed.filling = true;
  SetNumber(hwnd, ID_SPEED_ENTRY, g_speed.target);
  g_speed.filling = false;
}

void SpeedShow(HWND hwnd) {
  SpeedField(hwnd);
  WinEnableControl(hwnd, ID_SPEED_APPLY, g_speed.target != g_speed.current);
}

}  // namespace

const DLGTEMPLATE& RateTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_RATE, "Change Rate");
    StandardRates(d, "Standard Rates", 4, kRateButtons);
    for (const DLGITEM& it : std::vector<DLGITEM>{
        {WC_BUTTON, "~Non-Standard", ID_RATE_NONSTANDARD, 80, 88, 74, 10, kRadioDisabled},
        {WC_SCROLLBAR, "", ID_RATE_SCROLL, 80, 74, 70, 9, WS_VISIBLE | WS_GROUP | SBS_HORZ | WS_DISABLED},
        {WC_ENTRYFIELD, "", ID_RATE_TARGET, 80, 60, 70, 10,
         kEntryRight | WS_DISABLED},
        {WC_BUTTON, "~Apply", ID_RATE_APPLY, 98, 2, 52, 14, kPushFirstDisabled},
    })
      d.items.push_back(it);
    return d;
  }();
  return t;
}

// The target can come from a standard button, the entry field or the scroll bar. Each path stores
// it in g_rate and then lets RateApplyRule decide on the button; Apply sends the stored number.
MRESULT EXPENTRY RATEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      HWND sb = WinWindowFromID(hwnd, ID_RATE_SCROLL);
      WinSetScrollBar(sb, 0, 0, 32767);
      WinSetScrollThumb(sb, 1, 32767);
      return 0;
    }
    case UM_REFRESH: {
      ShowPointer();
      // Here mp2 carries the rate itself, not a store as on the filter pages. Equal values mean
      // that nothing has been changed yet.
      g_rate.current = g_rate.target = static_cast<int>(LONGFROMMP(mp2));
      ShowRateTarget(hwnd);
      EnableNonStandard(hwnd, false);
      // Assume a rate of one's own, then let a match override it: 22050 checks its button, while
      // 16000 matches none and stays non-standard.
      ULONG check = ID_RATE_NONSTANDARD;
      for (int i = 0; i < 4; ++i)
        if (kStandardRates[i] == g_rate.target) check = kRateButtons[i];
      WinCheckButton(hwnd, check, 1);
      if (check == ID_RATE_NONSTANDARD) EnableNonStandard(hwnd, true);
      // Relies on the four standard ids and ID_RATE_NONSTANDARD forming one unbroken run.
      for (ULONG id = ID_RATE_8000; id <= ID_RATE_NONSTANDARD; ++id) WinEnableControl(hwnd, id, TRUE);
      // Comes last, because ShowRateTarget writes the entry field and the EN_CHANGE that may
      // follow runs RateApplyRule.
      WinEnableControl(hwnd, ID_RATE_APPLY, FALSE);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      const USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      if (id >= ID_RATE_8000 && id < ID_RATE_NONSTANDARD && code == BN_CLICKED) {
        g_rate.target = kStandardRates[id - ID_RATE_8000];
        ShowRateTarget(hwnd);
        EnableNonStandard(hwnd, false);
        RateApplyRule(hwnd);
      } else if (id == ID_RATE_NONSTANDARD && code == BN_CLICKED) {
        // Only opens the field and the scroll bar; the target stays as it was until one of them is
        // used.
        EnableNonStandard(hwnd, WinQueryButtonCheckstate(hwnd, ID_RATE_NONSTANDARD) != 0);
      } else if (id == ID_RATE_TARGET && code == EN_CHANGE) {
        // The clamped value isn't written back, as that would replace the text while the user is
        // still typing.
        g_rate.target = ClampHz(ReadLong(hwnd, ID_RATE_TARGET));
        RateApplyRule(hwnd);
      }
      return 0;
    }
    case WM_HSCROLL: {
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) != ID_RATE_SCROLL) return 0;
      // Steps are worked out unclamped and limited once below: 500 less a page of 1000 gives -500,
      // which becomes 0.
      long t = g_rate.target;
      switch (static_cast<USHORT>(SHORT2FROMMP(mp2))) {
        case SB_LINELEFT: t -= 1; break;
        case SB_LINERIGHT: t += 1; break;
        case SB_PAGELEFT: t -= 1000; break;
        case SB_PAGERIGHT: t += 1000; break;
        case SB_SLIDERTRACK:
        // Back from scroll bar units to hertz: position 16000 means 32000 Hz.
        case SB_SLIDERPOSITION: t = static_cast<long>(static_cast<USHORT>(SHORT1FROMMP(mp2))) * 2; break;
        // Other scroll codes carry no new position, so the target and the controls stay untouched.
        default: return 0;
      }
      g_rate.target = ClampHz(t);
      RateApplyRule(hwnd);
      ShowRateTarget(hwnd);
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_RATE_APPLY) {
        if (!LockFree("Rate")) return 0;
        WinEnableControl(hwnd, ID_RATE_APPLY, FALSE);
        // The rate goes by value in the message, so later changes on the page don't affect a run
        // already started.
        SendStart(hwnd, CMD_APPLY_RATE, g_rate.target);
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

const DLGTEMPLATE& SpeedTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_SPEED, "Change playback speed");
    StandardRates(d, "Standard", 6, kSpeedButtons);
    for (const DLGITEM& it : std::vector<DLGITEM>{
        {WC_STATIC, "Non-Standard", 0, 80, 44, 70, 66, kGroupBox},
        {WC_BUTTON, "x 2", ID_SPEED_X2, 86, 88, 60, 10, kRadioDisabled},
        {WC_BUTTON, "x 1/2", ID_SPEED_HALF, 86, 76, 60, 10, kRadioDisabled},
        {WC_BUTTON, "~User", ID_SPEED_USER, 86, 64, 60, 10, kRadioDisabled},
        {WC_ENTRYFIELD, "", ID_SPEED_ENTRY, 86, 50, 42, 10,
         kEntryRight | WS_GROUP | WS_DISABLED},
        {WC_STATIC, "Hz", 0, 131, 50, 14, 10, kLabel},
        {WC_BUTTON, "~Apply", ID_SPEED_APPLY, 98, 2, 52, 14, kPushFirstDisabled},
    })
      d.items.push_back(it);
    return d;
  }();
  return t;
}

// Keeps a current rate and a target; the buttons compute the target and the entry field lets the
// user type one. SpeedShow writes the result into the field, except when the field is where it
// came from.
MRESULT EXPENTRY SPEEDDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const auto& kButtons = kSpeedButtons;
  switch (msg) {
    case WM_INITDLG:
      WinEnableControl(hwnd, ID_SPEED_APPLY, FALSE);
      g_speed = {};
      return 0;
    case UM_REFRESH: {
      ShowPointer();
      // Taken as a signed 32-bit number, since a rate such as 88200 needs more than 16 bits.
      g_speed.current = g_speed.target = static_cast<long>(static_cast<std::int32_t>(LONGFROMMP(mp2)));
      for (ULONG id : kButtons) WinEnableControl(hwnd, id, TRUE);
      // The field starts out closed and is opened again below only if the rate matches none of the
      // standard ones.
      EnableAll(hwnd, {ID_SPEED_ENTRY, ID_SPEED_APPLY}, false);
      ULONG check = ID_SPEED_USER;
      for (int i = 0; i < 4; ++i)
        if (kStandardRates[i] == g_speed.target) check = kButtons[i];
      WinCheckButton(hwnd, check, 1);
      if (check == ID_SPEED_USER) WinEnableControl(hwnd, ID_SPEED_ENTRY, TRUE);
      SpeedField(hwnd);
      // Writing the field is no change of the user's.
      WinEnableControl(hwnd, ID_SPEED_APPLY, FALSE);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      const USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      if (id == ID_SPEED_ENTRY && code == EN_CHANGE) {
        if (g_speed.filling) return 0;
        g_speed.target = ClampHz(ReadLong(hwnd, ID_SPEED_ENTRY));
        // Updates the button directly rather than through SpeedShow, which would rewrite the field
        // under the user's cursor.
        WinEnableControl(hwnd, ID_SPEED_APPLY, g_speed.target != g_speed.current);
        return 0;
      }
      if (code != BN_CLICKED) return 0;
      for (int i = 0; i < 4; ++i)
        if (id == kButtons[i]) g_speed.target = kStandardRates[i];
      // Worked out from the current rate, not the target, so clicking again doesn't double twice:
      // 44100 gives 88200 each time. Halving rounds down, so 11025 gives 5512.
      if (id == ID_SPEED_X2) g_speed.target = g_speed.current * 2;
      if (id == ID_SPEED_HALF) g_speed.target = g_speed.current / 2;
      // Choosing the user's own rate leaves the target alone, so the last number shown is the
      // starting point for typing.
      WinEnableControl(hwnd, ID_SPEED_ENTRY, id == ID_SPEED_USER);
      SpeedShow(hwnd);
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_SPEED_APPLY) {
        if (!LockFree("Speed")) return 0;
        WinEnableControl(hwnd, ID_SPEED_APPLY, FALSE);
        // As TOOLS SPEED DOUBLE: the doubled rate travels as a 32-bit rate.
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND, CMD_APPLY_SPEED,
                   static_cast<std::int32_t>(g_speed.target));
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

}  // namespace effects::win
