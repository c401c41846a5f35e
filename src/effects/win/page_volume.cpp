// The fade and limit pages.
#include "effects/win/pages.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// ---- fade ----------------------------------------------------------------------------
struct FadePage {
  std::int16_t direction = DIRECTION_IN;
  // Its starting value need not be a valid method; the first refresh with data replaces anything
  // outside METHOD_LINE to METHOD_FAST.
  std::int16_t method = 0;
  const std::int16_t* block = nullptr;  // the data block of the last refresh (identity only)
  // Compared together with block to notice a new sample, because a new block may land at an old
  // address. The value -1 matches no real count.
  std::int32_t count = -1;
  // Its address is sent with CMD_APPLY_FADE, so it lives in the page state and not on the
  // handler's stack.
  FadeParams record;
};
FadePage g_fade;

// The order must follow the method numbers from METHOD_LINE upwards, because the code converts
// between the two by adding or subtracting METHOD_LINE.
constexpr ULONG kFadeMethods[] = {ID_FADE_LINEAR, ID_FADE_SLOW, ID_FADE_FAST};

// The pictures alternate between the directions: fading in uses offsets 0, 2 and 4 from
// PIC_CURVE_FIRST, fading out 1, 3 and 5. Call it after each change of direction.
void FadePictures(HWND hwnd) {
  const ULONG b = g_fade.direction == DIRECTION_IN ? PIC_CURVE_FIRST : PIC_CURVE_FIRST + 1;
  for (ULONG i = 0; i < 3; ++i) WinSendDlgItemMsg(hwnd, ID_FADE_PICTURE_FIRST + i, UM_SET_PICTURE, b + 2 * i, 0);
}

// ---- limit ---------------------------------------------------------------------------
struct LimitPage {
  bool fixedMode = false;
  // Remembered holds the slider position set by the last refresh; the two being equal means the
  // user has not moved the peak slider away from it.
  int peakPosition = 0, remembered = 0;
  // In tenths of the multiplier, so 10 leaves the volume as it is.
  int fixedPosition = 10;
  bool allowClipping = false;
  // True while LimitShow sets the controls, so that the notifications this causes are dropped.
  bool updating = false;
  // Handed over by address when Apply starts the work, hence kept here.
  double multiplier = 0.0;
};
LimitPage g_limit;

// Redraws every control from g_limit. The handlers only change the state and then call this, so
// the rules on which control is enabled stand in one place.
void LimitShow(HWND hwnd) {
  // Setting a slider or a check can send WM_CONTROL back to this page; without the flag that would
  // call LimitShow again from within itself.
  g_limit.updating = true;
  WinCheckButton(hwnd, g_limit.fixedMode ? ID_LIMIT_FIXED : ID_LIMIT_MAX, 1);
  WinEnableControl(hwnd, ID_LIMIT_MAX_SLIDER, !g_limit.fixedMode);
  WinEnableControl(hwnd, ID_LIMIT_FIXED_SLIDER, g_limit.fixedMode);
  WinEnableControl(hwnd, ID_LIMIT_CLIPPING, g_limit.fixedMode);
  WinCheckButton(hwnd, ID_LIMIT_CLIPPING, g_limit.allowClipping ? 1 : 0);
  WinSetSliderPos(WinWindowFromID(hwnd, ID_LIMIT_MAX_SLIDER), g_limit.peakPosition);
  WinSetSliderPos(WinWindowFromID(hwnd, ID_LIMIT_FIXED_SLIDER), g_limit.fixedPosition);
  // There must be something to do: a fixed factor other than 1, or a peak moved away from its
  // remembered position. With position 10 in fixed mode the button stays off.
  const bool apply = g_limit.fixedMode ? g_limit.fixedPosition != 10 : g_limit.peakPosition != g_limit.remembered;
  WinEnableControl(hwnd, ID_LIMIT_APPLY, apply && LimitPeakReady());
  g_limit.updating = false;
}

}  // namespace

