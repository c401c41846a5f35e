#include "rexx/halt.h"

#define INCL_RXARI
#include <pthread.h>
#include <rexxsaa.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include "os/signals.h"
#include "rexx/host.h"

namespace rexx {
namespace {

// The script thread while its interpreter can take a halt; 0 otherwise.
std::atomic<pid_t> g_interpreter{0};
// The script thread's stack below which a script nests too deep; the watch that found it.
std::atomic<std::uintptr_t> g_deepest{0};
std::atomic<bool> g_tooDeep{false};
constexpr int kDepthWatch = 1;  // the value the depth watch's signals carry

pid_t ThisThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void OnHalt(int, siginfo_t* info, void*) {
  int saved = errno;
  // Late or stray ones (the thread is outside the interpreter) are dropped.
  if (g_interpreter.load() == ThisThread()) {
    if (info && info->si_code == SI_TIMER && info->si_value.sival_int == kDepthWatch) {
      // The interpreter has no nesting limit of its own: it recurses until the stack ends.
      // It is halted long before, with the rest of the stack to unwind and report on.
      volatile char here = 0;
      if (reinterpret_cast<std::uintptr_t>(&here) < g_deepest.load()) {
        g_tooDeep = true;
        HaltHere();
      }
    } else {
      HaltHere();
    }
  }
  errno = saved;
}

bool TakeInterrupt(int sig) { return sig == SIGINT && TheHost().Interrupt(); }

}  // namespace

int HaltSignal() { return SIGRTMIN + 4; }

void InstallHalt() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnHalt;
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(HaltSignal(), &sa, nullptr);
    os::SetStopSignalFilter(TakeInterrupt);
  });
}

void InterpreterReady() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    g_deepest = reinterpret_cast<std::uintptr_t>(low) + size - std::min(size, kNestingStack);
  }
  g_tooDeep = false;
  g_interpreter = ThisThread();
  // An interrupt that came while the interpreter was setting itself up halts it now.
  if (TheHost().Stopping()) HaltHere();
}

void InterpreterDone() { g_interpreter = 0; }

bool NestedTooDeep() { return g_tooDeep.load(); }

void StartWithScriptStack(const std::function<bool()>& start) {
  // The thread takes the default attributes at its creation, so they are the script's
  // size for that moment only (a thread another one starts meanwhile reserves as much
  // address space, and commits no more than it uses).
  static std::mutex m;
  std::lock_guard<std::mutex> l(m);
  pthread_attr_t old, big;
  bool changed = false;
  if (pthread_getattr_default_np(&old) == 0) {
    if (pthread_getattr_default_np(&big) == 0) {
      changed = pthread_attr_setstacksize(&big, kScriptStack) == 0 &&
                pthread_setattr_default_np(&big) == 0;
      pthread_attr_destroy(&big);
    }
  }
  start();
  if (changed) pthread_setattr_default_np(&old);
  pthread_attr_destroy(&old);
}

void HaltHere() { RexxSetHalt(static_cast<LONG>(getpid()), static_cast<LONG>(ThisThread())); }

// --- The host's side ---------------------------------------------------------------------

// The repeating halt: a timer that sends the halt signal to the script thread now and
// every 100 ms once armed. It lives while the script thread runs its script, so no late
// signal of it can reach another thread or the next script.
void Host::OpenHaltTimer() {
  sigevent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = HaltSignal();
  ev._sigev_un._tid = ThisThread();
  // The depth watch looks at the stack every 50 ms: deep recursion in the interpreter
  // takes well under 100 MB a second.
  sigevent watch = ev;
  watch.sigev_value.sival_int = kDepthWatch;
  if (timer_create(CLOCK_MONOTONIC, &watch, &depthTimer_) == 0) {
    haveDepthTimer_ = true;
    itimerspec every{};
    every.it_value.tv_nsec = every.it_interval.tv_nsec = 50 * 1000 * 1000;
    timer_settime(depthTimer_, 0, &every, nullptr);
  }
  std::lock_guard<std::mutex> lock(m_);
  haveHaltTimer_ = timer_create(CLOCK_MONOTONIC, &ev, &haltTimer_) == 0;
  if (haveHaltTimer_ && stopRequested_) ArmHaltTimer();
}

void Host::CloseHaltTimer() {
  if (haveDepthTimer_) timer_delete(depthTimer_);
  haveDepthTimer_ = false;
  std::lock_guard<std::mutex> lock(m_);
  if (haveHaltTimer_) timer_delete(haltTimer_);
  haveHaltTimer_ = false;
}

void Host::ArmHaltTimer(bool repeat) {
  itimerspec when{};
  when.it_value.tv_nsec = 1;
  if (repeat) when.it_interval.tv_nsec = 100 * 1000 * 1000;
  timer_settime(haltTimer_, 0, &when, nullptr);
}

bool Host::Interrupt() {
  std::lock_guard<std::mutex> lock(m_);
  if (!scriptRunning_) return false;
  interrupted_ = true;
  // Once: a script that traps the halt goes on until the next interrupt. A thread without
  // its timer yet halts itself when its interpreter is ready; a stopping one is halted
  // again and again already.
  if (haveHaltTimer_ && !stopRequested_) ArmHaltTimer(false);
  return true;
}

bool Host::Interrupted() const { return interrupted_.load(); }

}  // namespace rexx
