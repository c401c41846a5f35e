// Circular sliders: a knob turned through three quarters of a circle, with a scale of ticks
// and the value in its middle.
#include <QDial>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

const char* const WC_CIRCULARSLIDER = "CircularSlider";

namespace qt {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The knob turns from 225° (the low end, lower left) clockwise to -45° (lower right).
constexpr double kStartDeg = 225.0;
constexpr double kSweepDeg = 270.0;

class PmDial : public QDial {
 public:
  explicit PmDial(QWidget* parent) : QDial(parent) {
    setWrapping(false);
    setNotchesVisible(false);
    setFocusPolicy(Qt::StrongFocus);
  }
  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    double side = std::min(width(), height());
    QPointF c(width() / 2.0, height() / 2.0);
    double rScale = side / 2.0 - 2.0;
    double rKnob = rScale * 0.62;
    double span = std::max(1, maximum() - minimum());
    auto angle = [&](double v) { return (kStartDeg - kSweepDeg * (v - minimum()) / span) * kPi / 180.0; };
    auto at = [&](double a, double r) { return QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a)); };

    // Scale: a tick per page step, the ones passed in the accent colour.
    QColor accent = isEnabled() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
    QColor idle = pal.color(QPalette::Mid);
    int step = std::max(1, pageStep());
    for (int v = minimum(); v <= maximum(); v += step) {
      double a = angle(v);
      bool passed = v <= value();
      p.setPen(QPen(passed ? accent : idle, side > 60 ? 2.2 : 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(at(a, rScale * 0.80), at(a, rScale));
    }
    // Arc of the value between the ticks and the knob.
    QRectF arcRect(c.x() - rScale * 0.72, c.y() - rScale * 0.72, rScale * 1.44, rScale * 1.44);
    p.setPen(QPen(idle, 2.0, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arcRect, static_cast<int>(kStartDeg * 16), static_cast<int>(-kSweepDeg * 16));
    double frac = (value() - minimum()) / span;
    p.setPen(QPen(accent, 3.0, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arcRect, static_cast<int>(kStartDeg * 16), static_cast<int>(-kSweepDeg * frac * 16));

    // The knob: a shaded disc with a pointer line.
    QRadialGradient g(c.x() - rKnob * 0.3, c.y() - rKnob * 0.4, rKnob * 1.6);
    QColor face = pal.color(QPalette::Button);
    g.setColorAt(0, face.lighter(125));
    g.setColorAt(1, face.darker(118));
    p.setPen(QPen(pal.color(QPalette::Dark), 1.0));
    p.setBrush(g);
    p.drawEllipse(c, rKnob, rKnob);
    if (hasFocus()) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(pal.color(QPalette::Highlight), 1.5, Qt::DotLine));
      p.drawEllipse(c, rKnob + 2.5, rKnob + 2.5);
    }
    double a = angle(value());
    p.setPen(QPen(accent, std::max(2.0, side / 28.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at(a, rKnob * 0.45), at(a, rKnob * 0.88));
    // The value in the middle, when there is room for it.
    if (side >= 48) {
      QFont f = font();
      f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.85));
      p.setFont(f);
      p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
      QRectF inner(c.x() - rKnob * 0.5, c.y() - rKnob * 0.05, rKnob, rKnob * 0.6);
      p.drawText(inner, Qt::AlignCenter, QString::number(value()));
    }
  }
  // The mouse turns the knob by its angle from the centre (QDial's own mapping is a full
  // circle from the bottom).
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QDial::mousePressEvent(e);
    setSliderDown(true);
    TurnTo(e->position());
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!isSliderDown()) return QDial::mouseMoveEvent(e);
    TurnTo(e->position());
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!isSliderDown()) return QDial::mouseReleaseEvent(e);
    TurnTo(e->position());
    setSliderDown(false);
    e->accept();
  }

 private:
  void TurnTo(QPointF pos) {
    double dx = pos.x() - width() / 2.0, dy = height() / 2.0 - pos.y();
    if (dx * dx + dy * dy < 4) return;
    double deg = std::atan2(dy, dx) * 180.0 / kPi;  // -180..180, 0 = right, counter-clockwise
    double from = kStartDeg - deg;                   // degrees turned clockwise from the low end
    while (from < 0) from += 360.0;
    while (from >= 360.0) from -= 360.0;
    // The gap at the bottom belongs to the nearer end.
    if (from > kSweepDeg) from = from > kSweepDeg + (360.0 - kSweepDeg) / 2 ? 0 : kSweepDeg;
    int v = minimum() + static_cast<int>(std::lround(from / kSweepDeg * (maximum() - minimum())));
    setValue(v);
  }
};

void Deliver(HWND h, USHORT code, int value) {
  Win* w = Find(h);
  if (!w) return;
  Dispatch(NotifyTarget(w), WM_CONTROL, MPFROM2SHORT(static_cast<int>(w->id), code),
           static_cast<MPARAM>(value));
}

QWidget* Create(Win* w, const std::string&, QWidget* parent) {
  HWND h = w->hwnd;
  auto* d = new PmDial(parent);
  d->setRange(0, 100);
  d->setSingleStep(1);
  d->setPageStep(10);
  QObject::connect(d, &QDial::valueChanged, [h, d](int v) {
    Deliver(h, d->isSliderDown() ? CSN_TRACKING : CSN_CHANGED, v);
  });
  QObject::connect(d, &QDial::sliderReleased, [h, d] { Deliver(h, CSN_CHANGED, d->value()); });
  return d;
}

}  // namespace

const ControlKind kDialControl{.cls = WC_CIRCULARSLIDER, .create = Create};

}  // namespace qt

using namespace qt;

static PmDial* DialOf(HWND h) { return ControlWidget<PmDial>(h, kDialControl); }

BOOL WinSetDialRange(HWND dial, LONG low, LONG high) {
  PmDial* d = DialOf(dial);
  if (!d || low > high) return 0;
  QSignalBlocker b(d);
  d->setRange(low, high);
  d->update();
  return 1;
}

BOOL WinSetDialIncrements(HWND dial, LONG scroll, LONG tick) {
  PmDial* d = DialOf(dial);
  if (!d || scroll < 1 || tick < 1) return 0;
  d->setSingleStep(scroll);
  d->setPageStep(tick);
  d->update();
  return 1;
}

BOOL WinSetDialValue(HWND dial, LONG value) {
  PmDial* d = DialOf(dial);
  if (!d || value < d->minimum() || value > d->maximum()) return 0;
  QSignalBlocker b(d);
  d->setValue(value);
  d->update();
  return 1;
}

LONG WinQueryDialValue(HWND dial) {
  PmDial* d = DialOf(dial);
  return d ? d->value() : 0;
}

}  // namespace pm
