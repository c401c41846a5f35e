#include "shell/win/startup.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "formats/loadsave.h"
#include "os/thread.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "effects/effects.h"
#include "shell/cmdline.h"
#include "shell/lifecycle.h"
#include "shell/winbase/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/mainplace.h"
#include "shell/winbase/placement.h"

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
      WinPostMsg(L.frame, UM_REFRESH, static_cast<MPARAM>(ids::Refresh::Reset),
                 static_cast<MPARAM>(ids::AutoPlay::Yes));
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

// The place start-up aims at, kept until the window manager has framed the window: the
// overheads measured before that are not the frame's, and a place set on them moves and
// shrinks the window from start to start.
struct MainPlaceTarget {
  LONG x = 0, y = 0, cx = 0;
  bool ranBefore = false;
  int ticksLeft = 0;
};
MainPlaceTarget g_place;
constexpr ULONG kPlaceTickMs = 20;
constexpr int kPlaceTicks = 250;  // five seconds for a window manager to frame the window

FrameOverheads MeasureOverheadsOf(HWND frame, HWND client) {
  FrameOverheads o;
  SWP f, c;
  WinQueryWindowPos(frame, &f);
  WinQueryWindowPos(client, &c);
  o.H = f.cx - c.cx;
  o.T = f.cy - c.cy;  // title bar and menu strip; the rest of the border counts in V
  o.V = 0;
  o.F = QueryMainWindow().F;
  return o;
}

// Sizes the frame on overheads measured now and keeps it whole on the desktop.
void FinishMainPlacement(HWND frame, HWND client) {
  FrameOverheads o = MeasureOverheadsOf(frame, client);
  FrameRect r = MainFrameFor(g_place.x, g_place.y, g_place.cx, g_place.ranBefore, o);
  WinSetWindowPos(frame, 0, r.x, r.y, r.cx, r.cy, SWP_MOVE | SWP_SIZE);
  SetFrameOverheads(o.H, o.T, o.V);
  RECTL desk;
  SWP f;
  if (WinQueryDesktopRect(&desk) && WinQueryWindowPos(frame, &f)) {
    FittedFrame fit = FitOnDesktop({f.x, f.y, f.cx, f.cy}, desk);
    if (fit.reset)
      settings::Global().Update([](settings::Values& v) { v.placements[settings::PL_MAIN] = settings::WindowPlacement{}; });
    if (fit.rect.x != f.x || fit.rect.y != f.y) WinSetWindowPos(frame, 0, fit.rect.x, fit.rect.y, 0, 0, SWP_MOVE);
  }
}

void PlaceMainFrame(HWND frame, HWND client) {
  const settings::Values values = settings::Global().Snapshot();
  const settings::WindowPlacement& wp = values.placements[settings::PL_MAIN];
  g_place = MainPlaceTarget{wp.x, wp.y, wp.cx, values.currentVersion != 0, 0};
  ULONG show = IsHeadless() ? 0 : SWP_SHOW;
  // Shown a little taller first, then sized on the overheads it shows with.
  FrameRect first = MainFrameFor(wp.x, wp.y, wp.cx, g_place.ranBefore, MeasureOverheadsOf(frame, client));
  WinSetWindowPos(frame, 0, first.x, first.y, first.cx, first.cy + 25, SWP_MOVE | SWP_SIZE | show);
  WinProcessPending(0);
  const bool framed = show && WinWaitForFrame(frame, 300);
  FinishMainPlacement(frame, client);
  // A window manager that frames the window later gets the place again once it has.
  if (show && !framed) {
    g_place.ticksLeft = kPlaceTicks;
    WinStartTimer(client, kPlaceTimer, kPlaceTickMs);
  }
}

}  // namespace

bool SettleMainPlacement() {
  HWND frame = MainFrame(), client = MainClient();
  if (!frame || !client || g_place.ticksLeft <= 0) return true;
  --g_place.ticksLeft;
  if (!WinWaitForFrame(frame, 0)) return g_place.ticksLeft <= 0;
  g_place.ticksLeft = 0;
  FinishMainPlacement(frame, client);
  return true;
}

namespace {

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
  g_batch = false;
  g_exited = false;
  SetGreetingState(0);
  InstallWindowHooks();

  StartCore(opt, AudioBinding::Now);
  WinRegisterClass(kMainClass, CLIENTWNDPROC, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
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
  ReleaseSample(MainFrame());
  HWND frame = MainFrame();
  if (HWND client = MainClient()) WinDestroyWindow(client);
  if (frame) WinDestroyWindow(frame);
  EndAudio();
}

int RunProgram(const ProgramOptions& opt) {
  StartUp(opt);
  WinRunMessageLoop();
  ExitHandler();
  return 0;
}

}  // namespace shell
