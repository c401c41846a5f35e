#include "rexx/host.h"

#define INCL_RXSHV
#define INCL_RXSUBCOM
#define INCL_RXFUNC
#define INCL_RXSYSEXIT
#define INCL_RXARI
#include <elf.h>
#include <link.h>
#include <pthread.h>
#include <rexxsaa.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "os/path.h"
#include "rexx/groups.h"
#include "rexx/language.h"
#include "process/process.h"

namespace rexx {
namespace {

// --- SIGINT --------------------------------------------------------------------------
// Regina halts a running script when SIGINT reaches the interpreter's thread. Its handler
// marks the halt in the calling thread's interpreter and crashes on any other thread (a
// terminal's Ctrl+C goes to an arbitrary thread); Regina installs it, and its handlers for
// SIGTERM and SIGHUP, the first time each thread calls it, and the handler installs itself
// again every time it runs. So a guard stands in front of it: on the script thread inside
// the interpreter the signal goes to Regina; on other threads it is forwarded to the script
// thread; with no script the program's own disposition applies.
//
// To keep Regina from ever taking the signals (even for the moment between its install and
// ours), its import of sigaction is pointed at KeptSigaction, which only remembers the
// handler it asks for. Where that cannot be done, the guard and the program's handlers are
// put back right after Regina has installed its own.
struct sigaction g_previous;  // the program's own disposition
std::atomic<bool> g_havePrevious{false};
std::atomic<void*> g_regina{nullptr};  // Regina's SIGINT handler
std::atomic<bool> g_reginaSiginfo{false};
std::atomic<bool> g_redirected{false};  // Regina's sigaction calls come to KeptSigaction
std::uintptr_t g_reginaLo = 0, g_reginaHi = 0;  // where Regina is mapped, 0 = unknown
std::atomic<pthread_t> g_script{};
std::atomic<bool> g_haveScript{false};     // g_script is a live (joinable) script thread
std::atomic<bool> g_scriptRunning{false};  // its script has not finished
std::atomic<bool> g_inInterpreter{false};  // between RexxStart's set-up and its return
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_forwarding{0};          // guards forwarding to g_script right now

void Guard(int sig, siginfo_t* info, void* uc);

bool IsGuard(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) && a.sa_sigaction == Guard;
}

void* HandlerOf(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(a.sa_sigaction)
                                   : reinterpret_cast<void*>(a.sa_handler);
}

// True for a handler that lives in Regina (any handler not ours, when its place is unknown).
bool IsRegina(const struct sigaction& a) {
  if (IsGuard(a)) return false;
  auto h = reinterpret_cast<std::uintptr_t>(HandlerOf(a));
  if (!g_reginaHi) return h > reinterpret_cast<std::uintptr_t>(SIG_IGN);
  return h >= g_reginaLo && h < g_reginaHi;
}

void KeepRegina(const struct sigaction& a) {
  g_reginaSiginfo = (a.sa_flags & SA_SIGINFO) != 0;
  g_regina = HandlerOf(a);
}

int KeptSigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  if (sig != SIGINT && sig != SIGTERM && sig != SIGHUP) return sigaction(sig, act, old);
  if (old && sigaction(sig, nullptr, old) != 0) return -1;
  if (act && sig == SIGINT) KeepRegina(*act);
  return 0;
}

// Finds Regina among the loaded objects and points its sigaction import at KeptSigaction.
int RedirectInObject(struct dl_phdr_info* info, size_t, void* wanted) {
  const auto target = reinterpret_cast<std::uintptr_t>(wanted);
  const ElfW(Addr) base = info->dlpi_addr;
  std::uintptr_t lo = UINTPTR_MAX, hi = 0, relroLo = 0, relroHi = 0;
  const ElfW(Dyn)* dyn = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    std::uintptr_t start = base + p.p_vaddr;
    if (p.p_type == PT_LOAD) {
      lo = std::min(lo, start);
      hi = std::max<std::uintptr_t>(hi, start + p.p_memsz);
    } else if (p.p_type == PT_DYNAMIC) {
      dyn = reinterpret_cast<const ElfW(Dyn)*>(start);
    } else if (p.p_type == PT_GNU_RELRO) {
      relroLo = start;
      relroHi = start + p.p_memsz;
    }
  }
  // Never the program itself (empty name): its own calls must reach the real sigaction.
  if (!info->dlpi_name || !*info->dlpi_name || !dyn) return 0;
  bool named = std::strstr(info->dlpi_name, "libregina") != nullptr;
  if (!named && !(target >= lo && target < hi)) return 0;
  g_reginaLo = lo;
  g_reginaHi = hi;
  // The loader has usually relocated these already.
  auto at = [base](ElfW(Addr) v) { return v < base ? v + base : v; };
  const ElfW(Sym)* symtab = nullptr;
  const char* strtab = nullptr;
  const ElfW(Rela)* tables[2] = {nullptr, nullptr};
  std::size_t sizes[2] = {0, 0};
  for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_SYMTAB: symtab = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr)); break;
      case DT_STRTAB: strtab = reinterpret_cast<const char*>(at(d->d_un.d_ptr)); break;
      case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
      case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
      case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
      case DT_RELASZ: sizes[1] = d->d_un.d_val; break;
      default: break;
    }
  }
  if (!symtab || !strtab) return 1;
