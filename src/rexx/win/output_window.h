// The "REXX output" window: the console of a running script.
#pragma once
#include <string>

#include "pm/pm.h"

namespace rexx::win {

constexpr const char* kOutputClass = "REXX output";

// Window thread. Opens the output window for the script at path and starts the script.
// Refused (false) while a script runs or the previous script's window is still open.
bool StartScriptWindow(const std::string& path);
// Program exit: destroys the output window, which stops a running script.
void StopScripts();
pm::HWND OutputFrame();
pm::HWND OutputClient();

// Makes .CMD files opened anywhere start in an output window (call on the window thread).
void InstallWindowScriptRunner();
// Undoes it: .CMD files no longer start scripts, and the window it created is destroyed.
void UninstallWindowScriptRunner();
// The program's hooks: the exit handler's stop, the runner for .CMD files (in a headless
// batch run the script's console is the standard streams and the command line waits for
// it). Called on the window thread before start-up.
void InstallRexxHooks();

// For tests and painting: the lines the window keeps, oldest first.
struct ShownLine {
  std::string text;
  pm::LONG color;
};
std::vector<ShownLine> HistoryLines();
bool ReadActive();

}  // namespace rexx::win
