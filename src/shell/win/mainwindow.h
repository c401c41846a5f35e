// The main window: five picture buttons over a footnote line, the hub that opens every
// secondary window and receives the program's messages from all threads.
#pragma once
#include <string>

#include "formats/loadsave.h"
#include "pm/pm.h"
#include "shell/win/filedialog.h"

namespace shell {

constexpr const char* kMainClass = "Varnek 1.00";
constexpr const char* kProgramTitle = "Varnek 1.38";
constexpr const char* kFootnoteWelcome = "Welcome to Varnek";

// Messages of the main window (besides those in filedialog.h).
constexpr pm::ULONG UM_LOAD_ARGUMENT = 5141;
constexpr pm::ULONG CMD_TOOLS_BUTTON_DOWN = 4116;
constexpr pm::ULONG CMD_TOOLS_BUTTON_UP = 4117;
constexpr pm::ULONG CMD_AUDIO_BUTTON_DOWN = 4118;
constexpr pm::ULONG CMD_AUDIO_BUTTON_UP = 4119;
constexpr pm::ULONG CMD_EDIT_BUTTON_DOWN = 4120;
constexpr pm::ULONG CMD_EDIT_BUTTON_UP = 4121;
constexpr pm::ULONG CMD_ABOUT = 5124;
constexpr pm::ULONG CMD_WELCOME = 5132;
constexpr pm::ULONG CMD_RESET_SIZE = 5134;
constexpr pm::ULONG CMD_FOOTNOTE = 5136;
constexpr pm::ULONG ID_FOOTNOTE = 5137;
constexpr pm::ULONG CMD_PROPERTIES = 5139;
constexpr pm::ULONG CMD_OPEN_AUDIO = 5536;
constexpr pm::ULONG CMD_OPEN_EDITOR = 5537;
constexpr pm::ULONG CMD_OPEN_TOOLS = 5538;
constexpr pm::ULONG CMD_OPEN_LOAD_DIALOG = 5539;
constexpr pm::ULONG CMD_OPEN_SAVE_DIALOG = 5540;
constexpr pm::ULONG CMD_OPEN_PROPERTIES = 5541;
constexpr pm::ULONG CMD_SETTINGS_APPLIED = 13042;
constexpr pm::ULONG HELP_MAIN = 24576;
constexpr pm::ULONG HELP_FIRST_RUN = 24721;
constexpr pm::ULONG kMainTimer = 1;

// Private messages of the main window.
constexpr pm::ULONG UM_SHOW_FRAME = 0x7F01;     // mp1: 1 show, 0 hide (other threads)
constexpr pm::ULONG UM_QUERY_WINDOW = 0x7F02;   // mp1 = SecondaryWindow -> its handle

pm::MRESULT EXPENTRY CLIENTWNDPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
// The frame hook that keeps the buttons square while the frame is dragged.
pm::MRESULT EXPENTRY MAINFRAMEPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
void InstallFrameHook(pm::HWND frame);

// Greeting state of the start-up (0 undecided, 1 banner or none, 2 done, 3 welcomed).
int GreetingState();
void SetGreetingState(int state);
// Whether the audio library could be bound at start-up.
bool MmpmAvailable();
void SetMmpmAvailable(bool available);

// Refresh(flags, auto-play): tells every window that the sample changed (window thread).
void Refresh(int flags, int autoPlay);
// The exit question of Alt+X and of scripts (window thread).
void ExitConfirmation();

enum SecondaryWindow : int {
  SW_EDITOR, SW_OPEN_DIALOG, SW_SAVE_DIALOG, SW_AUDIO, SW_PROPERTIES, SW_TOOLS,
};
// Other threads: opens the window through the main window and waits (once a second, at
// most nine times) until it exists. 0 = it was open already, 1 = opened on request.
int OpenAndWait(SecondaryWindow which);
// Other threads: asks an open window to close.
void CloseWindow(SecondaryWindow which);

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

// Loads that failed (batch exit status).
int FailedLoads();
void CountFailedLoad();

}  // namespace shell
