// The audio device over real ALSA, without a sound card: HOME points at a configuration
// whose `default` PCM is the file plugin over `null` (the played bytes go to /dev/null), the
// way the tests run it.
//  - PlayToFirstPeriod: from Acquire + Play from start to the first period written (ms).
//  - DeviceThreadCpu: CPU time of the device thread while it plays 44.1 kHz stereo in real
//    time, as a percentage of one core (counter cpu_percent).
//  - Prepare of a one-hour 44.1 kHz stereo sample (it copies nothing: the device converts
//    period by period) beside a memcpy of the same bytes into a fresh tracked block, what a
//    copy up front would cost.
//  - PlayOneHour: Prepare + open + Acquire + Play of a one-hour stereo sample to the first
//    period written (ms), and the memory while it plays as a multiple of the sample
//    (counters tracked_x: tracked bytes; rss_x: the process's resident size).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "audio/device.h"
#include "process/process.h"
#include "sample/sample.h"

namespace {

using Clock = std::chrono::steady_clock;

// The configuration, once per process, before libasound reads any.
struct Home {
  std::string dir;
  Home() {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp ? tmp : "/tmp") + "/varnek-bench-audio-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/.asoundrc") << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n"
                                         "  file \"/dev/null\"\n  format \"raw\"\n}\n";
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~Home() { std::filesystem::remove_all(dir); }
};
Home& TheHome() {
  static Home h;
  return h;
}

sample::SampleBuffer Stereo(std::int32_t frames) {
  sample::SampleBuffer b;
  b.format.channels = 2;
  b.format.size = 16;
  b.format.style = sample::STYLE_SIGNED;
  b.format.rate = 44100;
  b.count = frames * 2;
  b.data = sample::Values::Allocate(static_cast<std::size_t>(b.count));
  std::int16_t* p = b.data.Mutable();
  for (std::int32_t i = 0; i < b.count; ++i) p[i] = static_cast<std::int16_t>(i * 613);
  return b;
}

template <class F>
bool Until(F cond) {
  auto end = Clock::now() + std::chrono::seconds(10);
  while (!cond())
    if (Clock::now() > end) return false;
  return true;
}

void BM_PlayToFirstPeriod(benchmark::State& state) {
  TheHome();
  audio::AudioDevice dev;
  if (dev.Bind() != 0) return state.SkipWithError("no libasound");
  auto s = Stereo(44100);
  dev.Prepare(s, 0, s.Frames(), 0, false);
  if (dev.OpenForPlayback(1, "", false) != 0) return state.SkipWithError("no default PCM");
  for (auto _ : state) {
    auto t0 = Clock::now();
    dev.Acquire(false);
    dev.PlayFromStart(1, 100);
    if (!Until([&] { return dev.Position() > 0; })) return state.SkipWithError("nothing played");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    dev.Close();  // the next Acquire opens the PCM anew
    dev.OpenForPlayback(1, "", false);
  }
}
BENCHMARK(BM_PlayToFirstPeriod)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DeviceThreadCpu(benchmark::State& state) {
  TheHome();
  const int volume = static_cast<int>(state.range(0));
  audio::AudioDevice dev;
  if (dev.Bind() != 0) return state.SkipWithError("no libasound");
  auto s = Stereo(44100 * 3);  // three seconds
  dev.Prepare(s, 0, s.Frames(), 0, false);
  dev.OpenForPlayback(1, "", false);
  double percent = 0;
  for (auto _ : state) {
    dev.Acquire(false);
    std::int64_t cpu0 = dev.ThreadCpuNanoseconds();
    auto t0 = Clock::now();
    dev.PlayFromStart(1, volume);
    Until([&] { return dev.Position() > 0; });
    while (dev.Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double wall = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    percent = 100.0 * static_cast<double>(dev.ThreadCpuNanoseconds() - cpu0) / wall;
    dev.Close();
    dev.OpenForPlayback(1, "", false);
  }
  state.counters["cpu_percent"] = percent;
  state.SetLabel(volume == 100 ? "volume 100 (copy)" : "volume 80 (scaled)");
}
BENCHMARK(BM_DeviceThreadCpu)->Arg(100)->Arg(80)->Iterations(1)->Unit(benchmark::kSecond);

constexpr std::int32_t kHourFrames = 44100 * 3600;

long ResidentBytes() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void BM_PlayOneHour(benchmark::State& state) {
  TheHome();
  audio::AudioDevice dev;
  if (dev.Bind() != 0) return state.SkipWithError("no libasound");
  auto s = Stereo(kHourFrames);
  const double sampleBytes = static_cast<double>(s.count) * 2;
  double tracked = 0, rss = 0;
  for (auto _ : state) {
    const long rss0 = ResidentBytes();
    auto t0 = Clock::now();
    if (dev.Prepare(s, 0, s.Frames(), 0, false) != 0) return state.SkipWithError("prepare");
    if (dev.OpenForPlayback(1, "", false) != 0) return state.SkipWithError("no default PCM");
    dev.Acquire(false);
    dev.PlayFromStart(1, 100);
    if (!Until([&] { return dev.Position() > 0; })) return state.SkipWithError("nothing played");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tracked = static_cast<double>(process::Memory().OutstandingBytes()) / sampleBytes;
    // The sample was resident before the play began (it was just filled).
    rss = static_cast<double>(ResidentBytes()) / static_cast<double>(rss0);
    dev.Close();
    dev.FreeBuffer();
  }
  state.counters["tracked_x"] = tracked;
  state.counters["rss_x"] = rss;
}
BENCHMARK(BM_PlayOneHour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Prepare's variants: all channels 16 bit, one channel, 16 as 8.
void BM_PrepareOneHour(benchmark::State& state) {
  const int channel = static_cast<int>(state.range(0));
  const bool as8 = state.range(1) != 0;
  auto s = Stereo(kHourFrames);
  audio::AudioDevice dev;
  for (auto _ : state) {
    if (dev.Prepare(s, 0, kHourFrames, channel, as8) != 0) return state.SkipWithError("no memory");
  }
  std::size_t bytes = dev.Header().lengthBytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel(std::string(channel ? "one channel" : "stereo") + (as8 ? ", 16 as 8" : ", 16 bit"));
}
BENCHMARK(BM_PrepareOneHour)->Args({0, 0})->Args({2, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: a fresh tracked block of the stereo buffer's size filled by memcpy.
void BM_MemcpyOneHour(benchmark::State& state) {
  auto s = Stereo(kHourFrames);
  const std::size_t bytes = static_cast<std::size_t>(s.count) * 2;
  const std::int16_t* src = s.data;
  for (auto _ : state) {
    void* p = process::Memory().Allocate(bytes);
    if (!p) return state.SkipWithError("no memory");
    std::memcpy(p, src, bytes);
    benchmark::DoNotOptimize(p);
    process::Memory().Free(p, bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOneHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
