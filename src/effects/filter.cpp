// Low-pass and band-pass: short feed-forward filters on the selected channel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/engines.h"

namespace effects {
namespace {
constexpr double kPi = std::numbers::pi;

// Fills the output with the input first, so channels outside the selection and values past the
// last whole frame come through unchanged. Counts are in 16-bit values, hence the factor 2 for
// bytes.
void CopyInput(const sample::SampleBuffer& in, std::int16_t* out, std::int64_t outCount) {
  std::int64_t n = std::min<std::int64_t>(in.count, outCount);
  if (n > 0) std::memcpy(out, in.data, static_cast<std::size_t>(n) * 2);
}
}  // namespace

std::int64_t LowPassEngine::Prepare(const sample::SampleBuffer& in) {
  const std::int32_t R = in.format.rate;
  // A count of 0 makes StartJob refuse with the effect's start message; leaving here also keeps a
  // zero rate out of the divisions below.
  if (R <= 0 || in.format.channels <= 0 || in.Frames() == 0) return 0;
  // At 44100 Hz a centre of 441 Hz gives 2π × 0.01, about 0.0628.
  a0_ = 2.0 * kPi * static_cast<double>(p_.centre) / R;
  a1_ = std::exp(-a0_ / R);
  return in.count;
}

ProcessResult LowPassEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                     std::int64_t outCount) {
  CopyInput(in, out, outCount);
  const int C = in.format.channels;
  const std::int64_t F = std::min<std::int64_t>(in.count, outCount) / C;
  // A channel the sample lacks gives an empty span, so the loops do nothing and the result is the
  // plain copy.
  const ChannelSpan span = SelectedChannels(p_.channel, C);
  const double g = p_.gain;
  const std::int16_t* x = in.data;
  if (F < 1) return ProcessResult::Done;
  for (int c = span.first; c <= span.last; ++c)
    out[c] = TruncLow16(x[c] * a0_ * g);
  if (F < 2) return ProcessResult::Done;
  Progress progress(F);
  for (std::int64_t n = 1; n < F; ++n) {
    const std::int64_t base = n * C;
    for (int c = span.first; c <= span.last; ++c)
      out[base + c] = TruncClip((x[base + c] * a0_ + x[base - C + c] * a1_) * g);
    // On a stop the worker drops the partly filtered output and keeps the sample.
    if (n % 100 == 0 && !progress.At(n)) return ProcessResult::Stopped;
  }
  progress.At(F);
  return ProcessResult::Done;
}

std::int64_t BandPassEngine::Prepare(const sample::SampleBuffer& in) {
  width_ = p_.cutoff - p_.start;
  // The band's own centre, as the page shows it.
  centre_ = (p_.cutoff + p_.start) / 2.0f;
  const std::int32_t R = in.format.rate;
  if (R <= 0 || in.format.channels <= 0 || in.Frames() == 0) return 0;
  // A band from 1000 to 3000 Hz at 44100 Hz has width 2000, so b2 is exp(−0.285), about 0.752.
  b2_ = std::exp(-2.0 * kPi * width_ / R);
  b1_ = -4.0 * b2_ * std::cos(2.0 * kPi * centre_ / R) / (1.0 + b2_);
  if (p_.addNoise)
    b0_ = std::sqrt(((1.0 + b2_) * (1.0 + b2_) - b1_ * b1_) * (1.0 - b2_) / (1.0 + b2_));
  else
    b0_ = (1.0 - b2_) * std::sqrt(1.0 - b1_ * b1_ / (4.0 * b2_));
  return in.count;
}

ProcessResult BandPassEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                      std::int64_t outCount) {
  CopyInput(in, out, outCount);
  const int C = in.format.channels;
  const std::int64_t F = std::min<std::int64_t>(in.count, outCount) / C;
  const ChannelSpan span = SelectedChannels(p_.channel, C);
  const std::int16_t* x = in.data;
  if (F < 1) return ProcessResult::Done;
  // Frames 0 and 1 are handled apart because they lack one or both of the earlier frames the full
  // formula reads.
  for (int c = span.first; c <= span.last; ++c) out[c] = TruncLow16(b0_ * x[c]);
  if (F < 2) return ProcessResult::Done;
  for (int c = span.first; c <= span.last; ++c)
    out[C + c] = TruncLow16(b0_ * x[C + c] - b1_ * x[c]);
  if (F < 3) return ProcessResult::Done;
  Progress progress(F);
  for (std::int64_t n = 2; n < F; ++n) {
    const std::int64_t base = n * C;
    // Both history terms come from the input, not from out, and lie C and 2C values back: in
    // stereo, frame 5 of channel 0 is value 10 and uses values 8 and 6.
    for (int c = span.first; c <= span.last; ++c)
      out[base + c] =
          TruncLow16(b0_ * x[base + c] - b1_ * x[base - C + c] - b2_ * x[base - 2 * C + c]);
    if (n % 100 == 0 && !progress.At(n)) return ProcessResult::Stopped;
  }
  // The answer can be ignored: the worker checks for a stop itself before it replaces the sample.
  progress.At(F);
  return ProcessResult::Done;
}

}  // namespace effects
