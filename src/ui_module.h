// The window code travels inside the program file (one file to install, and never a module
// from another build): it is loaded from a copy in memory the first time windows are needed.
#pragma once
#include <string>

#include "shell/ui_entry.h"

struct UiModule {
  shell::DesktopMainFn desktopMain = nullptr;
  shell::BatchWindowsFn batchWindows = nullptr;
};

// The loaded module, or nullptr with the reason in why.
const UiModule* LoadUiModule(std::string& why);
