/*
 * Measures the loudest value of a sample block once and remembers it, together with objects that
 * other layers attach. Peak answers from the atomic peak_ when its count matches, and otherwise
 * runs MeasurePeak and stores the result; Attached keeps its objects in a list under the mutex.
 * Forget must run before the samples change, or both would describe old data.
 */
#include "sample/block_cache.h"

#include <algorithm>

namespace sample {

namespace {
std::atomic<std::uint64_t> g_serials{0};

// Count and peak share one word, so a reader cannot pair one count with another's peak. Count 3
// and peak 32768 give 3 * 1048576 + 32768 = 3178496.
constexpr std::int64_t Pack(std::int32_t count, std::int32_t peak) {
  return static_cast<std::int64_t>(count) << 20 | peak;
}
}  // namespace

BlockCache::BlockCache() : serial_(++g_serials) {}

std::int32_t MeasurePeak(const std::int16_t* data, std::int32_t count,
                         const std::function<bool()>& stop) {
  std::int16_t lo = 0, hi = 0;
  for (std::int32_t i0 = 0; i0 < count; i0 += 1 << 20) {
    const std::int32_t i1 = std::min(count, i0 + (1 << 20));
    for (std::int32_t i = i0; i < i1; ++i) {
      lo = std::min(lo, data[i]);
      hi = std::max(hi, data[i]);
    }
    if (stop && stop()) return -1;
  }
  return std::max<std::int32_t>(hi, -static_cast<std::int32_t>(lo));
}

std::int32_t BlockCache::KnownPeak(std::int32_t count) const {
  const std::int64_t p = peak_.load(std::memory_order_acquire);
  if (p < 0 || p >> 20 != count) return -1;
  return static_cast<std::int32_t>(p & 0xFFFFF);
}

std::int32_t BlockCache::Peak(const std::int16_t* data, std::int32_t count,
                              const std::function<bool()>& stop) {
  if (!data || count <= 0) return 0;
  if (std::int32_t known = KnownPeak(count); known >= 0) return known;
  // Two threads asking at once both measure; they agree.
  const std::int32_t peak = MeasurePeak(data, count, stop);
  if (peak >= 0) peak_.store(Pack(count, peak), std::memory_order_release);
  return peak;
}

std::shared_ptr<void> BlockCache::Attached(const void* key, std::int64_t shape,
                                           const std::function<std::shared_ptr<void>()>& make) {
  std::lock_guard<std::mutex> lk(m_);
  for (const Slot& s : slots_)
    if (s.key == key && s.shape == shape) return s.value;
  // make() runs with m_ held, so it must not call Attached or Forget on this cache.
  slots_.push_back({key, shape, make()});
  return slots_.back().value;
}

void BlockCache::Forget() {
  peak_.store(-1, std::memory_order_release);
  std::lock_guard<std::mutex> lk(m_);
  slots_.clear();
}

}  // namespace sample
