// Facts about one data block, measured once and kept with the block: every handle of the
// block shares them, and they go with its last handle. Nothing is looked up by the block's
// address, which a later block may take once this one is freed.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sample {

class BlockCache {
 public:
  BlockCache();
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // A number no other block of this run has.
  std::uint64_t Serial() const { return serial_; }

  // The largest magnitude among the first count values of data (−32768 counts as 32768),
  // measured the first time it is asked for. -1 when stop() answered true part way; nothing
  // is kept then. Any thread.
  std::int32_t Peak(const std::int16_t* data, std::int32_t count,
                    const std::function<bool()>& stop = {});
  // The peak of count values when it has been measured, else -1.
  std::int32_t KnownPeak(std::int32_t count) const;

  // What a layer above keeps with the block (the editor's summary): one object per key and
  // shape, made by make() the first time and handed to every later caller. The object must
  // not hold a handle of the block (it would keep itself alive); the bare block is fine.
  std::shared_ptr<void> Attached(const void* key, std::int64_t shape,
                                 const std::function<std::shared_ptr<void>()>& make);

  // Drops every fact: the block's builder is about to write it.
  void Forget();

 private:
  const std::uint64_t serial_;
  std::atomic<std::int64_t> peak_{-1};  // count << 20 | peak
  std::mutex m_;
  struct Slot {
    const void* key;
    std::int64_t shape;
    std::shared_ptr<void> value;
  };
  std::vector<Slot> slots_;
};

// One pass of minimum and maximum over count values, in pieces so that stop() is asked now
// and then; -1 when it said to stop.
std::int32_t MeasurePeak(const std::int16_t* data, std::int32_t count,
                         const std::function<bool()>& stop = {});

}  // namespace sample
