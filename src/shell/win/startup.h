// The life of the desktop program: start-up, the command line, the message loop and the exit
// handler; and the windows of a batch run that needs them (the run itself is shell::RunBatch).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "shell/batch_run.h"
#include "shell/options.h"

namespace shell {

// Start-up up to the message loop (the window system is initialised). False when the main
// window could not be made.
bool StartUp(const ProgramOptions& opt);
// The exit handler, in its order; runs once.
void ExitHandler();
// The desktop program: StartUp, the message loop, ExitHandler. Returns the exit status.
int RunProgram(const ProgramOptions& opt);

// The windows of a batch run that started without them (see RunBatch): on the main thread,
// from bring-up to their exit handler.
void RunBatchWindows(BatchWindowsRequest& req);

// Fills the hooks of every window that exists (the program calls it before start-up).
void InstallWindowHooks();

// Places the main frame again once the window manager has framed it (start-up placed it
// on overheads measured before); true when there is nothing more to wait for.
bool SettleMainPlacement();

// Whether the command-line thread is still at work.
bool CommandLineRunning();

}  // namespace shell
