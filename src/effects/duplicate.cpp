// Duplicate channels: mono to 2 or 4, stereo routed to 4.
#include <algorithm>

#include "effects/engines.h"

namespace effects {

// A result whose channel count does not match its data (or is 0) would break every later
// user of the sample, so only the layouts the pages and scripts offer are accepted.
bool DuplicateEngine::Validate(const sample::SampleBuffer& in) const {
  if (in.format.channels == 1) return p_.outputs == 2 || p_.outputs == 4;
  if (in.format.channels == 2) return p_.outputs == 4;
  return true;  // Prepare refuses with its message
}

std::int64_t DuplicateEngine::Prepare(const sample::SampleBuffer& in) {
  if (in.format.channels == 1) return static_cast<std::int64_t>(in.count) * (p_.outputs == 4 ? 4 : 2);
  if (in.format.channels == 2) return static_cast<std::int64_t>(in.count) * 2;
  return 0;
}

ProcessResult DuplicateEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                       std::int64_t outCount) {
  const std::int16_t* x = in.data;
  const std::int64_t N = in.count;
  Progress progress(N);
  if (in.format.channels == 1) {
    const int k = p_.outputs;
    if (k != 2 && k != 4) return ProcessResult::Done;  // output stays silent
    const std::int64_t n = std::min<std::int64_t>(N, outCount / k);
    for (std::int64_t i0 = 0; i0 < n; i0 += 100) {
      const std::int64_t i1 = std::min<std::int64_t>(i0 + 100, n);
      if (k == 2) {
        for (std::int64_t i = i0; i < i1; ++i) out[2 * i] = out[2 * i + 1] = x[i];
      } else {
        for (std::int64_t i = i0; i < i1; ++i)
          out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = out[4 * i + 3] = x[i];
      }
      if (!progress.At(i0)) return ProcessResult::Stopped;
    }
    progress.At(N);
    return ProcessResult::Done;
  }
  // Stereo: each output takes the left input when its left bit is set, else the right.
  const unsigned r = static_cast<unsigned>(p_.routing);
  int from[4];
  for (int o = 0; o < 4; ++o) from[o] = (r >> o) & 1 ? 0 : (r >> (o + 4)) & 1 ? 1 : -1;
  const std::int64_t F = std::min<std::int64_t>(N / 2, outCount / 4);
  for (std::int64_t f0 = 0; f0 < F; f0 += 50) {
    const std::int64_t f1 = std::min<std::int64_t>(f0 + 50, F);
    for (std::int64_t f = f0; f < f1; ++f)
      for (int o = 0; o < 4; ++o) out[4 * f + o] = from[o] < 0 ? 0 : x[2 * f + from[o]];
    if (!progress.At(2 * f0)) return ProcessResult::Stopped;
  }
  progress.At(N);
  return ProcessResult::Done;
}

}  // namespace effects
