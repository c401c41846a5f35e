// Loading a large 16-bit stereo WAV and converting it to AU u-law, 8-bit WAV, AIFF and HCOM,
// beside reading the same file with plain read() (what `cat` does). MB/s of the WAV file.
// VARNEK_BENCH_MB sets the file size (default 100).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/dispatch.h"
#include "formats/filetypes.h"
#include "sample/sample.h"
#include "sample/stream.h"

namespace {

std::string Dir() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp");
}

std::size_t FileMegabytes() {
  const char* v = std::getenv("VARNEK_BENCH_MB");
  long mb = v ? std::atol(v) : 100;
  return std::size_t(mb > 0 ? mb : 100);
}

// Writes the source file once per run: a sweep so that no encoder meets only silence.
const std::string& Source() {
  static std::string path;
  if (!path.empty()) return path;
  path = Dir() + "/varnek_bench_" + std::to_string(getpid()) + ".wav";
  const std::size_t values = FileMegabytes() * 1024 * 1024 / 2;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  auto le32 = [f](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) std::fputc(int((v >> s) & 0xFF), f);
  };
  auto le16 = [f](std::uint16_t v) {
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  le32(std::uint32_t(36 + values * 2));
  std::fwrite("WAVEfmt ", 1, 8, f);
  le32(16), le16(1), le16(2), le32(44100), le32(44100 * 4), le16(4), le16(16);
  std::fwrite("data", 1, 4, f);
  le32(std::uint32_t(values * 2));
  std::vector<std::int16_t> block(1 << 16);
  std::uint32_t x = 12345;
  for (std::size_t done = 0; done < values;) {
    std::size_t n = std::min(block.size(), values - done);
    for (std::size_t i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      block[i] = std::int16_t(((done + i) * 37 % 60000) - 30000 + ((x >> 16) & 0xFF));
    }
    std::fwrite(block.data(), 2, n, f);
    done += n;
  }
  std::fclose(f);
  std::atexit([] { std::remove(path.c_str()); });
  return path;
}

std::int64_t SourceBytes() {
  sample::Stream s;
  s.Open(Source(), "rb");
  return s.Size();
}

// The benchmarks load into and save from a record of their own.
sample::SampleStore& Work() {
  static sample::SampleStore st;
  return st;
}

int LoadSource() {
  sample::SampleStore& st = Work();
  sample::Clear(st);
  sample::Stream in;
  if (!in.Open(Source(), "rb")) std::abort();
  return formats::LoadDispatch(st, in, formats::FT_WAV, Source(), 0, 0, 0, 0);
}

void BM_ReadFileLikeCat(benchmark::State& state) {
  std::vector<char> buf(128 * 1024);
  for (auto _ : state) {
    int fd = open(Source().c_str(), O_RDONLY);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
}
BENCHMARK(BM_ReadFileLikeCat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadWav16(benchmark::State& state) {
  for (auto _ : state)
    if (LoadSource() != 0) state.SkipWithError("load failed");
  state.SetBytesProcessed(state.iterations() * SourceBytes());
  sample::Clear(Work());
}
BENCHMARK(BM_LoadWav16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Load and save, as `sox in.wav out.X` does.
void Convert(benchmark::State& state, std::int32_t type, std::int32_t style, std::int16_t size,
             std::int32_t rate) {
  const std::string out = Dir() + "/varnek_bench_out_" + std::to_string(getpid());
  for (auto _ : state) {
    if (LoadSource() != 0) state.SkipWithError("load failed");
    sample::SampleFormat& f = Work().current.format;
    if (style) f.style = style, f.size = size;
    // HCOM holds one channel at a few rates: the values are taken as one mono stream.
    if (rate) f.rate = rate, f.channels = 1;
    sample::Stream o;
    if (!o.Open(out, "wb")) std::abort();
    if (formats::SaveDispatch(Work(), o, type, out, 0, 0) != 0)
      state.SkipWithError("save failed");
    o.Close();
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes());
  std::remove(out.c_str());
  sample::Clear(Work());
}
void BM_WavToAuUlaw(benchmark::State& s) { Convert(s, formats::FT_AU, sample::STYLE_ULAW, 8, 0); }
void BM_WavToWav8(benchmark::State& s) { Convert(s, formats::FT_WAV, sample::STYLE_UNSIGNED, 8, 0); }
void BM_WavToAiff(benchmark::State& s) { Convert(s, formats::FT_AIFF, 0, 0, 0); }
void BM_WavToHcom(benchmark::State& s) { Convert(s, formats::FT_HCOM, 0, 0, 22050); }
BENCHMARK(BM_WavToAuUlaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WavToWav8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WavToAiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WavToHcom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
