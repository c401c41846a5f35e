// Interrupts around real scripts in the output window: SIGINT at any moment, as a terminal
// sends it to the process, must halt the script or reach the program's own action, never
// crash the process. The stop signals are blocked in every thread (main blocks them) and
// taken by the signal thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "common/scripted_ws.h"
#include "formats/loadsave.h"
#include "os/signals.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "rexx/host.h"
#include "rexx/win/output_window.h"
#include "settings/settings.h"
#include "shell/winbase/hooks.h"

using namespace pm;
using rexx::win::OutputFrame;

namespace {

std::atomic<int> g_caught{0};
std::atomic<int> g_terms{0};  // SIGTERM and SIGHUP that reached the program
void Caught(int sig) {
  if (sig == SIGINT) ++g_caught;
  else ++g_terms;
}

bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    WinProcessPending(5);
  }
  return true;
}

void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) WinProcessPending(2);
}

void Interrupt(int sig = SIGINT) { kill(getpid(), sig); }

// True while any thread (or the process) still has a SIGINT waiting to be taken.
bool InterruptPending() {
  const unsigned long long bit = 1ull << (SIGINT - 1);
  DIR* d = opendir("/proc/self/task");
  if (!d) return false;
  bool pending = false;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
      if (std::stoull(line.substr(7), nullptr, 16) & bit) pending = true;
    }
  }
  closedir(d);
  return pending;
}

// Sent and taken by the signal thread before this returns (from a thread of our own when
// asked); the action it led to may still be running.
void InterruptAndWait(bool onWorker = false) {
  if (onWorker) std::thread([] { Interrupt(); }).join();
  else Interrupt();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (InterruptPending() && std::chrono::steady_clock::now() < end) WinProcessPending(1);
  WinProcessPending(5);
}

// As many interrupts as the process has threads, one after another.
int InterruptOncePerThread() {
  DIR* d = opendir("/proc/self/task");
  if (!d) return 0;
  int threads = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++threads;
  closedir(d);
  for (int i = 0; i < threads; ++i) InterruptAndWait();
  return threads;
}

bool HasLine(const std::string& text) {
  for (auto& l : rexx::win::HistoryLines())
    if (l.text == text) return true;
  return false;
}

// Windows of the script starter class, found through the toolkit's widgets.
int StarterWindows() {
  int n = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    qt::Win* win = qt::Find(qt::HandleOf(w));
    if (win && win->cls == "REXX starter" && WinIsWindow(win->hwnd)) ++n;
  }
  return n;
}

// Opens the file through the loader on a worker, which hands it to the script runner; the
// worker waits on a send to this thread, so this thread pumps meanwhile.
void OpenCmdFromWorker(const testing_support::TempDir& dir, const std::string& path) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    formats::FileRequest req;
    formats::StartLoad({.dir = dir.path() + "/",
                        .name = path.substr(dir.path().size() + 1),
                        .origin = formats::ORIGIN_CMDLINE},
                       req);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 10);
  t.join();
}

HWND FirstStarterWindow() {
  for (QWidget* w : QApplication::allWidgets()) {
    qt::Win* win = qt::Find(qt::HandleOf(w));
    if (win && win->cls == "REXX starter" && WinIsWindow(win->hwnd)) return win->hwnd;
  }
  return 0;
}

class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Global().Reset();
    settings::Global().status = settings::kDefaultStatus;
    // The program's own action, which must see every interrupt while no script runs.
    os::SetStopSignalAction(Caught);
    g_caught = 0;
    g_terms = 0;
  }
  void TearDown() override {
    rexx::win::StopScripts();
    PumpUntil([] { return OutputFrame() == 0; }, 5);
    // Without the action a late one would end the run.
    Settle();
  }
  std::string Write(const std::string& name, const std::string& body) {
    std::string path = dir.File(name);
    testing_support::WriteFileBytes(path, body.data(), body.size());
    return path;
  }
  bool Start(const std::string& body) { return rexx::win::StartScriptWindow(Write("s.cmd", body)); }
  // A .cmd opened from a worker thread, as the command line and the file dialogs do.
  void OpenFromWorker(const std::string& body) { OpenCmdFromWorker(dir, Write("w.cmd", body)); }
  static bool Ended() { return !rexx::TheHost().Running(); }
  // With no script nothing sends more interrupts, but ones already sent to busy threads may
  // still wait, and would halt the next script.
  static void Settle() {
    ASSERT_FALSE(rexx::TheHost().Running());
    EXPECT_TRUE(PumpUntil([] { return !InterruptPending(); }, 20));
    Pump(20);
    EXPECT_FALSE(InterruptPending());
  }
  // No script: an interrupt reaches the program's action.
  void ExpectProgramHandler() {
    ASSERT_FALSE(rexx::TheHost().Running());
    int before = g_caught;
    Interrupt();
    EXPECT_TRUE(PumpUntil([&] { return g_caught == before + 1; }, 20));
  }
  testing_support::TempDir dir;
};

}  // namespace

