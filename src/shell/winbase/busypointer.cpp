/*
 * Draws the program's pointers and icons at run time and manages the progress pointer shown during
 * long work. MakePointerResource turns an id into a new pointer and is installed as the window
 * layer's provider. BusyPointer remembers the normal pointer in Load, fetches progress pointers
 * when first asked for, and destroys them in Unload. The current pointer is a separate shared
 * value, which callers set and then show.
 */
#include "shell/winbase/busypointer.h"

#include <algorithm>

#include "shell/pointers.h"
#include "shell/winbase/icons.h"

namespace shell {
namespace {

using namespace palette;
using namespace ids;

// Only a handle, not owned here; 0 means none has been chosen, and ShowCurrentPointer then does
// nothing.
pm::HPOINTER g_current = 0;

constexpr pm::LONG kPointerSize = 32;
constexpr pm::LONG kIconSize = 64;

// The arrow with a small hourglass beside it; fill < 0 draws sand running in both halves.
void DrawProgressPointer(pm::HPS hps, double fill) {
  // The shapes are laid out on a scale of about 100, not in pixels, with y growing upwards: the
  // arrow's tip at (3, 97) is the top left.
  Canvas c(hps, 0, 0, kPointerSize);
  // Arrow with its tip at the top-left corner (hot spot).
  auto arrow = [&](pm::LONG color, double grow) {
    c.Polygon({{3 - grow, 97 + grow}, {3 - grow, 36 - grow}, {17, 50 - grow}, {28, 25 - grow * 2},
               {38 + grow, 29}, {28, 54}, {48 + grow * 2, 54}},
              color);
  };
  // The larger white arrow goes first, so the black one on top keeps a white rim that shows on
  // dark backgrounds.
  arrow(kWhite, 5);
  arrow(kBlack, 0);
  // Hourglass at the lower right.
  double x0 = 56, x1 = 94, y0 = 3, y1 = 58, mid = (y0 + y1) / 2;
  double cx = (x0 + x1) / 2;
  c.Box(x0 - 3, y0 - 3, x1 + 3, y1 + 3, kWhite, 6);
  c.Polygon({{x0 + 3, y1 - 4}, {x1 - 3, y1 - 4}, {cx + 2, mid}, {x1 - 3, y0 + 4}, {x0 + 3, y0 + 4},
             {cx - 2, mid}},
            kGlass);
  // Each bulb is 23.5 high and 16 wide to either side. At fill 0.25 the top sand is 17.6 high with
  // half-width 12, and the bottom pile is 5.9 high, narrowing to 13.5 at its top.
  double f = fill < 0 ? 0.5 : std::clamp(fill, 0.0, 1.0);
  pm::LONG sand = fill < 0 ? kTileEdgeDown : kSand;
  // Top bulb holds what is left, bottom bulb what is done.
  double topH = (y1 - 4 - mid) * (1 - f);
  if (topH > 0.5) {
    double w = (x1 - x0 - 6) / 2 * (topH / (y1 - 4 - mid));
    c.Polygon({{cx - w, mid + topH}, {cx + w, mid + topH}, {cx + 1.5, mid}, {cx - 1.5, mid}}, sand);
  }
  double botH = (mid - y0 - 4) * f;
  if (botH > 0.5) {
    double half = (x1 - x0 - 6) / 2;
    double wTop = half * (1 - botH / (mid - y0 - 4)) + 1.5;
    c.Polygon({{x0 + 3, y0 + 4}, {x1 - 3, y0 + 4}, {cx + wTop, y0 + 4 + botH}, {cx - wTop, y0 + 4 + botH}},
              sand);
  }
  // The falling stream reaches from the neck to the top of the pile, and is left out when the
  // glass is full or empty.
  if (f > 0 && f < 1) c.Line({{cx, mid}, {cx, y0 + 4 + botH}}, sand, 2);
  c.Box(x0, y1 - 4, x1, y1 + 1, kInk, 2);
  c.Box(x0, y0 - 1, x1, y0 + 4, kInk, 2);
  c.Line({{x0 + 3, y1 - 4}, {cx - 2, mid}, {x0 + 3, y0 + 4}}, kInk, 2.5);
  c.Line({{x1 - 3, y1 - 4}, {cx + 2, mid}, {x1 - 3, y0 + 4}}, kInk, 2.5);
}

// Returns 0 if the bitmap cannot be made. Drawing must be finished and the presentation space
// released before the pointer is created from the bitmap, which is only a temporary.
pm::HPOINTER FromDrawing(pm::LONG size, pm::LONG hotX, pm::LONG hotY, auto draw) {
  pm::HBITMAP bm = pm::GpiCreateBitmap(size, size);
  if (!bm) return 0;
  pm::HPS hps = pm::GpiBitmapPS(bm);
  draw(hps);
  pm::WinReleasePS(hps);
  pm::HPOINTER p = pm::WinCreatePointer(bm, hotX, hotY);
  pm::GpiDeleteBitmap(bm);
  return p;
}

pm::HPOINTER IconPointer(Glyph g, int phase = 0) {
  return FromDrawing(kIconSize, 0, 0, [&](pm::HPS hps) {
    Canvas c(hps, 0, 0, kIconSize);
    DrawIcon(c, g, phase);
  });
}

}  // namespace

pm::HPOINTER MakePointerResource(pm::ULONG id) {
  if (id >= PTR_PROGRESS_FIRST && id <= PTR_NEGATIVE) {
    double fill = PointerFill(static_cast<int>(id));
    // The hot spot counts y from the bottom, so (1, 31) is the arrow's tip: 3 and 97 hundredths of
    // 32 pixels.
    return FromDrawing(kPointerSize, 1, kPointerSize - 1,
                       [&](pm::HPS hps) { DrawProgressPointer(hps, fill); });
  }
  if (id >= PTR_REXX_FIRST && id <= PTR_REXX_LAST)
    return IconPointer(Glyph::Rexx, static_cast<int>(id - PTR_REXX_FIRST));
  switch (id) {
    case PTR_PROGRAM: return IconPointer(Glyph::Program);
    case PTR_TOOLS: return IconPointer(Glyph::Tools);
    case PTR_EDIT: return IconPointer(Glyph::Edit);
    case PTR_OPEN: return IconPointer(Glyph::Open);
    case PTR_SAVE: return IconPointer(Glyph::Save);
    case PTR_AUDIO: return IconPointer(Glyph::Audio);
    default: return 0;
  }
}

void InstallPointerProvider() { pm::SetPointerProvider(&MakePointerResource); }

// Repeated calls change nothing until Unload, so the normal pointer is not replaced by a busy one.
void BusyPointer::Load() {
  if (loaded_) return;
  normal_ = pm::WinQueryPointer(pm::HWND_DESKTOP);
  if (!normal_) normal_ = pm::WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_ARROW, 0);
  for (auto& p : progress_) p = 0;
  loaded_ = true;
}

