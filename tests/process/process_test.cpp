/*
 * Checks the memory tracker, the sample lock and the progress reports of the process layer. These
 * work on state shared by the whole process, so a test has to put back the limit, the counters,
 * the injected source or the lock it changed, or the next one starts wrong. The lock and
 * allocation tests run real threads against each other and use flags to fix the order of events.
 * The progress tests read back what a scripted window system recorded instead of showing anything.
 */
#include "process/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/scripted_ws.h"
#include "os/memory.h"
#include "os/thread.h"
#include "settings/settings.h"

namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { process::Memory().ResetCounters(); }
  // The limit goes back to 0 so that a test's few pages do not refuse allocations in later tests,
  // and the counters are cleared because some tests leave bytes outstanding on purpose.
  void TearDown() override {
    settings::Global().maxMemory = 0;
    process::Memory().ResetCounters();
  }
};

// The limit counts pages of 4096 bytes. With 1 page taken in full even a single byte more is
// refused, and 4097 bytes are refused with nothing outstanding; neither refusal may leave a trace
// in the count.
TEST_F(MemoryTest, LimitOfOnePage) {
  settings::Global().maxMemory = 1;
  void* a = process::Memory().Allocate(4096);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(process::Memory().Allocate(1), nullptr);
  EXPECT_EQ(process::Memory().Free(a, 4096), 0);
  EXPECT_EQ(process::Memory().Allocate(4097), nullptr);
  EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
}

// AUTO: what the machine has free, less a margin (an eighth, at least 64 MiB); a fixed
// limit is the limit whatever is free.
std::int64_t g_available = 0;
// The tracker is given a plain function, which carries no state of its own, so its answer sits in
// a global.
std::int64_t InjectedAvailable() { return g_available; }

TEST_F(MemoryTest, AutoRefusesBlocksBeyondTheMemoryAvailable) {
  // With 100 MiB free an eighth is 12.5 MiB, so the 64 MiB minimum applies and 36 MiB remain; with
  // 8 GiB free the eighth is 1 GiB and 7 GiB remain. Below the margin the allowance stops at 0,
  // and -1 (not known) stays -1.
  struct Case { std::int64_t available; std::int64_t allowance; } cases[] = {
      {-1, -1}, {0, 0}, {std::int64_t{32} << 20, 0}, {std::int64_t{100} << 20, std::int64_t{36} << 20},
      {std::int64_t{8} << 30, std::int64_t{7} << 30}};
  for (auto c : cases)
    EXPECT_EQ(process::MemoryTracker::AutoAllowance(c.available), c.allowance) << c.available;

  process::Memory().SetAvailableSource(InjectedAvailable);
  g_available = std::int64_t{100} << 20;
  EXPECT_EQ(process::Memory().Allocate((std::size_t{36} << 20) + 1), nullptr);
  EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
  void* a = process::Memory().Allocate(std::size_t{1} << 20);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(process::Memory().Free(a, std::size_t{1} << 20), 0);
  // A fixed limit holds as it always did, whatever is free.
  settings::Global().maxMemory = 512;  // 2 MiB
  // Under the automatic rule nothing could be allocated now, so the full 2 MiB (512 pages of 4096)
  // show that the fixed limit alone decides.
  g_available = 0;
  a = process::Memory().Allocate(std::size_t{2} << 20);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(process::Memory().Allocate(1), nullptr);
  EXPECT_EQ(process::Memory().Free(a, std::size_t{2} << 20), 0);
  // Left in place, the injected source would go on reporting 0 bytes free, and later tests without
  // a fixed limit would get no memory.
  process::Memory().SetAvailableSource(nullptr);
}

