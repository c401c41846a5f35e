// Buttons: push buttons, check boxes and radio buttons with their groups.
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Makes the Qt widget for each button style, turns its clicks into messages, and offers calls that
// set, read and click buttons by dialog and id. Create picks the widget from the primary style
// bits and connects Qt's clicked signal, so a push button sends WM_COMMAND and the others send
// BN_CLICKED. Radio groups are not stored: RadioGroup works them out from sibling order and
// WS_GROUP on each use. A change of the checked radio button must be followed by SetGroupTabStop,
// which CheckRadio does itself.
const char* const WC_BUTTON = "#3";

namespace qt {
namespace {

// Plain (not "auto") check boxes and radio buttons change only when the program sets them.
class PmCheck : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;
  bool autoToggle = true;

 protected:
  // A plain box keeps its state here, yet Qt still emits clicked, so the owner gets BN_CLICKED and
  // can set the state itself.
  void nextCheckState() override {
    if (autoToggle) QCheckBox::nextCheckState();
  }
};

std::vector<Win*> RadioGroup(Win* w);

QRadioButton* RadioOf(Win* w) { return qobject_cast<QRadioButton*>(w->widget.data()); }

// One Tab stop per group, as on every desktop: the checked button, or the first that can
// take the focus when none is checked; the arrow keys reach the others.
void SetGroupTabStop(const std::vector<Win*>& group) {
  QRadioButton* stop = nullptr;
  for (Win* o : group)
    if (QRadioButton* r = RadioOf(o); r && r->isChecked() && r->isEnabled()) stop = r;
  for (Win* o : group)
    if (QRadioButton* r = RadioOf(o); !stop && r && r->isEnabled()) stop = r;
  // ClickFocus takes a button out of the Tab chain while the mouse can still focus it.
  for (Win* o : group)
    if (QRadioButton* r = RadioOf(o))
      r->setFocusPolicy(r == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

class PmRadio : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;
  bool autoToggle = true;

 protected:
  void nextCheckState() override {
    // Checks without toggling, so a second click leaves it checked. The siblings are cleared
    // later, by CheckRadio in the clicked handler.
    if (autoToggle) setChecked(true);
  }
  // The arrow keys move the check within the group (wrapping), as a click on the next
  // button would: an auto button checks itself, a plain one tells its owner.
  void keyPressEvent(QKeyEvent* e) override {
    int step = 0;
    switch (e->key()) {
      case Qt::Key_Up: case Qt::Key_Left: step = -1; break;
      case Qt::Key_Down: case Qt::Key_Right: step = 1; break;
      default: break;
    }
    bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // For other keys, or with Ctrl or Alt held, this stays null and the list below empty, so the
    // search gives at == n == 0 and the key goes to Qt.
    Win* me = step && plain ? Find(HandleOf(this)) : nullptr;
    std::vector<QRadioButton*> reachable;
    if (me)
      for (Win* o : RadioGroup(me))
        if (QRadioButton* r = RadioOf(o);
            r && (r == this || (r->isEnabled() && r->isVisibleTo(window()))))
          reachable.push_back(r);
    auto at = std::find(reachable.begin(), reachable.end(), this) - reachable.begin();
    auto n = static_cast<std::ptrdiff_t>(reachable.size());
    if (at == n) {
      QRadioButton::keyPressEvent(e);
      return;
    }
    // C++ keeps the sign in %, hence the added n: with n = 3, at = 0 and step = -1, -1 becomes 2,
    // the last button.
    QRadioButton* next = reachable[static_cast<size_t>(((at + step) % n + n) % n)];
    e->accept();
    if (next == this) return;
    next->setFocus(Qt::TabFocusReason);
    next->click();
  }
};

// The radio buttons that form the group of w: WS_GROUP starts a group.
std::vector<Win*> RadioGroup(Win* w) {
  std::vector<Win*> out;
  Win* p = Find(w->parent);
  if (!p) return out;
  std::vector<Win*> sib;
  for (HWND h : p->children)
    if (Win* c = Find(h)) sib.push_back(c);
  auto it = std::find(sib.begin(), sib.end(), w);
  if (it == sib.end()) return out;
  // With siblings A (WS_GROUP), B, C, D (WS_GROUP), C has i = 2, start goes back to 0 and end
  // stops at 3, giving A, B, C. Other controls in that range are left out but do not end the
  // group.
  size_t i = static_cast<size_t>(it - sib.begin());
  size_t start = i;
  while (start > 0 && !(sib[start]->style & WS_GROUP)) --start;
  // Starts past w, so that its own WS_GROUP does not end the group.
  size_t end = i + 1;
  while (end < sib.size() && !(sib[end]->style & WS_GROUP)) ++end;
  for (size_t k = start; k < end; ++k) {
    ULONG kind = sib[k]->style & BS_PRIMARYSTYLES;
    if (sib[k]->cls == WC_BUTTON && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON))
      out.push_back(sib[k]);
  }
  return out;
}

void CheckRadio(Win* w) {
  std::vector<Win*> group = RadioGroup(w);
  for (Win* o : group) {
    auto* rb = RadioOf(o);
    if (!rb) continue;
    QSignalBlocker b(rb);
    rb->setChecked(o == w);
  }
  SetGroupTabStop(group);
}

void RadioDialogLoaded(Win* w) {
  if (RadioOf(w)) SetGroupTabStop(RadioGroup(w));
}

QWidget* Create(Win* w, const std::string& text, QWidget* parent) {
  // The handlers keep the handle, not the pointer, and look the window up on each click.
  HWND h = w->hwnd;
  ULONG kind = w->style & BS_PRIMARYSTYLES;
  if (kind == BS_PUSHBUTTON) {
    auto* b = new QPushButton(ToQtText(text), parent);
    b->setAutoDefault(false);
    b->setDefault((w->style & BS_DEFAULT) != 0);
    QObject::connect(b, &QPushButton::clicked, [h] {
      Win* me = Find(h);
      if (me) Dispatch(NotifyTarget(me), WM_COMMAND, MPFROMSHORT(static_cast<int>(me->id)),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    });
    return b;
  }
  if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
    auto* b = new PmRadio(ToQtText(text), parent);
    // Qt's own exclusivity would join all radio buttons of one parent, ignoring WS_GROUP, and
    // would refuse to uncheck the checked one.
    b->setAutoExclusive(false);
    b->autoToggle = kind == BS_AUTORADIOBUTTON;
    QObject::connect(b, &QRadioButton::clicked, [h, b](bool) {
      Win* me = Find(h);
      if (!me) return;
      // The group is settled before the owner is told, so a query made while handling BN_CLICKED
      // sees the new choice.
      if (b->autoToggle) CheckRadio(me);
      Notify(h, BN_CLICKED);
    });
    return b;
  }
  auto* b = new PmCheck(ToQtText(text), parent);
  b->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
  b->autoToggle = kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE;
  QObject::connect(b, &QCheckBox::clicked, [h](bool) { Notify(h, BN_CLICKED); });
  return b;
}

void SetText(Win* w, const std::string& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(w->widget.data())) b->setText(ToQtText(text));
}

