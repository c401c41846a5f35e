// The low-pass and band-pass filter pages.
#include "effects/win/filter_display.h"
#include "effects/win/pages.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// ---- low-pass ------------------------------------------------------------------------
struct LowPage {
  // In hertz. The display works in units of two hertz, so the value is halved on the way out and
  // doubled on the way back.
  int centre = 0;
  int gain = -1;  // slider position; 80 the first time the page is initialised
  // Kept from the last refresh so that a move of the gain slider can redraw the response without
  // asking for the store again.
  std::int32_t rate = 0;
  // SendStart gets this record's address, so it must outlive the window message that carries it; a
  // local in the handler would not.
  LowPassParams record;
};
// One state for the page, at namespace scope. It outlives the window, so a page that is
// initialised again finds the gain the user left.
LowPage g_low;

// A display notification's effect on a frequency in hertz: the step, or a drag's value.
struct Step {
  int code;
  int hz;  // 0 for a drag: the value is taken
};

// Turns one display notification into a new frequency. A drag or release takes the value, doubled:
// 5512 gives 11024 Hz. Other codes are looked up in the step table. An unknown code returns false
// and leaves hz alone. The dragged flag tells the caller that the position came from the display
// itself and need not be sent back.
bool ApplyCode(int code, int value, int& hz, const Step (&steps)[6], int dragCode, int releaseCode,
               bool& dragged) {
  dragged = false;
  if (code == dragCode || code == releaseCode) {
    hz = value * 2;
    dragged = true;
    return true;
  }
  for (const Step& s : steps)
    if (s.code == code) {
      // The step is added before clamping, so a step past the end stops at the limit: 400 Hz with
      // a step of -1000 gives -600, which becomes 0.
      hz = ClampHz(static_cast<long>(hz) + s.hz);
      return true;
    }
  return false;
}

// Codes 5 and 6 are left out because LOWPASSDLGPROC passes them to ApplyCode as the drag and
// release codes. The parameter type fixes the table at six entries.
const Step kLowSteps[6] = {{1, -1}, {2, 1}, {static_cast<int>(LDN_DOWN10), -10},
                           {static_cast<int>(LDN_UP10), 10}, {3, -1000}, {4, 1000}};

// Halving drops an odd hertz in the sketch only: 11025 is sent as 5512, while g_low.centre keeps
// 11025 for the entry field and for Apply.
void SendLowCentre(HWND hwnd) {
  WinSendDlgItemMsg(hwnd, ID_LOW_DISPLAY, SBM_SETPOS, g_low.centre / 2, 0);
}

// The sketch draws the response of the filter Apply would run: at the sample's rate, with
// the slider's gain (position ÷ 80).
void SendLowFilter(HWND hwnd, std::int32_t rate) {
  WinSendDlgItemMsg(hwnd, ID_LOW_DISPLAY, FDM_SETFILTER, rate, g_low.gain * (kGainUnits / 80));
}

// ---- band-pass -----------------------------------------------------------------------
struct BandPage {
  // Start and cutoff are the real state; centre and width follow from them through BandDerived,
  // and Apply sends only the two edges.
  int start = 0, cutoff = 0, centre = 0, width = 0;
  std::int32_t rate = 0;
  // Set while FillBand writes the fields, so that a focus notification arriving meanwhile isn't
  // taken for the user's entry.
  bool filling = false;
  BandPassParams record;
};
BandPage g_band;

// Must run after each change to an edge, before FillBand shows the numbers. Integer division drops
// half a hertz: 1000 and 4001 give centre 2500 and width 3001.
void BandDerived() {
  g_band.centre = (g_band.start + g_band.cutoff) / 2;
  g_band.width = g_band.cutoff - g_band.start;
}

// Rewrites all four fields, including the one just edited, so that a clamped or adjusted value
// replaces what was typed.
void FillBand(HWND hwnd) {
  g_band.filling = true;
  SetNumber(hwnd, ID_BAND_START, g_band.start);
  SetNumber(hwnd, ID_BAND_CUTOFF, g_band.cutoff);
  SetNumber(hwnd, ID_BAND_CENTER, g_band.centre);
  SetNumber(hwnd, ID_BAND_WIDTH, g_band.width);
  g_band.filling = false;
}

