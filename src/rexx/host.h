// The script host: one REXX script at a time, run by Regina on a thread of its own.
//
// The script reaches the program through the subcommand environment "Varnek", the external
// functions "query", "message" and "file", and the console exit "Varnekexit".
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <time.h>

#include "formats/loadsave.h"
#include "os/thread.h"
#include "rexx/console.h"
#include "rexx/context.h"

namespace rexx {

constexpr const char* kHaltedText = "REXX halted due to error.";
// What a batch run says when a stop signal ended a script the interpreter did not halt.
constexpr const char* kInterruptedText = "Error 4: Program interrupted";
constexpr const char* kExitText = "Attempting Exit.  The user may override this.";

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The controlling calls (Start, RequestStop, Detach, Stop, Wait, Release) come from one
  // thread at a time: the window thread, or a test's own.
  //
  // Starts the script at path (made absolute) with its console. Refused (false) while a
  // script runs or is still ending, or while the previous script's console is attached.
  bool Start(const std::string& path, Console* console);
  // Asks the running script to halt and returns at once. The halt is repeated on the
  // script's thread until the script ends (it may trap the first one); the script's end
  // arrives as its thread's own completion, joined by the next Start, Stop or Wait.
  void RequestStop();
  // The console's window is going: the script is asked to stop and gets no console any
  // more. Never waits, so a window may call it while it is destroyed.
  void Detach();
  // Asks the script to halt and waits until its thread has ended. It serves nothing
  // meanwhile: call it only where the script cannot be waiting on the calling thread (at
  // exit once workers no longer wait for the window thread, or off the window thread).
  void Stop();
  // Waits for the script to end by itself.
  void Wait();
  // Stop, then detaches the console: the host becomes idle.
  void Release();
  // A script runs and has not been asked to stop.
  bool Running() const;
  // The script's thread has not ended yet (a stopped script may still be finishing).
  bool Busy() const;
  bool Attached() const;

  // RexxStart's result of the last script (0 = ran to its end; negative = REXX error).
  long LastStartResult() const { return startResult_; }
  // The script's own result text (RETURN value), if any.
  std::string LastScriptResult() const;

  // Host flags.
  std::atomic<bool> scriptFailed{false};
  std::atomic<bool> errorShown{false};
  std::atomic<bool> ignoreSyntaxErrors{false};
  std::atomic<bool> testMode{false};
  std::atomic<bool> echoCommands{true};
  std::atomic<bool> keepWindow{false};
  // A TOOLS effect failed after its command succeeded (its box said why); cleared when a
  // script starts. Unattended runs count it as a failure.
  std::atomic<bool> effectFailed{false};

  // For handlers on the script thread. Null once the console is detached.
  Console* console() const { return console_.load(); }
  formats::FileRequest& Request() { return request_; }
  // Adds a line through the console, keeping the error-shown flag as the window does.
  void Line(LineKind kind, const std::string& text);
  void Halted();
  // True on the script thread once its stop was requested or the user interrupted it.
  bool Stopping() const;

  // Entry points of the interpreter's callbacks.
  unsigned long Command(const char* text, unsigned long length, unsigned short* flags,
                        std::string& rc);
  unsigned long Function(const char* name, unsigned long argc, const std::string* argv,
                         std::string& value);
  // The console exit: text is what RXSIOSAY or RXSIOTRC shows; a console read (RXSIOTRD)
  // puts its line in read.
  long SioExit(long subfunction, const std::string& text, std::string* read);

  // A stop signal's interrupt (SIGINT while a script runs, or the program being ended):
  // halts the script once, as the old Ctrl+C did; false when no script runs. From any
  // thread.
  bool Interrupt();
  // The last script was interrupted before it ended (even when the interrupt came too late
  // for a halt, in its last clause).
  bool Interrupted() const;

 private:
  void Run();
  void JoinScript();
  void CleanUp();
  void OpenHaltTimer();
  void CloseHaltTimer();
  void ArmHaltTimer(bool repeat = true);

  mutable std::mutex m_;
  os::Thread thread_;
  std::atomic<Console*> console_{nullptr};
  // Asked from any thread (a loader's script runner among them), unlike thread_.
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopRequested_{false};
  // Under m_ when written: the script has not ended; Interrupt reached it.
  std::atomic<bool> scriptRunning_{false};
  std::atomic<bool> interrupted_{false};
  // The script thread's repeating halt (a POSIX timer aimed at it), under m_.
  timer_t haltTimer_{};
  bool haveHaltTimer_ = false;
  // The script thread's own: looks at how deep its stack is used.
  timer_t depthTimer_{};
  bool haveDepthTimer_ = false;
  std::string path_;
  std::string scriptResult_;
  std::unique_ptr<ScriptContext> ctx_;
  formats::FileRequest request_;
  long lastExit_ = 0;
  std::atomic<long> startResult_{0};
};

// The process's one host.
Host& TheHost();

}  // namespace rexx