Win* Ctl(HWND dlg, ULONG id) { return Find(WinWindowFromID(dlg, id)); }

}  // namespace

const ControlKind kButtonControl{
    .cls = WC_BUTTON, .create = Create, .setText = SetText, .dialogLoaded = RadioDialogLoaded};

HWND DefaultButtonOf(Win* dlg) {
  for (HWND c : dlg->children) {
    Win* cw = Find(c);
    if (cw && cw->control == &kButtonControl && (cw->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON &&
        (cw->style & BS_DEFAULT))
      return c;
  }
  return 0;
}

}  // namespace qt

using namespace qt;

// Sends no BN_CLICKED, since setting a state does not emit clicked. State 2 gives the partial mark
// only on a three-state box; elsewhere any nonzero state means checked.
BOOL WinCheckButton(HWND dlg, ULONG id, int state) {
  Win* w = Ctl(dlg, id);
  if (!w || w->control != &kButtonControl) return 0;
  if (auto* r = qobject_cast<QRadioButton*>(w->widget.data())) {
    if (state) CheckRadio(w);
    else {
      {
        QSignalBlocker b(r);
        r->setChecked(false);
      }
      // The group may now have no checked button, which moves the Tab stop to its first enabled
      // one.
      SetGroupTabStop(RadioGroup(w));
    }
    return 1;
  }
  if (auto* c = qobject_cast<QCheckBox*>(w->widget.data())) {
    QSignalBlocker b(c);
    c->setCheckState(state == 2 && c->isTristate() ? Qt::PartiallyChecked
                     : state ? Qt::Checked : Qt::Unchecked);
    return 1;
  }
  return 0;
}

int WinQueryButtonCheckstate(HWND dlg, ULONG id) {
  Win* w = Ctl(dlg, id);
  if (!w) return 0;
  if (auto* c = qobject_cast<QCheckBox*>(w->widget.data()))
    return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
  if (auto* r = qobject_cast<QRadioButton*>(w->widget.data())) return r->isChecked() ? 1 : 0;
  return 0;
}

// Any control in the group will do as firstId. The result is 0 when nothing is checked.
ULONG WinQueryCheckedRadio(HWND dlg, ULONG firstId) {
  Win* w = Ctl(dlg, firstId);
  if (!w) return 0;
  for (Win* o : RadioGroup(w))
    if (auto* r = qobject_cast<QRadioButton*>(o->widget.data()); r && r->isChecked()) return o->id;
  return 0;
}

BOOL WinClickButton(HWND dlg, ULONG id) {
  Win* w = Ctl(dlg, id);
  if (!w || !w->widget || !w->widget->isEnabled()) return 0;
  if (auto* b = qobject_cast<QAbstractButton*>(w->widget.data())) {
    b->click();
    return 1;
  }
  return 0;
}

}  // namespace pm