// Each band line owns eight consecutive codes counted from first. Indexes 0 to 5 are steps in
// hertz; 6 and 7 are the drag codes, whose step of 0 goes unused because OnBandDisplay takes the
// position instead.
Step BandStep(int first, int i) {
  static const int kHz[8] = {10, -10, -1, 1, -1000, 1000, 0, 0};
  return {first + i, kHz[i]};
}

// Takes over a typed value when its field loses the focus, then brings the other three fields and
// the display into line. Ids other than the four fields return early, without a refill.
void OnBandEntry(HWND hwnd, ULONG id) {
  const int v = ClampHz(ReadLong(hwnd, id));
  switch (id) {
    case ID_BAND_START:
      g_band.start = v;
      // The edge being edited gives way, not the other one: a start of 5000 typed against a cutoff
      // of 4000 becomes 3999.
      if (g_band.start >= g_band.cutoff) g_band.start = g_band.cutoff - 1;
      BandDerived();
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, BDM_SETSTART, g_band.start / 2, 0);
      break;
    case ID_BAND_CUTOFF:
      g_band.cutoff = v;
      // The mirror case: a cutoff of 1000 typed against a start of 3000 becomes 3001.
      if (g_band.start >= g_band.cutoff) g_band.cutoff = g_band.start + 1;
      BandDerived();
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, BDM_SETCUTOFF, g_band.cutoff / 2, 0);
      break;
    case ID_BAND_CENTER:
    case ID_BAND_WIDTH: {
      // Only one of the two was typed; the other keeps its stored value, so a new centre shifts
      // the band and a new width spreads it about the centre.
      const int centre = id == ID_BAND_CENTER ? v : g_band.centre;
      const int width = id == ID_BAND_WIDTH ? v : g_band.width;
      // The edges are clamped separately, so a band that hits a limit is cut off. Centre 1000 with
      // width 4000 gives -1000, clamped to 0, and 3000; BandDerived then reports centre 1500 and
      // width 3000.
      g_band.start = ClampHz(centre - width / 2);
      g_band.cutoff = ClampHz(width / 2 + centre);
      BandDerived();
      // Both edges travel in one message. Halved, the largest frequency of 65534 becomes 32767,
      // which still fits a signed short.
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, BDM_SETLINES, MPFROM2SHORT(g_band.start / 2, g_band.cutoff / 2), 0);
      break;
    }
    default: return;
  }
  FillBand(hwnd);
}

// Finds which of the two lines the code belongs to by its block of eight codes. A code in neither
// block changes nothing.
void OnBandDisplay(HWND hwnd, int code, int value) {
  for (int line = 0; line < 2; ++line) {
    const int first = static_cast<int>(line == 0 ? BDN_START_FIRST : BDN_CUTOFF_FIRST);
    if (code < first || code > first + 7) continue;
    // A reference, so the branches below write straight into the page state of the line that
    // moved.
    int& hz = line == 0 ? g_band.start : g_band.cutoff;
    const int i = code - first;
    if (i >= 6) {
      hz = value * 2;
    } else {
      hz = ClampHz(static_cast<long>(hz) + BandStep(first, i).hz);
      // A step changes only the number here, so the display has to be told the new position; after
      // a drag it isn't.
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, line == 0 ? BDM_SETSTART : BDM_SETCUTOFF, hz / 2, 0);
    }
    BandDerived();
    FillBand(hwnd);
    return;
  }
}

}  // namespace

// Built on the first call by the lambda and kept in a static, so later calls return the same
// object and the reference stays valid.
const DLGTEMPLATE& LowpassTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_LOWPASS, "Lowpass filter");
    d.items = {
        {kLowpassDisplayClass, "", ID_LOW_DISPLAY, 6, 56, 143, 54, WS_VISIBLE},
        {WC_STATIC, "Center of Low Pass(Hz)", 16803, 4, 42, 98, 10, kLabel},
        {WC_ENTRYFIELD, "", ID_LOW_CENTER, 104, 42, 46, 10, kEntryRight},
        {WC_STATIC, "Gain", 16804, 6, 28, 24, 10, kLabel},
        {WC_SLIDER, "", ID_LOW_GAIN, 32, 18, 117, 22, WS_VISIBLE | WS_TABSTOP | SLS_HORIZONTAL},
        {WC_BUTTON, "Global Channel", ID_GLOBAL_CHANNEL, 6, 4, 80, 10, kCheckDisabled},
        {WC_BUTTON, "~Apply", ID_LOW_APPLY, 98, 2, 52, 14, kPushFirstDisabled},
    };
    return d;
  }();
  return t;
}

