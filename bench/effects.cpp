// Throughput of every effect engine on a 10-minute 44.1 kHz stereo sample, in values per
// second (input values, Prepare and Process together). VARNEK_BENCH_INPUT may name a raw
// file of native 16-bit stereo values to use instead of the built-in test signal, so that
// bench/effects_vs_sox.sh can run sox on the same data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/engines.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// That is 26,460,000 frames or 52,920,000 values, which fits the 32-bit counts and selection ends
// used below.
constexpr std::int64_t kFrames = 600LL * kRate;

// Filled on the first call and kept for the whole process, so the engines all get the same input.
// A file that cannot be opened, or that holds no whole frame, leaves v empty and the test signal
// takes its place.
const std::vector<std::int16_t>& Data() {
  static std::vector<std::int16_t> data = [] {
    std::vector<std::int16_t> v;
    if (const char* path = std::getenv("VARNEK_BENCH_INPUT")) {
      if (FILE* f = std::fopen(path, "rb")) {
        v.resize(static_cast<std::size_t>(kFrames * kChannels));
        std::size_t n = std::fread(v.data(), 2, v.size(), f);
        // Only whole stereo frames are kept: 7 values read become 6. A short file gives a shorter
        // input, a long one is cut at ten minutes.
        v.resize(n - n % kChannels);
        std::fclose(f);
      }
    }
    if (v.empty()) {
      v.resize(static_cast<std::size_t>(kFrames * kChannels));
      std::uint32_t noise = 12345;
      for (std::int64_t i = 0; i < kFrames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        double t = static_cast<double>(i) / kRate;
        // The top 12 bits of the noise, less 2048, span -2048 to 2047, so the sum peaks near 14047
        // and cannot overflow 16 bits. The fixed seed repeats the same signal in every run.
        v[2 * i] = static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265 * 440 * t) +
                                             static_cast<int>(noise >> 20) - 2048);
        v[2 * i + 1] = static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265 * 660 * t));
      }
    }
    return v;
  }();
  return data;
}

sample::SampleBuffer View() {
  sample::SampleBuffer b;
  const auto& d = Data();
  b.data = sample::Values::Allocate(d.size());
  std::memcpy(b.data.Mutable(), d.data(), d.size() * 2);
  b.count = static_cast<std::int32_t>(d.size());
  b.format.channels = kChannels;
  b.format.rate = kRate;
  b.format.style = sample::STYLE_SIGNED;
  b.format.size = 16;
  return b;
}

// One job's engine work: Prepare and Process into an output block of the exact size. The
// block is allocated (and touched) once outside the timing, as the job allocates it once.
void RunEngine(benchmark::State& state, effects::Engine& engine) {
  const sample::SampleBuffer in = View();
  // This first Prepare only learns the output size n, in values. Release drops its state, since
  // the timed loop prepares again.
  const std::int64_t n = engine.Prepare(in);
  engine.Release();
  if (n <= 0) {
    state.SkipWithError("Prepare refused");
    return;
  }
  std::int16_t* out = process::AllocateValues(static_cast<std::size_t>(n));
  if (!out) {
    state.SkipWithError("no memory");
    return;
  }
  // Writing the block here takes its page faults before the timing starts.
  std::memset(out, 0, static_cast<std::size_t>(n) * 2);
  for (auto _ : state) {
    // The output block was sized for n, so any other count ends the run before Process can write
    // to it.
    if (engine.Prepare(in) != n) {
      state.SkipWithError("Prepare changed its mind");
      break;
    }
    // An engine that wrote its output in Prepare hands it over, as in the job.
    std::int16_t* own = engine.TakeOutput();
    auto r = engine.Process(in, own ? own : out, n);
    benchmark::DoNotOptimize((own ? own : out)[n / 2]);
    if (own) process::FreeValues(own, static_cast<std::size_t>(n));
    // Released before the result is checked, so a failed Process also leaves the engine released.
    engine.Release();
    if (r != effects::ProcessResult::Done) {
      state.SkipWithError("Process failed");
      break;
    }
  }
  process::FreeValues(out, static_cast<std::size_t>(n));
  // Counts input values, not n, so engines whose output is longer or shorter stay comparable.
  state.SetItemsProcessed(state.iterations() * in.count);
}

// Both echo benchmarks pass these arrays to their engine, and each refills every slot first so
// that no tap remains from the other.
std::int32_t g_marks[effects::kEchoSlots];
double g_volumes[effects::kEchoSlots];

