// Graphic buttons: push buttons with a picture the program draws, latched down and animated
// on request (the transport buttons of the audio panel).
#include <QAbstractButton>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Shows a button whose face is drawn by a callback from the program, or as plain text while no
// callback is set. A timer steps the phase and asks for repaints, and the paint code hands phase,
// pressed state and highlight to the callback. The Win calls change these fields and repaint. A
// click goes to the notify target as WM_COMMAND and leaves the latch as it is.
const char* const WC_GRAPHICBUTTON = "GraphicButton";

namespace qt {
namespace {

class PmGraphicButton : public QAbstractButton {
 public:
  explicit PmGraphicButton(QWidget* parent) : QAbstractButton(parent), timer_(new QTimer(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
      // Runs from 1 to phases_ and wraps: with 3 phases it goes 1, 2, 3, 1. Phase 0 is kept for a
      // button at rest.
      phase_ = phase_ % phases_ + 1;
      update();
    });
  }
  ButtonPainter painter;
  ULONG period = 100;
  int phases_ = 1;
  int phase_ = 0;
  bool latched = false;

  // Asking for the state the button is already in does nothing, so a repeated start doesn't throw
  // the picture back to phase 1. A period of 0 is raised to 1 ms.
  void Animate(bool on) {
    if (on == timer_->isActive()) return;
    phase_ = on ? 1 : 0;
    if (on) timer_->start(static_cast<int>(std::max<ULONG>(period, 1)));
    else timer_->stop();
    update();
  }
  bool Animating() const { return timer_->isActive(); }
  // Puts a new period into effect: Animate returns early while the timer is active, so the timer
  // is stopped first. The animation begins again at phase 1.
  void Restart() {
    if (!timer_->isActive()) return;
    timer_->stop();
    Animate(true);
  }
  QSize sizeHint() const override { return {40, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!painter) {
      p.drawText(rect(), Qt::AlignCenter, text());
      return;
    }
    HPS hps = BeginPaintFor(this, &p);
    bool hot = underMouse() || hasFocus();
    painter(hps, width(), height(), timer_->isActive() ? phase_ : 0, latched || isDown(),
            isEnabled(), hot);
    EndPaintFor(hps);
  }
  void enterEvent(QEnterEvent* e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

 private:
  QTimer* timer_;
};

QWidget* Create(Win* w, const std::string& text, QWidget* parent) {
  HWND h = w->hwnd;
  auto* b = new PmGraphicButton(parent);
  b->setText(PlainText(text));
  b->setToolTip(PlainText(text));
  QObject::connect(b, &QAbstractButton::clicked, [h] {
    Win* me = Find(h);
    if (me) Dispatch(NotifyTarget(me), WM_COMMAND, MPFROMSHORT(static_cast<int>(me->id)),
                     MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  });
  return b;
}

void SetText(Win* w, const std::string& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(w->widget.data())) {
    b->setText(PlainText(text));
    b->setToolTip(PlainText(text));
  }
}

}  // namespace

const ControlKind kGraphicButtonControl{.cls = WC_GRAPHICBUTTON, .create = Create, .setText = SetText};

}  // namespace qt

using namespace qt;

static PmGraphicButton* GraphicButtonOf(HWND h) {
  return ControlWidget<PmGraphicButton>(h, kGraphicButtonControl);
}

BOOL WinSetGraphicButtonPainter(HWND button, ButtonPainter painter) {
  PmGraphicButton* b = GraphicButtonOf(button);
  if (!b) return 0;
  b->painter = std::move(painter);
  b->update();
  return 1;
}

BOOL WinSetGraphicButtonAnimation(HWND button, ULONG periodMs, int phases) {
  PmGraphicButton* b = GraphicButtonOf(button);
  // At least one phase is needed, as the timer's step takes the remainder by this count.
  if (!b || phases < 1) return 0;
  b->period = periodMs;
  b->phases_ = phases;
  b->Restart();
  return 1;
}

BOOL WinAnimateGraphicButton(HWND button, BOOL animate) {
  PmGraphicButton* b = GraphicButtonOf(button);
  if (!b) return 0;
  b->Animate(animate != 0);
  return 1;
}

// Returns 1 only while the animation runs. A stopped button still fills in its period and phase 0,
// an unknown handle leaves both outputs untouched, and either pointer may be null.
BOOL WinQueryGraphicButtonAnimation(HWND button, ULONG* periodMs, int* phase) {
  PmGraphicButton* b = GraphicButtonOf(button);
  if (!b) return 0;
  if (periodMs) *periodMs = b->period;
  if (phase) *phase = b->Animating() ? b->phase_ : 0;
  return b->Animating() ? 1 : 0;
}

BOOL WinSetGraphicButtonDown(HWND button, BOOL down) {
  PmGraphicButton* b = GraphicButtonOf(button);
  if (!b) return 0;
  b->latched = down != 0;
  b->update();
  return 1;
}

BOOL WinQueryGraphicButtonDown(HWND button) {
  PmGraphicButton* b = GraphicButtonOf(button);
  return b && b->latched ? 1 : 0;
}

}  // namespace pm