#if defined(__x86_64__)
  const unsigned slotTypes[] = {R_X86_64_JUMP_SLOT, R_X86_64_GLOB_DAT};
#elif defined(__aarch64__)
  const unsigned slotTypes[] = {R_AARCH64_JUMP_SLOT, R_AARCH64_GLOB_DAT};
#else
  const unsigned slotTypes[] = {~0u, ~0u};
#endif
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  bool done = false;
  for (int t = 0; t < 2; ++t) {
    if (!tables[t]) continue;
    for (std::size_t i = 0; i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
      const ElfW(Rela)& r = tables[t][i];
      unsigned type = static_cast<unsigned>(ELF64_R_TYPE(r.r_info));
      if (type != slotTypes[0] && type != slotTypes[1]) continue;
      const ElfW(Sym)& sym = symtab[ELF64_R_SYM(r.r_info)];
      if (std::strcmp(strtab + sym.st_name, "sigaction") != 0) continue;
      auto slot = base + r.r_offset;
      // The loader makes read-only only the whole pages inside the RELRO range.
      bool readOnly = slot >= (relroLo & ~(page - 1)) && slot < (relroHi & ~(page - 1));
      void* first = reinterpret_cast<void*>(slot & ~(page - 1));
      if (readOnly && mprotect(first, page, PROT_READ | PROT_WRITE) != 0) continue;
      auto kept = &KeptSigaction;
      __atomic_store_n(reinterpret_cast<decltype(kept)*>(slot), kept, __ATOMIC_SEQ_CST);
      if (readOnly) mprotect(first, page, PROT_READ);
      done = true;
    }
  }
  if (done) g_redirected = true;
  return 1;
}

void RedirectRegina() {
  static std::once_flag once;
  std::call_once(once, [] {
    dl_iterate_phdr(RedirectInObject, reinterpret_cast<void*>(&RexxStart));
  });
}

void CallAction(void* handler, bool siginfo, int sig, siginfo_t* info, void* uc) {
  if (!handler || handler == reinterpret_cast<void*>(SIG_IGN) ||
      handler == reinterpret_cast<void*>(SIG_DFL))
    return;
  if (siginfo)
    reinterpret_cast<void (*)(int, siginfo_t*, void*)>(handler)(sig, info, uc);
  else
    reinterpret_cast<void (*)(int)>(handler)(sig);
}

void SetGuard() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = Guard;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

void Guard(int sig, siginfo_t* info, void* uc) {
  int savedErrno = errno;
  if (g_haveScript && pthread_equal(pthread_self(), g_script.load())) {
    // A late stop signal after the script ended is dropped.
    if (g_scriptRunning) {
      g_interrupted = true;
      if (g_inInterpreter) {
        // Regina's handler would put itself back in front unless its sigaction is ours;
        // otherwise its halt call does the same (marks this thread's interpreter).
        if (g_redirected && g_regina)
          CallAction(g_regina, g_reginaSiginfo, sig, info, uc);
        else
          RexxSetHalt(static_cast<LONG>(getpid()), static_cast<LONG>(syscall(SYS_gettid)));
      }
    }
  } else if (g_scriptRunning) {
    // Counted, so that the thread is not joined (and its handle freed) meanwhile.
    ++g_forwarding;
    if (g_haveScript && g_scriptRunning)
      pthread_kill(g_script.load(), sig);
    else if (!g_haveScript)
      g_interrupted = true;  // the script thread is being started: it will not run
    --g_forwarding;
  } else if (g_havePrevious) {
    const struct sigaction& p = g_previous;
    if (!(p.sa_flags & SA_SIGINFO) && p.sa_handler == SIG_DFL) {
      signal(sig, SIG_DFL);
      raise(sig);
    } else {
      CallAction(HandlerOf(p), (p.sa_flags & SA_SIGINFO) != 0, sig, info, uc);
    }
  }
  errno = savedErrno;
}

// Window thread, before a script starts: the guard goes in front of whatever the program
// has set (that becomes the disposition used while no script runs).
void InstallGuard() {
  RedirectRegina();
  struct sigaction cur;
  sigaction(SIGINT, nullptr, &cur);
  if (IsGuard(cur)) return;
  if (IsRegina(cur) && g_havePrevious) {
    KeepRegina(cur);
  } else {
    g_previous = cur;
    g_havePrevious = true;
  }
  SetGuard();
}

