#include "formats/capped_io.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "os/thread.h"
#include "sample/convert.h"
#include "shell/process.h"

namespace formats::capped {

namespace {
constexpr std::int64_t kChunk = 32768;  // values per block conversion
}

bool StopNow() { return os::StopRequested(); }

int ReadValues(sample::Stream& in, sample::SampleBuffer& b, std::int64_t announced) {
  const auto& f = b.format;
  // The block is allocated before the encoding is judged, so a failed allocation is what
  // gets reported; one byte a value bounds the allocation of an unreadable encoding.
  const int check = sample::CheckReadable(f.style, f.size);
  const int bpv = check == 0 ? sample::BytesPerValue(f.style, f.size) : 1;
  if (bpv <= 0) return 2;
  if (announced < 0) announced = 0;
  const std::int64_t avail = std::max<std::int64_t>(0, in.Remaining()) / bpv;
  const std::int64_t n = std::min(announced, avail);
  if (n > std::numeric_limits<std::int32_t>::max()) return 5;
  b.count = static_cast<std::int32_t>(n);
  if (sample::AllocateData(b) != 0) {
    b.count = 0;
    return 5;
  }
  if (check != 0) return check;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(std::min(n, kChunk) * bpv));
  shell::ProgressTicker ticker(n);
  ticker.Update(0);
  const bool big = f.byteOrder != 0;
  for (std::int64_t done = 0; done < n;) {
    if (StopNow()) return 1;
    // Blocks end where a tenth begins, so every tenth is reported.
    const std::int64_t want = std::min({kChunk, n - done, ticker.NextTenth(done) - done});
    const std::size_t got = in.Read(raw.data(), static_cast<std::size_t>(want * bpv));
    const std::int64_t vals = static_cast<std::int64_t>(got) / bpv;
    sample::DecodeBlock(raw.data(), b.data + done, static_cast<std::size_t>(vals), f.style,
                        f.size, big);
    done += vals;
    if (vals < want) {
      ticker.Finish();
      return 1;
    }
    ticker.Update(done);
  }
  ticker.Finish();
  return n < announced ? 1 : 0;
}

int WriteValues(sample::Stream& out, const sample::SampleBuffer& b, std::int64_t first,
                std::int64_t n) {
  const auto& f = b.format;
  if (int rc = sample::CheckWritable(f.style, f.size)) return rc;
  const int bpv = sample::BytesPerValue(f.style, f.size);
  if (bpv <= 0) return 2;
  first = std::clamp<std::int64_t>(first, 0, b.data ? b.count : 0);
  n = std::clamp<std::int64_t>(n, 0, (b.data ? b.count : 0) - first);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(std::min(n, kChunk) * bpv));
  shell::ProgressTicker ticker(n);
  ticker.Update(0);
  const bool big = f.byteOrder != 0;
  for (std::int64_t done = 0; done < n;) {
    if (StopNow()) return 1;
    const std::int64_t k = std::min({kChunk, n - done, ticker.NextTenth(done) - done});
    sample::EncodeBlock(b.data + first + done, raw.data(), static_cast<std::size_t>(k),
                        f.style, f.size, big);
    out.Write(raw.data(), static_cast<std::size_t>(k * bpv));
    done += k;
    ticker.Update(done);
  }
  ticker.Finish();
  return 0;
}

}  // namespace formats::capped
