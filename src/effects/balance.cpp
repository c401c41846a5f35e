// Balance: ramps each channel between its percentage and full level over the range.
#include <algorithm>
#include <cstring>

#include "effects/engines.h"

namespace effects {

// Copies the whole input, then rescales the frames of the range by a factor that moves between
// each channel's percentage and full level. Validate and Prepare both check the range, and Prepare
// also caps the channels at four, which Process needs for its fixed arrays.
bool BalanceEngine::Validate(const sample::SampleBuffer& in) const {
  const std::int64_t F = in.Frames();
  if (p_.start < 0 || p_.end > F) return false;
  if (p_.direction != DIRECTION_IN && p_.direction != DIRECTION_OUT) return false;
  return p_.method >= METHOD_LINE && p_.method <= METHOD_STEP;
}

std::int64_t BalanceEngine::Prepare(const sample::SampleBuffer& in) {
  const int C = in.format.channels;
  if (C <= 0 || C > 4) return 0;  // one percentage per channel, at most four
  const std::int64_t F = in.Frames();
  const std::int64_t s = p_.start, e = p_.end;
  if (e < 0 || s >= F || e < s || (s == 0 && e == 0 && F <= 1)) return 0;
  return in.count;
}

ProcessResult BalanceEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                     std::int64_t outCount) {
  const std::int64_t n = std::min<std::int64_t>(in.count, outCount);
  std::memcpy(out, in.data, static_cast<std::size_t>(n) * 2);
  const int C = in.format.channels;
  std::int64_t L = static_cast<std::int64_t>(p_.end) - p_.start;
  std::int64_t first = p_.start;
  // An empty range still changes one frame, the one before the mark if there is one: start and end
  // at 500 give frame 499.
  if (L == 0) {
    if (first >= 1) --first;
    L = 1;
  }
  double rest[4], floor[4];  // 100 − p and p ÷ 100, per channel
  for (int c = 0; c < C; ++c) {
    rest[c] = 100.0 - p_.percent[c];
    floor[c] = p_.percent[c] / 100.0;
  }
  Progress progress(L);
  for (std::int64_t k = 0; k < L; ++k) {
    const double a = CurveValue(p_.method, p_.direction, k, L);
    const std::int64_t base = (first + k) * C;
    // Stops at the first frame that does not fit the shorter buffer.
    if (base + C > n) break;
    for (int c = 0; c < C; ++c) {
      // With 40 percent, a = 0 gives 0.4, a = 0.5 gives 0.7 and a = 1 gives 1.
      const double factor = rest[c] * a / 100.0 + floor[c];
      out[base + c] = TruncLow16(in.data[base + c] * factor);
    }
    if (k % 100 == 0 && !progress.At(k)) return ProcessResult::Stopped;
  }
  progress.At(L);
  return ProcessResult::Done;
}

}  // namespace effects
