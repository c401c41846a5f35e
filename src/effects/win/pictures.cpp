// The curve pictures of the fade and balance pages (bitmaps 49 to 56) and the windows that
// show them, and the registration of every window class the pages use.
#include "editor/win/display.h"
#include "effects/engine.h"
#include "effects/win/filter_display.h"
#include "effects/win/pages.h"

namespace effects::win {

using namespace pm;
using namespace ids;

namespace {

constexpr LONG kPaper = RGBCOLOR(0xFF, 0xFF, 0xFF);
constexpr LONG kFrame = RGBCOLOR(0xA9, 0xB1, 0xBE);
constexpr LONG kGrid = RGBCOLOR(0xE3, 0xE7, 0xEE);
constexpr LONG kCurve = RGBCOLOR(0x2F, 0x6F, 0xD6);
constexpr LONG kFill = RGBCOLOR(0xD2, 0xE1, 0xF7);

// Method and direction of a picture: 49/50 line, 51/52 slow, 53/54 fast, 55/56 step; odd in.
bool CurveOf(ULONG id, int& method, int& direction) {
  if (id < PIC_CURVE_FIRST || id > PIC_CURVE_LAST) return false;
  // Ids pair up by method: 53 is offset 4 and gives METHOD_LINE + 2, its even offset selecting
  // DIRECTION_IN; 54 gives the same method with DIRECTION_OUT.
  method = METHOD_LINE + static_cast<int>((id - PIC_CURVE_FIRST) / 2);
  direction = (id - PIC_CURVE_FIRST) % 2 == 0 ? DIRECTION_IN : DIRECTION_OUT;
  return true;
}

// The window keeps just the picture id in its QWL_USER pointer and draws the bitmap afresh at each
// paint, so a resize leaves no cached copy to replace.
MRESULT EXPENTRY CURVEPICTUREPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_SET_PICTURE:
      WinSetWindowPtr(hwnd, QWL_USER, reinterpret_cast<void*>(static_cast<std::uintptr_t>(mp1)));
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      RECTL r;
      HPS hps = WinBeginPaint(hwnd, 0, &r);
      // WinBeginPaint filled r with the part to repaint; the whole window's rectangle replaces it
      // because the curve is drawn to the full window size.
      WinQueryWindowRect(hwnd, &r);
      GpiErase(hps);
      const auto id = static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, QWL_USER)));
      if (HBITMAP bm = LoadCurvePicture(id, r.xRight, r.yTop)) {
        WinDrawBitmap(hps, bm, &r);
        GpiDeleteBitmap(bm);
      }
      WinEndPaint(hps);
      return 0;
    }
    default: break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The caller owns the returned bitmap and must delete it, as the paint case above does. Zero also
// comes back for a side under 4 pixels or when the bitmap can't be created.
HBITMAP LoadCurvePicture(ULONG id, LONG cx, LONG cy) {
  int method = 0, direction = 0;
  if (cx < 4 || cy < 4 || !CurveOf(id, method, direction)) return 0;
  HBITMAP bm = GpiCreateBitmap(cx, cy);
  if (!bm) return 0;
  HPS hps = GpiBitmapPS(bm);
  GpiSetAntialias(hps, TRUE);
  RECTL all{0, 0, cx, cy};
  WinFillRect(hps, &all, kPaper);
  // A light grid at the quarter levels.
  GpiSetColor(hps, kGrid);
  GpiSetLineWidth(hps, 1);
  for (int q = 1; q < 4; ++q) {
    POINTL a{2, 2 + (cy - 5) * q / 4}, b{cx - 3, a.y};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
  }
  // The curve is the engines' own: level over the range, from the left.
  const int steps = std::max<LONG>(8, cx - 5);
  std::vector<POINTL> pts;
  // The loop includes k = steps, so the first point lies at x = 2 and the last at cx - 3. The
  // added 0.5 rounds the height: a value of 0.5 at cy = 105 gives y = 52.
  for (int k = 0; k <= steps; ++k) {
    const double a = CurveValue(method, direction, k, steps);
    pts.push_back({2 + (cx - 5) * k / steps, 2 + static_cast<LONG>(a * (cy - 5) + 0.5)});
  }
  std::vector<POINTL> area = pts;
  // Two corners on the base line close the shape under the curve; pts itself stays open for the
  // stroke drawn over the fill.
  area.push_back({pts.back().x, 2});
  area.push_back({2, 2});
  GpiSetColor(hps, kFill);
  GpiPolygon(hps, DRO_FILL, static_cast<LONG>(area.size()), area.data());
  GpiSetColor(hps, kCurve);
  GpiSetLineWidth(hps, 2);
  GpiMove(hps, &pts[0]);
  GpiPolyLine(hps, static_cast<LONG>(pts.size() - 1), pts.data() + 1);
  GpiSetColor(hps, kFrame);
  GpiSetLineWidth(hps, 1);
  POINTL o{0, 0}, c{cx - 1, cy - 1};
  GpiMove(hps, &o);
  GpiBox(hps, DRO_OUTLINE, &c);
  WinReleasePS(hps);
  return bm;
}

void RegisterPageClasses() {
  // CS_SIZEREDRAW matters here: the picture is scaled to the window, so a size change must repaint
  // all of it.
  for (const char* cls : {"BalanceBitmapWindow1", "BalanceBitmapWindow2", "BalanceBitmapWindow3",
                          "BalanceBitmapWindow4", "FadeBitmapWindow1", "FadeBitmapWindow2",
                          "FadeBitmapWindow3"})
    WinRegisterClass(cls, CURVEPICTUREPROC, CS_SIZEREDRAW, 0);
  RegisterDisplayClasses();
  editor::win::RegisterWaveformClass(editor::win::kEchoDisplayClass);
}

}  // namespace effects::win
