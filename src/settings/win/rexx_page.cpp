// Rexx page (dialog 87): the output window's history length and the colours of its four
// kinds of line.
#include <string>
#include <vector>

#include "settings/properties.h"
#include "settings/settings.h"
#include "settings/win/pages.h"
#include "shell/winbase/styles.h"

namespace settings::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// Ties a spin button to the RexxOptions field it edits through a member pointer, so Load and Store
// share one table.
struct ColourSpin {
  ULONG control;
  std::int32_t RexxOptions::*colour;
};
// Store walks this table with a fixed count of 4 and an array of that size; a new entry needs both
// changed.
const ColourSpin kSpins[] = {
    {ID_PROP_STDIN_COLOR, &RexxOptions::stdinColor},
    {ID_PROP_STDOUT_COLOR, &RexxOptions::stdoutColor},
    {ID_PROP_STDERR_COLOR, &RexxOptions::stderrColor},
    {ID_PROP_COMMAND_COLOR, &RexxOptions::commandColor},
};

void Create(HWND page) {
  std::vector<std::string> names;
  // Names go in table order, so a spin value is also an index into kColourNames, which Store
  // relies on.
  for (const ColourName& c : kColourNames) names.emplace_back(c.name);
  for (const ColourSpin& s : kSpins) WinSetSpinArray(WinWindowFromID(page, s.control), names);
  // Five characters are enough for 32767, the largest signed 16-bit number.
  WinSetEntryTextLimit(WinWindowFromID(page, ID_PROP_HISTORY), 5);
}

void Load(HWND page) {
  // One Read copies the whole record, so the five values shown belong to the same moment.
  const RexxOptions r = Global().Read([](const Values& v) { return v.rexxOptions; });
  // Only the low 16 bits count, taken as signed: a stored 65600 (0x10040) shows as 64, and 0xFFFF
  // would show as -1.
  WinSetDlgItemText(page, ID_PROP_HISTORY, std::to_string(static_cast<std::int16_t>(r.history & 0xFFFF)));
  for (const ColourSpin& s : kSpins) {
    int pos = ColourPosition(r.*s.colour);
    // A colour without a position in the table leaves its spin button as it was.
    if (pos >= 0) WinSetSpinValue(WinWindowFromID(page, s.control), pos);
  }
}

void Store(HWND page) {
  // The controls are read before Update, so no window call runs while the settings mutex is held.
  std::int32_t history = HistoryLinesFrom(WinQueryDlgItemText(page, ID_PROP_HISTORY));
  std::int32_t shown[4];
  for (int i = 0; i < 4; ++i) shown[i] = WinQuerySpinValue(WinWindowFromID(page, kSpins[i].control));
  // One Update for all the values, so another thread's copy never mixes old and new ones.
  Global().Update([&](Values& v) {
    v.rexxOptions.history = history;
    // A position outside 0 to kColourCount - 1 keeps the stored colour and prevents a read past
    // the table.
    for (int i = 0; i < 4; ++i)
      if (shown[i] >= 0 && shown[i] < kColourCount) v.rexxOptions.*kSpins[i].colour = kColourNames[shown[i]].value;
  });
}

}  // namespace

namespace {

const DLGTEMPLATE& RexxPageTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_PROP_REXX;
    d.cx = 236;
    d.cy = 124;
    d.flags = 0;
    d.items = {
        {WC_STATIC, "REXX display history", 0, 12, 94, 110, 12, kLabel},
        {WC_ENTRYFIELD, "", ID_PROP_HISTORY, 126, 94, 50, 12,
         kEntryRight | WS_GROUP},
        {WC_STATIC, "STDIN Color", 0, 12, 72, 110, 12, kLabel},
        {WC_SPINBUTTON, "", ID_PROP_STDIN_COLOR, 126, 72, 80, 13, kSpinReadOnly},
        {WC_STATIC, "STDOUT Color", 0, 12, 56, 110, 12, kLabel},
        {WC_SPINBUTTON, "", ID_PROP_STDOUT_COLOR, 126, 56, 80, 13, kSpinReadOnly},
        {WC_STATIC, "STDERR Color", 0, 12, 40, 110, 12, kLabel},
        {WC_SPINBUTTON, "", ID_PROP_STDERR_COLOR, 126, 40, 80, 13, kSpinReadOnly},
        {WC_STATIC, "COMMAND Color", 0, 12, 24, 110, 12, kLabel},
        {WC_SPINBUTTON, "", ID_PROP_COMMAND_COLOR, 126, 24, 80, 13, kSpinReadOnly},
    };
    return d;
  }();
  return t;
}

}  // namespace

const PageKind& RexxPage() {
  // There is no control function: edits stay in the controls until Store reads them.
  static const PageKind k{DLG_PROP_REXX, "Rexx", "Set REXX Parameters", HELP_PROP_REXX,
                          RexxPageTemplate, Load, Store, Create};
  return k;
}

}  // namespace settings::win
