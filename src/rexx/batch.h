// Unattended scripts (varnek --batch): the console is the standard streams.
//
// Output lines and the script's result go to standard output; errors, trace, command echoes
// and "REXX halted due to error." to standard error; PULL reads standard input; message()
// writes its box to standard error and answers with the box's default button.
#pragma once
#include <cstdio>
#include <string>

#include "pm/headless.h"
#include "rexx/console.h"

namespace rexx {

class StreamConsole : public Console {
 public:
  // in_fd: where console reads come from; out/err: where lines go.
  StreamConsole(int in_fd = 0, std::FILE* out = stdout, std::FILE* err = stderr)
      : in_(in_fd), out_(out), err_(err) {}
  void AddLine(LineKind kind, const std::string& text) override;
  bool ReadLine(std::string& line) override;
  pm::ULONG ShowMessage(MessageRecord& m) override;
  void RequestExit(const std::string& text) override;
  void Ended() override {}
  bool ExitAgreed() const { return exitAgreed_; }
  void Reset() { exitAgreed_ = false; }

 private:
  int in_;
  std::FILE* out_;
  std::FILE* err_;
  bool exitAgreed_ = false;
};

// The window system of a run without windows: boxes on standard error as "caption: text",
// answered by their default button; the clipboard is the process's own.
pm::HeadlessWindowSystem& BatchWindowSystem();

// Makes .CMD files opened anywhere in the program run on the standard-stream console.
void InstallBatchScriptRunner();
// Waits for a script started through that runner (if any) and detaches it. The exit status:
// 0 when every command and function succeeded, no effect failed and the interpreter ran to
// the end, else 1.
int FinishBatchScript();
}  // namespace rexx
