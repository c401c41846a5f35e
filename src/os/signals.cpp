/*
 * Turns stop signals into ordinary function calls on one detached thread. BlockStopSignals belongs
 * first, as it records which signals were ignored at start. Setting an action or filter starts the
 * thread once, and Take looks them up afresh for each signal, so they can be replaced while it
 * runs.
 */
#include "os/signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace os {
namespace {

std::mutex g_m;
std::function<void(int)> g_action;
std::atomic<bool (*)(int)> g_filter{nullptr};
std::atomic<unsigned> g_ignored{0};  // bit per signal number ignored at start

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// The child of a fork has no taker thread, so signals left blocked there would stay pending, and
// exec would keep that mask.
void UnblockInChild() {
  sigset_t set = StopSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void Take(int sig) {
  if (auto f = g_filter.load(); f && f(sig)) return;
  std::function<void(int)> action;
  {
    // Copied under the lock but called outside it, so an action may itself call
    // SetStopSignalAction without deadlock.
    std::lock_guard<std::mutex> l(g_m);
    action = g_action;
  }
  if (action) {
    action(sig);
    return;
  }
  // No action: the signal does what it would have done unblocked.
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}

// Lives as long as the process: it only ever waits, and exit ends it.
void StartTaker() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t set = StopSet();
    // Blocked before the thread is created, so the taker inherits the mask that sigwait needs.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
      for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0) Take(sig);
      }
    }).detach();
  });
}

}  // namespace

void BlockStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_atfork(nullptr, nullptr, UnblockInChild);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction cur;
      // sa_handler is meaningful only when SA_SIGINFO is clear.
      if (sigaction(sig, nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) &&
          cur.sa_handler == SIG_IGN)
        g_ignored |= 1u << sig;
    }
  });
  sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void KeepIgnoredStopSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    if (g_ignored & (1u << sig)) signal(sig, SIG_IGN);
}

void SetStopSignalAction(std::function<void(int)> action) {
  {
    std::lock_guard<std::mutex> l(g_m);
    g_action = std::move(action);
  }
  StartTaker();
}

void SetStopSignalFilter(bool (*filter)(int)) {
  g_filter = filter;
  StartTaker();
}

}  // namespace os
