#include "rexx/host.h"

#define INCL_RXSHV
#define INCL_RXSUBCOM
#define INCL_RXFUNC
#define INCL_RXSYSEXIT
#include <pthread.h>
#include <rexxsaa.h>
#include <signal.h>

#include <cstring>

#include "rexx/groups.h"
#include "rexx/language.h"
#include "shell/process.h"

namespace rexx {
namespace {

// --- SIGINT --------------------------------------------------------------------------
// Regina halts a running script when SIGINT reaches the interpreter's thread: it installs
// its own handler at every RexxStart, and that handler crashes when the signal lands on any
// other thread (a terminal's Ctrl+C goes to an arbitrary thread). So a guard stands in
// front of it: on the script thread inside the interpreter the signal goes to Regina; on
// other threads it is forwarded to the script thread; with no script the program's own
// disposition applies.
struct sigaction g_previous;  // the program's disposition before the first script
struct sigaction g_regina;    // Regina's handler, taken over when it installs it
std::atomic<bool> g_haveRegina{false};
std::atomic<bool> g_guardInstalled{false};
std::atomic<pthread_t> g_script{};
std::atomic<bool> g_haveScript{false};     // g_script is a live (joinable) script thread
std::atomic<bool> g_scriptRunning{false};  // its script has not finished
std::atomic<bool> g_inInterpreter{false};  // between RexxStart's set-up and its return
std::atomic<bool> g_interrupted{false};

void CallAction(const struct sigaction& a, int sig, siginfo_t* info, void* uc) {
  if (a.sa_flags & SA_SIGINFO) {
    if (a.sa_sigaction) a.sa_sigaction(sig, info, uc);
  } else if (a.sa_handler != SIG_IGN && a.sa_handler != SIG_DFL && a.sa_handler) {
    a.sa_handler(sig);
  }
}

void Guard(int sig, siginfo_t* info, void* uc) {
  if (g_haveScript && pthread_equal(pthread_self(), g_script.load())) {
    if (!g_scriptRunning) return;  // a late stop signal after the script ended
    g_interrupted = true;
    if (g_inInterpreter && g_haveRegina) CallAction(g_regina, sig, info, uc);
    return;
  }
  if (g_haveScript && g_scriptRunning) {
    pthread_kill(g_script.load(), sig);
    return;
  }
  if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler == SIG_IGN) return;
  if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler == SIG_DFL) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  CallAction(g_previous, sig, info, uc);
}

// Puts the guard back in front; whatever handler is there instead is Regina's (or, the very
// first time, the program's own).
void InstallGuard() {
  struct sigaction cur;
  sigaction(SIGINT, nullptr, &cur);
  if ((cur.sa_flags & SA_SIGINFO) && cur.sa_sigaction == Guard) return;
  if (!g_guardInstalled) {
    g_previous = cur;
  } else {
    g_regina = cur;
    g_haveRegina = true;
  }
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = Guard;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  g_guardInstalled = true;
}

// --- Regina glue -----------------------------------------------------------------------
constexpr const char* kEnv = "Varnek";
constexpr const char* kExit = "Varnekexit";
const char* const kFunctions[] = {"query", "message", "file"};

// Hands text back in the interpreter's buffer, or in a new one when it does not fit.
void SetRx(PRXSTRING r, const std::string& text) {
  if (!r->strptr || r->strlength < text.size() + 1) {
    char* p = static_cast<char*>(RexxAllocateMemory(static_cast<ULONG>(text.size() + 1)));
    if (!p) {
      r->strlength = 0;
      return;
    }
    r->strptr = p;
  }
  std::memcpy(r->strptr, text.data(), text.size());
  r->strptr[text.size()] = '\0';
  r->strlength = static_cast<ULONG>(text.size());
}

std::string FromRx(const RXSTRING& r) {
  return r.strptr ? std::string(r.strptr, r.strlength) : std::string();
}

APIRET APIENTRY SubcomHandler(PRXSTRING cmd, PUSHORT flags, PRXSTRING ret) {
  std::string rc;
  unsigned short f = RXSUBCOM_OK;
  unsigned long r = TheHost().Command(cmd->strptr ? cmd->strptr : "", cmd->strlength, &f, rc);
  *flags = f;
  SetRx(ret, rc);
  return static_cast<APIRET>(r);
}

APIRET APIENTRY FunctionHandler(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  std::vector<std::string> args;
  args.reserve(argc);
  for (ULONG i = 0; i < argc; ++i) args.push_back(FromRx(argv[i]));
  std::string value;
  unsigned long r = TheHost().Function(name ? name : "", argc, args.data(), value);
  SetRx(ret, value);
  return static_cast<APIRET>(r);
}

LONG APIENTRY ExitHandler(LONG function, LONG subfunction, PEXIT params) {
  if (function == RXINI) {
    // The interpreter has installed its SIGINT handler by now.
    InstallGuard();
    g_inInterpreter = true;
    return RXEXIT_NOT_HANDLED;
  }
  if (function != RXSIO) return RXEXIT_NOT_HANDLED;
  return TheHost().SioExit(subfunction, params);
}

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
  std::lock_guard<std::mutex> lock(m_);
  if (!console || console_ || thread_.Running()) return false;
  thread_.Join();
  path_ = FullPath(path);
  console_ = console;
  scriptFailed = false;
  ignoreSyntaxErrors = false;
  keepWindow = false;
  errorShown = false;
  echoCommands = true;
  testMode = false;  // a new console starts outside test mode
  scriptResult_.clear();
  startResult_ = 0;
  InstallGuard();
  g_interrupted = false;
  g_scriptRunning = true;
  if (!thread_.Start([this] { Run(); })) {
    g_scriptRunning = false;
    console_ = nullptr;
    return false;
  }
  // Known before Start returns, so that a stop right away reaches the right thread.
  g_script = thread_.NativeHandle();
  g_haveScript = true;
  return true;
}

