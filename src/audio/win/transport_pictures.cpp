/*
 * Paints one transport key from its arguments alone and keeps no state between calls, so the
 * caller owns the animation and passes the current phase. DrawTransportButton lays down the tile
 * first and then one glyph over it, on a Canvas sized from the key's shorter side. Phase 0 is a
 * key at rest; a running animation counts from 1 up to TransportPhases, which the animated glyphs
 * also use to pace their effects. Vertical coordinates grow upwards, as in Presentation Manager.
 */
#include "audio/win/transport_pictures.h"

#include <algorithm>
#include <cmath>

#include "shell/winbase/canvas.h"

namespace audio::win {
namespace {

using shell::Canvas;
using namespace shell::palette;
constexpr double kPi = 3.14159265358979323846;

constexpr pm::LONG kRecordRed = pm::RGBCOLOR(0xD9, 0x34, 0x34);
constexpr pm::LONG kRecordGlow = pm::RGBCOLOR(0xD9, 0x34, 0x34, 70);
constexpr pm::LONG kPlayGreen = pm::RGBCOLOR(0x2E, 0x9E, 0x55);
constexpr pm::LONG kPauseAmber = pm::RGBCOLOR(0xE0, 0x8E, 0x1B);
constexpr pm::LONG kDisabled = pm::RGBCOLOR(0xB4, 0xBA, 0xC4);
constexpr pm::LONG kHotEdge = pm::RGBCOLOR(0x6E, 0x93, 0xD0);

// A key of the transport row: raised when up, pressed in and lit at its edge when down.
void Tile(pm::HPS hps, pm::LONG cx, pm::LONG cy, bool down, bool hot) {
  auto box = [&](double x0, double y0, double x1, double y1, pm::LONG color, pm::LONG control,
                 double width) {
    pm::GpiSetColor(hps, color);
    pm::GpiSetLineWidth(hps, static_cast<pm::LONG>(std::lround(width)));
    pm::POINTL a{static_cast<pm::LONG>(std::lround(x0)), static_cast<pm::LONG>(std::lround(y0))};
    pm::POINTL b{static_cast<pm::LONG>(std::lround(x1)), static_cast<pm::LONG>(std::lround(y1))};
    pm::GpiMove(hps, &a);
    // Corner rounding follows the shorter side but stays at least 3: a 40 by 30 key gets 5, a 12
    // by 12 key gets 3.
    pm::LONG r = std::max<pm::LONG>(3, std::min(cx, cy) / 6);
    pm::GpiBox(hps, control, &b, r, r);
  };
  pm::GpiSetAntialias(hps, 1);
  double w = cx - 1, h = cy - 1;
  if (down) {
    box(1, 1, w, h, kTileDown, pm::DRO_FILL, 1);
    box(1, 1, w, h, kTileEdgeDown, pm::DRO_OUTLINE, 2);
  } else {
    // The shadow lies two pixels lower than the body and must be painted first, so that just a rim
    // of it shows below and to the right.
    box(2, 0, w, h - 2, kShadow, pm::DRO_FILL, 1);
    box(1, 2, w - 1, h, kTile, pm::DRO_FILL, 1);
    box(1, cy * 0.45, w - 1, h, kTileTop, pm::DRO_FILL, 1);
    box(1, 2, w - 1, h, hot ? kHotEdge : kTileEdge, pm::DRO_OUTLINE, 1);
  }
}

void RecordGlyph(Canvas& c, int phase, bool enabled) {
  pm::LONG dot = enabled ? kRecordRed : kDisabled;
  // While recording a halo breathes around the dot.
  if (phase > 0) {
    // Half a sine wave over the phases: the halo's radius is 31 at phase 1, peaks at 34 at phase 3
    // and falls to 28 at phase 6.
    double r = 22 + 6 * std::sin(phase * kPi / TransportPhases(Transport::Record));
    c.Ellipse(50, 50, r + 6, r + 6, kRecordGlow);
  }
  c.Ellipse(50, 50, 22, 22, dot);
  c.Ellipse(44, 56, 7, 5, pm::RGBCOLOR(0xFF, 0xFF, 0xFF, enabled ? 90 : 40));
}

void StopGlyph(Canvas& c, bool enabled) {
  c.Box(31, 31, 69, 69, enabled ? kInk : kDisabled, 5);
}

// With 4 phases, 1 and 2 give solid amber and 3 and 4 the translucent one; phase 0 is plain ink.
void PauseGlyph(Canvas& c, int phase, bool enabled) {
  // Paused, the bars blink slowly.
  pm::LONG bar = !enabled ? kDisabled : (phase > TransportPhases(Transport::Pause) / 2) ? pm::RGBCOLOR(0xE0, 0x8E, 0x1B, 110)
                                      : (phase > 0 ? kPauseAmber : kInk);
  c.Box(31, 29, 45, 71, bar, 3);
  c.Box(55, 29, 69, 71, bar, 3);
}

void PlayGlyph(Canvas& c, int phase, bool enabled) {
  pm::LONG fill = !enabled ? kDisabled : phase > 0 ? kPlayGreen : kInk;
  c.Polygon({{33, 27}, {33, 73}, {71, 50}}, fill);
  if (phase > 0) {
    // A light runs along the triangle from its base to its tip.
    int n = TransportPhases(Transport::Play);
    double x = 33 + (71 - 33) * (phase - 1) / std::max(1, n);
    // Half the triangle's height at x, so the light shortens with the sloping sides: at phase 5, x
    // is 52 and half is 11.5.
    double half = 23 * (71 - x) / 38;
    c.Line({{x, 50 - half * 0.8}, {x, 50 + half * 0.8}}, pm::RGBCOLOR(0xFF, 0xFF, 0xFF, 150), 3);
  }
}

}  // namespace

int TransportPhases(Transport t) {
  switch (t) {
    case Transport::Record: return 6;
    case Transport::Pause: return 4;
    case Transport::Play: return 8;
    case Transport::Stop: return 1;
  }
  return 1;
}

void DrawTransportButton(pm::HPS hps, Transport t, pm::LONG cx, pm::LONG cy, int phase, bool down,
                         bool enabled, bool hot) {
  if (cx <= 4 || cy <= 4) return;
  // A running key shows its symbol lit even where it cannot be pressed again.
  enabled = enabled || phase > 0;
  Tile(hps, cx, cy, down, hot && enabled);
  double side = std::min(cx, cy) * 0.86;
  double nudge = down ? 1 : 0;
  // Pressed, the glyph sits one pixel right of and two below its raised place, following the
  // tile's body.
  Canvas c(hps, (cx - side) / 2.0 + nudge, (cy - side) / 2.0 - nudge + (down ? 0 : 1), side);
  switch (t) {
    case Transport::Record: RecordGlyph(c, phase, enabled); break;
    case Transport::Stop: StopGlyph(c, enabled); break;
    case Transport::Pause: PauseGlyph(c, phase, enabled); break;
    case Transport::Play: PlayGlyph(c, phase, enabled); break;
  }
}

}  // namespace audio::win
