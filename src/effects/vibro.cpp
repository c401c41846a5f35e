// Vibro: the selected channel's level follows one cycle of a sine table (a tremolo).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/engines.h"

namespace effects {

std::int64_t VibroEngine::Prepare(const sample::SampleBuffer& in) {
  Release();
  const std::int32_t R = in.format.rate;
  if (R <= 0 || in.format.channels <= 0 || in.Frames() == 0) return 0;
  float v = p_.speed;
  if (v == 0.0f) v = 0.001f;
  double period = std::trunc(static_cast<double>(R) / static_cast<double>(v));
  // A speed above the rate (or a nonsense one) still needs one entry to step through.
  if (!(period >= 1.0)) period = 1.0;
  if (period > 4294967295.0) return 0;
  const auto P = static_cast<std::uint32_t>(period);
  // The position advances once a frame, so entries past the sample's length are never read:
  // the table holds no more of the period than the sample needs.
  const auto L = static_cast<std::uint32_t>(std::min<std::int64_t>(P, in.Frames()));
  table_ = process::AllocateValues(L);
  if (!table_) return 0;
  length_ = L;
  const double d = p_.depth;
  for (std::uint32_t h = 0; h < L; ++h)
    table_[h] = TruncLow16((std::sin(2.0 * std::numbers::pi * h / P) + 1.0) * (d * 128.0) +
                           ((1.0 - d) * 128.0) * 2.0);
  period_ = P;
  position_ = 0;
  return in.count;
}

void VibroEngine::Release() {
  process::FreeValues(table_, length_);
  table_ = nullptr;
  length_ = 0;
  period_ = 0;
}

ProcessResult VibroEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                   std::int64_t outCount) {
  if (!table_ || period_ == 0) return ProcessResult::Failed;
  const std::int64_t n = std::min<std::int64_t>(in.count, outCount);
  std::memcpy(out, in.data, static_cast<std::size_t>(n) * 2);
  const int C = in.format.channels;
  const std::int64_t F = n / C;
  const ChannelSpan span = SelectedChannels(p_.channel, C);
  const std::int16_t* x = in.data;
  Progress progress(in.count);
  // Progress is due every 100 values, so a block ends at the frame whose values reach the
  // next multiple of 100.
  for (std::int64_t f0 = 0, f1 = 0; f0 < F; f0 = f1) {
    f1 = std::min<std::int64_t>(((f0 * C / 100 + 1) * 100 + C - 1) / C, F);
    for (std::int64_t f = f0; f < f1; ++f) {
      const std::int32_t gain = table_[position_];
      for (int c = span.first; c <= span.last; ++c)
        out[f * C + c] = Low16(static_cast<std::int32_t>(x[f * C + c] / 255) * gain);
      if (++position_ == period_ || position_ == length_) position_ = 0;
    }
    if (!progress.At(f0 * C)) return ProcessResult::Stopped;
  }
  progress.At(in.count);
  return ProcessResult::Done;
}

}  // namespace effects
