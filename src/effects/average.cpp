// Average channels: 2 → 1, 4 → 1 and 4 → 2 with a choice of inputs per output.
#include <algorithm>
#include <bit>

#include "effects/engines.h"

namespace effects {

// Mixes interleaved 16-bit channels down to fewer. Prepare notes the source channel count and
// returns the output length in values, or 0 for layouts it cannot reduce; Describe uses that
// count, so it must come after Prepare. Process takes the count from its input and writes the
// frames.
std::int64_t AverageEngine::Prepare(const sample::SampleBuffer& in) {
  sourceChannels_ = in.format.channels;
  if (sourceChannels_ == 4) return p_.outputs == 1 ? in.count / 4 : in.count / 2;
  if (sourceChannels_ == 2) return in.count / 2;
  return 0;
}

void AverageEngine::Describe(sample::SampleFormat& f) const {
  f.channels = static_cast<std::int16_t>(sourceChannels_ == 4 ? p_.outputs : 1);
}

ProcessResult AverageEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                     std::int64_t outCount) {
  const int C = in.format.channels;
  const std::int16_t* x = in.data;
  if (C == 4) {
    const int outputs = p_.outputs;
    if (outputs != 1 && outputs != 2) return ProcessResult::Failed;
    const std::int64_t F = std::min<std::int64_t>(in.count / 4, outCount / outputs);
    // The low four bits choose inputs for output 1, the next four for output 2: 0x53 feeds inputs
    // 1 and 2, then 1 and 3.
    const unsigned masks[2] = {static_cast<unsigned>(p_.selection) & 0xF,
                               (static_cast<unsigned>(p_.selection) >> 4) & 0xF};
    Progress progress(F);
    for (std::int64_t f = 0; f < F; ++f) {
      for (int o = 0; o < outputs; ++o) {
        const int k = std::popcount(masks[o]);
        std::int16_t sum = 0;  // an output fed by no input stays silent
        // Each input is divided before it is added, so remainders are lost: 3 and 3 give 1 + 1 =
        // 2.
        if (k != 0)
          for (int i = 0; i < 4; ++i)
            if (masks[o] & (1u << i)) sum = Low16(sum + x[f * 4 + i] / k);
        out[f * outputs + o] = sum;
      }
      if (f % 100 == 0 && !progress.At(f)) return ProcessResult::Stopped;
    }
    progress.At(F);
    return ProcessResult::Done;
  }
  if (C == 2) {
    const int sel = p_.selection;
    if (sel < 1 || sel > 3) return ProcessResult::Failed;
    const std::int64_t F = std::min<std::int64_t>(in.count / 2, outCount);
    Progress progress(F);
    for (std::int64_t f = 0; f < F; ++f) {
      const std::int16_t L = x[2 * f], R = x[2 * f + 1];
      // Both halves are truncated before the sum here as well.
      out[f] = sel == 1 ? L : sel == 2 ? R : Low16(R / 2 + L / 2);
      if (f % 100 == 0 && !progress.At(f)) return ProcessResult::Stopped;
    }
    progress.At(F);
    return ProcessResult::Done;
  }
  return ProcessResult::Failed;
}

}  // namespace effects
