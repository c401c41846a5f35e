// Halting a running script.
//
// Regina halts the interpreter of the thread that calls RexxSetHalt, and notices the halt
// at its next clause; a script spinning in a loop calls nothing of ours, so the halt
// reaches the script thread as a signal of its own (a real-time signal nobody else uses),
// whose handler makes that call there. The stop signals themselves (SIGINT, SIGTERM,
// SIGHUP) never reach a handler (os/signals.h): SIGINT while a script runs interrupts the
// script, every other one goes to the program's action.
#pragma once
#include <cstddef>
#include <functional>

namespace rexx {

// The script thread's stack, and how much of it a script may nest into before it is
// halted with "Error 5": about 19 000 levels of internal calls, as deep as the default
// stack allowed before it crashed, and more than any reasonable script needs. The rest is
// headroom for calls that take more stack per level and for the error report. Address
// space only: what a script does not use is never committed. (The interpreter's traceback
// of an error grows with the square of the depth, so the limit stays moderate.)
constexpr std::size_t kScriptStack = std::size_t{64} << 20;
constexpr std::size_t kNestingStack = std::size_t{8} << 20;
// Runs start (which starts the script thread) so that the new thread gets that stack.
void StartWithScriptStack(const std::function<bool()>& start);
// The script halted because it nested too deep (half the stack used).
bool NestedTooDeep();
// What the interpreter's halt message says then instead.
constexpr const char* kTooDeepText = "System resources exhausted";

// The signal the halt timer and the host send to the script thread.
int HaltSignal();
// Installs the halt signal's handler and the host's stop-signal filter (once).
void InstallHalt();
// The script thread, from RXINI on until RexxStart returns: halts reach its interpreter.
void InterpreterReady();
void InterpreterDone();
// On the script thread inside the interpreter: halts it at its next clause.
void HaltHere();

}  // namespace rexx
