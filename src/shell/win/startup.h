// The life of the program: start-up, the command line, the message loop and the exit
// handler, and the headless batch run.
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
// StartUp, the message loop, ExitHandler. Returns the process exit status: 0, or in a batch
// run 1 when a load failed.
int RunProgram(const ProgramOptions& opt);

// The windows of a batch run that started without them (see RunBatch): on the main thread,
// from bring-up to their exit handler.
void RunBatchWindows(BatchWindowsRequest& req);

// A batch run ends when the command line is done; with a script started from it, this is
// called on the command-line thread first and returns when the script has ended.
void SetBatchScriptWaiter(std::function<void()> waitForScript);

// Whether the command-line thread is still at work.
bool CommandLineRunning();

}  // namespace shell
