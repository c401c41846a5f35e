// Invert, and the range checks it shares with reverse.
#include <algorithm>
#include <cstring>

#include "effects/engines.h"

namespace effects {

// A false here refuses without a message; an empty or reversed range can pass and is caught by the
// 0 from Prepare.
bool RangeEngine::Validate(const sample::SampleBuffer& in) const {
  return p_.start >= 0 && p_.end <= in.Frames();
}

std::int64_t RangeEngine::Prepare(const sample::SampleBuffer& in) {
  const std::int64_t F = in.Frames();
  if (p_.end >= 0 && p_.start < F && p_.start < p_.end) return in.count;
  return 0;
}

ProcessResult InvertEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                    std::int64_t outCount) {
  const std::int64_t n = std::min<std::int64_t>(in.count, outCount);
  std::memcpy(out, in.data, static_cast<std::size_t>(n) * 2);
  const int C = in.format.channels;
  const ChannelSpan span = SelectedChannels(p_.channel, C);
  const std::int64_t s = p_.start, e = std::min<std::int64_t>(p_.end, n / C);
  Progress progress(e - s);
  // A range from 250 to 480 goes in blocks of 100, 100 and 30 frames, with a stop check after
  // each; frames outside it keep the copied input.
  for (std::int64_t j0 = s; j0 < e; j0 += 100) {
    const std::int64_t j1 = std::min<std::int64_t>(j0 + 100, e);
    // Widening to 32 bits lets −32768 negate to 32768, whose low 16 bits are −32768 again.
    for (std::int64_t j = j0; j < j1; ++j)
      for (int c = span.first; c <= span.last; ++c)
        out[j * C + c] = Low16(-static_cast<std::int32_t>(in.data[j * C + c]));
    if (!progress.At(j0 - s)) return ProcessResult::Stopped;
  }
  progress.At(e - s);
  return ProcessResult::Done;
}

}  // namespace effects
