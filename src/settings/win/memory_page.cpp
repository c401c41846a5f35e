// Memory page (dialog 89): the limit of the memory for samples, in 4K pages; "~Auto" for
// none.
#include "settings/properties.h"
#include "settings/settings.h"
#include "settings/win/pages.h"
#include "shell/winbase/styles.h"

namespace settings::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

HWND Spin(HWND page) { return WinWindowFromID(page, ID_PROP_PAGES); }

// The text is worked out from the spin field, not from the setting, so it also follows a number
// that has not been applied yet.
void ShowBytes(HWND page) {
  WinSetDlgItemText(page, ID_PROP_BYTES, MemoryText(WinQuerySpinValue(Spin(page))));
}

void Load(HWND page) {
  // The atomic is read once, so the number, the box and the enabled state agree even if another
  // thread changes the limit meanwhile.
  std::int32_t pages = Global().maxMemory;
  WinSetSpinLimits(Spin(page), 0, kMaxMemoryPages);
  WinSetSpinValue(Spin(page), pages);
  // Zero pages means no limit: it ticks "~Auto" and disables the field. With 256 pages the box is
  // clear, the field is enabled and the limit is 256 * 4096 = 1048576 bytes.
  WinCheckButton(page, ID_PROP_AUTO, pages == 0);
  WinEnableControl(page, ID_PROP_PAGES, pages != 0);
  ShowBytes(page);
}

void AutoClicked(HWND page) {
  bool automatic = WinQueryButtonCheckstate(page, ID_PROP_AUTO) == 1;
  WinEnableControl(page, ID_PROP_PAGES, !automatic);
  // Store looks only at the spin value, never at the box, so this zero is what makes "~Auto" take
  // effect. Unticking leaves the 0 in place until the user picks a number.
  if (automatic) WinSetSpinValue(Spin(page), 0);
  ShowBytes(page);
}

}  // namespace

namespace {

const DLGTEMPLATE& MemoryPageTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_PROP_MEMORY;
    d.cx = 236;
    d.cy = 124;
    d.flags = 0;
    d.items = {
        {WC_BUTTON, "~Auto", ID_PROP_AUTO, 12, 98, 120, 10,
         kCheckTabFirst},
        {WC_STATIC, "4K Pages", 0, 12, 78, 50, 12, kLabel},
        {WC_SPINBUTTON, "", ID_PROP_PAGES, 66, 78, 70, 12,
         WS_VISIBLE | WS_TABSTOP | SPBS_NUMERICONLY},
        {WC_STATIC, "Bytes", 0, 12, 60, 50, 12, kLabel},
        {WC_STATIC, "", ID_PROP_BYTES, 66, 60, 120, 12, kLabel},
    };
    return d;
  }();
  return t;
}

// A stored 0 lifts the limit, and the next Load then shows "~Auto" ticked.
void Store(HWND page) { Global().maxMemory = WinQuerySpinValue(Spin(page)); }

void Control(HWND page, ULONG id, USHORT code) {
  if (id == ID_PROP_AUTO && code == BN_CLICKED) AutoClicked(page);
  else if (id == ID_PROP_PAGES && code == SPBN_CHANGE) ShowBytes(page);
}

}  // namespace

const PageKind& MemoryPage() {
  static const PageKind k{DLG_PROP_MEMORY, "Memory", "Set Memory Parameters", HELP_PROP_MEMORY,
                          MemoryPageTemplate, Load, Store, nullptr, Control};
  return k;
}

}  // namespace settings::win
