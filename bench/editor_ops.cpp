// Each edit operation on a one-hour 44.1 kHz stereo 16-bit sample, side by side in the same
// run with a memcpy of the bytes it writes into a fresh block from the same allocator. The
// selection is the ten minutes from minute 25, the clipboard holds ten minutes of stereo.
// Counters: memcpy_ms (the copy of the same bytes) and ratio (operation ÷ memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/operations.h"
#include "formats/wav.h"
#include "pm/api.h"
#include "pm/headless.h"
#include "process/process.h"
#include "sample/sample.h"
#include "settings/settings.h"

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = 3600LL * kRate;
constexpr std::int32_t kStart = 25 * 60 * kRate, kEnd = 35 * 60 * kRate;
constexpr std::int64_t kClipFrames = kEnd - kStart;

using BenchWindows = pm::HeadlessWindowSystem;
BenchWindows g_windows;

sample::SampleFormat Stereo() {
  sample::SampleFormat f;
  f.channels = 2;
  f.rate = kRate;
  f.size = 16;
  f.style = sample::STYLE_SIGNED;
  return f;
}

sample::Values Signal(std::int64_t frames) {
  sample::Values v = sample::Values::Allocate(std::size_t(frames) * 2);
  std::int16_t* d = v.Mutable();
  for (std::int64_t i = 0; i < frames; ++i) {
    d[2 * i] = static_cast<std::int16_t>(12000 * std::sin(0.0627 * double(i % 100000)));
    d[2 * i + 1] = static_cast<std::int16_t>(i * 7);
  }
  return v;
}

// The hour, built once; each run installs it again (undo is off, so the result is freed).
const sample::Values& Hour() {
  static sample::Values v = Signal(kFrames);
  return v;
}

void Setup() {
  pm::SetWindowSystem(&g_windows);
  settings::Global().SetFlag(settings::SF_UNDO, 0);
  static bool clip = [] {
    sample::Values c = Signal(kClipFrames);
    g_windows.Clipboard().Put(formats::WriteWavImage(Stereo(), c.get(), std::uint32_t(kClipFrames * 2), {}));
    return true;
  }();
  (void)clip;
  sample::Shared().Replace(Stereo(), std::int32_t(kFrames * 2), sample::Comment(), Hour());
}

double MemcpyMs(std::size_t bytes) {
  const auto t0 = std::chrono::steady_clock::now();
  sample::Values dst = sample::Values::Allocate(bytes / 2);
  std::memcpy(dst.Mutable(), Hour().get(), std::min(bytes, Hour().size() * 2));
  if (bytes > Hour().size() * 2)
    std::memcpy(dst.Mutable() + Hour().size(), Hour().get(), bytes - Hour().size() * 2);
  benchmark::DoNotOptimize(dst.get());
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

using Op = editor::EditResult (*)(const editor::EditRequest&);

// bytes: what the operation writes (its new block, or the clipboard image and copy).
void Run(benchmark::State& state, Op op, std::int32_t channel, std::size_t bytes) {
  Setup();
  double opMs = 0, copyMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Setup();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    editor::EditResult r = op({0, {kStart, kEnd, channel}});
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    opMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    sample::Shared().Clear();
    copyMs += MemcpyMs(bytes);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["op_ms"] = opMs / n;
  state.counters["memcpy_ms"] = copyMs / n;
  state.counters["ratio"] = opMs / copyMs;
  state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
}

constexpr std::size_t kHourBytes = std::size_t(kFrames) * 4;
constexpr std::size_t kClipBytes = std::size_t(kClipFrames) * 4;
constexpr std::size_t kImage = kClipBytes + 44;

void BM_CopyAll(benchmark::State& s) { Run(s, editor::Copy, 0, 2 * kImage); }  // image + clipboard's copy
void BM_CopyOne(benchmark::State& s) { Run(s, editor::Copy, 1, kClipBytes / 2 + 2 * (kImage / 2)); }
void BM_ZeroAll(benchmark::State& s) { Run(s, editor::Zero, 0, kHourBytes); }
void BM_ZeroOne(benchmark::State& s) { Run(s, editor::Zero, 2, kHourBytes); }
void BM_RemoveAll(benchmark::State& s) { Run(s, editor::Remove, 0, kHourBytes - kClipBytes); }
void BM_RemoveOne(benchmark::State& s) { Run(s, editor::Remove, 2, kHourBytes); }
void BM_Cut(benchmark::State& s) { Run(s, editor::Cut, 0, 2 * kImage + kHourBytes - kClipBytes); }
// The clip read from the clipboard (its copy and its values) and the new block.
void BM_Paste(benchmark::State& s) { Run(s, editor::Paste, 0, 2 * kClipBytes + kHourBytes + kClipBytes); }
void BM_PasteOne(benchmark::State& s) { Run(s, editor::Paste, 1, 2 * kClipBytes + kHourBytes + kClipBytes); }
void BM_Merge(benchmark::State& s) { Run(s, editor::Merge, 0, 2 * kClipBytes + kHourBytes); }

}  // namespace

BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyOne)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZeroAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZeroOne)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveOne)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteOne)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
