// The shape every effect engine has, and the small arithmetic rules they share.
#pragma once
#include <cstdint>
#include <limits>

#include "os/thread.h"
#include "sample/sample.h"
#include "process/process.h"

namespace effects {

enum class ProcessResult { Done, Failed, Stopped };

// Prepare's answer when the job was stopped while Prepare itself ran a pass (echo).
constexpr std::int64_t kPrepareStopped = -1;
// Prepare's answer when its pass ran out of memory: more values than any output can hold,
// so the worker shows the memory message.
constexpr std::int64_t kPrepareNoMemory = std::numeric_limits<std::int64_t>::max();

class Engine {
 public:
  virtual ~Engine() = default;
  // Start checks that refuse without a message.
  virtual bool Validate(const sample::SampleBuffer&) const { return true; }
  // Output value count; 0 = the effect cannot be applied.
  virtual std::int64_t Prepare(const sample::SampleBuffer& in) = 0;
  // Writes the whole output (at most outCount values).
  virtual ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                                std::int64_t outCount) = 0;
  // Frees the working state; safe to call again and after a failed Prepare.
  virtual void Release() {}
  // The description fields the effect changes besides the value count.
  virtual void Describe(sample::SampleFormat&) const {}
  // Echo measures its output inside the worker; vibro allocates before Prepare.
  virtual bool PreparesInWorker() const { return false; }
  virtual bool AllocatesFirst() const { return false; }
  // An engine that wrote its output while Prepare measured it (echo) hands the tracked
  // block of Prepare's count over here; nullptr = the worker allocates one.
  virtual std::int16_t* TakeOutput() { return nullptr; }
};

// Progress of one pass; also where a worker notices that it is asked to stop.
class Progress {
 public:
  explicit Progress(std::int64_t total) : ticker_(total) {}
  // False when the job is to stop.
  bool At(std::int64_t done) {
    ticker_.Update(done);
    return !os::StopRequested();
  }

 private:
  process::ProgressTicker ticker_;
};

// Truncation toward zero into a signed 32-bit word; a value the word cannot hold gives
// INT32_MIN, as the processor's conversion does, instead of undefined behaviour.
inline std::int32_t TruncInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Truncation toward zero, keeping the low 16 bits (no clipping).
inline std::int16_t TruncLow16(double v) {
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(v)));
}

inline std::int16_t Low16(std::int64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// Truncation toward zero, then clipping to ±32767.
inline std::int16_t TruncClip(double v) {
  if (v >= 32767.0) return 32767;
  if (v <= -32767.0) return -32767;
  if (v != v) return 0;
  return static_cast<std::int16_t>(v);
}

// The channels a "selected channel" engine touches: channel 0 = all, n = channel n only.
// A channel the sample does not have touches nothing.
struct ChannelSpan {
  int first = 0;
  int last = -1;  // inclusive
};
inline ChannelSpan SelectedChannels(std::int32_t channel, int channels) {
  if (channel == 0) return {0, channels - 1};
  if (channel >= 1 && channel <= channels) return {channel - 1, channel - 1};
  return {};
}

// Curve methods and directions shared by fade and balance.
enum : std::int16_t {
  METHOD_LINE = 10,
  METHOD_SLOW = 11,
  METHOD_FAST = 12,
  METHOD_STEP = 13,
  DIRECTION_IN = 20,
  DIRECTION_OUT = 21,
};

// The curve value of step k of L, rounded to single precision.
inline float CurveValue(int method, int direction, std::int64_t k, std::int64_t L) {
  if (method == METHOD_STEP) return 1.0f;
  // u = k ÷ L rises, v = (L − k) ÷ L falls; each curve needs only one of them.
  const bool in = direction == DIRECTION_IN;
  const bool rising = method == METHOD_SLOW ? !in : in;
  const double r = static_cast<double>(rising ? k : L - k) / static_cast<double>(L);
  double a;
  switch (method) {
    case METHOD_LINE: a = r; break;
    case METHOD_SLOW: a = 1.0 - r * r; break;
    case METHOD_FAST: a = r * r; break;
    default: a = 1.0; break;
  }
  return static_cast<float>(a);
}

}  // namespace effects
