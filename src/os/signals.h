// The stop signals: SIGINT, SIGTERM and SIGHUP.
//
// They are blocked in every thread (main blocks them before it starts any thread, and
// threads inherit the mask) and taken by one thread of their own with sigwait, so no
// handler ever runs inside a thread that happens to be interrupted, whatever a library
// installs for them. The taker first offers each signal to the filter (the script host
// takes an interrupt while a script runs), then to the program's action.
#pragma once
#include <functional>

namespace os {

// Blocks the stop signals in the calling thread and, through the fork handler, unblocks
// them again in child processes. Call it in main before any thread exists.
void BlockStopSignals();

// A library may install handlers for the stop signals; one the program was started with
// ignored (nohup, a shell's background job) is ignored again, as it was meant to be.
void KeepIgnoredStopSignals();

// The program's action for a stop signal, called on the signal thread; replaces the
// previous one. Without one a stop signal ends the process as its default would.
void SetStopSignalAction(std::function<void(int sig)> action);

// Offered every stop signal before the action; true when it took it.
void SetStopSignalFilter(bool (*filter)(int sig));

}  // namespace os
