// Read values / Write values of every encoding on a file in the page cache, beside a plain
// memcpy of the same bytes and a plain read of the file into a fresh block (the floor of any
// load: page-cache copy plus first touch of new memory). Counters: values/s and bytes/s of
// the stored form.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/thread.h"
#include "sample/convert.h"
#include "process/process.h"

namespace {

constexpr std::size_t kValues = 8 << 20;  // 8 M values

struct Encoding {
  const char* name;
  std::int32_t style, size, order;
};
const Encoding kEncodings[] = {
    {"u8", sample::STYLE_UNSIGNED, 8, 0},      {"s8", sample::STYLE_SIGNED, 8, 0},
    {"ulaw", sample::STYLE_ULAW, 8, 0},        {"s16le", sample::STYLE_SIGNED, 16, 0},
    {"s16be", sample::STYLE_SIGNED, 16, 1},    {"u16le", sample::STYLE_UNSIGNED, 16, 0},
    {"u16be", sample::STYLE_UNSIGNED, 16, 1},
};

std::string TempFile(const Encoding& e) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/varnek-bench-" + e.name + "-" +
         std::to_string(getpid()) + ".raw";
}

int Bpv(const Encoding& e) { return e.size == 16 ? 2 : 1; }

// Fills a file with a mix of values in the encoding (written once, then in the page cache).
std::string MakeFile(const Encoding& e) {
  std::string path = TempFile(e);
  std::vector<unsigned char> bytes(kValues * Bpv(e));
  unsigned x = 12345;
  for (auto& b : bytes) b = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void BM_ReadValues(benchmark::State& state) {
  const Encoding& e = kEncodings[state.range(0)];
  state.SetLabel(e.name);
  std::string path = MakeFile(e);
  for (auto _ : state) {
    sample::Stream in;
    in.Open(path, "rb");
    sample::SampleBuffer b;
    b.format.style = e.style;
    b.format.size = static_cast<std::int16_t>(e.size);
    b.format.byteOrder = e.order;
    b.count = kValues;
    if (sample::ReadValues(in, b) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(b.data[kValues / 2]);
    sample::ReleaseBuffer(b);
  }
  std::remove(path.c_str());
  state.counters["values/s"] = benchmark::Counter(double(kValues) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(kValues * Bpv(e) * state.iterations()));
}

void BM_WriteValues(benchmark::State& state) {
  const Encoding& e = kEncodings[state.range(0)];
  state.SetLabel(e.name);
  std::string path = TempFile(e);
  sample::SampleBuffer b;
  b.format.style = e.style;
  b.format.size = static_cast<std::int16_t>(e.size);
  b.format.byteOrder = e.order;
  b.count = kValues;
  sample::AllocateData(b);
  for (std::size_t i = 0; i < kValues; ++i) b.data.Mutable()[i] = static_cast<std::int16_t>(i * 40503u);
  for (auto _ : state) {
    sample::Stream out;
    out.Open(path, "wb");
    sample::WriteValues(out, b);
    out.Close();
  }
  sample::ReleaseBuffer(b);
  std::remove(path.c_str());
  state.counters["values/s"] = benchmark::Counter(double(kValues) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(kValues * Bpv(e) * state.iterations()));
}

// The yardsticks: memcpy of the stored bytes, and reading the file into a buffer.
void BM_Memcpy(benchmark::State& state) {
  std::size_t bytes = kValues * static_cast<std::size_t>(state.range(0));
  std::vector<char> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["values/s"] = benchmark::Counter(double(kValues) * state.iterations(), benchmark::Counter::kIsRate);
}

// The floor for a load: the file's bytes read into a freshly committed block.
void BM_ReadFileIntoFreshBlock(benchmark::State& state) {
  const Encoding& e = kEncodings[state.range(0) == 1 ? 0 : 3];
  std::string path = MakeFile(e);
  std::size_t bytes = kValues * Bpv(e);
  for (auto _ : state) {
    void* block = os::CommitMemory(bytes);
    FILE* f = std::fopen(path.c_str(), "rb");
    std::size_t got = std::fread(block, 1, bytes, f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
    os::ReleaseMemory(block, bytes);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["values/s"] = benchmark::Counter(double(kValues) * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ReadFileIntoFreshBlock)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadValues)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteValues)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
