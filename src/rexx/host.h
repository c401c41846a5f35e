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

#include "formats/loadsave.h"
#include "os/thread.h"
#include "rexx/console.h"
#include "rexx/context.h"

namespace rexx {

constexpr const char* kHaltedText = "REXX halted due to error.";
constexpr const char* kExitText = "Attempting Exit.  The user may override this.";

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Starts the script at path (made absolute) with its console. Refused (false) while a
  // script runs or the previous script's console is still attached.
  bool Start(const std::string& path, Console* console);
  // Halts a running script (stop request, then SIGINT to its thread) and waits for it.
  // idle runs while waiting (the window thread passes its message pump, so that the
  // script's pending sends to it are answered).
  void Stop(const std::function<void()>& idle = {});
  // Waits for the script to end by itself.
  void Wait();
  // Detaches the console (its window is gone): the host becomes idle.
  void Release();
  bool Running() const;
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

  // For handlers on the script thread.
  Console* console() const { return console_; }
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
  long SioExit(long subfunction, void* params);

 private:
  void Run();
  void JoinScript();
  void CleanUp();

  mutable std::mutex m_;
  os::Thread thread_;
  Console* console_ = nullptr;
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