MRESULT EXPENTRY LOWPASSDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      WinSendDlgItemMsg(hwnd, ID_LOW_DISPLAY, SBM_SETSCROLLBAR, 0, MPFROM2SHORT(0, 32767));
      SetUpFractionSlider(WinWindowFromID(hwnd, ID_LOW_GAIN));
      WinEnableControl(hwnd, ID_LOW_APPLY, FALSE);
      // Only the very first initialisation sees -1; a later one keeps the slider position already
      // chosen.
      if (g_low.gain < 0) g_low.gain = 80;
      WinCheckButton(hwnd, ID_GLOBAL_CHANNEL, 1);
      return 0;
    }
    case UM_REFRESH: {
      ShowPointer();
      const sample::SampleStore* st = StoreOf(mp2);
      // The centre starts at the sample rate, clamped. Without a store both values become 0.
      g_low.centre = st ? ClampHz(st->current.format.rate) : 0;
      g_low.rate = st ? st->current.format.rate : 0;
      WinSetSliderPos(WinWindowFromID(hwnd, ID_LOW_GAIN), g_low.gain);
      SendLowFilter(hwnd, g_low.rate);
      SendLowCentre(hwnd);
      SetNumber(hwnd, ID_LOW_CENTER, g_low.centre);
      WinEnableControl(hwnd, ID_LOW_APPLY, TRUE);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      const USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      if (id == ID_LOW_DISPLAY) {
        bool dragged = false;
        // The upper half of mp2 holds the code and the lower half the position. The cast to USHORT
        // keeps the position from turning negative.
        if (!ApplyCode(SHORT2FROMMP(mp2), static_cast<USHORT>(SHORT1FROMMP(mp2)), g_low.centre, kLowSteps, 5, 6, dragged))
          return 0;
        if (!dragged) SendLowCentre(hwnd);
        SetNumber(hwnd, ID_LOW_CENTER, g_low.centre);
      } else if (id == ID_LOW_CENTER && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
        // The clamped number isn't written back to the field, so typing goes on undisturbed; Apply
        // uses the stored value.
        g_low.centre = ClampHz(ReadLong(hwnd, ID_LOW_CENTER));
        SendLowCentre(hwnd);
      } else if (id == ID_LOW_GAIN && (code == SLN_CHANGE || code == SLN_SLIDERTRACK)) {
        g_low.gain = WinQuerySliderPos(WinWindowFromID(hwnd, ID_LOW_GAIN));
        SendLowFilter(hwnd, g_low.rate);
      }
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_LOW_APPLY) {
        if (!LockFree("Lowpass")) return 0;
        // Stays disabled until the next refresh, so a second click can't overwrite the record in
        // the meantime.
        WinEnableControl(hwnd, ID_LOW_APPLY, FALSE);
        const Selection sel = SelectionFor(sample::Shared().Current());
        // Dividing by 80.0 keeps the fraction: position 80 is a gain of 1 and position 40 is 0.5.
        g_low.record = {static_cast<float>(g_low.centre), static_cast<float>(g_low.gain / 80.0), sel.channel};
        SendStart(hwnd, CMD_APPLY_LOWPASS, MPFROMP(&g_low.record));
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

const DLGTEMPLATE& BandpassTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_BANDPASS, "Bandpass filter");
    d.items = {{kBandpassDisplayClass, "", ID_BAND_DISPLAY, 6, 66, 143, 44, WS_VISIBLE}};
    const struct { const char* label; ULONG labelId, entryId; SHORT y; } rows[] = {
        {"Band Start (Hz)", 16785, ID_BAND_START, 54},
        {"Band Cutoff (Hz)", 16787, ID_BAND_CUTOFF, 43},
        {"Center Frequency (Hz)", 16789, ID_BAND_CENTER, 32},
        {"Bandpass Width (Hz)", 16791, ID_BAND_WIDTH, 21},
    };
    // Each row yields a label and its field at the same height. The fields start disabled;
    // UM_REFRESH enables them together with Apply.
    for (const auto& r : rows) {
      d.items.push_back({WC_STATIC, r.label, r.labelId, 4, r.y, 98, 10, kLabel});
      d.items.push_back({WC_ENTRYFIELD, "", r.entryId, 104, r.y, 46, 10, kEntryRight | WS_DISABLED});
    }
    d.items.push_back({WC_BUTTON, "Add filter noise", ID_BAND_NOISE, 6, 10, 84, 10,
                       kCheckTab});
    d.items.push_back({WC_BUTTON, "Global Channel", ID_GLOBAL_CHANNEL, 6, 0, 84, 10, kCheckDisabled});
    d.items.push_back({WC_BUTTON, "~Apply", ID_BAND_APPLY, 98, 2, 52, 14, kPushFirstDisabled});
    return d;
  }();
  return t;
}

