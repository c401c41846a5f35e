// Reverse: the frames of the range in the opposite order, on the selected channel.
#include <algorithm>
#include <cstring>

#include "effects/engines.h"

namespace effects {

// The whole block is copied first, so frames outside the range and channels not selected come
// through unchanged. Reading from the input and writing to the output needs no swapping: with s =
// 2 and e = 5, frames 2, 3, 4 take frames 4, 3, 2.
ProcessResult ReverseEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                     std::int64_t outCount) {
  const std::int64_t n = std::min<std::int64_t>(in.count, outCount);
  std::memcpy(out, in.data, static_cast<std::size_t>(n) * 2);
  const int C = in.format.channels;
  const ChannelSpan span = SelectedChannels(p_.channel, C);
  // The end is held to the whole frames that both blocks have room for.
  const std::int64_t s = p_.start, e = std::min<std::int64_t>(p_.end, n / C);
  const std::int16_t* x = in.data;
  Progress progress(e - s);
  for (std::int64_t j0 = s; j0 < e; j0 += 100) {
    const std::int64_t j1 = std::min<std::int64_t>(j0 + 100, e);
    if (C == 1 && span.first == 0) {
      for (std::int64_t j = j0; j < j1; ++j) out[j] = x[s + e - 1 - j];
    } else {
      for (std::int64_t j = j0; j < j1; ++j) {
        const std::int64_t src = (s + e - 1 - j) * C;
        for (int c = span.first; c <= span.last; ++c) out[j * C + c] = x[src + c];
      }
    }
    // Stop requests take effect between blocks of 100 frames, leaving the output partly reversed.
    if (!progress.At(j0 - s)) return ProcessResult::Stopped;
  }
  progress.At(e - s);
  return ProcessResult::Done;
}

}  // namespace effects
