// The waveform display on a one-hour 44.1 kHz stereo sample: building its min/max summary,
// a repaint of the whole sample in view, a repaint at one frame per pixel, and the window
// thread's time to take the sample (the display) and to open the editor on it.
// Runs on Qt's offscreen platform; the goal for each repaint is one frame (16 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "editor/summary.h"
#include "editor/win/display.h"
#include "editor/win/editor.h"
#include "ids.h"
#include "pm/pm.h"
#include "sample/sample.h"

namespace {

using namespace pm;
using namespace ids;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kFrames = 3600LL * kRate;
constexpr LONG kWidth = 1200, kHeight = 300;

// A tone with an envelope and a little noise, made once.
const sample::SampleBuffer& Hour() {
  static const sample::SampleBuffer b = [] {
    sample::SampleBuffer s;
    s.format.channels = kChannels;
    s.format.rate = kRate;
    s.format.size = 16;
    s.format.style = sample::STYLE_SIGNED;
    s.count = static_cast<std::int32_t>(kFrames * kChannels);
    s.data = sample::Values::Allocate(static_cast<std::size_t>(s.count));
    std::int16_t* v = s.data.Mutable();
    std::uint32_t noise = 1;
    for (std::int64_t f = 0; f < kFrames; ++f) {
      noise = noise * 1664525u + 1013904223u;
      double env = 0.5 + 0.5 * std::sin(static_cast<double>(f) / kRate * 0.7);
      int tone = static_cast<int>(14000 * env * std::sin(static_cast<double>(f) * 0.0627));
      v[2 * f] = static_cast<std::int16_t>(tone + static_cast<int>(noise >> 22) - 512);
      v[2 * f + 1] = static_cast<std::int16_t>(-tone / 2);
    }
    return s;
  }();
  return b;
}

MRESULT EXPENTRY OWNERPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A shown display of kWidth × kHeight with the hour in it and its summary complete.
struct Display {
  HWND frame = 0, owner = 0, view = 0;
  Display() {
    WinRegisterClass("BenchOwner", OWNERPROC, 0, 0);
    editor::win::RegisterWaveformClass(editor::win::kEditDisplayClass);
    ULONG fl = FCF_TITLEBAR;
    frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "BenchOwner", "bench", 0, 0, &owner);
    WinSetWindowPos(frame, 0, 0, 0, kWidth + 20, kHeight + 60, SWP_SIZE | SWP_SHOW);
    view = WinCreateWindow(owner, editor::win::kEditDisplayClass, "", WS_VISIBLE, 0, 0, kWidth,
                           kHeight, owner, HWND_TOP, ID_EDIT_DISPLAY);
    WinSendMsg(view, UM_DISPLAY_SAMPLE, MPFROMP(&Hour()), 0);
    editor::win::WaitForSummary(view, 60000);
  }
  ~Display() { WinDestroyWindow(frame); }
  void Repaint() {
    WinInvalidateRect(view, nullptr, FALSE);
    WinUpdateWindow(view);
  }
};

void BM_SummaryBuild(benchmark::State& state) {
  const sample::SampleBuffer& b = Hour();
  for (auto _ : state) {
    editor::Summary s(b.data, b.count, kChannels);
    s.Build();
    benchmark::DoNotOptimize(s.Overall());
  }
  state.SetBytesProcessed(state.iterations() * b.count * 2);
}
BENCHMARK(BM_SummaryBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RepaintWholeHour(benchmark::State& state) {
  Display d;
  std::int32_t zoom = static_cast<std::int32_t>(kFrames / kWidth + 1);
  WinSendMsg(d.view, UM_DISPLAY_ZOOM, zoom, 0);
  int channel = 1;
  for (auto _ : state) {
    // Another channel each time, so every column is taken from the summary again.
    channel = 3 - channel;
    WinSendMsg(d.view, UM_DISPLAY_CHANNEL, channel, 0);
    d.Repaint();
  }
}
BENCHMARK(BM_RepaintWholeHour)->Unit(benchmark::kMillisecond);

// The same view again (a mouse move, a mark): the columns are kept, only the drawing.
void BM_RepaintWholeHourAgain(benchmark::State& state) {
  Display d;
  WinSendMsg(d.view, UM_DISPLAY_ZOOM, static_cast<MPARAM>(kFrames / kWidth + 1), 0);
  d.Repaint();
  for (auto _ : state) d.Repaint();
}
BENCHMARK(BM_RepaintWholeHourAgain)->Unit(benchmark::kMillisecond);

void BM_RepaintZoomOne(benchmark::State& state) {
  Display d;
  WinSendMsg(d.view, UM_DISPLAY_ZOOM, 1, 0);
  std::int64_t middle = kFrames / 2;
  int step = 0;
  for (auto _ : state) {
    WinSendMsg(d.view, UM_DISPLAY_CENTER, static_cast<MPARAM>(middle + (++step % 2)), 0);
    d.Repaint();
  }
}
BENCHMARK(BM_RepaintZoomOne)->Unit(benchmark::kMillisecond);

// The window thread's part of showing a new hour-long block: the summary is built meanwhile.
void BM_DisplayTakesTheHour(benchmark::State& state) {
  Display d;
  sample::SampleBuffer other = Hour();
  for (auto _ : state) {
    // A block the display has not seen, so a new summary starts each time.
    state.PauseTiming();
    other.data = sample::Values::Allocate(static_cast<std::size_t>(other.count));
    state.ResumeTiming();
    WinSendMsg(d.view, UM_DISPLAY_SAMPLE, MPFROMP(&other), 0);
    d.Repaint();
    state.PauseTiming();
    editor::win::WaitForSummary(d.view, 60000);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DisplayTakesTheHour)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the editor on the hour: load the dialog, refresh it, paint it once.
void BM_OpenEditorOnTheHour(benchmark::State& state) {
  const sample::SampleBuffer& b = Hour();
  sample::Shared().Replace(b.format, b.count, sample::Comment(), b.data);
  for (auto _ : state) {
    editor::win::OpenEditor(0);
    HWND dlg = editor::win::EditorWindow();
    WinUpdateWindow(dlg);
    state.PauseTiming();
    editor::win::DestroyEditor();
    WinProcessPending(0);
    state.ResumeTiming();
  }
  sample::Shared().Clear();
}
BENCHMARK(BM_OpenEditorOnTheHour)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!WinInitialize(argc, argv)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WinTerminate();
  return 0;
}