TEST_F(Interrupts, AfterAScriptEndedOrWasStoppedTheNextOneIsHaltedFromAnyThread) {
  struct Row {
    const char* first;   // the first script: runs to its end, or is stopped
    bool viaRunner;      // opened from a worker through the window script runner
    const char* order;   // interrupts for the second script: m = one, a = one per thread
  } rows[] = {
      {"say 'done'\n", true, "m"},
      {"do forever; end\n", true, "a"},
      {"say 'done'\n", false, "am"},
      {"do forever; end\n", false, "ma"},
      {"do forever; x = 1; end\n", true, "mma"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.first) + r.order);
    if (r.viaRunner) {
      rexx::win::InstallWindowScriptRunner();
      OpenFromWorker(r.first);
    } else {
      ASSERT_TRUE(Start(r.first));
    }
    if (std::strstr(r.first, "forever")) {
      Pump(100);
      ASSERT_TRUE(rexx::TheHost().Running());
    } else {
      ASSERT_TRUE(PumpUntil(Ended));
    }
    rexx::win::StopScripts();
    ASSERT_TRUE(PumpUntil([] { return OutputFrame() == 0; }));
    ExpectProgramHandler();

    ASSERT_TRUE(Start("do forever; end\n"));
    Pump(100);
    for (const char* o = r.order; *o; ++o) {
      if (*o == 'm') {
        // While the script runs, the interrupt is the script's, not the program's.
        int before = g_caught;
        InterruptAndWait();
        if (o == r.order) {
          EXPECT_EQ(g_caught, before);
        }
      }
      if (*o == 'a') InterruptOncePerThread();
      Pump(20);
    }
    EXPECT_TRUE(PumpUntil(Ended, 10));
    rexx::win::StopScripts();
    ASSERT_TRUE(PumpUntil([] { return OutputFrame() == 0; }));
    ExpectProgramHandler();
    Settle();
  }
}

TEST_F(Interrupts, AScriptThatTrapsTheHaltIsHaltedByTheNextInterrupt) {
  // Each interrupt is taken while the script surely runs: none may reach the program's
  // action.
  struct Row {
    bool firstOnWorker, nextOnWorker;
  } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.firstOnWorker) + std::to_string(r.nextOnWorker));
    const std::string n = std::to_string(&r - rows);
    const std::string ready = "ready " + n, trapped = "trapped " + n;
    ASSERT_TRUE(Start("signal on halt\nsay '" + ready + "'\ndo forever; end\nhalt: say '" +
                      trapped + "'\ndo forever; end\n"));
    // The trap is set only once the interpreter has read and begun the script.
    ASSERT_TRUE(PumpUntil([&] { return HasLine(ready); }, 10));
    InterruptAndWait(r.firstOnWorker);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(trapped); }, 10));
    Pump(50);
    ASSERT_TRUE(rexx::TheHost().Running());
    InterruptAndWait(r.nextOnWorker);
    EXPECT_TRUE(PumpUntil(Ended, 10));
    EXPECT_EQ(g_caught, 0);
    rexx::win::StopScripts();
    ASSERT_TRUE(PumpUntil([] { return OutputFrame() == 0; }));
  }
}

TEST_F(Interrupts, StopWhileTheInterpreterStartsOrRightAsTheScriptEnds) {
  const char* bodies[] = {"do forever; end\n", "say 'x'\n", "return 'r'\n"};
  for (const char* body : bodies) {
    for (int delay : {0, 1, 3, 8, 20}) {
      SCOPED_TRACE(std::string(body) + std::to_string(delay));
      ASSERT_TRUE(Start(body));
      if (delay) Pump(delay);
      rexx::win::StopScripts();
      EXPECT_EQ(OutputFrame(), 0u);
      EXPECT_FALSE(rexx::TheHost().Running());
      // The script thread is gone: every one of these is the program's.
      int before = g_caught;
      int sent = InterruptOncePerThread();
      EXPECT_TRUE(PumpUntil([&] { return g_caught >= before + sent; }, 20));
      EXPECT_EQ(g_caught, before + sent);
      ExpectProgramHandler();
    }
  }
}