// Script thread, after Regina may have installed its handlers: the guard and the program's
// own handlers go back. Nothing to do while Regina's sigaction calls are redirected.
struct Dispositions {
  struct sigaction term, hup;
};
void SaveDispositions(Dispositions& d) {
  sigaction(SIGTERM, nullptr, &d.term);
  sigaction(SIGHUP, nullptr, &d.hup);
}
void Reclaim(const Dispositions& d) {
  if (g_redirected) return;
  struct sigaction cur;
  sigaction(SIGINT, nullptr, &cur);
  if (!IsGuard(cur)) {
    if (IsRegina(cur)) KeepRegina(cur);
    SetGuard();
  }
  // Only Regina changes these between SaveDispositions and here.
  sigaction(SIGTERM, nullptr, &cur);
  if (HandlerOf(cur) != HandlerOf(d.term)) sigaction(SIGTERM, &d.term, nullptr);
  sigaction(SIGHUP, nullptr, &cur);
  if (HandlerOf(cur) != HandlerOf(d.hup)) sigaction(SIGHUP, &d.hup, nullptr);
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
    g_inInterpreter = true;
    // An interrupt that came while the interpreter was setting itself up halts it now.
    if (g_interrupted)
      RexxSetHalt(static_cast<LONG>(getpid()), static_cast<LONG>(syscall(SYS_gettid)));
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
  InstallGuard();
  g_interrupted = false;
  g_scriptRunning = true;
  busy_ = true;
  if (!thread_.Start([this] { Run(); })) {
    busy_ = false;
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
  OpenHaltTimer();
  Dispositions programs;
  SaveDispositions(programs);
  ctx_ = std::make_unique<ScriptContext>();
  // The first call sets Regina up for this thread, signal handlers included.
  for (const char* f : kFunctions) RexxRegisterFunctionExe(f, FunctionHandler);
  Reclaim(programs);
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
  CloseHaltTimer();
  Reclaim(programs);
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
  if (Console* c = console_.load()) c->Ended();
  busy_ = false;
}

void Host::CleanUp() {
  RexxDeregisterSubcom(kEnv, nullptr);
  RexxDeregisterExit(kExit, nullptr);
  for (const char* f : kFunctions) RexxDeregisterFunction(f);
  if (ctx_) {
    if (ctx_->runningEffect && ctx_->abortEffect) ctx_->abortEffect();
    ctx_->runningEffect = 0;
    // Only a lock this script took is given back; another operation's lock is not ours.
    if (ctx_->holdsLock) process::Lock().Release();
    ctx_.reset();
  }
}

// The repeating halt: a timer that sends SIGINT to the script thread now and every 100 ms
// once armed. It lives while the script thread runs its script, so no late signal of it
// can reach another thread or the next script.
void Host::OpenHaltTimer() {
  sigevent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = SIGINT;
  ev._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  std::lock_guard<std::mutex> lock(m_);
  haveHaltTimer_ = timer_create(CLOCK_MONOTONIC, &ev, &haltTimer_) == 0;
  if (haveHaltTimer_ && stopRequested_) ArmHaltTimer();
}

void Host::CloseHaltTimer() {
  std::lock_guard<std::mutex> lock(m_);
  if (haveHaltTimer_) timer_delete(haltTimer_);
  haveHaltTimer_ = false;
}

void Host::ArmHaltTimer() {
  itimerspec when{};
  when.it_value.tv_nsec = 1;
  when.it_interval.tv_nsec = 100 * 1000 * 1000;
  timer_settime(haltTimer_, 0, &when, nullptr);
}

void Host::RequestStop() {
  if (!busy_) return;
  std::lock_guard<std::mutex> lock(m_);
  if (stopRequested_.exchange(true)) return;
  thread_.RequestStop();
  // A thread without its timer yet arms it when it makes it; this covers the moment before.
  if (haveHaltTimer_) ArmHaltTimer();
  else if (g_scriptRunning) pthread_kill(thread_.NativeHandle(), SIGINT);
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

// The join frees the thread's handle: no guard may still be about to signal it. A guard
// counts itself in before it looks at g_scriptRunning, which is clear once the thread ended.
void Host::JoinScript() {
  thread_.WaitEnded();
  while (g_forwarding.load()) std::this_thread::yield();
  thread_.Join();
  g_haveScript = false;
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

bool Host::Stopping() const { return os::StopRequested() || g_interrupted.load(); }

void Host::Line(LineKind kind, const std::string& text) {
  if (kind == LineKind::Command && !echoCommands) return;
  if (kind == LineKind::Error) errorShown = true;
  if (Console* c = console_.load()) c->AddLine(kind, text);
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
      if (Console* c = console_.load(); c && !Stopping()) c->ReadLine(line);
      errorShown = false;
      if (line.size() > kResultSize - 1) line.resize(kResultSize - 1);
      SetRx(&p->rxsiotrd_retc, line);
      return lastExit_ = RXEXIT_HANDLED;
    }
    default:
      return lastExit_ = RXEXIT_NOT_HANDLED;
  }
}

// Wakes when the lock is released or the script's stop is asked; an interrupt from the
// terminal is seen within the 100 ms the host always polled at.
bool WaitForSampleLock() {
  return process::Lock().WaitFree([] { return TheHost().Stopping(); },
                                  std::chrono::milliseconds(100));
}

}  // namespace rexx