// An answer of -1 means that the text gives no figure: a missing MemAvailable line, the word max,
// or a limit close to the top of the 64-bit range. Room is limit less usage, 1000000 - 250000 =
// 750000, and stops at 0 when usage is already above the limit.
TEST(AvailableMemory, MeminfoAndCgroupTexts) {
  EXPECT_EQ(os::MemAvailableOf("MemTotal:  100 kB\nMemFree:  10 kB\nMemAvailable:   2048 kB\n"),
            2048 * 1024);
  EXPECT_EQ(os::MemAvailableOf("MemTotal:  100 kB\n"), -1);
  EXPECT_EQ(os::CgroupRoomOf("1000000\n", "250000\n"), 750000);
  EXPECT_EQ(os::CgroupRoomOf("100\n", "250\n"), 0);
  EXPECT_EQ(os::CgroupRoomOf("max\n", "250\n"), -1);
  EXPECT_EQ(os::CgroupRoomOf("9223372036854771712\n", "250\n"), -1);
  EXPECT_GT(os::AvailableMemory(), 0);  // this machine says what it has
}

TEST_F(MemoryTest, ZeroBytesAndZeroFill) {
  EXPECT_EQ(process::Memory().Allocate(0), nullptr);
  EXPECT_EQ(process::Memory().OutstandingCalls(), 0);
  auto* p = static_cast<unsigned char*>(process::Memory().Allocate(100000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100000; i += 997) EXPECT_EQ(p[i], 0);
  p[99999] = 1;  // the whole block is writable
  process::Memory().Free(p, 100000);
}

// A block grows (keeping its bytes, the new ones zero, across a move) and shrinks; growth is
// charged against the limit, and a refused growth leaves the block as it was.
TEST_F(MemoryTest, ResizeKeepsContentAndCountsAgainstTheLimit) {
  settings::Global().maxMemory = 1024;  // 4 MiB
  auto* p = static_cast<unsigned char*>(process::Memory().Allocate(3000));
  ASSERT_NE(p, nullptr);
  // The low byte of i * 7 + 1 repeats only after 256 places, so bytes that were shifted or lost in
  // a move show up.
  for (int i = 0; i < 3000; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
  auto* q = static_cast<unsigned char*>(process::Memory().Resize(p, 3000, std::size_t{3} << 20));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(process::Memory().OutstandingBytes(), std::int64_t{3} << 20);
  bool kept = true, zero = true;
  for (int i = 0; i < 3000; ++i) kept = kept && q[i] == static_cast<unsigned char>(i * 7 + 1);
  // A step of 4093 falls 3 bytes earlier in each following page, so the samples do not keep
  // hitting the same page offset.
  for (std::size_t i = 3000; i < (std::size_t{3} << 20); i += 4093) zero = zero && q[i] == 0;
  EXPECT_TRUE(kept);
  EXPECT_TRUE(zero);
  // One byte over 4 MiB. The refusal returns null while q stays valid and owned by the caller, so
  // the result must not be stored over q.
  EXPECT_EQ(process::Memory().Resize(q, std::size_t{3} << 20, (std::size_t{4} << 20) + 1), nullptr);
  EXPECT_EQ(process::Memory().OutstandingBytes(), std::int64_t{3} << 20);
  EXPECT_EQ(q[2999], static_cast<unsigned char>(2999 * 7 + 1));  // still there
  auto* r = static_cast<unsigned char*>(process::Memory().Resize(q, std::size_t{3} << 20, 2000));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(process::Memory().OutstandingBytes(), 2000);
  EXPECT_EQ(r[1999], static_cast<unsigned char>(1999 * 7 + 1));
  EXPECT_EQ(process::Memory().Free(r, 2000), 0);
  EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
  EXPECT_EQ(process::Memory().OutstandingCalls(), 0);
}

// Bytes and calls are counted apart: 1000 allocated and 600 freed leave 400 bytes, yet one call
// each way balances to 0.
TEST_F(MemoryTest, WrongFreeCountShowsInReport) {
  EXPECT_EQ(process::Memory().Report(), "");
  void* p = process::Memory().Allocate(1000);
  process::Memory().Free(p, 600);
  EXPECT_EQ(process::Memory().OutstandingBytes(), 400);
  EXPECT_EQ(process::Memory().Report(),
            "Warning:  400 bytes of memory has not been FREEd.  0 calls were not "
            "balanced.\n\nPlease contact the author because this is a bug!");
  EXPECT_EQ(process::Memory().Free(nullptr, 10), 1);  // refused: counters unchanged
  EXPECT_EQ(process::Memory().OutstandingBytes(), 400);
}

// Threads allocating at once under a limit: the limit test and the count move together,
// so exactly as many blocks as fit are handed out, never more.
TEST_F(MemoryTest, ConcurrentAllocationsNeverPassTheLimit) {
  constexpr int kPages = 8, kThreads = 16;
  settings::Global().maxMemory = kPages;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    void* got[kThreads] = {};
    std::vector<std::thread> threads;
    // The index t is copied into the lambda because the loop goes on changing it while the threads
    // run.
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        ++ready;
        while (!go.load()) std::this_thread::yield();
        got[t] = process::Memory().Allocate(4096);
      });
    while (ready.load() < kThreads) std::this_thread::yield();
    // The threads spin until all 16 are ready, so their allocations fall together and compete for
    // the 8 pages.
    go = true;
    for (auto& th : threads) th.join();
    int granted = 0;
    for (void* p : got)
      if (p) {
        ++granted;
        process::Memory().Free(p, 4096);
      }
    ASSERT_EQ(granted, kPages) << "round " << round;
    ASSERT_EQ(process::Memory().OutstandingBytes(), 0);
    ASSERT_EQ(process::Memory().OutstandingCalls(), 0);
  }
}

