/*
 * Exercises threads that stop by cooperation: a stop request does not kill a worker, it makes
 * StopRequested true and ends the waits the worker sits in. The tests cover a single thread, a
 * worker that keeps at most one waiting job, and a signal that wakes a wait on a change. Results
 * pass through atomics or a mutex and are read after Join, WaitIdle or the destructor has seen the
 * job end. Two short tests at the end cover memory blocks and loaded libraries.
 */
#include "os/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(OsThread, StopRequestReachesOnlyItsOwnThread) {
  std::atomic<bool> sawStop{false};
  // Starts true so that only the call made below on the test's own thread can turn it false.
  std::atomic<bool> outerStop{true};
  os::Thread t;
  ASSERT_TRUE(t.Start([&] {
    while (!os::StopRequested()) os::Sleep(1);
    sawStop = true;
  }));
  EXPECT_FALSE(t.Start([] {}));  // one worker per thread object
  EXPECT_TRUE(t.Running());
  outerStop = os::StopRequested();
  t.RequestStop();
  t.Join();
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(t.Running());
  EXPECT_FALSE(outerStop);
}

TEST(OsThread, DestructorStopsAndJoins) {
  std::atomic<bool> ended{false};
  {
    os::Thread t;
    t.Start([&] {
      while (!os::StopRequested()) os::Sleep(1);
      ended = true;
    });
  }
  // Read right after the block, so it is true only if the destructor waited for the worker to
  // finish.
  EXPECT_TRUE(ended);
}

// The waits wake on the stop itself; a wait that only polled would still end, but the
// bound below is far beyond any poll and far below the waits' own length.
TEST(OsThread, WaitsEndAtTheStopNotAtTheirLength) {
  using Clock = std::chrono::steady_clock;
  // Stays -1 if the wait never returned; 0 means the stop cut it short, 1 that it ran its full
  // length.
  std::atomic<int> paused{-1};
  os::Thread t;
  const Clock::time_point t0 = Clock::now();
  ASSERT_TRUE(t.Start([&] { paused = os::Pause(60'000) ? 1 : 0; }));
  os::Sleep(5);
  t.RequestStop();
  t.WaitEnded();
  // The thread already counts as ended before Join is called.
  EXPECT_FALSE(t.Running());
  t.Join();
  EXPECT_EQ(paused.load(), 0);
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(30));
  EXPECT_TRUE(os::Pause(1));  // no stop outside a worker
}

TEST(OsWorker, RunsTheLatestJobOnOneThreadAndStopsTheOneRunning) {
  os::Worker w;
  std::mutex m;
  std::vector<int> ran;
  std::set<std::thread::id> threads;
  std::atomic<bool> firstStopped{false}, firstStarted{false};
  // This job loops until it is asked to stop, so it can end only because a later Post requests
  // that.
  w.Post([&] {
    firstStarted = true;
    while (!os::StopRequested()) os::Sleep(1);
    firstStopped = true;
    std::lock_guard<std::mutex> l(m);
    ran.push_back(1);
    threads.insert(std::this_thread::get_id());
  });
  while (!firstStarted) os::Sleep(1);
  // The second replaces nothing yet (the first runs); the third replaces the second.
  auto job = [&](int n) {
    return [&, n] {
      std::lock_guard<std::mutex> l(m);
      ran.push_back(n);
      threads.insert(std::this_thread::get_id());
    };
  };
  {
    std::lock_guard<std::mutex> l(m);  // holds the first before it records itself
    w.Post(job(2));
    w.Post(job(3));
  }
  w.WaitIdle();
  EXPECT_TRUE(firstStopped);
  // Job 2 never ran: it was still waiting when job 3 took its place.
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  w.Post(job(4));
  w.WaitIdle();
  EXPECT_EQ(ran.back(), 4);
  EXPECT_EQ(threads.size(), 1u);
}

TEST(OsWorker, CancelDropsTheWaitingJobAndTheDestructorStopsTheRunningOne) {
  std::atomic<bool> started{false}, stopped{false}, secondRan{false};
  {
    os::Worker w;
    w.Post([&] {
      started = true;
      while (!os::StopRequested()) os::Sleep(1);
      stopped = true;
    });
    while (!started) os::Sleep(1);
    w.Post([&] { secondRan = true; });
    w.Cancel();
    w.WaitIdle();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(secondRan);
    // The flags are reset while the worker is idle. If `started` stayed true, the loop below would
    // not wait for the new job.
    stopped = false;
    started = false;
    // A worker still accepts jobs after Cancel; this one is left running for the destructor to
    // stop.
    w.Post([&] {
      started = true;
      while (!os::StopRequested()) os::Sleep(1);
      stopped = true;
    });
    while (!started) os::Sleep(1);
  }
  EXPECT_TRUE(stopped);
}

TEST(OsChangeSignal, AWaitEndsAtAChangeMadeBeforeOrDuringItAndAtTheStop) {
  os::ChangeSignal signal;
  const auto hour = std::chrono::hours(1);
  const unsigned seen = signal.Seen();
  signal.Notify();  // between the test and the wait: not lost
  EXPECT_TRUE(signal.WaitAfter(seen, hour));
  // Nothing has changed since this fresh count, so the wait runs out and returns false.
  EXPECT_FALSE(signal.WaitAfter(signal.Seen(), std::chrono::milliseconds(1)));

  std::atomic<int> woke{-1};
  std::thread waiter([&] { woke = signal.WaitAfter(signal.Seen(), hour) ? 1 : 0; });
  // Notifies repeatedly because a change made before the waiter reads Seen() does not count as
  // new; a single early one could leave it waiting the whole hour.
  while (woke == -1) {
    signal.Notify();
    os::Sleep(1);
  }
  waiter.join();
  EXPECT_EQ(woke.load(), 1);

  // The same wait inside an os::Thread, since a stop request needs a thread object to go through.
  os::Thread t;
  t.Start([&] { woke = signal.WaitAfter(signal.Seen(), hour) ? 1 : 0; });
  os::Sleep(5);
  t.RequestStop();
  t.Join();
  EXPECT_EQ(woke.load(), 0);  // stopped, not changed
}

TEST(OsMemory, CommittedBlocksAreZeroAndReleaseChecksTheBlock) {
  auto* p = static_cast<unsigned char*>(os::CommitMemory(10000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(p[i], 0);
  // No block is given for size zero. Below, releasing null reports 1 and releasing a real block 0.
  EXPECT_EQ(os::CommitMemory(0), nullptr);
  EXPECT_EQ(os::ReleaseMemory(nullptr, 1), 1);
  EXPECT_EQ(os::ReleaseMemory(p, 1), 0);  // the mapped size is the block's own
}

TEST(OsModule, LoadsLibraryAndSymbols) {
  void* m = os::LoadModule("libc.so.6");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(os::QueryProcAddr(m, "strlen"), nullptr);
  EXPECT_EQ(os::QueryProcAddr(m, "no_such_symbol_here"), nullptr);
  os::FreeModule(m);
  EXPECT_EQ(os::LoadModule("libdoes-not-exist.so.9"), nullptr);
}
