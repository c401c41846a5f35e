/*
 * Starts workers that poll os::StopRequested() until RequestStop() or the Thread destructor ends
 * them, and checks zeroed memory blocks and symbol lookup in a loaded library. Flags set by a
 * worker are read only after it was joined.
 */
#include "os/thread.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(OsThread, StopRequestReachesOnlyItsOwnThread) {
  std::atomic<bool> sawStop{false};
  // Starts true, so the final check passes only if the query on this thread answered false.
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
    // The inner scope destroys t before ended is read, so the destructor alone must end the loop.
    os::Thread t;
    t.Start([&] {
      while (!os::StopRequested()) os::Sleep(1);
      ended = true;
    });
  }
  EXPECT_TRUE(ended);
}

TEST(OsMemory, CommittedBlocksAreZeroAndReleaseChecksTheBlock) {
  auto* p = static_cast<unsigned char*>(os::CommitMemory(10000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(p[i], 0);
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
