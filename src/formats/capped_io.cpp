#include "formats/capped_io.h"

#include <algorithm>
#include <limits>

#include "formats/codec.h"
#include "sample/convert.h"

namespace formats::capped {

int ReadValues(sample::Stream& in, sample::SampleBuffer& b, std::int64_t announced) {
  if (announced < 0) announced = 0;
  // Only the values the rest of the file holds are allocated; the block read caps the
  // same way, but it cannot see an announced count beyond the 32-bit count field.
  const auto& f = b.format;
  const int bpv = sample::BytesPerValue(f.style, f.size);
  const std::int64_t avail = std::max<std::int64_t>(0, in.Remaining()) / (bpv > 0 ? bpv : 1);
  const std::int64_t n = std::min(announced, avail);
  if (n > std::numeric_limits<std::int32_t>::max()) return FE_MEMORY;
  b.count = static_cast<std::int32_t>(n);
  const int rc = sample::ReadValues(in, b);
  return rc == FE_OK && n < announced ? FE_HEADER : rc;
}

int WriteValues(sample::Stream& out, const sample::SampleBuffer& b, std::int64_t first,
                std::int64_t n) {
  const std::int64_t count = b.data ? b.count : 0;
  first = std::clamp<std::int64_t>(first, 0, count);
  n = std::clamp<std::int64_t>(n, 0, count - first);
  return sample::WriteValueRange(out, b, static_cast<std::size_t>(first),
                                 static_cast<std::size_t>(n), true);
}

}  // namespace formats::capped
