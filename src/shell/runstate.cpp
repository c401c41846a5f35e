/*
 * Keeps two process-wide atomics, so threads can set, count and read them without a lock of their
 * own.
 */
#include "shell/runstate.h"

#include <atomic>

namespace shell {
namespace {
std::atomic<bool> g_mmpm{false};
std::atomic<int> g_failedLoads{0};
}  // namespace

bool MmpmAvailable() { return g_mmpm; }
void SetMmpmAvailable(bool available) { g_mmpm = available; }
int FailedLoads() { return g_failedLoads; }
void CountFailedLoad() { ++g_failedLoads; }

}  // namespace shell
