#include "shell/batch_run.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "effects/effects.h"
#include "effects/selection.h"
#include "formats/loadsave.h"
#include "os/signals.h"
#include "os/thread.h"
#include "pm/api.h"
#include "rexx/batch.h"
#include "rexx/host.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/cmdline.h"
#include "shell/lifecycle.h"
#include "shell/runstate.h"

namespace shell {
namespace {

enum class Windows { None, Wanted, Up, Failed };

struct Run {
  std::mutex m;
  std::condition_variable cv;
  Windows windows = Windows::None;
  bool done = false;  // the command line and its script have ended
  ProgramOptions opt;
  BatchWindowsRequest request;
  os::Thread commandLine;
  pthread_t mainThread{};
};

Run* g_run = nullptr;
std::atomic<bool> g_terminate{false};

// On the signal thread: the run ends as closing the program does, the script halted.
void OnTerminate(int) {
  g_terminate = true;
  rexx::TheHost().Interrupt();
  if (pm::HWND f = pm::MainFrame()) pm::WinPostMsg(f, pm::WM_CLOSE, 0, 0);
}

// On a worker: asks the main thread for the windows and waits until they are up or failed.
bool BringUp() {
  Run* r = g_run;
  if (!r) return true;
  std::unique_lock<std::mutex> l(r->m);
  if (pthread_equal(pthread_self(), r->mainThread)) return r->windows == Windows::Up;
  if (r->windows == Windows::None) {
    r->windows = Windows::Wanted;
    r->cv.notify_all();
  }
  r->cv.wait(l, [r] { return r->windows == Windows::Up || r->windows == Windows::Failed; });
  return r->windows == Windows::Up;
}

void Ready(bool up) {
  Run* r = g_run;
  std::lock_guard<std::mutex> l(r->m);
  r->windows = up ? Windows::Up : Windows::Failed;
  r->cv.notify_all();
}

void StopCommandLine() {
  rexx::TheHost().RequestStop();
  g_run->commandLine.RequestStop();
}

void EndCommandLine() {
  StopCommandLine();
  if (g_run->commandLine.Joinable()) g_run->commandLine.Join();
}

// What the command-line thread does in a batch run, and what the main window does with
// what it posts: the files load in order, the first script starts and ends the list.
void CommandLine(Run& r) {
  settings::Settings& s = settings::Global();
  bool scriptStarted = false;
  for (const std::string& arg : r.opt.arguments) {
    if (os::StopRequested()) break;
    const CommandLineFile f = SplitArgument(arg);
    formats::FileRequest req;
    if (f.IsScript()) {
      // The loader hands a script file to the interpreter; one it cannot open has had its
      // box, and the run has failed.
      if (formats::StartLoad({.dir = f.dir, .name = f.name}, req) !=
          formats::StartResult::Started) {
        CountFailedLoad();
      } else {
        scriptStarted = true;
        if (s.TestFlag(settings::SF_PLAY_ON_LOAD) && MmpmAvailable() &&
            s.TestFlag(settings::SF_MMPM) && pm::EnsureWindows() && r.request.scriptLoaded)
          r.request.scriptLoaded();
      }
      break;
    }
    if (LoadArgument(f, req)) {
      // The refresh after a load: the whole new sample is selected.
      effects::SetSelection({0, static_cast<std::int32_t>(sample::Shared().Current().Frames()), 0});
      if (s.TestFlag(settings::SF_PLAY_ON_LOAD | settings::SF_PLAY_CMDLINE) && pm::EnsureWindows() &&
          r.request.playAndWait)
        r.request.playAndWait();
    }
  }
  if (scriptStarted && rexx::FinishBatchScript() != 0) CountFailedLoad();
  std::lock_guard<std::mutex> l(r.m);
  r.done = true;
  r.cv.notify_all();
  if (r.windows == Windows::Up) pm::WinPostMsg(pm::MainFrame(), pm::WM_QUIT, 0, 0);
}

// Runs the windows on this (the main) thread until the run ends; false when they did not
// come up, and the run goes on without them.
bool ShowWindows(Run& r, const BatchWindows& windows, int argc, char** argv) {
  r.request.argc = argc;
  r.request.argv = argv;
  r.request.ready = Ready;
  r.request.endCommandLine = EndCommandLine;
  r.request.clipboard.clear();
  rexx::BatchWindowSystem().Clipboard().Read(r.request.clipboard);
  if (windows) windows(r.request);
  {
    std::lock_guard<std::mutex> l(r.m);
    if (r.windows == Windows::Up) return true;
    r.windows = Windows::Failed;
    r.cv.notify_all();
  }
  // Whatever the window code registered is gone with it.
  pm::SetWindowSystem(&rexx::BatchWindowSystem());
  std::fputs("varnek: the windows this run needs cannot be shown\n", stderr);
  CountFailedLoad();
  return false;
}

// The exit handler of a run that never showed its windows: the script and an effect it
// left are what can still hold the sample.
void EndWithoutWindows() {
  rexx::TheHost().Release();
  effects::EndEffect(effects::Job());
  ReleaseSample(0);
  EndAudio();
}

}  // namespace

int RunBatch(const ProgramOptions& opt, int argc, char** argv, BatchWindows windows) {
  Run r;
  r.opt = opt;
  r.mainThread = pthread_self();
  g_run = &r;
  pm::SetWindowSystem(&rexx::BatchWindowSystem());
  // The audio library is bound when the run first asks for it (a play, a recording, a
  // question about audio support).
  StartCore(opt, AudioBinding::WhenAsked);
  rexx::InstallBatchScriptRunner();
  pm::SetWindowBringUp(BringUp);

  // SIGTERM, SIGHUP (the terminal went away) and SIGINT outside a script end the run as
  // closing the program does: the script is halted, a save in progress drops its file.
  g_terminate = false;
  os::SetStopSignalAction(OnTerminate);

  r.commandLine.Start([&r] { CommandLine(r); });
  bool windowsRan = false;
  {
    std::unique_lock<std::mutex> l(r.m);
    bool stopAsked = false;
    for (;;) {
      if (r.windows == Windows::Wanted) {
        l.unlock();
        windowsRan = ShowWindows(r, windows, argc, argv);
        l.lock();
        if (windowsRan) break;
        continue;
      }
      if (r.done) break;
      if (g_terminate && !stopAsked) {
        stopAsked = true;
        l.unlock();
        StopCommandLine();
        l.lock();
        continue;
      }
      // A signal cannot wake the wait; the command line and the bring-up can.
      r.cv.wait_for(l, std::chrono::milliseconds(50));
    }
  }
  // With windows, their exit handler has joined the command line and cleaned up.
  if (!windowsRan) {
    if (r.commandLine.Joinable()) r.commandLine.Join();
    EndWithoutWindows();
  }
  pm::SetWindowBringUp(nullptr);
  g_run = nullptr;
  if (g_terminate && !rexx::TheHost().Interrupted())
    std::fputs("varnek: Program interrupted\n", stderr);
  return FailedLoads() > 0 || g_terminate ? 1 : 0;
}

}  // namespace shell
