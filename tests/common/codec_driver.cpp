/*
 * Drives a codec step by step and keeps each step's result apart, so a test can tell where a load
 * or save ended. LoadBytes and LoadFile only differ in how they open the stream; both go through
 * Run, which fills an OwnedStore, and SaveBytes takes such a store back to bytes in memory. The
 * header and data results start at -1 and keep that value when the step is not reached. SoxDecode,
 * WriteS16 and TestSignal supply values and raw files to compare with.
 */
#include "common/codec_driver.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/scripted_ws.h"
#include "os/thread.h"
#include "sample/stream.h"
#include "process/process.h"

namespace testing_support {

void OwnedStore::Reset() {
  sample::ReleaseBuffer(s.current);
  sample::ReleaseBuffer(s.undo);
}

void OwnedStore::Set(const std::vector<std::int16_t>& values, std::int32_t rate,
                     std::int16_t channels, std::int32_t style, std::int16_t size,
                     std::int32_t byteOrder, const std::string& comment) {
  Reset();
  auto& b = s.current;
  b.format.rate = rate;
  b.format.channels = channels;
  b.format.style = style;
  b.format.size = size;
  b.format.byteOrder = byteOrder;
  // Counts values over all channels, so four stereo values give 4, not 2. It is set before
  // AllocateData, which gets nothing but the buffer to work from.
  b.count = static_cast<std::int32_t>(values.size());
  if (sample::AllocateData(b) != 0) std::abort();
  if (!values.empty()) std::memcpy(b.data.Mutable(), values.data(), values.size() * 2);
  if (!comment.empty())
    b.comment = sample::Comment::Copy(comment.data(), static_cast<std::int32_t>(comment.size()));
}

std::vector<std::int16_t> OwnedStore::Values() const {
  const auto& b = s.current;
  if (!b.data) return {};
  return std::vector<std::int16_t>(b.data.get(), b.data.get() + b.count);
}

std::string OwnedStore::Comment() const {
  const auto& b = s.current;
  return b.comment ? std::string(b.comment, static_cast<std::size_t>(b.comment.size())) : "";
}

namespace {
LoadOutcome Run(formats::Codec& c, sample::Stream& in, OwnedStore& into,
                formats::LoadContext& ctx) {
  LoadOutcome o;
  into.Reset();
  o.checked = c.Check(in, ctx);
  // The check has moved the stream and may have met its end on short input; the header read must
  // start at byte 0 with that state cleared.
  in.ClearEof();
  in.Seek(0);
  o.header = c.ReadHeader(in, into.s, ctx);
  // Neither the data read nor the finish runs after a failed header, and data stays -1.
  if (o.header != 0) return o;
  o.data = c.ReadData(in, into.s, ctx);
  // Runs even when ReadData failed; only the data result is reported.
  c.ReadFinish(in, into.s, ctx);
  return o;
}
}  // namespace

LoadOutcome LoadBytes(formats::Codec& c, const Bytes& bytes, OwnedStore& into,
                      formats::LoadContext ctx) {
  sample::Stream in;
  in.OpenMemory(bytes.data(), bytes.size());
  return Run(c, in, into, ctx);
}

LoadOutcome LoadFile(formats::Codec& c, const std::string& path, OwnedStore& into,
                     formats::LoadContext ctx) {
  sample::Stream in;
  if (!in.Open(path, "rb")) return {};
  ctx.path = path;
  return Run(c, in, into, ctx);
}

SaveOutcome SaveBytes(formats::Codec& c, OwnedStore& from, formats::SaveContext ctx) {
  SaveOutcome o;
  o.prepare = c.PrepareSave(from.s, ctx);
  // A failed prepare leaves header and data at -1 and bytes empty. A failed header write, in
  // contrast, still returns what reached the stream.
  if (o.prepare != 0) return o;
  sample::Stream out;
  out.OpenMemoryWrite();
  o.header = c.WriteHeader(out, from.s, ctx);
  if (o.header == 0) {
    o.data = c.WriteData(out, from.s, ctx);
    c.WriteFinish(out, from.s, ctx);
  }
  out.Close();
  o.bytes = out.Bytes();
  return o;
}

int LoadDataWhileStopping(const CodecFactory& make, const Bytes& bytes,
                          formats::LoadContext ctx) {
  int rc = -1;
  os::Thread t;
  // The worker holds back until the stop is visible to it, so the whole load runs with the stop
  // already requested. It writes rc by reference, which is why Join must come before the return.
  t.Start([&] {
    while (!os::StopRequested()) os::Sleep(1);
    auto codec = make();
    OwnedStore st;
    rc = LoadBytes(*codec, bytes, st, ctx).data;
  });
  t.RequestStop();
  t.Join();
  return rc;
}

bool HaveSox() { return HaveProgram("sox"); }

std::vector<std::int16_t> SoxDecode(const std::string& path, const std::string& typeArgs) {
  const std::string out = path + ".decoded.raw";
  const std::string cmd = "sox -V1 " + typeArgs + " '" + path +
                          "' -t raw -e signed-integer -b 16 -L '" + out + "' 2>/dev/null";
  if (RunCommand(cmd) != 0) return {};
  const auto raw = ReadFileBytes(out);
  std::vector<std::int16_t> v(raw.size() / 2);
  // Joins low byte first: FF FF gives 65535, which the cast turns into -1. A trailing odd byte is
  // dropped by the division above.
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<std::int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  return v;
}

void WriteS16(const std::string& path, const std::vector<std::int16_t>& v) {
  Bytes b(v.size() * 2);
  for (std::size_t i = 0; i < v.size(); ++i) {
    b[2 * i] = static_cast<std::uint8_t>(v[i] & 0xFF);
    b[2 * i + 1] = static_cast<std::uint8_t>((v[i] >> 8) & 0xFF);
  }
  WriteFileBytes(path, b.data(), b.size());
}

std::vector<std::int16_t> TestSignal(std::size_t n, unsigned seed) {
  std::vector<std::int16_t> v(n);
  unsigned r = seed * 2654435761u;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same sequence on each run. The noise taken
    // from it below lies between -1000 and 1000.
    r = r * 1103515245u + 12345u;
    const double t = static_cast<double>(i);
    double x = 14000.0 * std::sin(t * 0.031 * seed) + 9000.0 * std::sin(t * 0.17) +
               static_cast<double>(static_cast<int>((r >> 16) % 2001) - 1000);
    // Every 997th value is an extreme: index 0 gives -32768, 997 gives 32767, 1994 gives -32768
    // again. The sum above peaks at 24000, so only these reach the ends of the range.
    if (i % 997 == 0) x = (i / 997) % 2 ? 32767.0 : -32768.0;
    v[i] = static_cast<std::int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, x))));
  }
  return v;
}

}  // namespace testing_support