pm::HPOINTER BusyPointer::PointerFor(int percent) const {
  int id = PointerIdFor(percent);
  if (!loaded_ || id == PTR_NORMAL) return normal_;
  // Slots fill on demand. A failed load leaves 0, so the next call tries again, and meanwhile the
  // normal pointer is returned.
  pm::HPOINTER& p = progress_[id - PTR_PROGRESS_FIRST];
  if (!p) p = pm::WinLoadPointer(pm::HWND_DESKTOP, 0, static_cast<pm::ULONG>(id));
  return p ? p : normal_;
}

pm::HPOINTER BusyPointer::Unload() {
  if (loaded_) {
    for (auto& p : progress_) {
      // The normal pointer was not created here and must survive.
      if (p && p != normal_) pm::WinDestroyPointer(p);
      p = 0;
    }
    loaded_ = false;
  }
  // The current pointer may be one of those just destroyed, so it falls back to the normal one.
  if (g_current != normal_) g_current = normal_;
  if (normal_) pm::WinSetPointer(pm::HWND_DESKTOP, normal_);
  return normal_;
}

BusyPointer& Pointers() {
  static BusyPointer p;
  return p;
}

pm::HPOINTER CurrentPointer() { return g_current; }
void SetCurrentPointer(pm::HPOINTER p) { g_current = p; }
void ShowCurrentPointer() {
  if (g_current) pm::WinSetPointer(pm::HWND_DESKTOP, g_current);
}

}  // namespace shell
