// The properties notebook "Properties" (dialog 84): the program's settings on five pages,
// stored when "~Apply" is pressed. Modeless; one at a time.
#pragma once
#include "ids.h"
#include "pm/pm.h"

namespace settings::win {

// Window thread. Opens the notebook at its saved place ("settings") unless it is open.
// 1 when it was opened, 0 when it was open already or could not be built.
int OpenProperties(pm::HWND owner);
// Any thread but the window thread: opens it through the main window and waits for it
// (once a second, at most nine times). 0 = it was open already, 1 = asked for.
int OpenPropertiesAndWait();
// Any thread: asks an open notebook to close.
void CloseProperties();
// Window thread (exit): destroys the notebook and forgets it.
void DestroyProperties();
// Window thread: turns the notebook to the page of that page dialog (85 to 89). 0 when it
// turned, 1 when the notebook is not open or has no such page.
int TurnToPropertiesPage(pm::ULONG pageDialog);
pm::HWND PropertiesWindow();
// The page window of a page dialog, 0 when the notebook is not open (tests).
pm::HWND PropertiesPage(pm::ULONG pageDialog);

// Fills the notebook's entries of shell::Hooks() (called from InstallWindowHooks).
void InstallPropertiesHooks();

pm::MRESULT EXPENTRY SETTINGSDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
const pm::DLGTEMPLATE& PropertiesTemplate();

}  // namespace settings::win