// The direction and method buttons form two separate radio groups, each opened by the WS_GROUP on
// its first button. The picture ids must be consecutive, since FadePictures counts up from the
// first.
const DLGTEMPLATE& FadeTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_FADE, "Fade samples");
    const ULONG off = WS_DISABLED;
    d.items = {
        {WC_STATIC, "Direction", 0, 4, 62, 60, 48, kGroupBox},
        {WC_BUTTON, "Fade ~IN", ID_FADE_IN, 8, 86, 54, 10, kRadio | off | WS_GROUP | WS_TABSTOP},
        {WC_BUTTON, "Fade ~OUT", ID_FADE_OUT, 8, 70, 54, 10, kRadio | off},
        {WC_STATIC, "Method", 0, 68, 28, 84, 82, kGroupBox},
        {WC_BUTTON, "~Linear", ID_FADE_LINEAR, 72, 86, 44, 10, kRadio | off | WS_GROUP | WS_TABSTOP},
        {WC_BUTTON, "~Slow", ID_FADE_SLOW, 72, 62, 44, 10, kRadio | off},
        {WC_BUTTON, "~Fast", ID_FADE_FAST, 72, 38, 44, 10, kRadio | off},
        {"FadeBitmapWindow1", "", ID_FADE_PICTURE_FIRST, 120, 80, 28, 20, WS_VISIBLE},
        {"FadeBitmapWindow2", "", ID_FADE_PICTURE_FIRST + 1, 120, 56, 28, 20, WS_VISIBLE},
        {"FadeBitmapWindow3", "", ID_FADE_PICTURE_FIRST + 2, 120, 32, 28, 20, WS_VISIBLE},
        {WC_BUTTON, "Global Channel", ID_GLOBAL_CHANNEL, 4, 16, 90, 10, kCheckDisabled | WS_GROUP},
        {WC_BUTTON, "Global Range", ID_GLOBAL_RANGE, 4, 4, 90, 10, kCheckDisabled},
        {WC_BUTTON, "~Apply", ID_FADE_APPLY, 98, 2, 52, 14, kPushFirstDisabled},
    };
    return d;
  }();
  return t;
}

MRESULT EXPENTRY FADEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinEnableControl(hwnd, ID_FADE_APPLY, FALSE);
      WinCheckButton(hwnd, ID_GLOBAL_CHANNEL, 1);
      WinCheckButton(hwnd, ID_GLOBAL_RANGE, 1);
      g_fade.direction = DIRECTION_IN;
      // Forgetting the last sample makes the next refresh with data set up the controls, even if
      // the sample is the same. The method isn't reset and carries over.
      g_fade.block = nullptr;
      g_fade.count = -1;
      return 0;
    case UM_REFRESH: {
      ShowPointer();
      const sample::SampleStore* st = StoreOf(mp2);
      const bool data = st && st->current.count != 0;
      // A non-zero mp1 forces the setup; otherwise it runs only if the block or its length has
      // changed, and a refresh for the same data leaves the buttons alone.
      if (data && (mp1 || st->current.data.get() != g_fade.block || st->current.count != g_fade.count)) {
        g_fade.block = st->current.data.get();
        g_fade.count = st->current.count;
        EnableAll(hwnd, {ID_FADE_IN, ID_FADE_OUT, ID_FADE_LINEAR, ID_FADE_SLOW, ID_FADE_FAST}, true);
        // Must come before the lookup below, which uses the method as an index and would otherwise
        // read outside the three ids.
        if (g_fade.method < METHOD_LINE || g_fade.method > METHOD_FAST) g_fade.method = METHOD_LINE;
        WinCheckButton(hwnd, kFadeMethods[g_fade.method - METHOD_LINE], 1);
        if (g_fade.direction != DIRECTION_IN) g_fade.direction = DIRECTION_OUT;
        WinCheckButton(hwnd, g_fade.direction == DIRECTION_IN ? ID_FADE_IN : ID_FADE_OUT, 1);
        FadePictures(hwnd);
      }
      // Outside the test above, so Apply follows the presence of data on each refresh, even when
      // the controls need no setup.
      WinEnableControl(hwnd, ID_FADE_APPLY, data);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      if (SHORT2FROMMP(mp1) != BN_CLICKED) return 0;
      if (id == ID_FADE_IN || id == ID_FADE_OUT) {
        g_fade.direction = id == ID_FADE_IN ? DIRECTION_IN : DIRECTION_OUT;
        // The curves depend on the direction, so they change with it; a new method needs no redraw
        // because all three curves are always in view.
        FadePictures(hwnd);
      }
      for (int i = 0; i < 3; ++i)
        if (id == kFadeMethods[i]) g_fade.method = static_cast<std::int16_t>(METHOD_LINE + i);
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_FADE_APPLY) {
        if (!LockFree("Fade")) return 0;
        // Read at the click rather than at the refresh, so the fade covers the range and channel
        // selected at this moment.
        const Selection sel = SelectionFor(sample::Shared().Current());
        g_fade.record = {sel.start, sel.end, sel.channel, g_fade.direction, g_fade.method};
        SendStart(hwnd, CMD_APPLY_FADE, MPFROMP(&g_fade.record));
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

const DLGTEMPLATE& LimitTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_VOLUME, "Change Volume");
    const ULONG slider = WS_VISIBLE | WS_TABSTOP | SLS_HORIZONTAL;
    d.items = {
        {WC_BUTTON, "Max (No Clipping)", ID_LIMIT_MAX, 6, 98, 100, 10, kRadio | WS_GROUP | WS_TABSTOP},
        {WC_BUTTON, "Fixed Multiple", ID_LIMIT_FIXED, 6, 60, 100, 10, kRadio},
        {WC_SLIDER, "", ID_LIMIT_MAX_SLIDER, 16, 72, 133, 24, slider | WS_GROUP},
        {WC_SLIDER, "", ID_LIMIT_FIXED_SLIDER, 16, 34, 133, 24, slider},
        {WC_BUTTON, "Allow Clipping", ID_LIMIT_CLIPPING, 6, 20, 90, 10, kCheckTab},
        {WC_BUTTON, "~Apply", ID_LIMIT_APPLY, 98, 2, 52, 14, kPushFirstDisabled},
    };
    return d;
  }();
  return t;
}