TEST_F(Interrupts, OneInterruptWhileTheInterpreterStartsIsNotLost) {
  // A long script takes the interpreter a while to read before it runs a clause.
  std::string body = "do forever; end\n";
  for (int i = 0; i < 60000; ++i) body += "x = 'never reached'\n";
  for (int delay : {0, 1, 3, 10, 30, 100}) {
    SCOPED_TRACE(delay);
    ASSERT_TRUE(Start(body));
    if (delay) Pump(delay);
    Interrupt();
    EXPECT_TRUE(PumpUntil(Ended, 10));
    rexx::win::StopScripts();
    ASSERT_TRUE(PumpUntil([] { return OutputFrame() == 0; }));
  }
  EXPECT_EQ(g_caught, 0);
}

TEST_F(Interrupts, AStormOfInterruptsWhileScriptsStartAndStop) {
  // A thread that keeps interrupting the process: while a script runs every interrupt is
  // the script's, otherwise the program's.
  std::atomic<bool> quit{false};
  std::thread storm([&] {
    while (!quit) {
      Interrupt();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  for (int i = 0; i < 30; ++i) {
    if (!Start(i % 2 ? "do forever; end\n" : "say 'a'\nsay 'b'\n")) {
      // The previous window may still be closing.
      PumpUntil([] { return OutputFrame() == 0; }, 5);
      continue;
    }
    Pump(i % 7);
    if (i % 3 == 0) rexx::win::StopScripts();
    PumpUntil(Ended, 10);
    rexx::win::StopScripts();
  }
  Pump(20);  // with no script left the storm reaches the program's handler
  quit = true;
  storm.join();
  EXPECT_FALSE(rexx::TheHost().Running());
  EXPECT_GT(g_caught, 0);
}

// The interpreter installs handlers for the stop signals in each script thread: they never
// run, the signals stay blocked in every thread and still reach the program's action.
TEST_F(Interrupts, TheInterpreterLeavesTheStopSignalsToTheProgram) {
  ASSERT_TRUE(Start("say 'one'\n"));
  ASSERT_TRUE(PumpUntil(Ended));
  rexx::win::StopScripts();
  DIR* d = opendir("/proc/self/task");
  ASSERT_NE(d, nullptr);
  const unsigned long long stops = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    // The signal thread: waiting in sigwait lets them through, to it alone.
    if (testing_support::ReadFileText(task + "/syscall").rfind("128 ", 0) == 0) continue;
    std::ifstream in(task + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("SigBlk:", 0) == 0) {
        EXPECT_EQ(std::stoull(line.substr(7), nullptr, 16) & stops, stops) << task;
      }
    }
  }
  closedir(d);
  Interrupt(SIGTERM);
  ASSERT_TRUE(PumpUntil([] { return g_terms == 1; }, 20));
  Interrupt(SIGHUP);
  EXPECT_TRUE(PumpUntil([] { return g_terms == 2; }, 20));
}

TEST(ScriptStarter, TheExitStopRemovesTheStarterAndNoScriptStartsAfterIt) {
  settings::Global().Reset();
  testing_support::TempDir dir;
  std::string body = "'VARNEK CLOSE NO'\nsay 'hi'\n";
  testing_support::WriteFileBytes(dir.File("e.cmd"), body.data(), body.size());
  auto openFromWorker = [&] { OpenCmdFromWorker(dir, dir.File("e.cmd")); };
  rexx::win::InstallRexxHooks();
  rexx::win::InstallRexxHooks();
  EXPECT_EQ(StarterWindows(), 1);
  openFromWorker();
  ASSERT_NE(OutputFrame(), 0u);
  ASSERT_TRUE(shell::Hooks().destroyRexxOutput);
  shell::Hooks().destroyRexxOutput();
  EXPECT_EQ(OutputFrame(), 0u);
  EXPECT_FALSE(rexx::TheHost().Attached());
  EXPECT_EQ(StarterWindows(), 0);
  openFromWorker();
  EXPECT_EQ(OutputFrame(), 0u);

  // Installed again, and again after its window was destroyed from outside: it works.
  rexx::win::InstallWindowScriptRunner();
  ASSERT_EQ(StarterWindows(), 1);
  WinDestroyWindow(FirstStarterWindow());
  rexx::win::InstallWindowScriptRunner();
  EXPECT_EQ(StarterWindows(), 1);
  openFromWorker();
  EXPECT_NE(OutputFrame(), 0u);
  rexx::win::StopScripts();
  rexx::win::UninstallWindowScriptRunner();
  EXPECT_EQ(StarterWindows(), 0);
}
