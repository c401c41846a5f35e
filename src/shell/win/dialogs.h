// The shell's dialogs and resources: About and Welcome boxes, the Open and Save dialogs,
// the raw-format prompts, the help host and the program's pointers and pictures.
#pragma once
#include <functional>
#include <string>

#include "formats/prompts.h"
#include "ids.h"
#include "pm/pm.h"

namespace shell {

// Fills this folder's entries of Hooks() (file dialogs, About and Welcome, drops, help)
// and registers the pointer provider and the help display with the window system and the
// prompt dialogs with the formats. Called from InstallWindowHooks.
void InstallDialogHooks();

// About box: with buttons from the system menu, without as the start-up banner.
// Nothing happens while the About or the Welcome box is open.
void OpenAbout(pm::HWND owner, bool withButtons);
// Welcome box; marks the program as run before ("Current Version" 294).
void OpenWelcome(pm::HWND owner);
void DestroyAbout();

// The raw-format prompts on the window thread (1 = OK, 0 = cancelled).
int RunRateDialog(formats::RatePrompt& p);
int RunSwapDialog(formats::SwapPrompt& p);
// The formats' prompt hooks over these dialogs (or a test's): from any thread, the dialog
// runs on the window thread while the asking thread waits; headless, a prompt is cancelled.
formats::PromptHooks PromptDialogs(std::function<int(formats::RatePrompt&)> rate,
                                   std::function<int(formats::SwapPrompt&)> swap);
// The dialog procedures, for tests that drive a dialog through WinLoadDlg.
pm::MRESULT EXPENTRY SAMPLINGRATEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY SAMPLINGSWAPDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
const pm::DLGTEMPLATE& RateDialogTemplate();
const pm::DLGTEMPLATE& SwapDialogTemplate();

}  // namespace shell