// Either mode can supply the volume: a target peak or a fixed factor. Each control stores its
// value in g_limit and LimitShow brings the page into line; Apply turns the state into a single
// multiplier and starts the work with it.
MRESULT EXPENTRY VOLUMEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      HWND peak = WinWindowFromID(hwnd, ID_LIMIT_MAX_SLIDER);
      SetUpSliderTicks(peak, 100, 5, 20);
      // Labels every twentieth position, from 0 to 100, with its own number.
      for (int i = 0; i <= 100; i += 20) WinSetSliderScaleText(peak, i, std::to_string(i));
      HWND fixed = WinWindowFromID(hwnd, ID_LIMIT_FIXED_SLIDER);
      SetUpSliderTicks(fixed, 20, 1, 5);
      WinSetSliderScaleText(fixed, 0, "0");
      // The labels show the factor, not the position: 10 reads as 1 and 20 as 2, so one step is a
      // tenth.
      WinSetSliderScaleText(fixed, 10, "1");
      WinSetSliderScaleText(fixed, 20, "2");
      return 0;
    }
    case UM_REFRESH: {
      ShowPointer();
      const sample::SampleStore* st = StoreOf(mp2);
      // With no data the page stays exactly as it is, including the state of Apply.
      if (!st || st->current.count == 0) return 0;
      // The peak position comes in mp1. Storing it twice marks the slider as unmoved, so LimitShow
      // leaves Apply off.
      g_limit.peakPosition = g_limit.remembered = static_cast<int>(LONGFROMMP(mp1));
      // Fixed mode and its factor start afresh with each refresh, but the choice about clipping is
      // kept.
      g_limit.fixedPosition = 10;
      g_limit.fixedMode = false;
      LimitShow(hwnd);
      return 0;
    }
    case WM_CONTROL: {
      if (g_limit.updating) return 0;
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      const USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      if ((id == ID_LIMIT_MAX || id == ID_LIMIT_FIXED) && code == BN_CLICKED) {
        g_limit.fixedMode = id == ID_LIMIT_FIXED;
      } else if (id == ID_LIMIT_CLIPPING && code == BN_CLICKED) {
        g_limit.allowClipping = WinQueryButtonCheckstate(hwnd, ID_LIMIT_CLIPPING) != 0;
      } else if ((id == ID_LIMIT_MAX_SLIDER || id == ID_LIMIT_FIXED_SLIDER) &&
                 (code == SLN_CHANGE || code == SLN_SLIDERTRACK)) {
        // Both sliders share this branch; the id decides below which of the two positions is
        // stored.
        const int pos = WinQuerySliderPos(WinWindowFromID(hwnd, id));
        (id == ID_LIMIT_MAX_SLIDER ? g_limit.peakPosition : g_limit.fixedPosition) = pos;
      } else {
        // Notifications that change no state end here, which spares a needless redraw of the page.
        return 0;
      }
      LimitShow(hwnd);
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_LIMIT_APPLY) {
        if (!LockFree("Limit")) return 0;
        WinEnableControl(hwnd, ID_LIMIT_APPLY, FALSE);
        // Tested again because LimitShow checked it when it last drew the button, which may have
        // been some time ago.
        if (!LimitPeakReady()) return 0;
        // Both positions are passed along with the mode that selects between them. A false result
        // ends the command before anything is started.
        if (!LimitPageMultiplier(g_limit.fixedMode, g_limit.peakPosition, g_limit.fixedPosition,
                                 g_limit.allowClipping, LimitPeak(), hwnd, g_limit.multiplier))
          return 0;
        SendStart(hwnd, CMD_APPLY_VOLUME, MPFROMP(&g_limit.multiplier));
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

}  // namespace effects::win
