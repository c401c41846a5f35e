// A min/max summary of a sample's data block, so that a waveform over any number of frames
// is drawn in time proportional to its width: for every channel, the smallest and largest
// value of each run of 256 frames and of each run of 65 536 frames.
//
// One thread builds it (Build, in frame order) while others read it: what is built is
// published as it goes (FramesDone), so a reader can draw the part that is ready. A second
// builder follows the first and takes over where it stopped. The summary keeps the data
// block alive. SummaryOf keeps one summary with the block for every view of it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sample/sample.h"

namespace editor {

struct MinMax {
  std::int32_t min = 32767 + 1;  // empty: min > max
  std::int32_t max = -32768 - 1;
  bool Empty() const { return min > max; }
  void Add(std::int32_t v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  void Add(const MinMax& o) {
    if (o.min < min) min = o.min;
    if (o.max > max) max = o.max;
  }
};

class Summary {
 public:
  static constexpr std::int64_t kFine = 256;
  static constexpr std::int64_t kCoarse = 65536;

  // count values, channels interleaved (frames = count ÷ channels; channels < 1 is 1).
  Summary(sample::Values data, std::int32_t count, std::int32_t channels);
  Summary(const Summary&) = delete;
  Summary& operator=(const Summary&) = delete;

  // Builds the summary; progress(framesDone) is called now and then and stops the build
  // when it returns false. True when the summary is complete. While another thread builds
  // it, waits for that one (asking progress as it goes) and goes on where it stopped.
  bool Build(const std::function<bool(std::int64_t)>& progress = {});

  std::int64_t Frames() const { return frames_; }
  std::int32_t Channels() const { return channels_; }
  // Frames from 0 whose summary is ready (any thread).
  std::int64_t FramesDone() const { return done_.load(std::memory_order_acquire); }
  bool Complete() const { return FramesDone() >= frames_; }

  // Smallest and largest value of channel (0-based) over frames [first, last): the data
  // where the summary is not ready or the run is short; empty for an empty range. Reads
  // only frames below Frames().
  MinMax Range(std::int32_t channel, std::int64_t first, std::int64_t last) const;
  // Of every channel over the frames done so far (the whole sample once complete).
  MinMax Overall() const;

  const std::int16_t* Data() const { return data_.get(); }

 private:
  void Publish(std::int64_t done);
  bool BuildHere(const std::function<bool(std::int64_t)>& progress);
  MinMax Raw(std::int32_t channel, std::int64_t first, std::int64_t last) const;

  // The bare block: the summary may live in the block's own cache.
  std::shared_ptr<const std::int16_t> data_;
  std::int64_t frames_ = 0;
  std::int32_t channels_ = 1;
  // [block × channels + channel]
  std::vector<MinMax> fine_, coarse_;
  std::atomic<std::int64_t> done_{0};
  std::atomic<std::int32_t> overallMin_{32768}, overallMax_{-32769};
  std::mutex buildMutex_;
  std::condition_variable built_;  // each part published, and the end of a build
  bool building_ = false;
};

// The summary of count values of the block at channels, kept with the block: every view of
// the block gets the same one, built once (Build it as above; it may be complete already).
// nullptr for a handle without a block.
std::shared_ptr<Summary> SummaryOf(const sample::Values& data, std::int32_t count,
                                   std::int32_t channels);

}  // namespace editor
