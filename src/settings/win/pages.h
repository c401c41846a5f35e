// The five pages of the properties notebook. Each is a dialog of its own, a child of the
// notebook dialog: UM_REFRESH loads its controls from the settings, UM_STORE_PAGE stores
// them (Apply), WM_HELP asks the notebook for help.
#pragma once
#include <cstdint>

#include "ids.h"
#include "pm/pm.h"

namespace settings::win {

struct PageKind {
  pm::ULONG dialog;     // page dialog id
  const char* tab;
  const char* status;
  pm::ULONG help;
  const pm::DLGTEMPLATE& (*layout)();
  pm::PFNWP proc;
};

// In the notebook's order: Audio, Memory, Misc, Rexx, Startup.
constexpr int kPageCount = 5;
const PageKind* PageKinds();

const pm::DLGTEMPLATE& StartupPageTemplate();
const pm::DLGTEMPLATE& AudioPageTemplate();
const pm::DLGTEMPLATE& MiscPageTemplate();
const pm::DLGTEMPLATE& MemoryPageTemplate();
const pm::DLGTEMPLATE& RexxPageTemplate();
pm::MRESULT EXPENTRY STARTUPPAGEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY AUDIOPAGEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY MISCPAGEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY MEMORYPAGEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY REXXPAGEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);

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
