#include "rexx/host.h"

#define INCL_RXSUBCOM
#include <pthread.h>
#include <rexxsaa.h>
#include <signal.h>

#include <cstring>
#include <thread>

#include "os/path.h"
#include "os/signals.h"
#include "rexx/groups.h"
#include "rexx/halt.h"
#include "rexx/language.h"
#include "rexx/regina.h"
#include "process/process.h"

namespace rexx {
namespace {

std::string Cut(std::string s) {
  if (s.size() > kResultSize - 1) s.resize(kResultSize - 1);
  return s;
}

}  // namespace

Host::Host() = default;
Host::~Host() {
  Stop();
  Release();
}

Host& TheHost() {
  static Host host;
  return host;
}

bool Host::Start(const std::string& path, Console* console) {
  if (!console || console_ || busy_) return false;
  JoinScript();
  std::lock_guard<std::mutex> lock(m_);
  path_ = os::FullPath(path);
  console_ = console;
  stopRequested_ = false;
  scriptFailed = false;
  effectFailed = false;
  ignoreSyntaxErrors = false;
  keepWindow = false;
  errorShown = false;
  echoCommands = true;
  testMode = false;  // a new console starts outside test mode
  scriptResult_.clear();
  startResult_ = 0;
  InstallHalt();
  interrupted_ = false;
  scriptRunning_ = true;
  busy_ = true;
  bool started = false;
  StartWithScriptStack([&] { return started = thread_.Start([this] { Run(); }); });
  if (!started) {
    busy_ = false;
    scriptRunning_ = false;
    console_ = nullptr;
    return false;
  }
  return true;
}

void Host::Run() {
  // Whatever the interpreter installs for the stop signals, this thread never takes them.
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  OpenHaltTimer();
  ctx_ = std::make_unique<ScriptContext>();
  // The first call sets Regina up for this thread, its signal handlers included.
  RegisterWithInterpreter();
  os::KeepIgnoredStopSignals();
  long r = -4;  // "Program interrupted" when the stop came before the interpreter started
  std::string text;
  if (!Stopping()) r = RunInterpreter(path_, text);
  InterpreterDone();
  CloseHaltTimer();
  // "Error 5": the halt that stopped a runaway recursion was no interruption.
  if (r == -4 && NestedTooDeep()) r = -5;
  startResult_ = r;
  if (!text.empty()) {
    text = Cut(text);
    {
      std::lock_guard<std::mutex> lock(m_);
      scriptResult_ = text;
    }
    Line(LineKind::Output, text);
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    scriptRunning_ = false;
  }
  CleanUp();
  if (Console* c = console_.load()) c->Ended();
  busy_ = false;
}

void Host::CleanUp() {
  DeregisterFromInterpreter();
  if (ctx_) {
    if (ctx_->runningEffect && ctx_->abortEffect) ctx_->abortEffect();
    ctx_->runningEffect = 0;
    // Only a lock this script took is given back; another operation's lock is not ours.
    if (ctx_->holdsLock) process::Lock().Release();
    ctx_.reset();
  }
}

void Host::RequestStop() {
  if (!busy_) return;
  std::lock_guard<std::mutex> lock(m_);
  if (stopRequested_.exchange(true)) return;
  thread_.RequestStop();
  // A thread without its timer yet arms it when it makes it; this covers the moment before.
  if (haveHaltTimer_) ArmHaltTimer();
  else if (scriptRunning_) pthread_kill(thread_.NativeHandle(), HaltSignal());
}

void Host::Detach() {
  RequestStop();
  console_ = nullptr;
}

void Host::Stop() {
  if (!thread_.Joinable()) return;
  RequestStop();
  JoinScript();
}

void Host::Wait() {
  JoinScript();
}

// Only the controlling thread signals the script thread by its handle (a stop signal goes
// through the halt timer, which dies with the script), so the join cannot free it under a
// signal on its way.
void Host::JoinScript() {
  thread_.WaitEnded();
  thread_.Join();
}

void Host::Release() {
  Stop();
  console_ = nullptr;
}

bool Host::Running() const { return busy_ && !stopRequested_; }
bool Host::Busy() const { return busy_; }
bool Host::Attached() const { return console_ != nullptr; }

std::string Host::LastScriptResult() const {
  std::lock_guard<std::mutex> lock(m_);
  return scriptResult_;
}

bool Host::Stopping() const { return os::StopRequested() || interrupted_.load(); }

unsigned long Host::Command(const char* text, unsigned long length, unsigned short* flags,
                            std::string& rc) {
  if (!WaitForSampleLock()) {
    *flags = RXSUBCOM_FAILURE;
    rc.clear();
    return 40;
  }
  if (scriptFailed && !ignoreSyntaxErrors) Halted();
  std::string command(text, length);
  Line(LineKind::Command, command);
  std::string result;
  int code = DispatchCommand(*ctx_, text, static_cast<long>(length), result);
  rc = Cut(result);
  if (code == 0) {
    *flags = RXSUBCOM_OK;
    return 0;
  }
  Line(LineKind::Error, rc);
  *flags = RXSUBCOM_FAILURE;
  scriptFailed = true;
  return ignoreSyntaxErrors ? static_cast<unsigned long>(code) : 40;
}

unsigned long Host::Function(const char* name, unsigned long argc, const std::string* argv,
                             std::string& value) {
  if (!WaitForSampleLock()) {
    value.clear();
    return 40;
  }
  if (scriptFailed && !ignoreSyntaxErrors) Halted();
  std::string echo = name;
  echo += '(';
  Tokens args;
  for (unsigned long i = 0; i < argc; ++i) {
    if (i) echo += ',';
    echo += argv[i];
    args.push_back(argv[i]);
  }
  echo += ')';
  Line(LineKind::Command, echo);
  std::string result;
  int code = DispatchFunction(*ctx_, name, args, result);
  result = Cut(result);
  if (code == 0) {
    value = result;
    return 0;
  }
  Line(LineKind::Error, result);
  scriptFailed = true;
  value = std::to_string(code);
  return ignoreSyntaxErrors ? 0 : static_cast<unsigned long>(code);
}

// Wakes when the lock is released or the script's stop is asked; an interrupt from the
// terminal is seen within the 100 ms the host always polled at.
bool WaitForSampleLock() {
  return process::Lock().WaitFree([] { return TheHost().Stopping(); },
                                  std::chrono::milliseconds(100));
}

}  // namespace rexx
