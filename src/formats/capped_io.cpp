#include "formats/capped_io.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "os/thread.h"
#include "process/process.h"

#include "formats/codec.h"
#include "sample/convert.h"

namespace formats::capped {

namespace {

// A-law bytes, which the shared value reader leaves to the formats that hold them.
int ReadAlawValues(sample::Stream& in, sample::SampleBuffer& b) {
  if (sample::AllocateData(b) != 0) {
    b.count = 0;
    return FE_MEMORY;
  }
  std::int16_t* data = b.data.Mutable();
  const std::size_t total = static_cast<std::size_t>(b.count);
  std::vector<std::uint8_t> raw(std::min<std::size_t>(total, 65536));
  process::ProgressTicker progress(static_cast<std::int64_t>(total));
  progress.Update(0);
  for (std::size_t done = 0; done < total;) {
    if (os::StopRequested()) return FE_HEADER;
    std::size_t n = std::min(raw.size(), total - done);
    n = std::min(n, static_cast<std::size_t>(progress.NextTenth(std::int64_t(done))) - done);
    const std::size_t got = in.Read(raw.data(), n);
    sample::DecodeBlock(raw.data(), data + done, got, sample::STYLE_ALAW, 8, false);
    done += got;
    if (got < n) return FE_HEADER;
    progress.Update(static_cast<std::int64_t>(done));
  }
  progress.Finish();
  return FE_OK;
}

}  // namespace

int ReadValues(sample::Stream& in, sample::SampleBuffer& b, std::int64_t announced) {
  if (announced < 0) announced = 0;
  // Only the values the rest of the file holds are allocated; the block read caps the
  // same way, but it cannot see an announced count beyond the 32-bit count field.
  const auto& f = b.format;
  const bool alaw = f.style == sample::STYLE_ALAW && f.size == sample::SIZE_BYTE;
  const int bpv = alaw ? 1 : sample::BytesPerValue(f.style, f.size);
  const std::int64_t avail = std::max<std::int64_t>(0, in.Remaining()) / (bpv > 0 ? bpv : 1);
  const std::int64_t n = std::min(announced, avail);
  if (n > std::numeric_limits<std::int32_t>::max()) return FE_MEMORY;
  b.count = static_cast<std::int32_t>(n);
  const int rc = alaw ? ReadAlawValues(in, b) : sample::ReadValues(in, b);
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
