// Controls: the table of control classes, and what every control shares (its text, its
// notifications, the text conversions).
#include <cstring>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {
namespace qt {
namespace {

// Every control class the layer makes.
const ControlKind* const kControls[] = {
    &kButtonControl,    &kStaticControl, &kEntryControl, &kListBoxControl,  &kComboControl,
    &kScrollBarControl, &kSliderControl, &kSpinControl,  &kNotebookControl, &kMleControl,
    &kGraphicButtonControl, &kDialControl,
};

}  // namespace

// Names are compared exactly, including case, and a null name is accepted and finds nothing.
const ControlKind* ControlKindOf(const char* cls) {
  if (!cls) return nullptr;
  for (const ControlKind* k : kControls)
    if (std::strcmp(k->cls, cls) == 0) return k;
  return nullptr;
}

// Turns the PM mnemonic mark into Qt's and doubles a real ampersand so that Qt shows it: "~Save &
// Exit" becomes "&Save && Exit".
QString ToQtText(const std::string& pm) {
  QString in = QString::fromStdString(pm);
  QString out;
  for (QChar c : in) {
    if (c == '~') out += '&';
    else if (c == '&') out += "&&";
    else out += c;
  }
  return out;
}

QString PlainText(const std::string& pm) {
  QString s = QString::fromStdString(pm);
  s.remove('~');
  return s;
}

HWND NotifyTarget(Win* w) { return w->owner ? w->owner : w->parent; }

void Notify(HWND ctl, USHORT code, MPARAM mp2) {
  Win* w = Find(ctl);
  // The control is looked up by handle, so a signal that arrives after its window is gone sends
  // nothing.
  if (!w) return;
  Dispatch(NotifyTarget(w), WM_CONTROL, MPFROM2SHORT(static_cast<int>(w->id), code),
           mp2 ? mp2 : static_cast<MPARAM>(ctl));
}

QWidget* CreateControl(Win* w, const std::string& cls, const std::string& text, QWidget* parent) {
  w->text = text;
  const ControlKind* kind = ControlKindOf(cls.c_str());
  if (!kind) return nullptr;
  // Kind and control are set before create runs, so the record is already complete if the new
  // widget looks it up.
  w->kind = Kind::Control;
  w->control = kind;
  return kind->create(w, text, parent);
}

bool SetControlText(Win* w, const std::string& text) {
  if (!w->widget) return false;
  w->text = text;
  // Classes without a setText function, such as the scroll bar, keep the text in the record only.
  if (w->control && w->control->setText) w->control->setText(w, text);
  return true;
}

std::string ControlText(Win* w) {
  if (!w->widget) return "";
  // A spin button is asked directly, since the user can change its text without the record being
  // updated.
  if (w->control && w->control->text) return w->control->text(w);
  return w->text;
}

}  // namespace qt
}  // namespace pm