MRESULT EXPENTRY BANDPASSDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, SBM_SETSCROLLBAR, 0, MPFROM2SHORT(0, 32767));
      WinEnableControl(hwnd, ID_BAND_APPLY, FALSE);
      WinCheckButton(hwnd, ID_GLOBAL_CHANNEL, 1);
      return 0;
    case UM_REFRESH: {
      ShowPointer();
      const sample::SampleStore* st = StoreOf(mp2);
      const std::int32_t rate = st ? st->current.format.rate : 0;
      g_band.start = 0;
      g_band.cutoff = ClampHz(rate);
      // Without a sample the rate is 0 and both edges would coincide; a cutoff of 1 keeps start
      // below cutoff.
      if (g_band.start == g_band.cutoff) g_band.cutoff = g_band.start + 1;
      BandDerived();
      // Display positions are hertz halved, so a quarter of the rate marks half the rate, the
      // highest frequency a sample can hold: 44100 gives 11025, which stands for 22050 Hz.
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, BDM_SETMARKER, rate / 4, 0);
      g_band.rate = rate;
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, FDM_SETFILTER, rate,
                        WinQueryButtonCheckstate(hwnd, ID_BAND_NOISE) ? 1 : 0);
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, BDM_SETSTART, g_band.start / 2, 0);
      WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, BDM_SETCUTOFF, g_band.cutoff / 2, 0);
      FillBand(hwnd);
      EnableAll(hwnd, {ID_BAND_START, ID_BAND_CUTOFF, ID_BAND_CENTER, ID_BAND_WIDTH, ID_BAND_APPLY}, true);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      if (id == ID_BAND_DISPLAY) {
        OnBandDisplay(hwnd, static_cast<USHORT>(SHORT2FROMMP(mp2)), static_cast<USHORT>(SHORT1FROMMP(mp2)));
      } else if (id == ID_BAND_NOISE && SHORT2FROMMP(mp1) == BN_CLICKED) {
        WinSendDlgItemMsg(hwnd, ID_BAND_DISPLAY, FDM_SETFILTER, g_band.rate,
                          WinQueryButtonCheckstate(hwnd, ID_BAND_NOISE) ? 1 : 0);
      } else if (SHORT2FROMMP(mp1) == EN_KILLFOCUS && !g_band.filling) {
        // Entries are taken on leaving the field rather than on each keystroke, since OnBandEntry
        // rewrites all four fields and would disturb a half-typed number.
        OnBandEntry(hwnd, id);
      }
      return 0;
    }
    case WM_COMMAND:
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) == ID_BAND_APPLY) {
        if (!LockFree("Bandpass")) return 0;
        WinEnableControl(hwnd, ID_BAND_APPLY, FALSE);
        const Selection sel = SelectionFor(sample::Shared().Current());
        g_band.record = {static_cast<float>(g_band.start), static_cast<float>(g_band.cutoff),
                         WinQueryButtonCheckstate(hwnd, ID_BAND_NOISE) ? 1 : 0, sel.channel};
        SendStart(hwnd, CMD_APPLY_BANDPASS, MPFROMP(&g_band.record));
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

}  // namespace effects::win
