// Scroll bars: the owner hears every step and moves the thumb itself.
#include <QScrollBar>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Turns the user's actions on a QScrollBar into WM_VSCROLL or WM_HSCROLL messages to the notify
// target, with the position and an SB_ code packed into the second parameter. Line and page steps
// leave the thumb where it was; the owner answers with WinSetScrollBar, which sets range and value
// without raising signals. The Win calls reach the widget through its control record and give 0
// for a handle of another kind.
const char* const WC_SCROLLBAR = "#8";

namespace qt {
namespace {

QWidget* Create(Win* w, const std::string&, QWidget* parent) {
  HWND h = w->hwnd;
  bool vert = (w->style & SBS_VERT) != 0;
  auto* s = new QScrollBar(vert ? Qt::Vertical : Qt::Horizontal, parent);
  s->setRange(0, 0);
  QObject::connect(s, &QScrollBar::actionTriggered, [h, s, vert](int action) {
    USHORT cmd = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: cmd = SB_LINEUP; break;
      case QAbstractSlider::SliderSingleStepAdd: cmd = SB_LINEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: cmd = SB_PAGEUP; break;
      case QAbstractSlider::SliderPageStepAdd: cmd = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderMove: cmd = SB_SLIDERTRACK; break;
      default: return;
    }
    Win* me = Find(h);
    if (!me) return;
    // Qt has already moved the slider position but not yet the value. With value 10 and page step
    // 5 the position reads 15, yet the owner gets 10 with SB_PAGEDOWN.
    int pos = cmd == SB_SLIDERTRACK ? s->sliderPosition() : s->value();
    // As in PM, the owner moves the thumb; Qt's own step is undone.
    if (cmd != SB_SLIDERTRACK) s->setSliderPosition(s->value());
    Dispatch(NotifyTarget(me), vert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(static_cast<int>(me->id)),
             MPFROM2SHORT(pos, cmd));
    // The owner may have set a new value meanwhile. Qt adopts the slider position after this
    // signal, so it must match that value.
    if (cmd != SB_SLIDERTRACK) s->setSliderPosition(s->value());
  });
  QObject::connect(s, &QScrollBar::sliderReleased, [h, s, vert] {
    Win* me = Find(h);
    if (!me) return;
    Dispatch(NotifyTarget(me), vert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(static_cast<int>(me->id)),
             MPFROM2SHORT(s->sliderPosition(), SB_SLIDERPOSITION));
    // The value is read afresh, so it includes what the owner set on SB_SLIDERPOSITION.
    Dispatch(NotifyTarget(me), vert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(static_cast<int>(me->id)),
             MPFROM2SHORT(s->value(), SB_ENDSCROLL));
  });
  return s;
}

}  // namespace

const ControlKind kScrollBarControl{.cls = WC_SCROLLBAR, .create = Create};

}  // namespace qt

using namespace qt;

static QScrollBar* ScrollOf(HWND h) { return ControlWidget<QScrollBar>(h, kScrollBarControl); }

BOOL WinSetScrollBar(HWND sb, LONG pos, LONG first, LONG last) {
  QScrollBar* s = ScrollOf(sb);
  if (!s) return 0;
  QSignalBlocker b(s);
  s->setRange(std::min(first, last), std::max(first, last));
  s->setValue(pos);
  s->setSliderPosition(s->value());
  return 1;
}

BOOL WinSetScrollThumb(HWND sb, LONG visible, LONG total) {
  QScrollBar* s = ScrollOf(sb);
  if (!s || total <= 0) return 0;
  s->setPageStep(std::max<LONG>(1, visible));
  return 1;
}

LONG WinQueryScrollPos(HWND sb) {
  QScrollBar* s = ScrollOf(sb);
  return s ? s->value() : 0;
}

void WinQueryScrollRange(HWND sb, LONG* first, LONG* last) {
  QScrollBar* s = ScrollOf(sb);
  if (first) *first = s ? s->minimum() : 0;
  if (last) *last = s ? s->maximum() : 0;
}

}  // namespace pm
