/*
 * Reduces interleaved 16-bit values to per-channel extremes at two block sizes and answers range
 * queries from the largest finished blocks that fit. SummaryOf gets the object attached to a data
 * block; Build then fills its tables one coarse block at a time, and Publish makes each finished
 * part visible through done_. Readers on other threads load done_ first and rely only on what it
 * covers. The build mutex guards building_, not the tables.
 */
#include "editor/summary.h"

#include <algorithm>
#include <chrono>

namespace editor {

namespace {

// Min and max of each channel over n frames at v. With 1, 2 or 4 channels the values are
// taken eight at a time in lanes (lane l holds channel l mod channels), which compilers turn
// into vector instructions; the tail and 3 channels go one value at a time.
void BlockMinMax(const std::int16_t* v, std::int64_t n, std::int32_t channels, MinMax* out) {
  std::int64_t values = n * channels;
  std::int64_t i = 0;
  if (channels == 1 || channels == 2 || channels == 4) {
    std::int16_t mn[8], mx[8];
    for (int l = 0; l < 8; ++l) mn[l] = 32767, mx[l] = -32768;
    for (; i + 8 <= values; i += 8)
      for (int l = 0; l < 8; ++l) {
        std::int16_t x = v[i + l];
        mn[l] = x < mn[l] ? x : mn[l];
        mx[l] = x > mx[l] ? x : mx[l];
      }
    // With fewer than eight values the lanes still hold their start values, and adding those would
    // report a full-scale block.
    if (i > 0)
      for (int l = 0; l < 8; ++l) {
        out[l % channels].Add(mn[l]);
        out[l % channels].Add(mx[l]);
      }
  }
  // Five stereo frames are ten values: the lanes take 0 to 7, then value 8 goes to channel 0 and
  // value 9 to channel 1.
  for (; i < values; ++i) out[i % channels].Add(v[i]);
}

}  // namespace

Summary::Summary(sample::Values data, std::int32_t count, std::int32_t channels)
    : data_(data.Block()), channels_(std::max<std::int32_t>(1, channels)) {
  std::int64_t values = std::min<std::int64_t>(std::max<std::int32_t>(0, count),
                                               static_cast<std::int64_t>(data.size()));
  // The division drops an incomplete last frame.
  frames_ = data_.get() ? values / channels_ : 0;
  // Rounded up so a short last block has its entries: 600 stereo frames need 3 × 2 fine ones.
  fine_.resize(static_cast<std::size_t>((frames_ + kFine - 1) / kFine * channels_));
  coarse_.resize(static_cast<std::size_t>((frames_ + kCoarse - 1) / kCoarse * channels_));
  if (frames_ == 0) done_.store(0, std::memory_order_release);
}

void Summary::Publish(std::int64_t done) {
  std::int32_t lo = overallMin_.load(std::memory_order_relaxed);
  std::int32_t hi = overallMax_.load(std::memory_order_relaxed);
  // Must run before done_ is stored, since the old value marks the first new block: going from
  // 65536 to 100000 folds in block 1 alone.
  std::int64_t from = FramesDone() / kCoarse, to = (done + kCoarse - 1) / kCoarse;
  for (std::int64_t b = from; b < to; ++b)
    for (std::int32_t c = 0; c < channels_; ++c) {
      const MinMax& m = coarse_[static_cast<std::size_t>(b * channels_ + c)];
      lo = std::min(lo, m.min);
      hi = std::max(hi, m.max);
    }
  overallMin_.store(lo, std::memory_order_relaxed);
  overallMax_.store(hi, std::memory_order_relaxed);
  // Stored last: the release pairs with the acquire in FramesDone, so a reader that sees this
  // count also sees the table entries and extremes behind it.
  done_.store(done, std::memory_order_release);
  built_.notify_all();
}

bool Summary::Build(const std::function<bool(std::int64_t)>& progress) {
  {
    std::unique_lock<std::mutex> lk(buildMutex_);
    while (building_ && !Complete()) {
      // Called with buildMutex_ held, so progress must not call Build on this summary.
      if (progress && !progress(FramesDone())) return false;
      // Woken by every part the other builder publishes; the timeout only lets a stop
      // request through progress while it is between parts.
      built_.wait_for(lk, std::chrono::milliseconds(20));
    }
    if (Complete()) {
      if (progress) progress(FramesDone());
      return true;
    }
    building_ = true;
  }
  // Runs unlocked, so that waiting callers can keep polling their own progress.
  const bool done = BuildHere(progress);
  {
    std::lock_guard<std::mutex> lk(buildMutex_);
    building_ = false;
  }
  built_.notify_all();
  return done;
}

bool Summary::BuildHere(const std::function<bool(std::int64_t)>& progress) {
  const std::int16_t* v = data_.get();
  // A stop happens only between coarse blocks, so an unfinished build resumes at a multiple of
  // kCoarse, whose entries are still empty.
  std::int64_t f = FramesDone();
  while (f < frames_) {
    if (progress && !progress(f)) return false;
    std::int64_t cb = f / kCoarse;
    std::int64_t end = std::min(frames_, (cb + 1) * kCoarse);
    MinMax* coarse = &coarse_[static_cast<std::size_t>(cb * channels_)];
    for (std::int64_t g = f; g < end; g += kFine) {
      std::int64_t n = std::min(kFine, end - g);
      MinMax* fine = &fine_[static_cast<std::size_t>(g / kFine * channels_)];
      BlockMinMax(v + g * channels_, n, channels_, fine);
      for (std::int32_t c = 0; c < channels_; ++c) coarse[c].Add(fine[c]);
    }
    f = end;
    Publish(f);
  }
  if (progress) progress(f);
  return true;
}

MinMax Summary::Raw(std::int32_t channel, std::int64_t first, std::int64_t last) const {
  MinMax m;
  const std::int16_t* v = data_.get();
  if (!v) return m;
  // Starting from the empty extremes keeps an empty run empty. The bounds are not checked here;
  // Range limits them first.
  std::int32_t lo = m.min, hi = m.max;
  for (std::int64_t f = first; f < last; ++f) {
    std::int32_t x = v[f * channels_ + channel];
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
  }
  m.min = lo;
  m.max = hi;
  return m;
}

MinMax Summary::Range(std::int32_t channel, std::int64_t first, std::int64_t last) const {
  MinMax m;
  if (channel < 0 || channel >= channels_) return m;
  first = std::max<std::int64_t>(0, first);
  last = std::min(last, frames_);
  if (first >= last) return m;
  std::int64_t done = FramesDone();
  // Frames not summarised yet, or too few for a block: the data itself.
  auto raw = [&](std::int64_t a, std::int64_t b) {
    if (a < b) m.Add(Raw(channel, a, b));
  };
  std::int64_t ready = std::min(last, done);
  std::int64_t f1 = (first + kFine - 1) / kFine * kFine;  // first whole fine block
  std::int64_t l1 = ready / kFine * kFine;                 // end of the last ready one
  // No whole fine block is ready inside the range.
  if (f1 >= l1) {
    raw(first, last);
    return m;
  }
  raw(first, f1);
  std::int64_t c1 = (f1 + kCoarse - 1) / kCoarse * kCoarse;
  std::int64_t cl = l1 / kCoarse * kCoarse;
  auto fine = [&](std::int64_t a, std::int64_t b) {
    for (std::int64_t g = a; g < b; g += kFine) m.Add(fine_[static_cast<std::size_t>(g / kFine * channels_ + channel)]);
  };
  // For frames 100 to 200000 of a complete, equally long sample: raw to 256, fine to 65536, two
  // coarse blocks to 196608, fine to 199936, raw to the end.
  if (c1 < cl) {
    fine(f1, c1);
    for (std::int64_t g = c1; g < cl; g += kCoarse)
      m.Add(coarse_[static_cast<std::size_t>(g / kCoarse * channels_ + channel)]);
    fine(cl, l1);
  } else {
    fine(f1, l1);
  }
  raw(l1, last);
  return m;
}

MinMax Summary::Overall() const {
  MinMax m;
  // Loaded before the extremes, which then cover at least these frames and perhaps the part being
  // published.
  std::int64_t done = FramesDone();
  if (done == 0) return m;
  m.min = overallMin_.load(std::memory_order_relaxed);
  m.max = overallMax_.load(std::memory_order_relaxed);
  return m;
}

std::shared_ptr<Summary> SummaryOf(const sample::Values& data, std::int32_t count,
                                   std::int32_t channels) {
  sample::BlockCache* cache = data.Cache();
  if (!cache) return nullptr;
  static const char kKey = 0;
  // Count and channels share one number, so the same block read with another layout has a
  // different shape: 1000 values in stereo give 256002.
  const std::int64_t shape =
      (static_cast<std::int64_t>(count) << 8) | (std::max<std::int32_t>(1, channels) & 0xFF);
  // The unchecked cast relies on kKey's address being used only here, with Summary objects.
  return std::static_pointer_cast<Summary>(cache->Attached(&kKey, shape, [&] {
    return std::make_shared<Summary>(data, count, channels);
  }));
}

}  // namespace editor
