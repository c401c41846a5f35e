// The tools notebook: one modeless window with a page per tool, the owner of the effect job
// on the window side (start and completion commands, Abort, the progress pointer).
#pragma once
#include <string>
#include <vector>

#include "ids.h"
#include "pm/pm.h"

namespace effects::win {

constexpr const char* kToolsClass = "Varnek Notebook";

pm::MRESULT EXPENTRY TOOLSDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
const pm::DLGTEMPLATE& ToolsTemplate();

// One notebook page as the builder inserts it.
struct PageRow {
  pm::ULONG dialog;
  const char* tab;
  bool major;
  const char* status;
  pm::ULONG help;
};

// The page table, filled in page order while the notebook is built.
struct PageEntry {
  pm::ULONG dialog = 0;
  pm::ULONG pageId = 0;
  pm::ULONG help = 0;
  pm::ULONG helpKind = 0;  // always 0: the help id is a resource id
};
constexpr int kMaxPages = 21;

// Window thread. Opens the window at the "tools" placement; nothing when it is open already.
// True when it was opened now.
bool OpenTools(pm::HWND owner);
// Window thread: turns the notebook to the page of a dialog id. 0 = found, 1 = not found or
// no window. Other threads send the tools window UM_TOOLS_TURN_TO (mp1 = the dialog id),
// which answers the same.
int TurnToPage(pm::ULONG dialogId);
// Window thread: closes it now (the Tools button, the exit path).
void CloseToolsNow();
// At exit: destroys the window without waiting for anything.
void DestroyTools();
// Window thread: every page hears that the sample changed.
void RefreshTools(int flags);
// Window thread, once a second: finishes a job whose window closed while it ran.
void ToolsTimer();

pm::HWND ToolsWindow();
// The page table and a page's window (tests, scripts).
std::vector<PageEntry> PageTable();
pm::HWND PageWindow(pm::ULONG dialogId);

// Fills the tools entries of shell::Hooks().
void InstallToolsHooks();

}  // namespace effects::win
