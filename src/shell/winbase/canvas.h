// A small drawing helper over the window system's painting calls: shapes are given in a
// 0..100 square (y up) and scaled to the target, so every picture is sharp at any size.
#pragma once
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "pm/pm.h"

namespace shell {

class Canvas {
 public:
  // Draws into the square of side `side` at (ox, oy) of the presentation space.
  Canvas(pm::HPS hps, double ox, double oy, double side) : hps_(hps), ox_(ox), oy_(oy), s_(side / 100.0) {
    pm::GpiSetAntialias(hps_, 1);
  }

  pm::POINTL P(double x, double y) const {
    return {static_cast<pm::LONG>(std::lround(ox_ + x * s_)),
            static_cast<pm::LONG>(std::lround(oy_ + y * s_))};
  }
  double Scale(double v) const { return v * s_; }

  void Box(double x0, double y0, double x1, double y1, pm::LONG color, double round = 0,
           pm::LONG control = pm::DRO_FILL) {
    pm::GpiSetColor(hps_, color);
    pm::POINTL a = P(x0, y0), b = P(x1, y1);
    pm::GpiMove(hps_, &a);
    auto r = static_cast<pm::LONG>(std::lround(Scale(round)));
    pm::GpiBox(hps_, control, &b, r, r);
  }
  void Outline(double x0, double y0, double x1, double y1, pm::LONG color, double width,
               double round = 0) {
    Width(width);
    Box(x0, y0, x1, y1, color, round, pm::DRO_OUTLINE);
  }
  void Ellipse(double cx, double cy, double rx, double ry, pm::LONG color,
               pm::LONG control = pm::DRO_FILL) {
    pm::GpiSetColor(hps_, color);
    pm::POINTL a = P(cx - rx, cy - ry), b = P(cx + rx, cy + ry);
    pm::RECTL r{a.x, a.y, b.x, b.y};
    pm::GpiEllipse(hps_, control, &r);
  }
  void Polygon(std::initializer_list<std::pair<double, double>> pts, pm::LONG color,
               pm::LONG control = pm::DRO_FILL) {
    std::vector<pm::POINTL> v;
    for (auto [x, y] : pts) v.push_back(P(x, y));
    Polygon(v, color, control);
  }
  void Polygon(const std::vector<pm::POINTL>& v, pm::LONG color, pm::LONG control = pm::DRO_FILL) {
    pm::GpiSetColor(hps_, color);
    pm::GpiPolygon(hps_, control, static_cast<pm::LONG>(v.size()), v.data());
  }
  void Line(std::initializer_list<std::pair<double, double>> pts, pm::LONG color, double width) {
    std::vector<pm::POINTL> v;
    for (auto [x, y] : pts) v.push_back(P(x, y));
    Lines(v, color, width);
  }
  void Lines(const std::vector<pm::POINTL>& v, pm::LONG color, double width) {
    if (v.size() < 2) return;
    pm::GpiSetColor(hps_, color);
    Width(width);
    pm::GpiMove(hps_, &v[0]);
    pm::GpiPolyLine(hps_, static_cast<pm::LONG>(v.size() - 1), v.data() + 1);
  }
  // A sampled curve y = f(t) for t in [x0, x1].
  template <class F>
  void Curve(double x0, double x1, F f, pm::LONG color, double width, int steps = 64) {
    std::vector<pm::POINTL> v;
    for (int i = 0; i <= steps; ++i) {
      double x = x0 + (x1 - x0) * i / steps;
      v.push_back(P(x, f(x)));
    }
    Lines(v, color, width);
  }
  void Width(double w) {
    pm::GpiSetLineWidth(hps_, std::max<pm::LONG>(1, static_cast<pm::LONG>(std::lround(Scale(w)))));
  }
  pm::HPS hps() const { return hps_; }

 private:
  pm::HPS hps_;
  double ox_, oy_, s_;
};

// Colours of the program's pictures.
namespace palette {
constexpr pm::LONG kInk = pm::RGBCOLOR(0x24, 0x2A, 0x36);
constexpr pm::LONG kTileTop = pm::RGBCOLOR(0xF7, 0xF8, 0xFA);
constexpr pm::LONG kTile = pm::RGBCOLOR(0xE9, 0xEC, 0xF1);
constexpr pm::LONG kTileDown = pm::RGBCOLOR(0xC9, 0xD6, 0xEA);
constexpr pm::LONG kTileEdge = pm::RGBCOLOR(0xA9, 0xB1, 0xBE);
constexpr pm::LONG kTileEdgeDown = pm::RGBCOLOR(0x4A, 0x78, 0xC2);
constexpr pm::LONG kShadow = pm::RGBCOLOR(0x00, 0x00, 0x00, 40);
constexpr pm::LONG kBlue = pm::RGBCOLOR(0x2F, 0x6F, 0xD6);
constexpr pm::LONG kBlueDark = pm::RGBCOLOR(0x1D, 0x4E, 0xA3);
constexpr pm::LONG kTeal = pm::RGBCOLOR(0x14, 0x9C, 0x8F);
constexpr pm::LONG kFolder = pm::RGBCOLOR(0xF2, 0xB4, 0x3C);
constexpr pm::LONG kFolderDark = pm::RGBCOLOR(0xD0, 0x8A, 0x1E);
constexpr pm::LONG kPaper = pm::RGBCOLOR(0xFF, 0xFF, 0xFF);
constexpr pm::LONG kRed = pm::RGBCOLOR(0xD6, 0x3B, 0x3B);
constexpr pm::LONG kGreen = pm::RGBCOLOR(0x3A, 0xA6, 0x5A);
constexpr pm::LONG kSelection = pm::RGBCOLOR(0x2F, 0x6F, 0xD6, 70);
constexpr pm::LONG kSand = pm::RGBCOLOR(0xE8, 0xA3, 0x2E);
constexpr pm::LONG kGlass = pm::RGBCOLOR(0xEE, 0xF4, 0xFB);
constexpr pm::LONG kWhite = pm::RGBCOLOR(0xFF, 0xFF, 0xFF);
constexpr pm::LONG kBlack = pm::RGBCOLOR(0x10, 0x10, 0x10);
}  // namespace palette

}  // namespace shell
