#include "rexx/batch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "formats/loadsave.h"
#include "pm/terminal_text.h"
#include "rexx/halt.h"
#include "rexx/host.h"
#include "rexx/language.h"

namespace rexx {
namespace {
StreamConsole g_console;
std::atomic<bool> g_started{false};

// Without windows every box is written to standard error and answered by its default
// button (and with no prompt dialogs installed, the formats' prompts are cancelled).
class StderrBoxes : public pm::HeadlessWindowSystem {
 public:
  pm::ULONG MessageBox(pm::HWND, const std::string& text, const std::string& caption,
                       pm::ULONG style) override {
    // The texts carry file names, which may hold anything.
    std::fprintf(stderr, "%s: %s\n", pm::TerminalText(caption).c_str(),
                 pm::TerminalText(text).c_str());
    std::fflush(stderr);
    return pm::DefaultButton(style);
  }
};
StderrBoxes g_boxes;
}  // namespace

pm::HeadlessWindowSystem& BatchWindowSystem() { return g_boxes; }

void StreamConsole::AddLine(LineKind kind, const std::string& text) {
  // Lines show what the output window would: a control character (of a file name, say) is
  // written, not obeyed.
  const std::string line = pm::TerminalText(text);
  switch (kind) {
    case LineKind::Input: return;  // the terminal has shown it already
    case LineKind::Output: std::fprintf(out_, "%s\n", line.c_str()); std::fflush(out_); return;
    case LineKind::Error:
    case LineKind::Command: std::fprintf(err_, "%s\n", line.c_str()); std::fflush(err_); return;
  }
}

bool StreamConsole::ReadLine(std::string& line) {
  line.clear();
  std::fflush(out_);
  for (;;) {
    if (TheHost().Stopping()) return false;
    pollfd p{in_, POLLIN, 0};
    int n = poll(&p, 1, 100);
    if (n < 0) continue;  // interrupted
    if (n == 0) continue;
    char c;
    ssize_t r = read(in_, &c, 1);
    if (r < 0) continue;
    if (r == 0 || c == '\n') break;  // end of input reads as an empty (or last) line
    if (c == '\r') continue;
    if (line.size() < kResultSize - 1) line += c;
  }
  return true;
}

pm::ULONG StreamConsole::ShowMessage(MessageRecord& m) {
  std::fprintf(err_, "%s: %s\n", pm::TerminalText(m.title).c_str(), pm::TerminalText(m.text).c_str());
  std::fflush(err_);
  return pm::DefaultButton(m.buttons | m.icon | m.flags);
}

void StreamConsole::RequestExit(const std::string& text) {
  bool agreed = ConfirmProgramExit(pm::MainFrame());
  AddLine(LineKind::Output, text);
  if (agreed) {
    // The program is ending: the script stops here, as it would with its window.
    exitAgreed_ = true;
    HaltHere();
  }
}

void InstallBatchScriptRunner() {
  formats::SetScriptRunner([](const std::string& dir, const std::string& name) {
    if (TheHost().Busy() || TheHost().Attached()) return 1;
    g_console.Reset();
    if (!TheHost().Start(dir + name, &g_console)) return 1;
    g_started = true;
    return 0;
  });
}

int FinishBatchScript() {
  Host& h = TheHost();
  if (!g_started.exchange(false)) return 0;
  h.Wait();
  // An interrupt in the script's last clause came too late for a halt: the run was
  // interrupted all the same.
  const bool lateInterrupt = h.Interrupted() && h.LastStartResult() == 0;
  if (lateInterrupt) g_console.AddLine(LineKind::Error, kInterruptedText);
  h.Release();
  bool failed = h.scriptFailed || h.effectFailed || lateInterrupt ||
                (h.LastStartResult() != 0 && !g_console.ExitAgreed());
  return failed ? 1 : 0;
}

}  // namespace rexx
