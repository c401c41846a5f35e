// One record per control class: how the control is made, how its text reads and changes, and
// what else only that class does. A new class is a new record (in its own control_*.cpp) and
// its entry in the table in controls.cpp.
#pragma once
#include <string>

#include "pm/qt/qtws.h"

namespace pm::qt {

struct ControlKind {
  const char* cls;  // the WC_* class name
  // Makes the widget for w (id, style and owner already set) and connects its notifications.
  QWidget* (*create)(Win* w, const std::string& text, QWidget* parent);
  // Shows a new window text; nullptr when the text is only kept in the record.
  void (*setText)(Win* w, const std::string& text) = nullptr;
  // The text the control holds; nullptr when it is the kept text.
  std::string (*text)(Win* w) = nullptr;
  // The rectangle of a dialog template item, in pixels from the dialog's bottom, is made the
  // control's; nullptr keeps it.
  void (*fitTemplateItem)(LONG& y, LONG& cy) = nullptr;
  // The dialog that holds the control has all its items at their final size.
  void (*dialogLoaded)(Win* w) = nullptr;
};

extern const ControlKind kButtonControl;
extern const ControlKind kStaticControl;
extern const ControlKind kEntryControl;
extern const ControlKind kListBoxControl;
extern const ControlKind kComboControl;
extern const ControlKind kScrollBarControl;
extern const ControlKind kSliderControl;
extern const ControlKind kSpinControl;
extern const ControlKind kNotebookControl;
extern const ControlKind kMleControl;
extern const ControlKind kGraphicButtonControl;
extern const ControlKind kDialControl;

// The record of a control class; nullptr when cls names none.
const ControlKind* ControlKindOf(const char* cls);

// The widget of w when w is a control of kind k.
template <class T>
T* ControlWidget(Win* w, const ControlKind& k) {
  return w && w->control == &k ? static_cast<T*>(w->widget.data()) : nullptr;
}
template <class T>
T* ControlWidget(HWND h, const ControlKind& k) {
  return ControlWidget<T>(Find(h), k);
}

// Where a control's notifications go: its owner, else its parent.
HWND NotifyTarget(Win* w);
// WM_CONTROL to the notify target with the control's id and code; mp2 is the control
// unless given.
void Notify(HWND ctl, USHORT code, MPARAM mp2 = 0);

// The push button marked BS_DEFAULT among a dialog's children; 0 when none.
HWND DefaultButtonOf(Win* dlg);

}  // namespace pm::qt
