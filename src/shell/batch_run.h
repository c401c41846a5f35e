// varnek --batch without the window toolkit. The command line runs on a worker thread as
// the program's command-line thread does; the main thread stays free, so when a step needs
// windows after all (a script opens one, plays or records, or the settings play what is
// loaded), it brings them up, hidden, and the run goes on with them.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "shell/options.h"

namespace shell {

// What the run hands the window code when its windows come up.
struct BatchWindowsRequest {
  int argc = 0;
  char** argv = nullptr;
  // The sound the run's own clipboard holds so far (empty: none), for the real clipboard.
  std::vector<std::uint8_t> clipboard;
  // Called once: true when the windows are up and the run may go on with them.
  void (*ready)(bool up) = nullptr;
  // The exit handler's first step: stops the command line and its script and joins them.
  void (*endCommandLine)() = nullptr;
  // Filled before ready(true): the command line's play-on-load, and what the main window
  // does when a script file has been handed to the interpreter.
  std::function<void()> playAndWait;
  std::function<void()> scriptLoaded;
};

// Runs on the main thread: brings the windows up, runs their message loop until the run
// ends and tears them down; or returns without calling ready(true) when they cannot come up.
using BatchWindows = std::function<void(BatchWindowsRequest&)>;

// The whole batch run; returns the exit status: 0, or 1 when a load, the script or an
// effect failed.
int RunBatch(const ProgramOptions& opt, int argc, char** argv, BatchWindows windows);

}  // namespace shell
