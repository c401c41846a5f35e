/*
 * Draws the two filter response controls and turns mouse input on them into WM_CONTROL notices for
 * the owner. Both window classes share DisplayProc, which keeps one Display per window in its
 * QWL_USER pointer and changes it through messages or drags. A change invalidates the window, and
 * Paint then rebuilds the curve from the stored values. Dragging moves a line at once and reports
 * it; a click on an arrow or beside a line only reports, and the line stays until a message sets
 * it.
 */
#include "effects/win/filter_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/filter_response.h"
#include "ids.h"

namespace effects::win {

using namespace pm;
using namespace ids;

namespace {

constexpr LONG kBack = RGBCOLOR(0xFF, 0xFF, 0xFF);
constexpr LONG kFrame = RGBCOLOR(0xA9, 0xB1, 0xBE);
constexpr LONG kBase = CLR_DARKBLUE;
constexpr LONG kSketch = RGBCOLOR(0x2F, 0x6F, 0xD6);
constexpr LONG kBand = RGBCOLOR(0xD2, 0xE1, 0xF7);
constexpr LONG kArrow = RGBCOLOR(0x4A, 0x55, 0x66);
constexpr LONG kArrowBack = RGBCOLOR(0xE9, 0xEC, 0xF1);
constexpr LONG kGrab = 10;    // pixels either side of a line that start a drag
constexpr LONG kArrowSide = 15;

enum class Line { None, Centre, Start, Cutoff };

// Created in WM_CREATE and deleted in WM_DESTROY. Outside that span Of returns null, so its users
// test for it.
struct Display {
  bool band = false;
  FilterDisplayState s;
  Line dragging = Line::None;
  int before = 0;  // the dragged line's value when the drag began
};

Display* Of(HWND hwnd) { return static_cast<Display*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

LONG Width(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  // At least 1, because the column conversions divide by the width.
  return std::max<LONG>(1, r.xRight);
}
LONG Height(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  return r.yTop;
}

// Never below 1, since XOf divides by it; an empty range would otherwise divide by zero.
int Span(const Display& d) { return std::max(1, d.s.maximum - d.s.minimum); }
// The product is formed in 64 bits before the division. With a span of 1000 and a width of 200,
// value 250 lands at x = 50.
LONG XOf(const Display& d, int v, LONG w) { return static_cast<LONG>(static_cast<long long>(v) * w / Span(d)); }
// The inverse of XOf, rounded down and held within the range: with a span of 1000 and a width of
// 200, x = 50 gives 250.
int ValueAt(const Display& d, LONG x, LONG w) {
  return std::clamp(static_cast<int>(static_cast<long long>(Span(d)) * x / w), d.s.minimum, d.s.maximum);
}

void Notify(HWND hwnd, int code, int value) {
  // WinSendMsg returns only after the owner has handled the notice. The USHORT cast keeps the
  // value out of the code's half: code 5 with value 300 is sent as 5 × 65536 + 300 = 327980.
  WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_CONTROL, WinQueryWindowID(hwnd),
             static_cast<MPARAM>(static_cast<std::uint32_t>(code) << 16 | static_cast<USHORT>(value)));
}

// A 15 × 15 arrow button: one head for a 1-Hz step, two for a 10-Hz step.
void Arrow(HPS hps, LONG x, bool right, bool doubled) {
  RECTL r{x, 0, x + kArrowSide, kArrowSide};
  WinFillRect(hps, &r, kArrowBack);
  GpiSetColor(hps, kArrow);
  auto head = [&](LONG cx) {
    POINTL p[3];
    if (right) p[0] = {cx - 3, 3}, p[1] = {cx - 3, 12}, p[2] = {cx + 2, 7};
    else p[0] = {cx + 3, 3}, p[1] = {cx + 3, 12}, p[2] = {cx - 2, 7};
    GpiPolygon(hps, DRO_FILL, 3, p);
  };
  if (doubled) {
    head(x + 5);
    head(x + 10);
  } else {
    head(x + 7);
  }
}

void VLine(HPS hps, LONG x, LONG y0, LONG y1, LONG color, LONG width = 2) {
  GpiSetColor(hps, color);
  GpiSetLineWidth(hps, width);
  POINTL a{x, y0}, b{x, y1};
  GpiMove(hps, &a);
  GpiLine(hps, &b);
}

// The design the sketch shows, from the control's own lines (2-Hz units).
FilterDesign DesignOf(const Display& d) {
  // The stored gain is a whole number of 1/kGainUnits, so 5000 reaches the design as 0.5.
  if (!d.band) return LowPassDesign(2.0 * d.s.centre, static_cast<double>(d.s.gain) / kGainUnits, d.s.rate);
  return BandPassDesign(2.0 * d.s.start, 2.0 * d.s.cutoff, d.s.noise, d.s.rate);
}

std::vector<SketchPoint> Sketch(const Display& d, LONG w, LONG h) {
  std::vector<SketchPoint> out;
  // Without a rate there is no half-rate limit and no design to compute, so the empty result means
  // no curve.
  if (d.s.rate <= 0) return out;
  const FilterDesign design = DesignOf(d);
  const double half = d.s.rate / 2.0;
  for (LONG x = 0; x < w; ++x) {
    // The factor 2 turns the control's units into hertz: with a span of 11025 and a width of 200,
    // column 100 stands for 11025 Hz.
    const double hz = 2.0 * static_cast<double>(x) * Span(d) / w;
    if (hz >= half) break;
    const double db = MagnitudeDb(design, hz, d.s.rate);
    // Scales the decibel range to 0..1 and pins anything beyond it to the edge. 0 dB gives 48 / 60
    // = 0.8; at a height of 125 that is 20 + 80 = 100. The 25 pixels taken off are the 20 under
    // the curve and 5 above it.
    const double t = std::clamp((db - kSketchBottomDb) / (kSketchTopDb - kSketchBottomDb), 0.0, 1.0);
    out.push_back({hz, db, 20 + static_cast<LONG>(std::lround(t * (h - 25)))});
  }
  return out;
}

// The response up to half the rate, filled down to the base line, over a faint 0 dB line;
// nothing is drawn past half the rate, where the sample has no sound. The low-pass shows
// the half-rate line here; the band-pass has its marker.
void DrawResponse(HPS hps, const Display& d, LONG w, LONG h) {
  const std::vector<SketchPoint> pts = Sketch(d, w, h);
  // The code below uses the first and last points, so it needs at least one.
  if (pts.empty()) return;
  std::vector<POINTL> line;
  for (std::size_t x = 0; x < pts.size(); ++x) line.push_back({static_cast<LONG>(x), pts[x].y});
  // The fill is the curve closed by two corners on the base line; the curve itself stays separate
  // so that its outline does not run along the bottom.
  std::vector<POINTL> area = line;
  area.push_back({line.back().x, 20});
  area.push_back({0, 20});
  GpiSetColor(hps, kBand);
  GpiPolygon(hps, DRO_FILL, static_cast<LONG>(area.size()), area.data());
  // The same scale as in Sketch, so the 0 dB line meets the curve wherever the response is 0 dB.
  const LONG zero = 20 + static_cast<LONG>(std::lround(-kSketchBottomDb / (kSketchTopDb - kSketchBottomDb) * (h - 25)));
  GpiSetColor(hps, kFrame);
  GpiSetLineWidth(hps, 1);
  POINTL z0{0, zero}, z1{w, zero};
  GpiMove(hps, &z0);
  GpiLine(hps, &z1);
  GpiSetColor(hps, kSketch);
  GpiSetLineWidth(hps, 2);
  GpiMove(hps, &line[0]);
  if (line.size() > 1) GpiPolyLine(hps, static_cast<LONG>(line.size() - 1), line.data() + 1);
  // A quarter of the rate is half the rate in 2-Hz units: 44100 / 4 = 11025, which stands for
  // 22050 Hz.
  if (!d.band) VLine(hps, XOf(d, d.s.rate / 4, w), 20, h - 5, CLR_CYAN);
}

void Paint(HWND hwnd) {
  Display* d = Of(hwnd);
  RECTL r;
  HPS hps = WinBeginPaint(hwnd, 0, &r);
  const LONG w = Width(hwnd), h = Height(hwnd);
  RECTL all{0, 0, w, h};
  WinFillRect(hps, &all, kBack);
  // Even without state the paint must be ended, or the update region would stay invalid and
  // WM_PAINT would return.
  if (!d) {
    WinEndPaint(hps);
    return;
  }
  GpiSetAntialias(hps, TRUE);
  // The base line and the arrow buttons under it.
  GpiSetColor(hps, kBase);
  GpiSetLineWidth(hps, 1);
  POINTL b0{0, 19}, b1{w, 19};
  GpiMove(hps, &b0);
  GpiLine(hps, &b1);
  if (!d->band) {
    Arrow(hps, 0, false, false);
    Arrow(hps, 15, false, true);
    // Each right-hand pair starts 33 pixels from the edge: two 15-pixel buttons with a gap of 3
    // between them. ArrowAt repeats these positions, so the two must change together.
    Arrow(hps, w - 33, true, true);
    Arrow(hps, w - 15, true, false);
    // The curve's fill comes before the lines, which would otherwise be covered.
    DrawResponse(hps, *d, w, h);
    VLine(hps, XOf(*d, d->s.centre, w), 20, h - 5, kBase);
  } else {
    const LONG half = w / 2;
    Arrow(hps, 0, false, false);
    Arrow(hps, 15, false, true);
    Arrow(hps, half - 33, true, true);
    Arrow(hps, half - 15, true, false);
    Arrow(hps, half, false, false);
    Arrow(hps, half + 15, false, true);
    Arrow(hps, w - 33, true, true);
    Arrow(hps, w - 15, true, false);
    const LONG xs = XOf(*d, d->s.start, w), xc = XOf(*d, d->s.cutoff, w);
    // The red line marks the middle of the band in pixels; Press uses the same middle to divide
    // clicks between the two lines.
    const double m = (xs + xc) / 2.0;
    DrawResponse(hps, *d, w, h);
    VLine(hps, XOf(*d, d->s.marker, w), 20, h - 5, CLR_CYAN);
    VLine(hps, xs, 20, h - 5, kBase);
    VLine(hps, xc, 20, h - 5, kBase);
    VLine(hps, static_cast<LONG>(m), 20, h - 5, CLR_RED, 1);
  }
  GpiSetColor(hps, kFrame);
  GpiSetLineWidth(hps, 1);
  POINTL o{0, 0}, c{w - 1, h - 1};
  GpiMove(hps, &o);
  GpiBox(hps, DRO_OUTLINE, &c);
  WinEndPaint(hps);
}

// The arrow under x: its index from the left (0..3 of a half for the band), -1 for none.
int ArrowAt(LONG x, LONG left, LONG right) {
  if (x >= left && x < left + 15) return 0;
  if (x >= left + 15 && x < left + 30) return 1;
  if (x >= right - 33 && x < right - 18) return 2;
  if (x >= right - 15 && x < right) return 3;
  return -1;
}

// Window coordinates start at the bottom left, so a small y means the arrow strip. Tests run from
// the most specific: grabbing a line, then clicking in the curve area, then the arrows. Only the
// first starts a drag; the others send a notice with the line's present value.
void Press(HWND hwnd, LONG x, LONG y) {
  Display* d = Of(hwnd);
  if (!d) return;
  const LONG w = Width(hwnd), h = Height(hwnd);
  if (!d->band) {
    const LONG cx = XOf(*d, d->s.centre, w);
    if (std::abs(x - cx) <= kGrab && y > 15) {
      d->dragging = Line::Centre;
      d->before = d->s.centre;
    } else if (y > 20 && y < h - 5) {
      Notify(hwnd, x < cx ? 3 : 4, d->s.centre);
    } else if (y > 0 && y < 15) {
      // Indexed by ArrowAt from left to right: down 1, down 10, up 10, up 1.
      static const int kCodes[] = {1, LDN_DOWN10, LDN_UP10, 2};
      int a = ArrowAt(x, 0, w);
      if (a >= 0) Notify(hwnd, kCodes[a], d->s.centre);
    }
  } else {
    const LONG xs = XOf(*d, d->s.start, w), xc = XOf(*d, d->s.cutoff, w);
    const LONG mid = (xs + xc) / 2;
    // When both lines are within reach, the middle decides. With start at 100 and cutoff at 108
    // the middle is 104, so x = 103 takes the start and x = 106 falls through to the cutoff.
    if (y > 15 && std::abs(x - xs) <= kGrab && (x <= mid || std::abs(x - xc) > kGrab)) {
      d->dragging = Line::Start;
      d->before = d->s.start;
    } else if (y > 15 && std::abs(x - xc) <= kGrab) {
      d->dragging = Line::Cutoff;
      d->before = d->s.cutoff;
    } else if (y > 20 && y < h - 5) {
      if (x < xs) Notify(hwnd, BDN_START_FIRST + 4, d->s.start);         // 17676
      else if (x < mid) Notify(hwnd, BDN_START_FIRST + 5, d->s.start);   // 17677
      else if (x < xc) Notify(hwnd, BDN_CUTOFF_FIRST + 4, d->s.cutoff);  // 17692
      else Notify(hwnd, BDN_CUTOFF_FIRST + 5, d->s.cutoff);              // 17693
    } else if (y > 0 && y < 15) {
      // From the left: -1, -10, +10, +1 for each line.
      static const int kOffsets[] = {2, 1, 0, 3};
      const LONG half = w / 2;
      int a = ArrowAt(x, 0, half);
      if (a >= 0) Notify(hwnd, BDN_START_FIRST + kOffsets[a], d->s.start);
      else if ((a = ArrowAt(x, half, w)) >= 0) Notify(hwnd, BDN_CUTOFF_FIRST + kOffsets[a], d->s.cutoff);
    }
  }
}

// Drag codes: low-pass 5 moving, 6 released; band-pass start and cutoff +6 and +7.
int DragCode(const Display& d, bool released) {
  if (d.dragging == Line::Centre) return released ? 6 : 5;
  const int first = d.dragging == Line::Start ? BDN_START_FIRST : BDN_CUTOFF_FIRST;
  return first + (released ? 7 : 6);
}

// Returns a reference so that Drag can write the line in place. Call it only during a drag: with
// Line::None it would give the cutoff.
int& DraggedValue(Display& d) {
  return d.dragging == Line::Centre ? d.s.centre : d.dragging == Line::Start ? d.s.start : d.s.cutoff;
}

void Drag(HWND hwnd, LONG x, LONG y, bool released) {
  Display* d = Of(hwnd);
  if (!d || d->dragging == Line::None) return;
  const LONG w = Width(hwnd), h = Height(hwnd);
  int& v = DraggedValue(*d);
  const bool outside = x < 0 || x >= w || y < 0 || y >= h;
  if (outside) {
    // Leaving the window cancels the drag.
    v = d->before;
    // Sent as a release with the old value, so the owner goes back too. DragCode reads the dragged
    // line, so this must come before it is cleared.
    Notify(hwnd, DragCode(*d, true), v);
    d->dragging = Line::None;
    d->s.dragging = false;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  int nv = ValueAt(*d, x, w);
  // The start stays at least one unit below the cutoff, and the next line keeps the cutoff above
  // the start; the clamp after them has the last word.
  if (d->dragging == Line::Start) nv = std::min(nv, d->s.cutoff - 1);
  if (d->dragging == Line::Cutoff) nv = std::max(nv, d->s.start + 1);
  v = std::clamp(nv, d->s.minimum, d->s.maximum);
  d->s.dragging = !released;
  Notify(hwnd, DragCode(*d, released), v);
  if (released) d->dragging = Line::None;
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

MRESULT DisplayProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool band) {
  Display* d = Of(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* nd = new Display;
      nd->band = band;
      // The band begins fully open, from 0 to the default maximum.
      nd->s.cutoff = band ? 32767 : 0;
      WinSetWindowPtr(hwnd, QWL_USER, nd);
      return 0;
    }
    case WM_DESTROY:
      delete d;
      // Cleared so that later messages to this window find null and not the deleted object.
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_BUTTON1DOWN:
      Press(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      if (d && d->dragging != Line::None) d->s.dragging = true;
      return 1;
    case WM_MOUSEMOVE:
      Drag(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), false);
      return 0;  // the page's pointer rule applies
    case WM_BUTTON1UP:
      Drag(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), true);
      return 1;
    default: break;
  }
  // The messages below write to the state, so without one they go to the default procedure.
  if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  auto redraw = [&] { WinInvalidateRect(hwnd, nullptr, FALSE); return 0; };
  switch (msg) {
    case SBM_SETSCROLLBAR:
      // Through USHORT, a value above 32767 stays positive instead of turning negative.
      d->s.minimum = static_cast<USHORT>(SHORT1FROMMP(mp2));
      d->s.maximum = static_cast<USHORT>(SHORT2FROMMP(mp2));
      // A new range opens the band to both ends, dropping the earlier lines; send BDM_SETLINES
      // after it, not before.
      if (band) {
        d->s.start = d->s.minimum;
        d->s.cutoff = d->s.maximum;
      } else {
        d->s.centre = static_cast<USHORT>(SHORT1FROMMP(mp1));
      }
      return redraw();
    case SBM_SETPOS: d->s.centre = static_cast<USHORT>(SHORT1FROMMP(mp1)); return redraw();
    case BDM_SETLINES:
      d->s.start = static_cast<USHORT>(SHORT1FROMMP(mp1));
      d->s.cutoff = static_cast<USHORT>(SHORT2FROMMP(mp1));
      return redraw();
    case BDM_SETMARKER: d->s.marker = static_cast<USHORT>(SHORT1FROMMP(mp1)); return redraw();
    case FDM_SETFILTER:
      d->s.rate = static_cast<std::int32_t>(mp1);
      if (band) d->s.noise = mp2 != 0;
      else d->s.gain = static_cast<int>(mp2);
      return redraw();
    case BDM_SETSTART: d->s.start = static_cast<USHORT>(SHORT1FROMMP(mp1)); return redraw();
    case BDM_SETCUTOFF: d->s.cutoff = static_cast<USHORT>(SHORT1FROMMP(mp1)); return redraw();
    default: break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

MRESULT EXPENTRY LOWPASSDISPLAYPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return DisplayProc(hwnd, msg, mp1, mp2, false);
}

MRESULT EXPENTRY BANDPASSDISPLAYPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return DisplayProc(hwnd, msg, mp1, mp2, true);
}

void RegisterDisplayClasses() {
  // CS_SIZEREDRAW repaints the whole window on a size change, which the drawing needs because its
  // positions scale with the width and height.
  WinRegisterClass(kLowpassDisplayClass, LOWPASSDISPLAYPROC, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
  WinRegisterClass(kBandpassDisplayClass, BANDPASSDISPLAYPROC, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
}

FilterDisplayState QueryFilterDisplay(HWND display) {
  Display* d = Of(display);
  // A copy, or the defaults for a window that has no state.
  return d ? d->s : FilterDisplayState{};
}

std::vector<SketchPoint> QueryFilterSketch(HWND display) {
  Display* d = Of(display);
  return d ? Sketch(*d, Width(display), Height(display)) : std::vector<SketchPoint>{};
}

}  // namespace effects::win
