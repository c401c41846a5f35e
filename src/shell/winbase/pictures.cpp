#include "shell/winbase/pictures.h"

#include <cmath>
#include <vector>

#include "ids.h"
#include "shell/winbase/icons.h"

namespace shell {
namespace {

using namespace palette;
constexpr double kPi = 3.14159265358979323846;

// A sound wave that fades in and out, as on a waveform display.
double Wave(double x, double x0, double x1, double mid, double amp, double cycles) {
  double t = (x - x0) / (x1 - x0);
  double env = std::sin(t * kPi);
  return mid + amp * env * std::sin(t * cycles * 2 * kPi) * (0.6 + 0.4 * std::cos(t * 5.0));
}

void Arc(Canvas& c, double cx, double cy, double r, double from, double to, pm::LONG color,
         double width) {
  std::vector<pm::POINTL> v;
  for (int i = 0; i <= 24; ++i) {
    double a = (from + (to - from) * i / 24.0) * kPi / 180.0;
    v.push_back(c.P(cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  c.Lines(v, color, width);
}

void Speaker(Canvas& c, pm::LONG body) {
  c.Box(14, 37, 32, 63, body, 3);
  c.Polygon({{30, 37}, {54, 18}, {54, 82}, {30, 63}}, body);
}

void Fader(Canvas& c, double x, double knob, pm::LONG color) {
  c.Box(x - 2.5, 16, x + 2.5, 84, kTileEdge, 2.5);
  c.Box(x - 9, knob - 6, x + 9, knob + 6, color, 3);
  c.Box(x - 6, knob - 1, x + 6, knob + 1, kWhite);
}

}  // namespace

void DrawGlyph(Canvas& c, Glyph g, int phase) {
  switch (g) {
    case Glyph::Open:
      c.Polygon({{12, 22}, {12, 78}, {38, 78}, {45, 70}, {88, 70}, {88, 22}}, kFolderDark);
      c.Box(24, 34, 76, 86, kPaper, 2);
      c.Outline(24, 34, 76, 86, kTileEdge, 1.5, 2);
      c.Curve(29, 71, [](double x) { return Wave(x, 29, 71, 68, 10, 3.5); }, kBlue, 3.2);
      c.Polygon({{8, 18}, {92, 18}, {86, 56}, {14, 56}}, kFolder);
      c.Line({{14, 56}, {86, 56}}, kFolderDark, 1.5);
      break;
    case Glyph::Save:
      c.Box(26, 46, 74, 90, kPaper, 2);
      c.Outline(26, 46, 74, 90, kTileEdge, 1.5, 2);
      c.Curve(31, 69, [](double x) { return Wave(x, 31, 69, 76, 9, 3.0); }, kBlue, 3.2);
      c.Box(44, 30, 56, 56, kGreen);
      c.Polygon({{32, 34}, {68, 34}, {50, 14}}, kGreen);
      c.Line({{12, 34}, {12, 10}, {88, 10}, {88, 34}}, kInk, 6);
      break;
    case Glyph::Audio:
      Speaker(c, kInk);
      Arc(c, 52, 50, 14, -50, 50, kBlue, 5.5);
      Arc(c, 52, 50, 26, -50, 50, kBlue, 5.5);
      Arc(c, 52, 50, 38, -48, 48, kBlue, 5.5);
      break;
    case Glyph::AudioOff:
      Speaker(c, kTileEdge);
      c.Line({{64, 34}, {90, 66}}, kRed, 8);
      c.Line({{64, 66}, {90, 34}}, kRed, 8);
      break;
    case Glyph::Edit:
      c.Box(8, 20, 92, 80, kInk, 8);
      c.Box(40, 24, 64, 76, kSelection);
      c.Line({{14, 50}, {86, 50}}, pm::RGBCOLOR(0x50, 0x5A, 0x6A), 1.2);
      c.Curve(14, 86, [](double x) { return Wave(x, 14, 86, 50, 22, 5.5); }, kTeal, 3.2, 96);
      c.Line({{40, 24}, {40, 76}}, kWhite, 2);
      c.Line({{64, 24}, {64, 76}}, kWhite, 2);
      break;
    case Glyph::Tools:
      Fader(c, 24, 62, kBlue);
      Fader(c, 50, 34, kTeal);
      Fader(c, 76, 72, kRed);
      break;
    case Glyph::Program:
      c.Curve(14, 86, [](double x) { return Wave(x, 14, 86, 50, 30, 4.0); }, kWhite, 7, 96);
      break;
    case Glyph::Rexx: {
      // A script page with a turning gear mark (four phases for the running animation).
      c.Box(22, 12, 78, 88, kPaper, 4);
      for (int i = 0; i < 4; ++i) c.Box(30, 70 - i * 12, 70 - (i % 2) * 14, 74 - i * 12, kTileEdge, 2);
      double a0 = phase * 22.5;
      for (int k = 0; k < 8; ++k) {
        double a = (a0 + k * 45) * kPi / 180;
        c.Line({{66 + 8 * std::cos(a), 26 + 8 * std::sin(a)}, {66 + 15 * std::cos(a), 26 + 15 * std::sin(a)}}, kBlue, 5);
      }
      c.Ellipse(66, 26, 10, 10, kBlue);
      c.Ellipse(66, 26, 4, 4, kPaper);
      break;
    }
  }
}

void DrawIcon(Canvas& c, Glyph g, int phase) {
  pm::LONG tile = g == Glyph::Program ? kBlue : kTileTop;
  c.Box(4, 4, 96, 96, tile, 20);
  if (g != Glyph::Program) c.Outline(4, 4, 96, 96, kTileEdge, 2, 20);
  DrawGlyph(c, g, phase);
}

void DrawAboutPicture(pm::HPS hps, pm::LONG cx, pm::LONG cy) {
  pm::RECTL all{0, 0, cx, cy};
  pm::WinFillRect(hps, &all, pm::RGBCOLOR(0x1B, 0x2A, 0x4A));
  // Layered waves across the whole width; the canvas square is the picture's height.
  double side = static_cast<double>(cy);
  double span = 100.0 * cx / side;
  Canvas c(hps, 0, 0, side);
  struct Layer {
    double amp, cycles;
    pm::LONG color;
    double width;
  } layers[] = {{34, 7.0, pm::RGBCOLOR(0x2F, 0x6F, 0xD6, 110), 5},
                {26, 11.0, pm::RGBCOLOR(0x14, 0x9C, 0x8F, 150), 3.5},
                {18, 15.0, pm::RGBCOLOR(0xFF, 0xFF, 0xFF, 230), 2.5}};
  for (const auto& l : layers)
    c.Curve(2, span - 2, [&](double x) { return Wave(x, 2, span - 2, 50, l.amp, l.cycles); },
            l.color, l.width, 240);
}

bool DrawPicture(pm::HPS hps, pm::ULONG id, pm::LONG cx, pm::LONG cy) {
  if (cx <= 0 || cy <= 0) return false;
  if (id == ids::PIC_ABOUT) {
    DrawAboutPicture(hps, cx, cy);
    return true;
  }
  if (id < ids::PIC_BUTTON_FIRST || id > ids::PIC_BUTTON_LAST) return false;
  static const Glyph kGlyphs[] = {Glyph::Save, Glyph::Open,  Glyph::Tools,
                                  Glyph::Audio, Glyph::Edit, Glyph::AudioOff};
  Glyph g = kGlyphs[(id - ids::PIC_BUTTON_FIRST) / 2];
  bool down = (id - ids::PIC_BUTTON_FIRST) % 2 == 1;

  double side = std::min(cx, cy);
  Canvas tile(hps, (cx - side) / 2.0, (cy - side) / 2.0, side);
  if (down) {
    tile.Box(3, 3, 97, 97, kTileDown, 14);
    tile.Outline(3, 3, 97, 97, kTileEdgeDown, 2.5, 14);
  } else {
    tile.Box(4, 2, 97, 95, kShadow, 14);
    tile.Box(3, 5, 96, 97, kTile, 14);
    tile.Box(3, 50, 96, 97, kTileTop, 14);
    tile.Box(3, 40, 96, 60, kTileTop);
    tile.Outline(3, 5, 96, 97, kTileEdge, 1.5, 14);
  }
  // The symbol sits inset on the tile, nudged when pressed.
  double inset = side * 0.17, nudge = down ? side * 0.015 : 0;
  Canvas glyph(hps, (cx - side) / 2.0 + inset + nudge, (cy - side) / 2.0 + inset - nudge + (down ? 0 : side * 0.01),
               side - 2 * inset);
  DrawGlyph(glyph, g);
  return true;
}

pm::HBITMAP LoadPicture(pm::ULONG id, pm::LONG cx, pm::LONG cy) {
  if (cx <= 0 || cy <= 0 ||
      (id != ids::PIC_ABOUT && (id < ids::PIC_BUTTON_FIRST || id > ids::PIC_BUTTON_LAST)))
    return 0;
  pm::HBITMAP bm = pm::GpiCreateBitmap(cx, cy);
  if (!bm) return 0;
  pm::HPS hps = pm::GpiBitmapPS(bm);
  bool ok = DrawPicture(hps, id, cx, cy);
  pm::WinReleasePS(hps);
  if (!ok) {
    pm::GpiDeleteBitmap(bm);
    return 0;
  }
  return bm;
}

}  // namespace shell
