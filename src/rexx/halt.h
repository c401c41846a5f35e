// Halting a running script.
//
// Regina halts the interpreter of the thread that calls RexxSetHalt, and notices the halt
// at its next clause; a script spinning in a loop calls nothing of ours, so the halt
// reaches the script thread as a signal of its own (a real-time signal nobody else uses),
// whose handler makes that call there. The stop signals themselves (SIGINT, SIGTERM,
// SIGHUP) never reach a handler (os/signals.h): SIGINT while a script runs interrupts the
// script, every other one goes to the program's action.
#pragma once

namespace rexx {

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
