#include "sample/sample.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "process/process.h"

using namespace sample;

namespace {

// Returns a counted block of n 16-bit values, 2 * n bytes in the totals. The caller owns it until
// it is handed to Replace.
std::int16_t* Block(std::int32_t n, std::int16_t fill) {
  std::int16_t* d = process::AllocateValues(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) d[i] = fill;
  return d;
}

// The encoding is fixed at signed 16-bit, so tests tell records apart by channels and rate alone.
SampleFormat Fmt(std::int16_t channels, std::int32_t rate) {
  SampleFormat f;
  f.channels = channels;
  f.rate = rate;
  f.style = STYLE_SIGNED;
  f.size = 16;
  return f;
}

// Starts with undo off and checks for leaks at the end. Tests that need undo switch it on
// themselves, and since the flag is global TearDown switches it off again.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process::Memory().ResetCounters();
    settings::Global().SetFlag(settings::SF_UNDO, 0);
  }
  void TearDown() override {
    // Both the current and the undo record may still hold blocks, so the store is emptied before
    // the counters are checked.
    Clear(s);
    EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
    EXPECT_EQ(process::Memory().OutstandingCalls(), 0);
    settings::Global().SetFlag(settings::SF_UNDO, 0);
  }
  SampleStore s;
};

TEST_F(StoreTest, ReplaceWithoutUndoFreesAtOnceAndUndoDoesNothing) {
  Replace(s, Fmt(1, 8000), 10, nullptr, 0, Block(10, 1));
  Replace(s, Fmt(2, 8000), 20, nullptr, 0, Block(20, 2));
  // Only the second block is left, 20 values of 2 bytes. The first block's 20 bytes went during
  // the second Replace.
  EXPECT_EQ(process::Memory().OutstandingBytes(), 40);
  // With nothing kept, Undo answers 1 and leaves the current record alone.
  EXPECT_EQ(Undo(s), 1);
  EXPECT_EQ(s.current.data[0], 2);
  EXPECT_FALSE(UndoAvailable(s));
}

// Undo exchanges the two records, so a second call works as a redo. The pointers are compared, not
// the values, to prove that the blocks themselves change places.
TEST_F(StoreTest, UndoSwapsWithoutCopyingAndTwiceRestores) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  std::int16_t* first = Block(4, 1);
  std::int16_t* second = Block(6, 2);
  Replace(s, Fmt(1, 8000), 4, CopyComment("one", 3), 3, first);
  // Replace marks its record as modified. Clearing the mark on the first record alone lets the
  // later checks see which record each flag belongs to.
  s.current.modified = 0;  // as after a load
  Replace(s, Fmt(2, 11025), 6, CopyComment("two", 3), 3, second);
  ASSERT_TRUE(UndoAvailable(s));
  EXPECT_EQ(s.undo.data, first);  // ownership moved, not copied
  EXPECT_EQ(Undo(s), 0);
  EXPECT_EQ(s.current.data, first);
  EXPECT_EQ(s.current.count, 4);
  EXPECT_STREQ(s.current.comment, "one");
  EXPECT_EQ(s.current.modified, 0);  // the flag travels with the record
  EXPECT_EQ(Undo(s), 0);
  EXPECT_EQ(s.current.data, second);
  EXPECT_EQ(s.current.format.rate, 11025);
  EXPECT_EQ(s.current.modified, 1);
}

// The name and loaded type belong to the sample: a Replace (an effect) keeps them, a load's
// new name is the new sample's, and Undo brings back the name with the sample.
TEST_F(StoreTest, NameAndTypeFollowTheSampleThroughReplaceAndUndo) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  Replace(s, Fmt(1, 8000), 2, nullptr, 0, Block(2, 1));
  SetName(s, "/music/a.wav");
  s.loadedType = 13;
  Replace(s, Fmt(1, 8000), 2, nullptr, 0, Block(2, 2));  // an effect on a.wav
  EXPECT_EQ(Name(s), "/music/a.wav");
  Replace(s, Fmt(1, 8000), 2, nullptr, 0, Block(2, 3));  // the next file loaded
  SetName(s, "/music/b.au");
  s.loadedType = 2;
  Undo(s);
  EXPECT_EQ(s.current.data[0], 2);
  EXPECT_EQ(Name(s), "/music/a.wav");
  EXPECT_EQ(s.loadedType, 13);
  Undo(s);
  EXPECT_EQ(s.current.data[0], 3);
  EXPECT_EQ(Name(s), "/music/b.au");
  EXPECT_EQ(s.loadedType, 2);
  // Without undo nothing is kept to come back.
  settings::Global().SetFlag(settings::SF_UNDO, 0);
  Replace(s, Fmt(1, 8000), 2, nullptr, 0, Block(2, 4));
  EXPECT_EQ(Undo(s), 1);
  EXPECT_EQ(Name(s), "/music/b.au");
  SetName(s, std::string(400, 'x'));
  EXPECT_EQ(Name(s).size(), 259u);
}

TEST_F(StoreTest, FramesIgnoreTrailingPartialFrame) {
  // 10 values in 3 channels make 3 full frames, and the tenth value is left out of the count.
  Replace(s, Fmt(3, 8000), 10, nullptr, 0, Block(10, 0));
  EXPECT_EQ(s.current.Frames(), 3);
}

TEST_F(StoreTest, ClearAndReleaseAreSafeOnEmpty) {
  SampleBuffer empty;
  ReleaseBuffer(empty);
  ReleaseBuffer(empty);
  // The two type fields are set by hand because Clear must reset them even when there is no sample
  // to release.
  s.loadedType = 13;
  s.saveTypeOverride = 2;
  Clear(s);
  Clear(s);
  EXPECT_EQ(s.loadedType, 0);
  EXPECT_EQ(s.saveTypeOverride, 0);
}

