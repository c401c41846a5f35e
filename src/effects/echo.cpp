// Echo: a recursive comb filter over up to 32 taps, run once into an output that grows for
// the tail.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "effects/engines.h"

namespace effects {
namespace {

// Frames per step: no tap reads a value written in the same step (a step is never longer
// than the shortest delay), so each tap runs over the whole step at once and vectorises.
// A step never crosses a multiple of 100 frames, where progress is due.
constexpr std::int32_t kStep = 100;
// A tail ends once three successive outputs sum to at most this, for the longest delay.
constexpr std::int64_t kQuiet = 10;
constexpr std::int64_t kMaxValues = std::numeric_limits<std::int32_t>::max();

// TruncInt32, in a form whose loops vectorise.
inline std::int32_t TapTrunc(double v) {
  const bool ok = v > -2147483649.0 && v < 2147483648.0;
  const auto t = static_cast<std::int32_t>(ok ? v : 0.0);
  return ok ? t : std::numeric_limits<std::int32_t>::min();
}

inline std::int64_t Abs(std::int32_t v) { return std::abs(static_cast<std::int64_t>(v)); }

}  // namespace

// Adds decaying echoes by feeding earlier output back through a ring buffer. The constructor
// copies the tap settings, and Prepare keeps the active taps, allocates the ring and runs the
// filter once without output to learn how long the tail lasts. Process needs that ring and repeats
// the same run into the output buffer; Release frees it.
EchoEngine::EchoEngine(const EchoParams& p) {
  slots_ = std::clamp<int>(p.slots, 0, kEchoSlots);
  if (!p.marks || !p.volumes) slots_ = 0;
  for (int i = 0; i < slots_; ++i) {
    marks_[i] = p.marks[i];
    volumes_[i] = p.volumes[i];
  }
}

std::int64_t EchoEngine::Prepare(const sample::SampleBuffer& in) {
  Release();
  taps_ = 0;
  longest_ = 0;
  for (int i = 0; i < slots_; ++i) {
    if (marks_[i] < 0 || !(volumes_[i] > 0.0)) continue;
    delays_[taps_] = marks_[i];
    factors_[taps_] = volumes_[i];
    longest_ = std::max(longest_, marks_[i]);
    ++taps_;
  }
  if (taps_ == 0) return 0;
  if (!in.data || in.format.channels <= 0 || in.Frames() == 0) return 0;
  ringLength_ = longest_;
  ring_ = static_cast<std::int32_t*>(
      process::Memory().Allocate(static_cast<std::size_t>(ringLength_) * 4));
  if (!ring_) return 0;
  // A delay of 0 reads the slot of the longest delay.
  shortest_ = longest_;
  for (int k = 0; k < taps_; ++k)
    if (delays_[k] > 0) shortest_ = std::min(shortest_, delays_[k]);
  switch (Run(in)) {
    case ProcessResult::Done: return values_;
    case ProcessResult::Stopped: FreeOutput(); return kPrepareStopped;
    case ProcessResult::Failed: break;
  }
  FreeOutput();
  return kPrepareNoMemory;
}

ProcessResult EchoEngine::Process(const sample::SampleBuffer&, std::int16_t* out,
                                  std::int64_t outCount) {
  if (values_ <= 0) return ProcessResult::Failed;
  // Prepare's block is normally the output itself; otherwise it is copied over.
  if (output_ && out && out != output_) {
    std::memcpy(out, output_, static_cast<std::size_t>(std::min(outCount, values_)) * 2);
    FreeOutput();
  }
  return ProcessResult::Done;
}

std::int16_t* EchoEngine::TakeOutput() {
  std::int16_t* block = output_;
  output_ = nullptr;
  capacity_ = 0;
  return block;
}

void EchoEngine::FreeOutput() {
  if (output_) process::FreeValues(output_, static_cast<std::size_t>(capacity_));
  output_ = nullptr;
  capacity_ = 0;
}

void EchoEngine::Release() {
  if (ring_) {
    process::Memory().Free(ring_, static_cast<std::size_t>(ringLength_) * 4);
    ring_ = nullptr;
  }
  ringLength_ = 0;
  FreeOutput();
  values_ = -1;
}

// Room for `frames` frames: a generous step first, then only what is needed.
bool EchoEngine::Reserve(std::int64_t frames, int C) {
  if (frames * C <= capacity_) return true;
  if (frames > kMaxValues / C) return false;
  const std::int64_t want = std::min(kMaxValues / C * C, std::max(frames * C, capacity_ + capacity_ / 2));
  for (std::int64_t values : {want, frames * C}) {
    void* p = output_ ? process::Memory().Resize(output_, static_cast<std::size_t>(capacity_) * 2,
                                                 static_cast<std::size_t>(values) * 2)
                      : process::Memory().Allocate(static_cast<std::size_t>(values) * 2);
    if (p) {
      output_ = static_cast<std::int16_t*>(p);
      capacity_ = values;
      return true;
    }
  }
  return false;
}

// acc[i] += each tap's share, tap by tap; the truncation happens after each tap.
void EchoEngine::ApplyTaps(std::int32_t* acc, std::int32_t len, std::int32_t w) const {
  const std::int32_t LD = longest_;
  const std::int32_t* ring = ring_;
  for (int k = 0; k < taps_; ++k) {
    const double f = factors_[k];
    std::int32_t r = w - delays_[k];
    if (r < 0) r += LD;
    const std::int32_t first = std::min(len, LD - r);
    const std::int32_t* a = ring + r;
    for (std::int32_t i = 0; i < first; ++i) acc[i] = TapTrunc(static_cast<double>(a[i]) * f + acc[i]);
    const std::int32_t* b = ring - first;
    for (std::int32_t i = first; i < len; ++i) acc[i] = TapTrunc(static_cast<double>(b[i]) * f + acc[i]);
  }
}

ProcessResult EchoEngine::Run(const sample::SampleBuffer& in) {
  const int C = in.format.channels;
  const std::int64_t N = in.count;
  const std::int64_t F = N / C;
  const std::int32_t LD = longest_;
  const std::int16_t* x = in.data;
  Progress progress(N);
  std::int64_t longestChannel = 0;
  std::int32_t acc[kStep];
  auto stepAt = [&](std::int64_t j, std::int32_t w) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>({kStep - j % kStep, shortest_, LD - w}));
  };
  if (!Reserve(F + std::min<std::int64_t>(2 * std::int64_t{LD} + 4096, kMaxValues), C) &&
      !Reserve(F, C))
    return ProcessResult::Failed;

  for (int c = 0; c < C; ++c) {
    std::memset(ring_, 0, static_cast<std::size_t>(LD) * 4);
    std::int32_t w = 0;
    std::int64_t j = 0;
    while (j < F) {
      if (j % kStep == 0 && !progress.At(j)) return ProcessResult::Stopped;
      const std::int32_t len = static_cast<std::int32_t>(std::min<std::int64_t>(stepAt(j, w), F - j));
      for (std::int32_t i = 0; i < len; ++i) acc[i] = x[(j + i) * C + c];
      ApplyTaps(acc, len, w);
      std::memcpy(ring_ + w, acc, static_cast<std::size_t>(len) * 4);
      std::int16_t* o = output_ + j * C + c;
      for (std::int32_t i = 0; i < len; ++i) o[i * C] = Low16(acc[i]);
      j += len;
      w += len;
      if (w == LD) w = 0;
    }
    process::ReportProgress(process::ProgressMode::Post, -1, -1);

    // How long the output has been quiet: the windows of three outputs ending at each of
    // the last frames (frames before the sample count as 0, as the cleared ring holds them).
    auto back = [&](std::int32_t t) {  // the output t + 1 frames back
      std::int32_t i = w - 1 - t;
      if (i < 0) i += LD;
      return Abs(ring_[i]);
    };
    std::int64_t quiet = 0;
    while (quiet + 3 <= LD && back(quiet) + back(quiet + 1) + back(quiet + 2) <= kQuiet) ++quiet;
    std::int64_t y1 = LD >= 1 ? back(0) : 0, y2 = LD >= 2 ? back(1) : 0;

    // The tail runs until no echo still on its way can rise above the threshold: every
    // window of the last longest delay is quiet (with volumes summing to at most 1 each later
    // window is then at most the threshold too), and it is at least three frames long.
    const std::int64_t most = kMaxValues / C;
    for (std::int64_t tail = 0;;) {
      if (j % kStep == 0 && !progress.At(j % N)) return ProcessResult::Stopped;
      const std::int32_t len = stepAt(j, w);
      std::fill(acc, acc + len, 0);
      ApplyTaps(acc, len, w);
      std::int32_t keep = len;
      bool done = false;
      for (std::int32_t i = 0; i < len; ++i) {
        const std::int64_t y = Abs(acc[i]);
        quiet = y + y1 + y2 <= kQuiet ? quiet + 1 : 0;
        y2 = y1;
        y1 = y;
        if (++tail >= 3 && quiet >= LD) {
          keep = i + 1;
          done = true;
          break;
        }
      }
      if (j + keep > most || !Reserve(j + keep, C)) return ProcessResult::Failed;
      std::int16_t* o = output_ + j * C + c;
      for (std::int32_t i = 0; i < keep; ++i) o[i * C] = Low16(acc[i]);
      j += keep;
      if (done) break;
      std::memcpy(ring_ + w, acc, static_cast<std::size_t>(len) * 4);
      w += len;
      if (w == LD) w = 0;
    }
    longestChannel = std::max(longestChannel, j);
  }
  const std::int64_t values = C * longestChannel;
  // The block handed on is exactly as long as the output.
  if (capacity_ != values) {
    void* p = process::Memory().Resize(output_, static_cast<std::size_t>(capacity_) * 2,
                                       static_cast<std::size_t>(values) * 2);
    if (!p) return ProcessResult::Failed;
    output_ = static_cast<std::int16_t*>(p);
    capacity_ = values;
  }
  values_ = values;
  return ProcessResult::Done;
}

}  // namespace effects
