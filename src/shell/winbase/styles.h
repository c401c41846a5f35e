// The control styles the dialog templates combine, named once. A suffix says what is added:
// Tab takes the tab stop, First starts a group (WS_GROUP: the arrow keys stay inside it and
// tabbing lands on it), Disabled starts greyed until the window enables it. Push buttons and
// entry fields always take the tab stop.
#pragma once
#include "pm/pm.h"

namespace shell::styles {

using pm::ULONG;

// Static texts and frames.
inline constexpr ULONG kLabel = pm::WS_VISIBLE | pm::SS_TEXT | pm::DT_LEFT | pm::DT_VCENTER;
inline constexpr ULONG kLabelCentred =
    pm::WS_VISIBLE | pm::SS_TEXT | pm::DT_CENTER | pm::DT_VCENTER;
inline constexpr ULONG kLabelWrapped =
    pm::WS_VISIBLE | pm::SS_TEXT | pm::DT_LEFT | pm::DT_TOP | pm::DT_WORDBREAK;
inline constexpr ULONG kGroupBox = pm::WS_VISIBLE | pm::SS_GROUPBOX;
inline constexpr ULONG kGroupBoxFirst = kGroupBox | pm::WS_GROUP;

// Buttons.
inline constexpr ULONG kRadio = pm::WS_VISIBLE | pm::BS_AUTORADIOBUTTON;
inline constexpr ULONG kRadioDisabled = kRadio | pm::WS_DISABLED;
inline constexpr ULONG kRadioTab = kRadio | pm::WS_TABSTOP;
inline constexpr ULONG kRadioTabFirst = kRadioTab | pm::WS_GROUP;
inline constexpr ULONG kCheck = pm::WS_VISIBLE | pm::BS_AUTOCHECKBOX;
inline constexpr ULONG kCheckDisabled = kCheck | pm::WS_DISABLED;
inline constexpr ULONG kCheckTab = kCheck | pm::WS_TABSTOP;
inline constexpr ULONG kCheckTabFirst = kCheckTab | pm::WS_GROUP;
inline constexpr ULONG kPush = pm::WS_VISIBLE | pm::WS_TABSTOP | pm::BS_PUSHBUTTON;
inline constexpr ULONG kPushFirst = kPush | pm::WS_GROUP;
// An effect page's Apply: enabled once the page's values make a request.
inline constexpr ULONG kPushFirstDisabled = kPushFirst | pm::WS_DISABLED;

// Entry fields and spin buttons.
inline constexpr ULONG kEntry = pm::WS_VISIBLE | pm::WS_TABSTOP | pm::ES_MARGIN;
inline constexpr ULONG kEntryFirst = kEntry | pm::WS_GROUP;
inline constexpr ULONG kEntryRight = kEntry | pm::ES_RIGHT;
// Shown, never typed into, so outside the tab order.
inline constexpr ULONG kEntryReadOnly = pm::WS_VISIBLE | pm::ES_READONLY | pm::ES_MARGIN;
inline constexpr ULONG kSpinReadOnly = pm::WS_VISIBLE | pm::WS_TABSTOP | pm::SPBS_READONLY;

}  // namespace shell::styles
