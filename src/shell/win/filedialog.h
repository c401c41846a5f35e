// The Open and Save dialogs (template 82): modeless file browsers that hand the chosen path
// and type to the main window (UM_LOAD_FILE / UM_SAVE_FILE).
#pragma once
#include <functional>
#include <string>

#include "ids.h"
#include "pm/pm.h"

namespace shell {

enum FileDialogKind : int { FILE_DIALOG_OPEN = 0, FILE_DIALOG_SAVE = 1 };

// Opens the dialog unless it is open; the initial full name is dir followed by name.
void OpenFileDialog(int kind, pm::HWND owner, const std::string& dir, const std::string& name);
void DestroyFileDialog(int kind);
pm::HWND FileDialogWindow(int kind);

// "~Abort" stops a running load through this (0 = aborted, 1 = no load was running). While
// none is set it aborts the main window's load request.
void SetLoadAborter(std::function<int()> abort);

pm::MRESULT EXPENTRY FILEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);

}  // namespace shell