// Query(0) only asks; Query(2, caption) also shows an error box, but only while the lock is held.
// The waiter then has to stay blocked in Acquire until the holder releases.
TEST(SampleLockTest, QueryModesAndAcquireWaits) {
  testing_support::ScriptedWindowSystem ws;
  auto& lock = process::Lock();
  EXPECT_EQ(lock.Query(2, "Open"), 0);
  ASSERT_TRUE(lock.Acquire());
  EXPECT_EQ(lock.Query(0), 1);
  EXPECT_TRUE(ws.Boxes().empty());
  EXPECT_EQ(lock.Query(2, "Select"), 1);
  ASSERT_EQ(ws.Boxes().size(), 1u);
  EXPECT_EQ(ws.Boxes()[0].text, "The samples in memory are currently in use.");
  EXPECT_EQ(ws.Boxes()[0].caption, "Select");
  EXPECT_EQ(ws.Boxes()[0].style, pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);

  std::atomic<bool> got{false};
  std::thread waiter([&] {
    lock.Acquire();
    got = true;
    lock.Release();
  });
  os::Sleep(20);
  EXPECT_FALSE(got.load());
  lock.Release();
  waiter.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(lock.Query(0), 0);
}

TEST(SampleLockTest, StopRequestEndsTheWait) {
  auto& lock = process::Lock();
  ASSERT_TRUE(lock.Acquire());
  // Starting at -1 tells a thread that never got an answer from one whose Acquire gave up with 0.
  std::atomic<int> result{-1};
  {
    os::Thread t;
    t.Start([&] { result = lock.Acquire() ? 1 : 0; });
    os::Sleep(10);
    t.RequestStop();
    t.Join();
  }
  EXPECT_EQ(result.load(), 0);
  lock.Release();
}

