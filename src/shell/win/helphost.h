// The help host: reads the help file and shows its panels in the "Varnek Help Window".
#pragma once
#include <string>
#include <vector>

#include "pm/pm.h"
#include "shell/helpfile.h"

namespace shell {

class HelpHost {
 public:
  // Finds and reads the help file. When there is none, or it cannot be read, shows "Help
  // Not Available" (caption "Help Creation Error") and goes on without help. Ready after.
  void Create(pm::HWND frame, const std::string& fileName = kHelpFileName);
  // 0 when not ready (the caller sounds the alarm); otherwise shows the panel when there
  // is help, and returns 1.
  int Display(pm::ULONG panel);
  void SetActiveWindow(pm::HWND hwnd) { active_ = hwnd; }
  pm::HWND ActiveWindow() const { return active_; }
  void Destroy();

  bool Ready() const { return ready_; }
  bool HasHelp() const { return loaded_; }
  const HelpFile& File() const { return file_; }
  const std::string& Path() const { return path_; }
  // The viewer's frame, 0 when it is not shown; the panel it shows (0 = contents).
  pm::HWND Viewer() const { return viewerFrame_; }
  int ShownPanel() const { return shown_; }
  // Viewer navigation: a panel asked for by a window starts afresh, a link or Contents
  // can be gone back from.
  enum ShowMode { SHOW_FRESH, SHOW_LINK, SHOW_BACK };
  void Show(int panel, ShowMode mode = SHOW_LINK);
  void Back();

  // Used by the viewer window.
  void ViewerGone() { viewerFrame_ = viewerClient_ = 0; }
  pm::HWND ViewerClient() const { return viewerClient_; }

 private:
  void EnsureViewer();

  HelpFile file_;
  std::string path_;
  bool ready_ = false, loaded_ = false;
  pm::HWND active_ = 0;
  pm::HWND viewerFrame_ = 0, viewerClient_ = 0;
  int shown_ = -1;
  std::vector<int> backStack_;
};
HelpHost& Help();

// The panel the viewer shows for an id: the file's panel, the contents (id 0) or a
// "not available" page; what the viewer lays out.
HelpPanel ViewerPanel(const HelpFile& file, int id);

}  // namespace shell
