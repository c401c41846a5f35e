// The shell's dialogs and resources: About and Welcome boxes, the Open and Save dialogs,
// the raw-format prompts, the help host and the program's pointers and pictures.
#pragma once
#include <string>

#include "ids.h"
#include "pm/pm.h"

namespace shell {

// Fills this folder's entries of Hooks() (file dialogs, About and Welcome, drops, help)
// and registers the pointer provider, the prompt dialogs and the help display with the
// window system. Called from InstallWindowHooks.
void InstallDialogHooks();

// About box: with buttons from the system menu, without as the start-up banner.
// Nothing happens while the About or the Welcome box is open.
void OpenAbout(pm::HWND owner, bool withButtons);
// Welcome box; marks the program as run before ("Current Version" 294).
void OpenWelcome(pm::HWND owner);
void DestroyAbout();

// The raw-format prompts, as the window system runs them (1 = OK, 0 = cancelled).
int RunRateDialog(pm::RatePrompt& p);
int RunSwapDialog(pm::SwapPrompt& p);
// The dialog procedures, for tests that drive a dialog through WinLoadDlg.
pm::MRESULT EXPENTRY SAMPLINGRATEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY SAMPLINGSWAPDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
const pm::DLGTEMPLATE& RateDialogTemplate();
const pm::DLGTEMPLATE& SwapDialogTemplate();

}  // namespace shell