TEST(SampleLockTest, OwnerGuardAndFreeWait) {
  auto& lock = process::Lock();
  {
    process::SampleLock::Guard held{lock};
    ASSERT_TRUE(held);
    EXPECT_TRUE(lock.HeldByCaller());
    bool elsewhere = true;
    std::thread([&] { elsewhere = lock.HeldByCaller(); }).join();
    EXPECT_FALSE(elsewhere);  // taken, but not by that thread
    // The lock is not recursive: even the thread that holds it is refused.
    EXPECT_FALSE(lock.TryAcquire());
  }
  EXPECT_EQ(lock.Query(0), 0);
  EXPECT_FALSE(lock.HeldByCaller());

  // A free wait ends when the lock is released, and when its stop is asked and woken,
  // long before its recheck.
  const auto recheck = std::chrono::minutes(1);
  auto never = [] { return false; };
  EXPECT_TRUE(lock.WaitFree(never, recheck));  // free: no wait
  ASSERT_TRUE(lock.TryAcquire());
  std::atomic<int> freed{-1};
  std::thread a([&] { freed = lock.WaitFree(never, recheck) ? 1 : 0; });
  os::Sleep(10);
  EXPECT_EQ(freed.load(), -1);
  EXPECT_EQ(lock.Query(0), 1);  // waiting for it does not take it
  // Both waits are timed from here. They must end within 30 seconds, half the recheck interval, so
  // only Release and Wake can have ended them.
  const auto t0 = std::chrono::steady_clock::now();
  lock.Release();
  a.join();
  EXPECT_EQ(freed.load(), 1);
  EXPECT_EQ(lock.Query(0), 0);

  ASSERT_TRUE(lock.TryAcquire());
  std::atomic<bool> halt{false};
  std::thread b([&] { freed = lock.WaitFree([&] { return halt.load(); }, recheck) ? 1 : 0; });
  os::Sleep(10);
  // The flag is set before the wake-up; the other way round the waiter could look, find it still
  // false and sleep on for the whole minute.
  halt = true;
  lock.Wake();
  b.join();
  EXPECT_EQ(freed.load(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  EXPECT_EQ(lock.Query(0), 1);
  lock.Release();
}

TEST(Progress, PercentageRule) {
  testing_support::ScriptedWindowSystem ws;
  pm::SetMainWindows(11, 22);
  // Only whole tenths are delivered: 50 of 100 gives 50, while 55 of 100 and 1 of 3 give -2 and no
  // message. A total of zero or less is delivered as -1. For 30,000,000 samples, done * 100 is
  // 3,000,000,000, beyond a signed 32-bit value.
  struct { std::int64_t done, total; int delivered; } cases[] = {
      {55, 100, -2}, {50, 100, 50}, {0, 0, -1}, {-1, -5, -1}, {100, 100, 100},
      {1, 3, -2},    {0, 7, 0},
      {30'000'000, 30'000'000, 100},  // no 32-bit overflow on long samples
  };
  for (auto c : cases) {
    ws.ClearRecords();
    EXPECT_EQ(process::ReportProgress(process::ProgressMode::Post, c.done, c.total), c.delivered)
        << c.done << "/" << c.total;
    auto msgs = ws.Messages();
    if (c.delivered == -2) {
      EXPECT_TRUE(msgs.empty());
    } else {
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0].hwnd, 22u);
      EXPECT_EQ(msgs[0].msg, pm::WM_COMMAND);
      EXPECT_EQ(msgs[0].mp1, 4607);
      EXPECT_EQ(msgs[0].mp2, c.delivered);
      EXPECT_TRUE(msgs[0].posted);
    }
  }
  ws.ClearRecords();
  process::ReportProgress(process::ProgressMode::Send, 10, 100);
  ASSERT_EQ(ws.Messages().size(), 1u);
  EXPECT_FALSE(ws.Messages()[0].posted);
  pm::SetMainWindows(0, 0);
}

TEST(Progress, TickerDeliversEachTenthOnce) {
  const std::vector<long> tenths{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  // With 53 counts a tenth is 5.3, so no count between the ends hits a tenth exactly and the
  // ticker must report it on passing. With 7 there are fewer counts than tenths, so only the ends
  // and the multiples of 10 can be checked.
  for (int total : {1000, 53, 7}) {  // small totals whose tenths are not whole counts
    testing_support::ScriptedWindowSystem ws;
    process::ProgressTicker t(total);
    for (int i = 0; i <= total; ++i) t.Update(i);
    // Reporting the end a second time must not deliver another 100.
    t.Update(total);
    std::vector<long> p;
    for (auto& m : ws.Messages()) p.push_back(m.mp2);
    if (total >= 10) {
      EXPECT_EQ(p, tenths) << total;
    } else {
      EXPECT_EQ(p.front(), 0);
      EXPECT_EQ(p.back(), 100);
      for (long v : p) EXPECT_EQ(v % 10, 0);
    }
  }
}

}  // namespace