void BM_Volume(benchmark::State& s) { effects::VolumeEngine e(0.7); RunEngine(s, e); }
void BM_Invert(benchmark::State& s) {
  effects::InvertEngine e({0, static_cast<std::int32_t>(kFrames), 0});
  RunEngine(s, e);
}
void BM_Reverse(benchmark::State& s) {
  effects::ReverseEngine e({0, static_cast<std::int32_t>(kFrames), 0});
  RunEngine(s, e);
}
void BM_Fade(benchmark::State& s) {
  effects::FadeEngine e({0, static_cast<std::int32_t>(kFrames), 0, effects::DIRECTION_IN,
                         effects::METHOD_SLOW});
  RunEngine(s, e);
}
void BM_Balance(benchmark::State& s) {
  effects::BalanceParams p;
  // The end is in frames, not values; the fields not set here stay as BalanceParams leaves them.
  p.end = static_cast<std::int32_t>(kFrames);
  p.percent[0] = 30;
  p.percent[1] = 80;
  effects::BalanceEngine e(p);
  RunEngine(s, e);
}
void BM_Duplicate(benchmark::State& s) { effects::DuplicateEngine e({4, 165}); RunEngine(s, e); }
void BM_Average(benchmark::State& s) { effects::AverageEngine e({1, 3}); RunEngine(s, e); }
void BM_LowPass(benchmark::State& s) { effects::LowPassEngine e({4000.0f, 1.0f, 0}); RunEngine(s, e); }
void BM_BandPass(benchmark::State& s) {
  effects::BandPassEngine e({500.0f, 3000.0f, 0, 0});
  RunEngine(s, e);
}
void BM_Vibro(benchmark::State& s) { effects::VibroEngine e({5.0f, 0.5f, 0}); RunEngine(s, e); }
void BM_Echo(benchmark::State& s) {
  for (int i = 0; i < effects::kEchoSlots; ++i) g_marks[i] = -1, g_volumes[i] = 0.0;
  // One tap at 11025, a quarter of a second at 44.1 kHz; the other slots keep mark -1 and volume
  // 0.
  g_marks[0] = kRate / 4, g_volumes[0] = 0.5;
  effects::EchoEngine e({g_marks, g_volumes, effects::kEchoSlots});
  RunEngine(s, e);
}
// Four taps, as sox's "echo 0.8 0.9 100 0.4 200 0.25 300 0.15 400 0.1" of the script.
void BM_Echo4(benchmark::State& s) {
  for (int i = 0; i < effects::kEchoSlots; ++i) g_marks[i] = -1, g_volumes[i] = 0.0;
  const double volumes[] = {0.4, 0.25, 0.15, 0.1};
  // The marks come out as 4410, 8820, 13230 and 17640, which are 100 to 400 ms at 44.1 kHz.
  for (int i = 0; i < 4; ++i) g_marks[i] = kRate / 10 * (i + 1), g_volumes[i] = volumes[i];
  effects::EchoEngine e({g_marks, g_volumes, effects::kEchoSlots});
  RunEngine(s, e);
}
void BM_Rate22050(benchmark::State& s) {
  effects::ResampleEngine e(effects::ResampleEngine::Mode::Rate, 22050);
  RunEngine(s, e);
}
void BM_Rate48000(benchmark::State& s) {
  effects::ResampleEngine e(effects::ResampleEngine::Mode::Rate, 48000);
  RunEngine(s, e);
}
void BM_SpeedDouble(benchmark::State& s) {
  // The argument is a rate, 88200, and not the factor 2.
  effects::ResampleEngine e(effects::ResampleEngine::Mode::Speed, 2 * kRate);
  RunEngine(s, e);
}

// The count is fixed at three passes, so the library does not search for one with these long runs.
#define EFFECT_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(3)
EFFECT_BENCH(BM_Volume);
EFFECT_BENCH(BM_Invert);
EFFECT_BENCH(BM_Reverse);
EFFECT_BENCH(BM_Fade);
EFFECT_BENCH(BM_Balance);
EFFECT_BENCH(BM_Duplicate);
EFFECT_BENCH(BM_Average);
EFFECT_BENCH(BM_LowPass);
EFFECT_BENCH(BM_BandPass);
EFFECT_BENCH(BM_Vibro);
EFFECT_BENCH(BM_Echo);
EFFECT_BENCH(BM_Echo4);
EFFECT_BENCH(BM_Rate22050);
EFFECT_BENCH(BM_Rate48000);
EFFECT_BENCH(BM_SpeedDouble);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
