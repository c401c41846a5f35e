// Process-wide services: tracked memory, the sample lock and progress reports.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace process {

// Every large block (sample data, effect buffers, clipboard images) goes through here.
// The limit is the settings' "max memory" in 4096-byte pages. 0 ("AUTO") is what the
// machine can hold: a block larger than the memory available now, less a margin, is
// refused like one beyond a fixed limit, so no file or effect can drive the machine into
// swap or the out-of-memory killer.
class MemoryTracker {
 public:
  void* Allocate(std::size_t bytes);
  // The largest block AUTO allows when `available` bytes are free (-1 = unknown: no bound).
  static std::int64_t AutoAllowance(std::int64_t available);
  // Tests: where the available memory is read from (nullptr = the system).
  using AvailableFn = std::int64_t (*)();
  void SetAvailableSource(AvailableFn fn) { available_ = fn; }
  int Free(void* block, std::size_t bytes);  // 0 = freed, 1 = the system refused
  // A block of `bytes` made `newBytes` long (a growth charged against the limit, new bytes
  // zero); nullptr leaves it as it was.
  void* Resize(void* block, std::size_t bytes, std::size_t newBytes);
  std::int64_t OutstandingBytes() const { return bytes_.load(); }
  std::int64_t OutstandingCalls() const { return calls_.load(); }
  // The exit warning text, or empty when balanced.
  std::string Report() const;
  void ResetCounters() { bytes_ = 0; calls_ = 0; }  // tests

 private:
  std::atomic<std::int64_t> bytes_{0};
  std::atomic<std::int64_t> calls_{0};
  std::atomic<AvailableFn> available_{nullptr};
};
MemoryTracker& Memory();

// Typed convenience for sample data: count values of 16 bits.
inline std::int16_t* AllocateValues(std::size_t count) {
  return static_cast<std::int16_t*>(Memory().Allocate(count * 2));
}
inline void FreeValues(std::int16_t* data, std::size_t count) {
  if (data) Memory().Free(data, count * 2);
}

// One operation at a time on the sample in memory. The lock knows the thread that took it,
// and a waiter sleeps until it is released (or its own stop is asked), not in a poll.
class SampleLock {
 public:
  // Waits until the lock is taken. Returns false without the lock when the calling
  // thread's stop is requested while the lock is someone else's.
  bool Acquire();
  bool TryAcquire();
  void Release();
  // Waits until the lock is free without taking it: true then, false once stopped() says
  // so. stopped() is tested when the lock changes, after Wake(), and every `recheck` (a
  // stop that cannot call Wake, such as a signal handler's flag, is seen by then).
  bool WaitFree(const std::function<bool()>& stopped, std::chrono::milliseconds recheck);
  // Wakes every WaitFree waiter to test its stop condition again.
  void Wake();
  // True when the calling thread holds the lock.
  bool HeldByCaller() const;
  // Query modes. kShowInUse: when taken, shows "The samples in memory are currently in use."
  // with the caption.
  static constexpr int kSilent = 0;
  static constexpr int kShowInUse = 2;
  // Returns 1 when taken.
  int Query(int mode, const std::string& caption = "") const;

  // Holds the lock for a scope: taken (waiting as Acquire does) unless stopped; released
  // at the end of the scope when it was taken.
  class Guard {
   public:
    explicit Guard(SampleLock& lock) : lock_(lock), held_(lock.Acquire()) {}
    ~Guard() { Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    explicit operator bool() const { return held_; }
    // Gives the lock back before the end of the scope.
    void Unlock() {
      if (held_) lock_.Release();
      held_ = false;
    }

   private:
    SampleLock& lock_;
    bool held_;
  };

 private:
  mutable std::mutex m_;
  std::condition_variable_any cv_;
  std::atomic<int> flag_{0};
  std::thread::id owner_;  // under m_
};
SampleLock& Lock();

enum class ProgressMode { Send, Post };
// Percentage rule: done × 100 / total, truncated; −1 when both are negative or the total is
// 0; only multiples of 10 are delivered, as CMD_PROGRESS (mp2 = percentage) to the main
// window. Returns the percentage delivered, or −2 when it was dropped.
int ReportProgress(ProgressMode mode, std::int64_t done, std::int64_t total);
// Sends or posts CMD_PROGRESS with a percentage already computed.
void DeliverProgress(ProgressMode mode, int percent);

// Reports a long pass without flooding the window: only when the tenth reached changes.
class ProgressTicker {
 public:
  explicit ProgressTicker(std::int64_t total, ProgressMode mode = ProgressMode::Post)
      : total_(total), mode_(mode) {}
  void Update(std::int64_t done) {
    if (total_ <= 0) return;
    std::int64_t tenth = done * 10 / total_;
    if (tenth != last_) {
      last_ = tenth;
      DeliverProgress(mode_, static_cast<int>(tenth * 10));
    }
  }
  // The count at which the next tenth begins (the total once none is left): a pass in large
  // blocks ends its blocks there, so no tenth is skipped.
  std::int64_t NextTenth(std::int64_t done) const {
    if (total_ <= 0) return 0;
    std::int64_t tenth = done * 10 / total_;
    if (tenth >= 10) return total_;
    return ((tenth + 1) * total_ + 9) / 10;
  }
  // The closing 100, unless the last update already delivered it.
  void Finish() {
    if (last_ != 10) DeliverProgress(mode_, 100);
    last_ = 10;
  }

 private:
  std::int64_t total_;
  ProgressMode mode_;
  std::int64_t last_ = -1;
};

}  // namespace process
