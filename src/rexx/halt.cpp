#include "rexx/halt.h"

#define INCL_RXARI
#include <pthread.h>
#include <rexxsaa.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "os/signals.h"
#include "rexx/host.h"

namespace rexx {
namespace {

// The script thread while its interpreter can take a halt; 0 otherwise.
std::atomic<pid_t> g_interpreter{0};

pid_t ThisThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void OnHalt(int) {
  int saved = errno;
  // Late or stray ones (the thread is outside the interpreter) are dropped.
  if (g_interpreter.load() == ThisThread()) HaltHere();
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
    sa.sa_handler = OnHalt;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(HaltSignal(), &sa, nullptr);
    os::SetStopSignalFilter(TakeInterrupt);
  });
}

void InterpreterReady() {
  g_interpreter = ThisThread();
  // An interrupt that came while the interpreter was setting itself up halts it now.
  if (TheHost().Stopping()) HaltHere();
}

void InterpreterDone() { g_interpreter = 0; }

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
  std::lock_guard<std::mutex> lock(m_);
  haveHaltTimer_ = timer_create(CLOCK_MONOTONIC, &ev, &haltTimer_) == 0;
  if (haveHaltTimer_ && stopRequested_) ArmHaltTimer();
}

void Host::CloseHaltTimer() {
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
