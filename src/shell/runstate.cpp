/*
 * Holds two process-wide answers, whether audio is available and how many loads failed; the first
 * can be left to a callback that runs on the first query.
 */
#include "shell/runstate.h"

#include <atomic>
#include <mutex>

namespace shell {
namespace {
std::atomic<bool> g_mmpm{false};
std::mutex g_binderMutex;
std::function<bool()> g_binder;  // under g_binderMutex until it has answered
std::atomic<int> g_failedLoads{0};
}  // namespace

bool MmpmAvailable() {
  std::lock_guard<std::mutex> l(g_binderMutex);
  if (g_binder) {
    // The binder runs with the mutex held, so it must not call any function here that takes the
    // mutex; other askers wait for its answer.
    g_mmpm = g_binder();
    g_binder = nullptr;
  }
  return g_mmpm;
}

void SetMmpmAvailable(bool available) {
  std::lock_guard<std::mutex> l(g_binderMutex);
  g_binder = nullptr;
  g_mmpm = available;
}

void SetMmpmBinder(std::function<bool()> bind) {
  std::lock_guard<std::mutex> l(g_binderMutex);
  g_binder = std::move(bind);
}
int FailedLoads() { return g_failedLoads; }
void CountFailedLoad() { ++g_failedLoads; }

}  // namespace shell
