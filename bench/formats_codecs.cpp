// Throughput of the VOC, raw word, IRCAM and HCOM readers and writers on a memory stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "formats/codec.h"
#include "sample/sample.h"
#include "sample/stream.h"

namespace {

// Encodes and decodes one synthetic mono signal entirely in memory. Fill puts the signal into a
// sample store, Save runs a codec's writing steps in order and returns the file bytes, and Write
// times that whole sequence. Read makes one such file before its timed loop, then decodes it
// afresh on each pass. The codec comes from a factory function, so the four formats share the same
// two timing loops.
constexpr std::size_t kValues = 8 << 20;  // 16 MB of 16-bit values

std::vector<std::int16_t> Signal() {
  std::vector<std::int16_t> v(kValues);
  // The two amplitudes add up to 19000 at most, so the sum fits in 16 bits before the cast.
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<std::int16_t>(12000.0 * std::sin(i * 0.01) + 7000.0 * std::sin(i * 0.13));
  return v;
}

void Fill(sample::SampleStore& s, const std::vector<std::int16_t>& v, std::int32_t rate) {
  sample::ReleaseBuffer(s.current);
  auto& b = s.current;
  b.format.style = sample::STYLE_SIGNED;
  b.format.size = 16;
  b.format.channels = 1;
  b.format.rate = rate;
  b.count = static_cast<std::int32_t>(v.size());
  // Format and count must be set by now, as AllocateData is given nothing but the buffer to work
  // from.
  sample::AllocateData(b);
  std::memcpy(b.data.Mutable(), v.data(), v.size() * 2);
}

std::vector<std::uint8_t> Save(formats::Codec& c, sample::SampleStore& s) {
  sample::Stream out;
  out.OpenMemoryWrite();
  formats::SaveContext ctx;
  ctx.interactive = 0;
  c.PrepareSave(s, ctx);
  // The data and finish steps run only when the header step returned 0.
  if (c.WriteHeader(out, s, ctx) == 0) {
    c.WriteData(out, s, ctx);
    c.WriteFinish(out, s, ctx);
  }
  out.Close();
  return out.Bytes();
}

using Factory = std::unique_ptr<formats::Codec> (*)();
std::unique_ptr<formats::Codec> Voc() { return formats::MakeVocCodec(); }
std::unique_ptr<formats::Codec> Sw() { return formats::MakeRawCodec(formats::FT_SW); }
std::unique_ptr<formats::Codec> Sf() { return formats::MakeIrcamCodec(); }
std::unique_ptr<formats::Codec> Hcom() { return formats::MakeHcomCodec(); }

void Write(benchmark::State& state, Factory make, std::int32_t rate) {
  const auto v = Signal();
  sample::SampleStore s;
  Fill(s, v, rate);
  for (auto _ : state) {
    auto c = make();
    benchmark::DoNotOptimize(Save(*c, s));
  }
  // Counts the 16-bit input, 16777216 bytes a pass, and not the encoded size, so rates can be
  // compared between formats.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kValues * 2);
  sample::ReleaseBuffer(s.current);
}

void Read(benchmark::State& state, Factory make, std::int32_t rate) {
  const auto v = Signal();
  sample::SampleStore s;
  Fill(s, v, rate);
  auto w = make();
  const auto file = Save(*w, s);
  for (auto _ : state) {
    // The first pass frees the signal Fill stored, later ones free what the pass before decoded;
    // this is part of the time measured.
    sample::ReleaseBuffer(s.current);
    sample::Stream in;
    in.OpenMemory(file.data(), file.size());
    formats::LoadContext ctx;
    ctx.rate = rate;
    ctx.channels = 1;
    s.current.format.rate = rate;
    auto c = make();
    c->ReadHeader(in, s, ctx);
    c->ReadData(in, s, ctx);
    c->ReadFinish(in, s, ctx);
    benchmark::DoNotOptimize(s.current.data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kValues * 2);
  sample::ReleaseBuffer(s.current);
}

BENCHMARK_CAPTURE(Write, voc, Voc, 22050)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, voc, Voc, 22050)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, sw, Sw, 22050)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, sw, Sw, 22050)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, ircam, Sf, 22050)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, ircam, Sf, 22050)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, hcom, Hcom, 22050)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, hcom, Hcom, 22050)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
