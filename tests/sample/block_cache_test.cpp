// What is measured of a block stays with that block: shared by its handles, never by another
// block, whatever address the other block gets.
#include "sample/block_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/values.h"
#include "process/process.h"
#include "sample/sample.h"

namespace {

using testing_support::MakeValues;

TEST(BlockCache, ThePeakIsMeasuredOnceAndSharedByEveryHandleOfTheBlock) {
  sample::Values a = MakeValues({5, -32768, 7});
  const sample::Values copy = a;
  ASSERT_EQ(a.Cache(), copy.Cache());
  EXPECT_EQ(a.Cache()->KnownPeak(3), -1);
  EXPECT_EQ(a.Cache()->Peak(a, 3), 32768);
  EXPECT_EQ(copy.Cache()->KnownPeak(3), 32768);  // the copy sees what the first measured
  EXPECT_EQ(copy.Cache()->KnownPeak(2), -1);      // another count is another question
  EXPECT_EQ(copy.Cache()->Peak(copy, 2), 32768);

  // The next block, made after this one is gone, knows nothing of it.
  const std::uint64_t serial = a.Cache()->Serial();
  a = sample::Values{};
  sample::Values b = MakeValues({5, 100, 7});
  EXPECT_NE(b.Cache()->Serial(), serial);
  EXPECT_EQ(b.Cache()->KnownPeak(3), -1);
  EXPECT_EQ(b.Cache()->Peak(b, 3), 100);
  EXPECT_EQ(sample::Values{}.Cache(), nullptr);
}

TEST(BlockCache, AStoppedMeasurementKeepsNothingAndWritingForgets) {
  std::vector<std::int16_t> v(3 << 20, 1);
  v.back() = -9;
  sample::Values a = MakeValues(v);
  const auto n = static_cast<std::int32_t>(v.size());
  EXPECT_EQ(a.Cache()->Peak(a, n, [] { return true; }), -1);
  EXPECT_EQ(a.Cache()->KnownPeak(n), -1);
  EXPECT_EQ(a.Cache()->Peak(a, n), 9);
  // The builder of a block writes it only while it alone holds it; what was measured goes.
  a.Mutable()[0] = 300;
  EXPECT_EQ(a.Cache()->KnownPeak(n), -1);
  EXPECT_EQ(a.Cache()->Peak(a, n), 300);
}

TEST(BlockCache, AnAttachedFactIsMadeOnceAndGoesWithTheBlock) {
  static const char key = 0;
  std::atomic<int> made{0};
  std::weak_ptr<void> fact;
  {
    sample::Values a = MakeValues({1, 2});
    const std::int64_t before = process::Memory().OutstandingBytes();
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<void>> got(4);
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&, i, h = a] {
        got[i] = h.Cache()->Attached(&key, 7, [&] {
          ++made;
          return std::make_shared<std::shared_ptr<const std::int16_t>>(h.Block());
        });
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, 1);
    for (auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_NE(a.Cache()->Attached(&key, 8, [] { return std::make_shared<int>(0); }), got[0]);
    fact = got[0];
    EXPECT_EQ(process::Memory().OutstandingBytes(), before);
  }
  // The fact held the bare block; with the last handle both are gone.
  EXPECT_TRUE(fact.expired());
}

}  // namespace
