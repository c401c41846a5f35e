// The main window: five picture buttons over a footnote line, the hub that opens every
// secondary window and receives the program's messages from all threads.
#pragma once
#include <string>

#include "formats/loadsave.h"
#include "ids.h"
#include "pm/pm.h"
#include "shell/runstate.h"
#include "shell/win/filedialog.h"
#include "shell/winbase/services.h"

namespace shell {

constexpr const char* kMainClass = "Varnek 1.00";
constexpr const char* kProgramTitle = "Varnek " VARNEK_VERSION;
constexpr const char* kFootnoteWelcome = "Welcome to Varnek";
constexpr const char* kFootnoteSysMenu = "Pull down the Varnek system menu";

constexpr pm::ULONG kMainTimer = 1;
// Start-up's wait for the window manager to frame the main window.
constexpr pm::ULONG kPlaceTimer = 2;

pm::MRESULT EXPENTRY CLIENTWNDPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
// The frame hook that keeps the buttons square while the frame is dragged.
pm::MRESULT EXPENTRY MAINFRAMEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
void InstallFrameHook(pm::HWND frame);

// Greeting state of the start-up (0 undecided, 1 banner or none, 2 done, 3 welcomed).
int GreetingState();
void SetGreetingState(int state);
// The exit question of Alt+X and of scripts (window thread).
void ExitConfirmation();

// What the main window looks like, for tests.
struct MainButtonInfo {
  pm::LONG x = 0, y = 0, side = 0;
  bool down = false;
  pm::ULONG picture = 0;
};
struct MainWindowInfo {
  pm::LONG d = 0, F = 0, H = 0, T = 0, V = 0;
  MainButtonInfo buttons[5];  // Open, Save, Audio, Edit, Tools
  pm::HWND footnote = 0;
  std::string footnoteText;
  bool closed = false;  // WM_CLOSE has stored the position and stopped the timer
};
MainWindowInfo QueryMainWindow();
// Frame overheads measured at start-up (the placement step).
void SetFrameOverheads(pm::LONG H, pm::LONG T, pm::LONG V);

// The load and save requests of the main window.
formats::FileRequest& MainLoadRequest();
formats::FileRequest& MainSaveRequest();

}  // namespace shell
