// The Open and Save dialogs (template 82): modeless file browsers that hand the chosen path
// and type to the main window (UM_LOAD_FILE / UM_SAVE_FILE).
#pragma once
#include <functional>
#include <string>

#include "pm/pm.h"

namespace shell {

constexpr pm::ULONG UM_LOAD_FILE = 5125;
constexpr pm::ULONG UM_SAVE_FILE = 5126;
constexpr pm::ULONG UM_REFRESH = 5129;
constexpr pm::ULONG CMD_HELP = 5130;
constexpr pm::ULONG CMD_SAVE_BUTTON_DOWN = 4112;
constexpr pm::ULONG CMD_SAVE_BUTTON_UP = 4113;
constexpr pm::ULONG CMD_OPEN_BUTTON_DOWN = 4114;
constexpr pm::ULONG CMD_OPEN_BUTTON_UP = 4115;
constexpr pm::ULONG HELP_OPEN_DIALOG = 24620;
constexpr pm::ULONG HELP_SAVE_DIALOG = 24630;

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