// A count of 0 succeeds without a block, and a new block is zeroed. A second call is refused with
// 1, so the existing block is neither leaked nor replaced, and releasing sets the count back to 0.
TEST_F(StoreTest, AllocateData) {
  SampleBuffer b;
  b.count = 0;
  EXPECT_EQ(AllocateData(b), 0);
  EXPECT_EQ(b.data, nullptr);
  b.count = 5;
  ASSERT_EQ(AllocateData(b), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.data[i], 0);
  EXPECT_EQ(AllocateData(b), 1);  // already has data
  ReleaseBuffer(b);
  EXPECT_EQ(b.count, 0);
}

// A sample without values is still a record: it has a format and counts as modified, and only
// HasData tells it apart.
TEST_F(StoreTest, EmptyReplaceLeavesDescriptionWithoutData) {
  Replace(s, Fmt(2, 22050), 0, nullptr, 0, nullptr);
  EXPECT_FALSE(s.current.HasData());
  EXPECT_EQ(s.current.format.rate, 22050);
  EXPECT_EQ(s.current.modified, 1);
}

// ---- the shared record ----

class SharedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared store outlives each test. It is cleared before the counters are reset, otherwise
    // freeing an older block later would push them below zero.
    Shared().Clear();
    process::Memory().ResetCounters();
    settings::Global().SetFlag(settings::SF_UNDO, 0);
  }
  void TearDown() override {
    Shared().Clear();
    EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
    EXPECT_EQ(process::Memory().OutstandingCalls(), 0);
  }
};

TEST_F(SharedTest, AReadersCopyKeepsItsBlockUntilTheLastHolderLetsGo) {
  Shared().Replace(Fmt(1, 8000), 10, CopyComment("first", 5), 5, Block(10, 7));
  SampleBuffer reader = Shared().Current();
  const std::int16_t* held = reader.data;
  // The two holders are the store and the reader's copy.
  EXPECT_EQ(reader.data.Holders(), 2);

  // Without undo a Replace drops the old record at once, but the reader still holds it.
  Shared().Replace(Fmt(2, 8000), 4, nullptr, 0, Block(4, 1));
  // 20 bytes held by the reader plus 8 for the new block of 4 values. The comment text is not part
  // of this total.
  EXPECT_EQ(process::Memory().OutstandingBytes(), 28);
  EXPECT_EQ(reader.data.get(), held);
  EXPECT_EQ(reader.data[9], 7);
  EXPECT_STREQ(reader.comment, "first");
  Shared().Clear();
  EXPECT_EQ(process::Memory().OutstandingBytes(), 20);
  // Assigning an empty buffer drops the last holder, and this is what finally frees the first
  // block.
  reader = SampleBuffer{};
  EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
}

// A longer change is made on a snapshot and put back in one step. Until Commit the shared record
// shows none of it, and afterwards the rate, the modified flag and the name are all visible.
TEST_F(SharedTest, CommitPutsBackAPrivateCopyAndReadersSeeBeforeOrAfter) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  Shared().Replace(Fmt(1, 8000), 2, nullptr, 0, Block(2, 3));
  SampleStore work = Shared().Snapshot();
  // The copy shares the block: it is read, never written.
  EXPECT_EQ(work.current.data.Holders(), 2);
  work.current.format.rate = 22050;
  work.current.modified = 0;
  SetName(work, "/saved/as.wav");
  EXPECT_EQ(Shared().Current().format.rate, 8000);  // not seen before the commit
  EXPECT_EQ(Shared().Name(), "");
  Shared().Commit(std::move(work));
  EXPECT_EQ(Shared().Current().format.rate, 22050);
  EXPECT_EQ(Shared().Current().modified, 0);
  EXPECT_EQ(Shared().Name(), "/saved/as.wav");
  // Two values of 2 bytes: the snapshot and the commit passed the same block along.
  EXPECT_EQ(process::Memory().OutstandingBytes(), 4);  // no copy of the values anywhere
}

// Readers on other threads copy and read the sample while a writer replaces and undoes it;
// under the sanitizers a block freed under a reader or a torn record is reported.
TEST_F(SharedTest, ReadersAndAWriterOnOtherThreadsNeverSeeAFreedOrTornSample) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  std::atomic<bool> stop{false};
  // Three threads add to this, so it is atomic; the main thread asserts on the total once they
  // have ended.
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      while (!stop) {
        SampleBuffer b = Shared().Current();
        // Before the first Replace there is no block to look at.
        if (!b.data) continue;
        // Each block is filled with its own length, so a torn record shows.
        for (std::int32_t i = 0; i < b.count; ++i)
          if (b.data[i] != b.count) ++bad;
        // The channel count is derived from the length as well: a block of 5 values needs 5 % 3 +
        // 1 = 3 channels. This catches a format from one record paired with the values of another.
        if (b.format.channels != b.count % 3 + 1) ++bad;
      }
    });
  for (std::int32_t n = 1; n < 400; ++n) {
    Shared().Replace(Fmt(static_cast<std::int16_t>(n % 3 + 1), 8000), n, nullptr, 0,
                     Block(n, static_cast<std::int16_t>(n)));
    // Undo after every seventh Replace puts the previous record back, so readers also meet the
    // exchange of records. At n = 7 they may see the record of length 6 return, which is
    // consistent in itself.
    if (n % 7 == 0) Shared().Undo();
  }
  // The readers loop until this is set, so it has to come before the joins.
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
