/*
 * Accounts for large memory blocks, serialises work on the sample and delivers progress to the
 * main window. A block's bytes are charged to a shared atomic total before the system is asked for
 * memory, and given back if it refuses. The sample lock is a flag and an owner changed under a
 * mutex, with one condition variable serving both those who want the lock and those who only wait
 * for it to be free. Progress is filtered here, then sent or posted as a command.
 */
#include "process/process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ids.h"
#include "os/memory.h"
#include "os/thread.h"
#include "pm/api.h"
#include "settings/settings.h"

namespace process {
namespace {
// Fuzz builds take the tracked blocks from the heap, whose bounds AddressSanitizer watches;
// everywhere else they are committed straight from the system.
#ifdef VARNEK_FUZZING
void* Commit(std::size_t bytes) { return std::calloc(1, bytes); }
int Release(void* block, std::size_t) {
  if (!block) return 1;
  std::free(block);
  return 0;
}
void* Recommit(void* block, std::size_t bytes, std::size_t newBytes) {
  void* p = std::realloc(block, newBytes);
  // realloc leaves the added bytes undefined, while callers are promised zeros.
  if (p && newBytes > bytes) std::memset(static_cast<char*>(p) + bytes, 0, newBytes - bytes);
  return p;
}
#else
void* Commit(std::size_t bytes) { return os::CommitMemory(bytes); }
int Release(void* block, std::size_t bytes) { return os::ReleaseMemory(block, bytes); }
void* Recommit(void* block, std::size_t, std::size_t newBytes) {
  return os::ResizeMemory(block, newBytes);
}
#endif
}  // namespace

MemoryTracker& Memory() {
  static MemoryTracker tracker;
  return tracker;
}

std::int64_t MemoryTracker::AutoAllowance(std::int64_t available) {
  if (available < 0) return -1;
  // Room for the rest of the system: an eighth of what is free, and at least 64 MiB.
  const std::int64_t margin = std::max<std::int64_t>(available / 8, std::int64_t{64} << 20);
  // With 1 GiB free the margin is 128 MiB and 896 MiB is allowed. With 40 MiB free the margin
  // exceeds it and the answer is 0, not a negative number, which would mean no bound.
  return std::max<std::int64_t>(0, available - margin);
}

void* MemoryTracker::Allocate(std::size_t bytes) {
  std::int64_t limit = settings::Global().maxMemory;
  const auto want = static_cast<std::int64_t>(bytes);
  if (limit == 0 && bytes != 0) {
    AvailableFn source = available_.load();
    const std::int64_t allowed = AutoAllowance(source ? source() : os::AvailableMemory());
    if (allowed >= 0 && want > allowed) return nullptr;
  }
  // The bytes are reserved in the same step as the limit test, so two threads allocating
  // at once cannot both pass it and together go over the limit.
  std::int64_t held = bytes_.load();
  // A failed exchange reloads held, so the limit is tested again on the new total. A limit of 2
  // pages is 8192 bytes: with 4096 held, 4096 more pass and 4097 are refused.
  do {
    if (limit != 0 && limit * 4096 < want + held) return nullptr;
    if (bytes == 0) return nullptr;
  } while (!bytes_.compare_exchange_weak(held, held + want));
  void* block = Commit(bytes);
  if (!block) {
    bytes_ -= want;
    return nullptr;
  }
  ++calls_;
  return block;
}

// Shrinking lowers the total after the system agrees; growing raises it before and takes it back
// on failure. The call count stays, as it is still one block to free. A new length of 0 is
// refused.
void* MemoryTracker::Resize(void* block, std::size_t bytes, std::size_t newBytes) {
  if (!block || newBytes == 0) return nullptr;
  if (newBytes <= bytes) {
    void* p = Recommit(block, bytes, newBytes);
    if (p) bytes_ -= static_cast<std::int64_t>(bytes - newBytes);
    return p;
  }
  const auto grow = static_cast<std::int64_t>(newBytes - bytes);
  std::int64_t limit = settings::Global().maxMemory;
  if (limit == 0) {
    AvailableFn source = available_.load();
    const std::int64_t allowed = AutoAllowance(source ? source() : os::AvailableMemory());
    if (allowed >= 0 && grow > allowed) return nullptr;
  }
  std::int64_t held = bytes_.load();
  do {
    if (limit != 0 && limit * 4096 < grow + held) return nullptr;
  } while (!bytes_.compare_exchange_weak(held, held + grow));
  void* p = Recommit(block, bytes, newBytes);
  if (!p) bytes_ -= grow;
  return p;
}

// bytes must be the block's current length, after any Resize, or the total drifts. A refused
// release leaves both counters alone.
int MemoryTracker::Free(void* block, std::size_t bytes) {
  if (Release(block, bytes) != 0) return 1;
  bytes_ -= static_cast<std::int64_t>(bytes);
  --calls_;
  return 0;
}

std::string MemoryTracker::Report() const {
  if (bytes_.load() == 0) return {};
  char text[256];
  std::snprintf(text, sizeof text,
                "Warning:  %lld bytes of memory has not been FREEd.  %lld calls were not "
                "balanced.\n\nPlease contact the author because this is a bug!",
                static_cast<long long>(bytes_.load()), static_cast<long long>(calls_.load()));
  return text;
}

SampleLock& Lock() {
  static SampleLock lock;
  return lock;
}

bool SampleLock::TryAcquire() {
  std::lock_guard<std::mutex> l(m_);
  if (flag_.load()) return false;
  flag_ = 1;
  owner_ = std::this_thread::get_id();
  return true;
}

bool SampleLock::Acquire() {
  std::unique_lock<std::mutex> l(m_);
  // The wait returns the predicate's last value, so a free lock is taken even when a stop has been
  // requested.
  if (!cv_.wait(l, os::CurrentStopToken(), [this] { return flag_.load() == 0; })) return false;
  flag_ = 1;
  owner_ = std::this_thread::get_id();
  return true;
}

void SampleLock::Release() {
  {
    std::lock_guard<std::mutex> l(m_);
    flag_ = 0;
    owner_ = {};
  }
  // Everyone is woken because a WaitFree waiter leaves the lock free: waking just that one could
  // leave an Acquire waiter asleep.
  cv_.notify_all();
}

bool SampleLock::WaitFree(const std::function<bool()>& stopped, std::chrono::milliseconds recheck) {
  const std::stop_token stop = os::CurrentStopToken();
  std::unique_lock<std::mutex> l(m_);
  for (;;) {
    // A stop is tested first and wins over a free lock. stopped() runs with the mutex held, so it
    // must not call methods of this lock that take it.
    if (stopped() || stop.stop_requested()) return false;
    if (flag_.load() == 0) return true;
    cv_.wait_for(l, stop, recheck, [&] { return flag_.load() == 0 || stopped(); });
  }
}

// Passing through the mutex ensures that a waiter that has just found stopped() false is already
// asleep when the notification comes, and does not miss it.
void SampleLock::Wake() {
  { std::lock_guard<std::mutex> l(m_); }
  cv_.notify_all();
}

bool SampleLock::HeldByCaller() const {
  std::lock_guard<std::mutex> l(m_);
  return flag_.load() != 0 && owner_ == std::this_thread::get_id();
}

int SampleLock::Query(int mode, const std::string& caption) const {
  int taken = flag_.load();
  if (taken && mode == 2)
    pm::WinMessageBox(pm::MainFrame(), "The samples in memory are currently in use.", caption,
                      pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
  return taken;
}

int ReportProgress(ProgressMode mode, std::int64_t done, std::int64_t total) {
  int percent;
  if ((done < 0 && total < 0) || total == 0) {
    percent = -1;
  } else {
    // 64-bit product: a 32-bit one overflows for samples above 21 million values.
    percent = static_cast<int>(static_cast<double>(done * 100) / static_cast<double>(total));
    // The test sees the truncated value: 1009 of 10000 gives 10 and is delivered, 1100 gives 11
    // and is dropped. The -1 above skips this test and is delivered.
    if (percent % 10 != 0) return -2;
  }
  DeliverProgress(mode, percent);
  return percent;
}

void DeliverProgress(ProgressMode mode, int percent) {
  pm::HWND main = pm::MainClient();
  if (mode == ProgressMode::Send)
    pm::WinSendMsg(main, pm::WM_COMMAND, ids::CMD_PROGRESS, percent);
  else
    pm::WinPostMsg(main, pm::WM_COMMAND, ids::CMD_PROGRESS, percent);
}

}  // namespace process
