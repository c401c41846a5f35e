#include "shell/win/startup.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "audio/device.h"
#include "formats/loadsave.h"
#include "os/thread.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "process/process.h"
#include "rexx/mmpm.h"
#include "effects/effects.h"
#include "shell/cmdline.h"
#include "shell/win/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/win/placement.h"

namespace shell {

using namespace pm;
using namespace ids;

namespace {

// The record the command-line thread works from; it lives as long as the program, so the
// texts posted with UM_LOAD_ARGUMENT stay valid.
struct CommandLineLoader {
  std::vector<std::string> arguments;
  HWND frame = 0;
  char directory[260] = {};
  char fileName[260] = {};
  std::unique_ptr<formats::FileRequest> context;
  os::Thread thread;
  bool scriptStarted = false;
};

CommandLineLoader g_loader;
bool g_started = false;
bool g_exited = false;
bool g_batch = false;
void (*g_endCommandLine)() = nullptr;

void CopyText(char* dst, const std::string& src, std::size_t max) {
  std::size_t n = std::min(src.size(), max);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

void CommandLineThread() {
  CommandLineLoader& L = g_loader;
  L.context = std::make_unique<formats::FileRequest>();
  L.scriptStarted = false;
  settings::Settings& s = settings::Global();
  for (const std::string& arg : L.arguments) {
    if (os::StopRequested()) break;
    const CommandLineFile f = SplitArgument(arg);
    CopyText(L.directory, f.dir, 259);
    CopyText(L.fileName, f.name, 259);
    L.context = std::make_unique<formats::FileRequest>();
    if (f.IsScript()) {
      WinPostMsg(L.frame, UM_SHOW_FRAME, 1, 0);
      WinPostMsg(L.frame, UM_LOAD_ARGUMENT, MPFROMP(L.directory), MPFROMP(L.fileName));
      L.scriptStarted = true;
      break;
    }
    if (LoadArgument(f, *L.context)) {
      WinPostMsg(L.frame, UM_REFRESH, 1, 1);
      if (s.TestFlag(settings::SF_PLAY_ON_LOAD | settings::SF_PLAY_CMDLINE) && Hooks().playAndWait)
        Hooks().playAndWait();
    }
  }
  L.context.reset();
  if (s.TestFlag(settings::SF_EXIT_AFTER_CMDLINE) && !L.scriptStarted &&
      s.TestFlag(settings::SF_PLAY_ON_LOAD | settings::SF_PLAY_CMDLINE)) {
    WinPostMsg(L.frame, WM_QUIT, 0, 0);
  } else {
    WinPostMsg(L.frame, UM_SHOW_FRAME, 1, 0);
  }
}

void PlaceMainFrame(HWND frame, HWND client) {
  settings::Settings& s = settings::Global();
  const settings::Values values = s.Snapshot();
  const settings::WindowPlacement& wp = values.placements[settings::PL_MAIN];
  LONG F = QueryMainWindow().F;
  LONG H = 0, T = 0, V = 0;
  auto measure = [&] {
    SWP f, c;
    WinQueryWindowPos(frame, &f);
    WinQueryWindowPos(client, &c);
    H = f.cx - c.cx;
    T = f.cy - c.cy;  // title bar and menu strip; the rest of the border counts in V
    V = 0;
  };
  measure();
  ULONG show = IsHeadless() ? 0 : SWP_SHOW;
  if (wp.cx != 0 && values.currentVersion != 0) {
    LONG d = wp.cx / 5 - 2;
    WinSetWindowPos(frame, 0, wp.x, wp.y, wp.cx, d + F + T + V + 29, SWP_MOVE | SWP_SIZE | show);
    WinProcessPending(0);
    if (show) WinWaitForFrame(frame, 300);
    measure();
    WinSetWindowPos(frame, 0, wp.x, wp.y, wp.cx, d + 4 + F + T + V, SWP_MOVE | SWP_SIZE);
  } else {
    WinSetWindowPos(frame, 0, wp.x, wp.y, H + 330, F + T + V + 93, SWP_MOVE | SWP_SIZE | show);
    WinProcessPending(0);
    if (show) WinWaitForFrame(frame, 300);
    measure();
    WinSetWindowPos(frame, 0, wp.x, wp.y, H + 330, F + T + V + 68, SWP_MOVE | SWP_SIZE);
  }
  SetFrameOverheads(H, T, V);
  RECTL desk;
  SWP f;
  if (WinQueryDesktopRect(&desk) && WinQueryWindowPos(frame, &f)) {
    if (f.x > desk.xRight || f.x + f.cx < desk.xLeft || f.y < desk.yBottom || f.y + f.cy > desk.yTop) {
      s.Update([](settings::Values& v) { v.placements[settings::PL_MAIN] = settings::WindowPlacement{}; });
      WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MOVE | show);
    }
  }
  // A frame that would still stick out (a smaller screen than last time) comes up whole.
  KeepOnScreen(frame);
}

void AtExit() {
  if (g_started && !g_exited && WinIsWindowThread()) ExitHandler();
}

}  // namespace

bool CommandLineRunning() { return g_loader.thread.Running(); }

namespace {

// The hidden or shown main window, placed, with its help and its timer; 0 when it could not
// be made.
HWND OpenMainWindow(bool batch) {
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_TASKLIST | FCF_ICON;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, batch ? 0 : WS_VISIBLE, &flags, kMainClass, "",
                                  0, PTR_PROGRAM, &client);
  g_started = true;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(AtExit);
  }
  if (!frame) return 0;
  InstallFrameHook(frame);
  PlaceMainFrame(frame, client);
  if (Hooks().createHelp) Hooks().createHelp(frame);
  WinSetWindowText(frame, kProgramTitle);
  if (!WinStartTimer(client, kMainTimer, 1000)) {
    WinMessageBox(frame,
                  "Unable to allocate a timer.  The PASTE button for the editor will be enabled "
                  "even when no data is available.",
                  kProgramTitle, MB_OK | MB_WARNING | MB_MOVEABLE);
  }
  return frame;
}

}  // namespace

