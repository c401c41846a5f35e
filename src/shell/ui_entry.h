// The window code is a module the program loads only when it shows windows (a batch run
// that never needs them does not load the window toolkit at all). Its entry points:
#pragma once
#include "shell/batch_run.h"

extern "C" {
// The desktop program after its options were read: the window system, the main window, the
// message loop and the exit handler. Returns the exit status.
int VarnekDesktopMain(int argc, char** argv);
// The windows of a batch run (shell::RunBatchWindows).
void VarnekBatchWindows(shell::BatchWindowsRequest* req);
}

namespace shell {
constexpr const char* kDesktopMainSymbol = "VarnekDesktopMain";
constexpr const char* kBatchWindowsSymbol = "VarnekBatchWindows";
using DesktopMainFn = int (*)(int, char**);
using BatchWindowsFn = void (*)(BatchWindowsRequest*);
}  // namespace shell
