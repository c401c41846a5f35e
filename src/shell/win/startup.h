// The life of the program: start-up, the command line, the message loop and the exit
// handler, and the headless batch run.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "pm/pm.h"

namespace shell {

struct ProgramOptions {
  std::string programPath;            // argument 0
  std::vector<std::string> arguments; // sound files and scripts, in order
  bool batch = false;
};

// Reads the program's own options. Returns -1 to go on, otherwise the exit status of an
// option that is complete by itself (--version, --help) or wrong; text goes to out/err.
int ParseOptions(int argc, char** argv, ProgramOptions& opt, std::string& out, std::string& err);
std::string UsageText();

// Start-up up to the message loop (the window system is initialised). False when the main
// window could not be made.
bool StartUp(const ProgramOptions& opt);
// The exit handler, in its order; runs once.
void ExitHandler();
// StartUp, the message loop, ExitHandler. Returns the process exit status: 0, or in a batch
// run 1 when a load failed.
int RunProgram(const ProgramOptions& opt);

// A batch run ends when the command line is done; with a script started from it, this is
// called on the command-line thread first and returns when the script has ended.
void SetBatchScriptWaiter(std::function<void()> waitForScript);

// Whether the command-line thread is still at work.
bool CommandLineRunning();

}  // namespace shell