bool StartUp(const ProgramOptions& opt) {
  settings::Settings& s = settings::Global();
  g_batch = false;
  g_exited = false;
  SetGreetingState(0);
  InstallWindowHooks();

  // The audio library is bound at run time; without it there is no audio, and no message.
  SetMmpmAvailable(audio::Device().Bind() == 0);
  rexx::SetMmpmLoadedQuery([] { return MmpmAvailable(); });

  WinRegisterClass(kMainClass, CLIENTWNDPROC, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
  s.Load(opt.programPath, MmpmAvailable());
  if (!MmpmAvailable()) s.SetFlag(settings::SF_MMPM, 0);
  if (!opt.arguments.empty()) SetGreetingState(1);

  HWND frame = OpenMainWindow(false);
  if (!frame) return false;
  if (!opt.arguments.empty()) {
    WinShowWindow(frame, FALSE);
    g_loader.arguments = opt.arguments;
    g_loader.frame = frame;
    if (g_loader.thread.Joinable()) g_loader.thread.Join();
    g_loader.thread.Start(CommandLineThread);
  }
  return true;
}

void RunBatchWindows(BatchWindowsRequest& req) {
  // What a batch run shows nothing on: Qt's minimal platform needs no display and loads no
  // fonts.
  setenv("QT_QPA_PLATFORM", "minimal", 1);
  SetHeadless(true);
  // The run's own stop-signal action closes these windows too.
  if (!WinInitialize(req.argc, req.argv)) return;
  g_batch = true;
  g_exited = false;
  SetGreetingState(1);
  InstallWindowHooks();
  // The run has bound the audio library and read the settings (a script may have changed
  // them since): neither again.
  WinRegisterClass(kMainClass, CLIENTWNDPROC, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
  HWND frame = OpenMainWindow(true);
  if (!frame) {
    WinTerminate();
    return;
  }
  WinShowWindow(frame, FALSE);
  if (!req.clipboard.empty()) WinPutSoundOnClipboard(req.clipboard);
  g_endCommandLine = req.endCommandLine;
  req.playAndWait = [] {
    if (Hooks().playAndWait) Hooks().playAndWait();
  };
  req.scriptLoaded = [] { WinPostMsg(MainFrame(), WM_COMMAND, CMD_LOAD_DONE, formats::ORIGIN_REXX); };
  req.ready(true);
  WinRunMessageLoop();
  ExitHandler();
  g_endCommandLine = nullptr;
  WinTerminate();
}

void ExitHandler() {
  if (g_exited) return;
  g_exited = true;
  WindowHooks& h = Hooks();
  // Workers waiting for a box or a send must not wait for the window thread any more.
  WinBeginShutdown();
  // A batch run that brought its windows up late runs its command line itself.
  if (g_endCommandLine) g_endCommandLine();
  if (g_loader.thread.Joinable()) {
    g_loader.thread.RequestStop();
    g_loader.thread.Join();
    g_loader.context.reset();
  }
  formats::EndRequest(MainLoadRequest());
  formats::EndRequest(MainSaveRequest());
  if (h.destroyRexxOutput) h.destroyRexxOutput();
  if (h.destroyFileDialog) {
    h.destroyFileDialog(FILE_DIALOG_SAVE);
    h.destroyFileDialog(FILE_DIALOG_OPEN);
  }
  if (h.destroyProperties) h.destroyProperties();
  // The editor holds the sample's data: gone before the memory is counted.
  if (h.destroyEditor) h.destroyEditor();
  if (h.closeTools) h.closeTools();
  effects::EndEffect(effects::Job());  // a job left by the tools window: stopped and joined
  if (h.closeAudio) h.closeAudio();
  if (h.destroyAbout) h.destroyAbout();
  // A headless run leaves the user's configuration as it found it.
  if (!g_batch) settings::Global().Save();
  if (h.destroyHelp) h.destroyHelp();
  sample::Shared().Clear();
  std::string report = process::Memory().Report();
  if (!report.empty()) {
    if (report.size() > 259) report.resize(259);
    WinMessageBox(MainFrame(), report, "Memory Error", MB_OK | MB_ERROR | MB_SYSTEMMODAL);
  }
  HWND frame = MainFrame();
  if (HWND client = MainClient()) WinDestroyWindow(client);
  if (frame) WinDestroyWindow(frame);
  if (MmpmAvailable()) {
    audio::Device().FreeBuffer();
    audio::Device().Unbind();
  }
}

int RunProgram(const ProgramOptions& opt) {
  StartUp(opt);
  WinRunMessageLoop();
  ExitHandler();
  return 0;
}

}  // namespace shell
