// The five pages of the properties notebook. Each is a dialog of its own, a child of the
// notebook dialog: UM_REFRESH loads its controls from the settings, UM_STORE_PAGE stores
// them (Apply), WM_HELP asks the notebook for help.
#pragma once
#include <cstdint>

#include "ids.h"
#include "pm/pm.h"

namespace settings::win {

// A page is a template and what it does: every page has the one procedure PAGEPROC, which
// loads the controls from the settings (WM_INITDLG, UM_REFRESH), stores them (UM_STORE_PAGE)
// and hands control notifications on, through these functions.
struct PageKind {
  pm::ULONG dialog;  // page dialog id
  const char* tab;
  const char* status;
  pm::ULONG help;
  const pm::DLGTEMPLATE& (*layout)();
  void (*load)(pm::HWND page);
  void (*store)(pm::HWND page);
  void (*create)(pm::HWND page) = nullptr;  // once, before the first load
  // WM_CONTROL (control id, notification code); without it the dialog default has them.
  void (*control)(pm::HWND page, pm::ULONG id, pm::USHORT code) = nullptr;
};

// In the notebook's order: Audio, Memory, Misc, Rexx, Startup.
constexpr int kPageCount = 5;
const PageKind* const* PageKinds();
const PageKind& AudioPage();
const PageKind& MemoryPage();
const PageKind& MiscPage();
const PageKind& RexxPage();
const PageKind& StartupPage();

// The procedure of every page; WM_INITDLG's creation parameter is its PageKind.
pm::MRESULT EXPENTRY PAGEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);

// Check boxes that each show one status flag.
struct FlagBox {
  pm::ULONG control;
  std::uint32_t flag;
};
void LoadFlagBox(pm::HWND page, const FlagBox& box);
void StoreFlagBox(pm::HWND page, const FlagBox& box);
template <std::size_t N>
void LoadFlagBoxes(pm::HWND page, const FlagBox (&boxes)[N]) {
  for (const FlagBox& b : boxes) LoadFlagBox(page, b);
}
template <std::size_t N>
void StoreFlagBoxes(pm::HWND page, const FlagBox (&boxes)[N]) {
  for (const FlagBox& b : boxes) StoreFlagBox(page, b);
}

// What every page does with the messages it does not handle itself: WM_HELP goes to the
// notebook, the rest to the default dialog procedure.
pm::MRESULT PageDefault(pm::HWND page, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// Whether the program has audio support, which "Enable MMPM/2 Support" needs.
bool AudioSupportAvailable();

}  // namespace settings::win