void Host::Run() {
  g_script = pthread_self();
  g_haveScript = true;
  ctx_ = std::make_unique<ScriptContext>();
  for (const char* f : kFunctions) RexxRegisterFunctionExe(f, FunctionHandler);
  RexxRegisterSubcomExe(kEnv, SubcomHandler, nullptr);
  RexxRegisterExitExe(kExit, ExitHandler, nullptr);
  // RXINI only tells the SIGINT guard that the interpreter is ready.
  RXSYSEXIT exits[] = {{const_cast<char*>(kExit), RXSIO},
                       {const_cast<char*>(kExit), RXINI},
                       {nullptr, RXENDLST}};
  char buffer[kResultSize] = {};
  RXSTRING result;
  MAKERXSTRING(result, buffer, sizeof buffer);
  SHORT rc = 0;
  long r = -4;  // "Program interrupted" when the stop came before the interpreter started
  if (!Stopping()) {
    r = static_cast<long>(RexxStart(0, nullptr, path_.c_str(), nullptr, kEnv, RXCOMMAND,
                                    exits, &rc, &result));
  }
  g_inInterpreter = false;
  InstallGuard();
  startResult_ = r;
  if (r == 0 && result.strptr && result.strlength > 0) {
    std::string text = Cut(FromRx(result));
    {
      std::lock_guard<std::mutex> lock(m_);
      scriptResult_ = text;
    }
    Line(LineKind::Output, text);
  }
  if (result.strptr && result.strptr != buffer) RexxFreeMemory(result.strptr);
  g_scriptRunning = false;
  CleanUp();
  if (console_) console_->Ended();
}

void Host::CleanUp() {
  RexxDeregisterSubcom(kEnv, nullptr);
  RexxDeregisterExit(kExit, nullptr);
  for (const char* f : kFunctions) RexxDeregisterFunction(f);
  if (ctx_) {
    if (ctx_->runningEffect && ctx_->abortEffect) ctx_->abortEffect();
    ctx_->runningEffect = 0;
    // Only a lock this script took is given back; another operation's lock is not ours.
    if (ctx_->holdsLock) shell::Lock().Release();
    ctx_.reset();
  }
}

void Host::Stop(const std::function<void()>& idle) {
  if (!thread_.Joinable()) return;
  thread_.RequestStop();
  // Until the interpreter has set itself up a signal may be lost, so it is repeated.
  while (thread_.Running()) {
    pthread_kill(thread_.NativeHandle(), SIGINT);
    for (int i = 0; i < 10 && thread_.Running(); ++i) {
      if (idle) idle();
      os::Sleep(10);
    }
  }
  thread_.Join();
  g_haveScript = false;
}

void Host::Wait() {
  thread_.Join();
  g_haveScript = false;
}

void Host::Release() {
  Stop();
  std::lock_guard<std::mutex> lock(m_);
  console_ = nullptr;
}

bool Host::Running() const { return thread_.Running(); }
bool Host::Attached() const {
  std::lock_guard<std::mutex> lock(m_);
  return console_ != nullptr;
}

std::string Host::ScriptPath() const {
  std::lock_guard<std::mutex> lock(m_);
  return path_;
}

std::string Host::LastScriptResult() const {
  std::lock_guard<std::mutex> lock(m_);
  return scriptResult_;
}

bool Host::Stopping() const { return os::StopRequested() || g_interrupted.load(); }

void Host::Line(LineKind kind, const std::string& text) {
  if (kind == LineKind::Command && !echoCommands) return;
  if (kind == LineKind::Error) errorShown = true;
  if (console_) console_->AddLine(kind, text);
}

void Host::Halted() { Line(LineKind::Error, kHaltedText); }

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

long Host::SioExit(long subfunction, void* params) {
  switch (subfunction) {
    case RXSIOSAY: {
      if (scriptFailed && !ignoreSyntaxErrors) {
        Halted();
        return lastExit_;
      }
      auto* p = static_cast<RXSIOSAY_PARM*>(params);
      Line(LineKind::Output, FromRx(p->rxsio_string));
      return lastExit_ = RXEXIT_HANDLED;
    }
    case RXSIOTRC: {
      auto* p = static_cast<RXSIOTRC_PARM*>(params);
      Line(LineKind::Error, FromRx(p->rxsio_string));
      return lastExit_ = RXEXIT_HANDLED;
    }
    case RXSIOTRD: {
      auto* p = static_cast<RXSIOTRD_PARM*>(params);
      std::string line;
      errorShown = false;
      if (console_ && !Stopping()) console_->ReadLine(line);
      errorShown = false;
      if (line.size() > kResultSize - 1) line.resize(kResultSize - 1);
      SetRx(&p->rxsiotrd_retc, line);
      return lastExit_ = RXEXIT_HANDLED;
    }
    default:
      return lastExit_ = RXEXIT_NOT_HANDLED;
  }
}

bool WaitForSampleLock() {
  while (shell::Lock().Query(0)) {
    if (TheHost().Stopping()) return false;
    os::Sleep(100);
  }
  return !TheHost().Stopping();
}

}  // namespace rexx
