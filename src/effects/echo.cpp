// Echo: a recursive comb filter over up to 32 taps, measured once, then run into the output.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "effects/engines.h"

namespace effects {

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
  // Frees the ring of an earlier Prepare before a new one is allocated.
  Release();
  taps_ = 0;
  longest_ = 0;
  for (int i = 0; i < slots_; ++i) {
    // Written as a negation, the test also skips a volume that is not a number.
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
  std::int64_t values = 0;
  if (Run(in, nullptr, 0, values) == ProcessResult::Stopped) return kPrepareStopped;
  return values;
}

ProcessResult EchoEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                  std::int64_t outCount) {
  if (!ring_) return ProcessResult::Failed;
  std::int64_t values = 0;
  ProcessResult r = Run(in, out, outCount, values);
  if (r != ProcessResult::Done) return r;
  return values == 0 ? ProcessResult::Failed : ProcessResult::Done;
}

void EchoEngine::Release() {
  if (ring_) {
    process::Memory().Free(ring_, static_cast<std::size_t>(ringLength_) * 4);
    ring_ = nullptr;
  }
  ringLength_ = 0;
}

ProcessResult EchoEngine::Run(const sample::SampleBuffer& in, std::int16_t* out,
                              std::int64_t outCount, std::int64_t& values) {
  constexpr std::int32_t kStart = 8388607;
  constexpr std::int64_t kMaxLength = 2147483647;
  const int C = in.format.channels;
  const std::int64_t N = in.count;
  const std::int64_t F = N / C;
  const std::int32_t LD = longest_;
  Progress progress(N);
  std::int64_t longestChannel = 0;

  // One tap sum; the truncation happens after each tap, not once at the end.
  auto taps = [&](std::int32_t acc, std::int32_t w) {
    for (int k = 0; k < taps_; ++k) {
      std::int32_t idx = w - delays_[k];
      // With LD 1000, w 200 and a delay of 300, slot 900 is read. A delay equal to LD reads slot w
      // itself, which still holds the oldest value.
      if (idx < 0) idx += LD;
      acc = TruncInt32(static_cast<double>(ring_[idx]) * factors_[k] + acc);
    }
    return acc;
  };

  for (int c = 0; c < C; ++c) {
    std::memset(ring_, 0, static_cast<std::size_t>(LD) * 4);
    // The large start values keep the tail from ending before three real values have been seen.
    last_[0] = last_[1] = last_[2] = kStart;
    std::int32_t w = 0;
    std::int64_t j = 0;
    for (; j < F; ++j) {
      std::int32_t acc = taps(in.data[j * C + c], w);
      ring_[w] = acc;
      if (out) out[j * C + c] = Low16(acc);
      if (++w == LD) w = 0;
      if (j % 100 == 0 && !progress.At(j)) return ProcessResult::Stopped;
    }
    process::ReportProgress(process::ProgressMode::Post, -1, -1);
    for (;;) {
      std::int32_t acc = taps(0, w);
      ring_[w] = acc;
      // The tail may be longer than the buffer, so each write is checked.
      if (out && j * C + c < outCount) out[j * C + c] = Low16(acc);
      last_[2] = last_[1];
      last_[1] = last_[0];
      last_[0] = acc;
      if (++w == LD) w = 0;
      ++j;
      // The tail's length is not known yet, so progress wraps around.
      if (j % 100 == 0 && !progress.At(j % N)) return ProcessResult::Stopped;
      if (j >= kMaxLength) break;
      std::int64_t sum = std::abs(static_cast<std::int64_t>(last_[0])) +
                         std::abs(static_cast<std::int64_t>(last_[1])) +
                         std::abs(static_cast<std::int64_t>(last_[2]));
      // The tail ends once its last three values add up to 10 or less in magnitude.
      if (sum <= 10) break;
    }
    longestChannel = std::max(longestChannel, j);
  }
  // The longest channel sets the length for all: 5000 and 5200 frames in stereo give 10400 values.
  values = N == 0 ? 0 : C * longestChannel;
  return ProcessResult::Done;
}

}  // namespace effects
