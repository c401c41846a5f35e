// How the main window reaches the secondary windows. Each window's own code fills its
// entries (in its Install...Hooks function, called from InstallWindowHooks in
// shell/win/install_hooks.cpp); an entry that is empty does nothing, so the shell runs before every
// window exists. All entries are called on the window thread.
#pragma once
#include <functional>
#include <string>

#include "pm/pm.h"

namespace shell {

// Secondary windows of the main window ("window holders"): 0 = closed.
struct Holders {
  pm::HWND openDialog = 0;
  pm::HWND saveDialog = 0;
  pm::HWND editor = 0;
  pm::HWND tools = 0;
  pm::HWND audio = 0;
  pm::HWND properties = 0;
  pm::HWND about = 0;       // About or Welcome box
  pm::HWND rexxOutput = 0;
};
Holders& Windows();

struct WindowHooks {
  // File dialogs: kind 0 = Open, 1 = Save; the initial directory and file name.
  std::function<void(int kind, pm::HWND owner, const std::string& dir, const std::string& name)>
      openFileDialog;
  std::function<void(int kind)> destroyFileDialog;
  // About box (with or without its buttons) and Welcome box; destroy whichever is shown.
  std::function<void(pm::HWND owner, bool withButtons)> openAbout;
  std::function<void(pm::HWND owner)> openWelcome;
  std::function<void()> destroyAbout;
  // Editor, tools notebook, audio panel, properties notebook.
  std::function<void(pm::HWND owner)> openEditor;
  std::function<void()> destroyEditor;
  std::function<void(pm::HWND owner)> openTools;
  std::function<void()> closeTools;
  std::function<void(int flags)> refreshTools;
  std::function<void()> toolsTimer;
  std::function<void(pm::HWND owner)> openAudio;
  std::function<void()> closeAudio;
  // Play the current sample from another thread and wait for the end of playback.
  std::function<void()> playAndWait;
  // Space: the open audio panel plays, or stops what it plays; a closed one opens.
  std::function<void()> playOrStop;
  std::function<void(pm::HWND owner)> openProperties;
  std::function<void()> destroyProperties;
  // The REXX output window (destroying it stops a running script).
  std::function<void()> destroyRexxOutput;
  // Play selection reset after a refresh without the editor: channel, start, end.
  std::function<void(int channel, long start, long end)> resetSelection;
  // Drop messages (DM_DRAGOVER ...) for the main window, and the end of a drop's load.
  std::function<pm::MRESULT(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM)> dropMessage;
  std::function<void()> endDropConversation;
  // Help instance: created after the frame is placed, destroyed at exit.
  std::function<void(pm::HWND frame)> createHelp;
  std::function<void()> destroyHelp;
};
WindowHooks& Hooks();

}  // namespace shell
