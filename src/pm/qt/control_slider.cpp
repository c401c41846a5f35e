// Sliders with ticks and texts on their scale.
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <map>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Puts a QSlider inside a wider widget that paints ticks and texts next to it, below a horizontal
// slider and to the right of a vertical one. The Win calls fill the two maps and ask for a
// repaint; paintEvent maps each position to the pixel where the handle's centre would stand. Value
// changes go to the owner as SLN_SLIDERTRACK during a drag and SLN_CHANGE otherwise. The count has
// to be set first, because positions are checked against the slider's maximum, which starts at 0.
const char* const WC_SLIDER = "#38";

namespace qt {
namespace {

// A slider with PM ticks of any size at chosen positions and texts on its scale.
class PmSlider : public QWidget {
 public:
  PmSlider(bool vertical, QWidget* parent) : QWidget(parent), vertical_(vertical) {
    slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, this);
    slider->setRange(0, 0);
  }
  void SetCount(int n) { slider->setRange(0, std::max(0, n - 1)); update(); }
  std::map<int, int> ticks;
  std::map<int, QString> texts;
  QSlider* slider;

 protected:
  // The slider gets only its hinted thickness; the rest of the widget stays free for the scale.
  void resizeEvent(QResizeEvent*) override {
    int sh = slider->sizeHint().height();
    if (vertical_) slider->setGeometry(0, 0, slider->sizeHint().width(), height());
    else slider->setGeometry(0, 0, width(), std::min(sh, height()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, &opt, slider);
    int span = (vertical_ ? slider->height() : slider->width()) - handle;
    if (span <= 0) return;
    // The handle's centre travels over the length less one handle. At width 210, handle 10 and
    // range 0 to 10, position 5 lands at 5 + 100 = 105. A vertical slider counts from the bottom,
    // so position 0 at height 210 lands at 205.
    auto at = [&](int pos) {
      return handle / 2 + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(),
                                                          pos, span, vertical_);
    };
    QFontMetrics fm(font());
    if (!vertical_) {
      int y0 = slider->height();
      for (auto [pos, size] : ticks)
        if (size > 0) p.drawLine(at(pos), y0, at(pos), y0 + size - 1);
      for (auto& [pos, t] : texts) {
        int w = fm.horizontalAdvance(t);
        // Centres the text on its tick but keeps it inside the widget: a text 30 wide at 95 in a
        // width of 100 starts at 70, not 80. The inner max keeps the clamp bounds in order when
        // the text is wider than the widget.
        int x = std::clamp(at(pos) - w / 2, 0, std::max(0, width() - w));
        p.drawText(x, y0 + 7 + fm.ascent(), t);
      }
    } else {
      int x0 = slider->width();
      for (auto [pos, size] : ticks)
        if (size > 0) p.drawLine(x0, at(pos), x0 + size - 1, at(pos));
      for (auto& [pos, t] : texts) p.drawText(x0 + 8, at(pos) + fm.ascent() / 2, t);
    }
  }

 private:
  bool vertical_;
};

QWidget* Create(Win* w, const std::string&, QWidget* parent) {
  HWND h = w->hwnd;
  auto* s = new PmSlider((w->style & SLS_VERTICAL) != 0, parent);
  s->slider->setEnabled(!(w->style & SLS_READONLY));
  QObject::connect(s->slider, &QSlider::valueChanged, [h, s](int) {
    Notify(h, s->slider->isSliderDown() ? SLN_SLIDERTRACK : SLN_CHANGE);
  });
  // Changes during the drag went out as tracking, so the release reports the final position.
  QObject::connect(s->slider, &QSlider::sliderReleased, [h] { Notify(h, SLN_CHANGE); });
  return s;
}

}  // namespace

const ControlKind kSliderControl{.cls = WC_SLIDER, .create = Create};

}  // namespace qt

using namespace qt;

static PmSlider* SliderOf(HWND h) { return ControlWidget<PmSlider>(h, kSliderControl); }

BOOL WinSetSliderCount(HWND slider, LONG count) {
  PmSlider* s = SliderOf(slider);
  if (!s || count < 1) return 0;
  // A smaller count can pull the value down; the owner is not notified of that.
  QSignalBlocker b(s->slider);
  s->SetCount(count);
  return 1;
}

BOOL WinSetSliderTickSize(HWND slider, LONG pos, LONG size) {
  PmSlider* s = SliderOf(slider);
  if (!s || pos < 0 || pos > s->slider->maximum()) return 0;
  s->ticks[pos] = size;
  s->update();
  return 1;
}

BOOL WinSetSliderScaleText(HWND slider, LONG pos, const std::string& text) {
  PmSlider* s = SliderOf(slider);
  if (!s || pos < 0 || pos > s->slider->maximum()) return 0;
  s->texts[pos] = QString::fromStdString(text);
  s->update();
  return 1;
}

BOOL WinSetSliderPos(HWND slider, LONG pos) {
  PmSlider* s = SliderOf(slider);
  if (!s || pos < 0 || pos > s->slider->maximum()) return 0;
  // Signals are not blocked here, so a position that differs from the current one sends
  // SLN_CHANGE.
  s->slider->setValue(pos);
  return 1;
}

LONG WinQuerySliderPos(HWND slider) {
  PmSlider* s = SliderOf(slider);
  return s ? s->slider->value() : 0;
}

}  // namespace pm
