// Opening the tools notebook on a loaded sample (offscreen): the first open after a new
// sample (the limit page's peak is a pass over every value) and a re-open of the same one,
// with a 10-second and a one-hour 44.1 kHz stereo sample; the refresh every page hears
// when an effect or a load replaced the sample; and the window thread while an effect runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "effects/effects.h"
#include "effects/win/tools_window.h"
#include "ids.h"
#include "pm/pm.h"
#include "sample/sample.h"
#include "shell/winbase/hooks.h"

namespace {

using namespace pm;

MRESULT EXPENTRY MAINPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return msg == WM_COMMAND ? 0 : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void LoadSeconds(std::int64_t seconds) {
  const std::size_t n = static_cast<std::size_t>(seconds * 44100 * 2);
  sample::Values v = sample::Values::Allocate(n);
  std::int16_t* p = v.Mutable();
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::int16_t>((i * 7919) % 60000 - 30000);
  sample::SampleFormat f;
  f.originType = 13;
  f.style = sample::STYLE_SIGNED;
  f.channels = 2;
  f.rate = 44100;
  f.size = sample::SIZE_WORD;
  sample::Shared().Replace(f, static_cast<std::int32_t>(n), sample::Comment{}, std::move(v));
}

HWND Main() {
  static HWND client = [] {
    WinRegisterClass("Bench Main", MAINPROC, 0, 0);
    ULONG fl = FCF_TITLEBAR;
    HWND c = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Bench Main", "Main", 0, 0, &c);
    SetMainWindows(frame, c);
    effects::win::InstallToolsHooks();
    return c;
  }();
  return client;
}

// A new block before every open: the peak is measured each time.
void BM_OpenOnNewSample(benchmark::State& state) {
  HWND main = Main();
  for (auto _ : state) {
    state.PauseTiming();
    LoadSeconds(state.range(0));
    state.ResumeTiming();
    effects::win::OpenTools(main);
    WinProcessPending(0);
    state.PauseTiming();
    effects::win::CloseToolsNow();
    state.ResumeTiming();
  }
  sample::Shared().Clear();
}
BENCHMARK(BM_OpenOnNewSample)->Arg(10)->Arg(3600)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReopenSameSample(benchmark::State& state) {
  HWND main = Main();
  LoadSeconds(state.range(0));
  effects::win::OpenTools(main);
  effects::win::CloseToolsNow();
  for (auto _ : state) {
    effects::win::OpenTools(main);
    WinProcessPending(0);
    state.PauseTiming();
    effects::win::CloseToolsNow();
    state.ResumeTiming();
  }
  sample::Shared().Clear();
}
BENCHMARK(BM_ReopenSameSample)->Arg(10)->Arg(3600)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshAfterANewSample(benchmark::State& state) {
  HWND main = Main();
  effects::win::OpenTools(main);
  for (auto _ : state) {
    state.PauseTiming();
    LoadSeconds(state.range(0));
    state.ResumeTiming();
    effects::win::RefreshTools(0);
    WinProcessPending(0);
  }
  effects::win::CloseToolsNow();
  sample::Shared().Clear();
}
BENCHMARK(BM_RefreshAfterANewSample)->Arg(10)->Arg(3600)->Unit(benchmark::kMillisecond)->Iterations(5);

// While a volume change runs on a one-hour sample, the window thread repaints the notebook
// over and over: the counters give the longest and the average repaint-and-dispatch turn.
void BM_WindowThreadWhileAnEffectRuns(benchmark::State& state) {
  HWND main = Main();
  LoadSeconds(3600);
  effects::win::OpenTools(main);
  HWND tools = effects::win::ToolsWindow();
  double longest = 0, total = 0;
  long turns = 0;
  for (auto _ : state) {
    static double m = 0.5;
    WinSendMsg(tools, WM_COMMAND, ids::CMD_APPLY_VOLUME, MPFROMP(&m));
    while (effects::Job().busy) {
      auto t0 = std::chrono::steady_clock::now();
      WinInvalidateRect(tools, nullptr, TRUE);
      WinUpdateWindow(tools);
      WinProcessPending(1);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      // The turn that handled the completion also refreshed every view of the new sample.
      if (!effects::Job().busy) {
        state.counters["completion_turn_ms"] = ms;
        break;
      }
      longest = std::max(longest, ms);
      total += ms;
      ++turns;
    }
  }
  state.counters["longest_turn_ms"] = longest;
  state.counters["average_turn_ms"] = turns ? total / turns : 0;
  state.counters["turns"] = static_cast<double>(turns);
  effects::win::CloseToolsNow();
  sample::Shared().Clear();
}
BENCHMARK(BM_WindowThreadWhileAnEffectRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  WinInitialize(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WinTerminate();
  return 0;
}
