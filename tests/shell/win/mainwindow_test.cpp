// The main window and the program's life: start-up order and greetings, the button
// geometry and the resize rule, the message table, requests from other threads, exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cctype>
#include <set>
#include <functional>
#include <cstring>
#include <thread>

#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "formats/dispatch.h"
#include "formats/loadsave.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "process/process.h"
#include "shell/win/busypointer.h"
#include "shell/win/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/win/startup.h"

using namespace pm;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Current().count equals n once such a file is loaded, so tests give their files different lengths
// and can tell which one ended up in memory.
std::vector<unsigned char> Wave(int n) { return testing_support::MonoWave16(n, 100); }

// Panel numbers in the order they were asked for. The hook that Start installs captures nothing,
// so it writes to this global, and SetUp empties it between tests.
std::vector<ULONG> g_help;

// Lets the window thread work until pred holds. The limit is a number of rounds, not a clock: 3000
// gives at most 600 calls of WinProcessPending(5). pred is tested before each round and once more
// for the result, so it must be cheap and free of side effects.
template <class P>
bool PumpUntil(P pred, int ms = 3000) {
  for (int i = 0; i < ms / 5 && !pred(); ++i) WinProcessPending(5);
  return pred();
}

const QPoint kAway(-1000, -1000);

class MainWindowTest : public ::testing::Test {
 protected:
  // The environment variable is set before the settings are reset, so that whatever the program
  // loads or saves stays in this test's own directory. The other calls clear global state that
  // outlives a test: sample, memory counters, window handles, shown boxes and the shutdown flag.
  void SetUp() override {
    env_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str());
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    sample::SetName(sample::Shared(), "");
    process::Memory().ResetCounters();
    shell::Windows() = shell::Holders{};
    qt::ClearShownBoxes();
    // Boxes are answered without a user and recorded. With this off a modal box waits for a click,
    // which would hang a test that has nobody to give it.
    qt::AutoAnswerBoxes(true);
    qt::ResetShutdown();
    g_help.clear();
  }
  // Stop comes first because the exit can itself raise a box, which must still be answered
  // automatically. The script runner is dropped since a test's lambda may refer to locals that are
  // gone by now.
  void TearDown() override {
    Stop();
    formats::SetScriptRunner(nullptr);
    qt::AutoAnswerBoxes(false);
  }
  // Runs the real start-up inside the test process. A failed ASSERT returns from this helper only,
  // not from the test that called it.
  void Start(std::vector<std::string> args = {}) {
    shell::ProgramOptions o;
    o.programPath = dir_.path() + "/varnek";
    o.arguments = std::move(args);
    QCursor::setPos(kAway);  // the pointer rests on no window unless a test puts it there
    ASSERT_TRUE(shell::StartUp(o));
    // Set before the handles are checked, so that TearDown still shuts the program down if one of
    // them turns out to be zero.
    started_ = true;
    frame_ = MainFrame();
    client_ = MainClient();
    ASSERT_NE(frame_, 0u);
    // Installed after StartUp, so help requests are recorded from here on. The hook returns 1 and
    // opens nothing.
    SetHelpHooks({[](ULONG panel) { g_help.push_back(panel); return 1; }, nullptr});
  }
  // May be called twice: tests that stop the program themselves are followed by TearDown, and
  // started_ turns the second call into nothing. Messages left over from the exit are handled
  // before it returns.
  void Stop() {
    if (!started_) return;
    shell::ExitHandler();
    WinProcessPending(0);
    started_ = false;
  }
  // Presentation Manager puts the origin at the lower left, so xRight is the client's width and
  // yTop its height.
  RECTL ClientRect() {
    RECTL r;
    WinQueryWindowRect(client_, &r);
    return r;
  }
  // Matches the whole caption, so "Save" does not find "Save File". The boxes are copied in the
  // order shown and stay valid after ClearShownBoxes.
  std::vector<qt::ShownBox> BoxesWith(const std::string& caption) {
    std::vector<qt::ShownBox> out;
    for (auto& b : qt::ShownBoxes())
      if (b.caption == caption) out.push_back(b);
    return out;
  }
  std::string File(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string p = dir_.File(name);
    testing_support::WriteFileBytes(p, bytes);
    return p;
  }
  // Sends one key press with Alt held: flags and a repeat count of 1 in the first parameter, the
  // character and no virtual key in the second. It is sent, not posted, so a box raised directly
  // by the key is already recorded on return.
  void Alt(char c) {
    WinSendMsg(client_, WM_CHAR, MPFROM2SHORT(KC_ALT | KC_CHAR, 1), MPFROM2SHORT(c, 0));
  }

  // Declared before env_ and therefore destroyed after it: the variable is restored before the
  // directory it points into goes away.
  TempDir dir_;
  std::unique_ptr<ScopedEnv> env_;
  bool started_ = false;
  HWND frame_ = 0, client_ = 0;
};

TEST_F(MainWindowTest, FirstRunWelcomesAndShowsTheFirstHelpPanelOneTickLater) {
  Start();
  // The greeting state is 3 after a first run without arguments and 1 after a later run or one
  // with arguments. The first timer tick turns 3 or 1 into 2.
  EXPECT_EQ(shell::GreetingState(), 3);
  EXPECT_NE(shell::Windows().about, 0u);
  EXPECT_EQ(settings::Global().Snapshot().currentVersion, 294);
  EXPECT_EQ(WinQueryWindowText(frame_), "Varnek 1.38");
  EXPECT_TRUE(WinIsWindowVisible(frame_));
  shell::MainWindowInfo info = shell::QueryMainWindow();
  // Five columns of 66 make 330. The height is a 64-pixel button with 2 pixels below and 2 above,
  // 68, on top of the footnote line's height F.
  EXPECT_EQ(ClientRect().xRight, 330);
  EXPECT_EQ(ClientRect().yTop, 68 + info.F);
  // The tick is sent by hand, so the test does not depend on real time. A second one must not ask
  // for the panel again.
  WinSendMsg(client_, WM_TIMER, shell::kMainTimer, 0);
  EXPECT_EQ(g_help, std::vector<ULONG>{24721});
  EXPECT_EQ(shell::GreetingState(), 2);
  WinSendMsg(client_, WM_TIMER, shell::kMainTimer, 0);
  EXPECT_EQ(g_help.size(), 1u);
  // The system menu offers the program's own items after the system's.
  auto menu = WinQuerySysMenu(frame_);
  std::vector<ULONG> tail;
  for (size_t i = menu.size() - 6; i < menu.size(); ++i) tail.push_back(menu[i].id);
  EXPECT_EQ(tail, (std::vector<ULONG>{5124, 5132, 5130, 0, 5134, 5139}));
  for (auto& m : menu) {
    EXPECT_NE(m.id, SC_MAXIMIZE);
    EXPECT_NE(m.id, SC_HIDE);
    EXPECT_NE(m.id, SC_TASKMANAGER);
  }
}

TEST_F(MainWindowTest, LaterRunShowsTheAboutBannerUntilTheFirstTick) {
  Start();
  Stop();  // the first run saved "Current Version" 294 and the main placement
  // Resetting the values in memory makes the next Start depend on what Stop wrote to disk, as a
  // new process would.
  settings::Global().Reset();
  shell::Windows() = shell::Holders{};
  Start();
  EXPECT_EQ(shell::GreetingState(), 1);
  EXPECT_NE(shell::Windows().about, 0u);
  // The handle is kept because the tick sets Windows().about to zero, and the test also wants to
  // know that the window itself is gone.
  HWND banner = shell::Windows().about;
  EXPECT_EQ(ClientRect().xRight, 330);
  WinSendMsg(client_, WM_TIMER, shell::kMainTimer, 0);
  EXPECT_EQ(shell::GreetingState(), 2);
  EXPECT_EQ(shell::Windows().about, 0u);
  EXPECT_FALSE(WinIsWindow(banner));
  EXPECT_TRUE(g_help.empty());
}

TEST_F(MainWindowTest, TheMainFrameStaysWholeOnTheScreen) {
  Start();
  Stop();  // a later run uses the saved placement
  RECTL desk;
  ASSERT_TRUE(WinQueryDesktopRect(&desk));
  // Saved partly right of the screen (a smaller screen than last time): it comes back whole.
  settings::Global().Update([&](settings::Values& v) {
    v.placements[settings::PL_MAIN] = {};
    // Only 100 of the 430 pixels would be visible. The start must move the frame left by 330, to
    // xRight - 430, and keep its width and y.
    v.placements[settings::PL_MAIN].x = desk.xRight - 100;
    v.placements[settings::PL_MAIN].y = 40;
    v.placements[settings::PL_MAIN].cx = 430;
  });
  ASSERT_TRUE(settings::Global().Save());
  settings::Global().Reset();
  shell::Windows() = shell::Holders{};
  Start();
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(frame_, &swp));
  EXPECT_EQ(swp.cx, 430);
  EXPECT_EQ(swp.x, desk.xRight - 430);
  EXPECT_EQ(swp.y, 40);
  // "~Reset Size" of a frame whose top touches the screen's top leaves it whole on the screen.
  QWidget* fw = qt::WidgetOf(frame_);
  fw->resize(fw->width() - 100, fw->height());  // a smaller frame: the right edge dragged
  // The height follows the width, so the size is read again before the corner position is worked
  // out from it.
  ASSERT_TRUE(WinQueryWindowPos(frame_, &swp));
  // Puts the frame in the upper right corner; y is the lower edge, hence yTop - cy. Any growth
  // from here would leave the screen unless the reset also moves the frame.
  WinSetWindowPos(frame_, 0, desk.xRight - swp.cx, desk.yTop - swp.cy, 0, 0, SWP_MOVE);
  WinSendMsg(frame_, WM_COMMAND, ids::CMD_RESET_SIZE, 0);
  EXPECT_EQ(ClientRect().xRight, 330);
  ASSERT_TRUE(WinQueryWindowPos(frame_, &swp));
  EXPECT_GE(swp.x, desk.xLeft);
  EXPECT_GE(swp.y, desk.yBottom);
  EXPECT_LE(swp.x + swp.cx, desk.xRight);
  EXPECT_LE(swp.y + swp.cy, desk.yTop);
}

TEST_F(MainWindowTest, ArgumentsLoadInOrderAndAScriptEndsTheList) {
  std::vector<std::string> scripts;
  std::string a = File("a.wav", Wave(10));
  std::string b = File("b.cmd", {'/', '*', '*', '/'});
  std::string c = File("c.wav", Wave(20));
  Start({a, b, c});
  // The script reaches the host through the main window, on the window thread.
  formats::SetScriptRunner([&](const std::string& d, const std::string& n) {
    // The host gets directory and file name separately; joined without a separator they must give
    // the path from the command line again.
    scripts.push_back(d + n);
    return 0;
  });
  // Although this is a first run, arguments replace the welcome: the state is 1 instead of 3 and
  // no about window is created.
  EXPECT_EQ(shell::GreetingState(), 1);
  EXPECT_EQ(shell::Windows().about, 0u);
  EXPECT_FALSE(WinIsWindowVisible(frame_));  // hidden until the command line is done
  ASSERT_TRUE(PumpUntil([&] { return !scripts.empty() && WinIsWindowVisible(frame_); }));
  EXPECT_EQ(scripts, std::vector<std::string>{b});
  // Ten values are those of a.wav; had the list gone on after the script, c.wav would have left
  // 20.
  EXPECT_EQ(sample::Shared().Current().count, 10);  // c.wav was never looked at
  EXPECT_EQ(WinQueryWindowText(frame_), "a.wav");
}

TEST_F(MainWindowTest, ACommandLineFileThatFailsIsReportedAndTheRestStillLoads) {
  std::string junk = File("junk.wav", std::vector<unsigned char>(100, 'x'));
  std::string ok = File("ok.wav", Wave(7));
  Start({dir_.File("missing.wav"), junk, ok});
  ASSERT_TRUE(PumpUntil([&] { return !shell::CommandLineRunning() && WinIsWindowVisible(frame_); }));
  auto boxes = BoxesWith("Open File");
  // One box for each bad file, in argument order. Only the missing file's text is compared in
  // full; for the junk file it is enough that its path is named.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "The specified file was not found.\n\n" + dir_.File("missing.wav"));
  EXPECT_NE(boxes[1].text.find(junk), std::string::npos);
  EXPECT_EQ(sample::Shared().Current().count, 7);
  // A lower bound, because SetUp does not reset this counter and earlier tests may have added to
  // it.
  EXPECT_EQ(shell::FailedLoads() >= 2, true);
}

// Sees the toolkit's own requests to end the program, and keeps them from ending the loop
// so that the test goes on to see what the program does next.
struct QuitWatch : QObject {
  int quits = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    // A filter on the application object sees the events of every object in the program, so the
    // receiver is checked as well as the type. Returning true swallows the event.
    if (o != QCoreApplication::instance() || e->type() != QEvent::Quit) return false;
    ++quits;
    return true;
  }
};

TEST_F(MainWindowTest, ClosingTheBoxOfAFailedCommandLineFileLeavesTheProgramRunning) {
  // A WAVE file of an encoding nobody reads (32-bit values go to libsndfile).
  std::vector<unsigned char> wave = testing_support::MonoWave16Of({1, 2});
  // Bytes 20 and 21 of a plain WAVE header hold the format tag, low byte first, so the tag becomes
  // 0x1234.
  wave[20] = 0x34, wave[21] = 0x12;
  std::string broken = File("broken.wav", wave);
  // The box is the only window on the screen, as on the desktop.
  for (QWidget* w : QApplication::topLevelWidgets())
    ASSERT_FALSE(w->isVisible()) << w->metaObject()->className() << " left by another test";
  // This test needs the real QMessageBox and its nested event loop, since it is about what closing
  // that box sets off.
  qt::AutoAnswerBoxes(false);
  QuitWatch watch;
  QCoreApplication::instance()->installEventFilter(&watch);
  Start({broken});

  std::string boxText;
  bool frameHiddenUnderBox = false, frameShownAfterBox = false, finished = false;
  int ticks = 0;
  // The timer also fires inside the box's own loop, which is how the test can click while the
  // message loop is held up by the box. It first answers the box, then waits for the frame to
  // appear, and otherwise counts towards the limit.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxText = box->text().toStdString();
      frameHiddenUnderBox = !WinIsWindowVisible(frame_);
      box->defaultButton()->click();
    } else if (!boxText.empty() && WinIsWindowVisible(frame_)) {
      frameShownAfterBox = finished = true;
      poll.stop();
      WinPostMsg(frame_, WM_CLOSE, 0, 0);  // the user closes the main window
    } else if (++ticks > 2000) {
      // About 20 seconds at 10 ms a tick. Status 99 cannot be confused with the 0 expected of a
      // normal close.
      finished = true;
      poll.stop();
      WinPostQuitMsg(99);  // never hang: the program did not come back
    }
  });
  poll.start(10);
  int status;
  // finished is set before either ending is posted, so a loop that returns without it was ended by
  // something else and is started again. status is that of the last run.
  do {
    // A quit that an earlier test posted while no loop ran ends the first run at once.
    status = WinRunMessageLoop();
  } while (!finished);
  QCoreApplication::instance()->removeEventFilter(&watch);

  EXPECT_EQ(boxText, "The \"Size\" of the data in the specified file is unsupported.\n\n" + broken);
  EXPECT_TRUE(frameHiddenUnderBox);
  // Qt by default asks the application to quit when its last visible window closes, and with the
  // frame hidden the box is that window. The count covers the whole run, closing the main window
  // included.
  EXPECT_EQ(watch.quits, 0) << "closing the box asked the program to end";
  EXPECT_TRUE(frameShownAfterBox);
  EXPECT_EQ(status, 0) << "ended by closing the main window";
}

TEST_F(MainWindowTest, ButtonsAreSquareAndStaySquareWhenTheFrameIsDragged) {
  Start();
  shell::MainWindowInfo info = shell::QueryMainWindow();
  for (int c = 0; c < 5; ++c) {
    // The last button starts at 4 * 66 + 2 = 266 and ends at 330, exactly the client's right edge.
    EXPECT_EQ(info.buttons[c].x, c * 66 + 2);
    EXPECT_EQ(info.buttons[c].y, info.F + 2);
    EXPECT_EQ(info.buttons[c].side, 64);
  }
  QWidget* fw = qt::WidgetOf(frame_);
  ASSERT_NE(fw, nullptr);
  // Dragging the right edge to make the client 430 wide: d = 84, height 88 + F.
  fw->resize(fw->width() + 100, fw->height());
  EXPECT_EQ(ClientRect().xRight, 430);
  EXPECT_EQ(ClientRect().yTop, 88 + info.F);
  // The information is a snapshot, so it must be fetched again after a resize. 430 / 5 gives
  // columns of 86, less 2 for the gap: sides of 84.
  info = shell::QueryMainWindow();
  EXPECT_EQ(info.buttons[4].side, 84);
  EXPECT_EQ(info.buttons[4].x, 4 * 86 + 2);
  // Dragging only the top edge cannot enlarge it.
  QRect g = fw->geometry();
  // Qt's y runs downwards: taking 40 from y and adding 40 to the height moves the top edge up and
  // leaves the bottom where it was. The width is unchanged, so the old geometry must come back,
  // position included.
  fw->setGeometry(g.x(), g.y() - 40, g.width(), g.height() + 40);
  EXPECT_EQ(fw->geometry(), g);
  EXPECT_EQ(ClientRect().yTop, 88 + info.F);
  // "~Reset Size" returns to 330 wide with 64-pixel buttons.
  WinSendMsg(frame_, WM_COMMAND, ids::CMD_RESET_SIZE, 0);
  EXPECT_EQ(ClientRect().xRight, 330);
  EXPECT_EQ(ClientRect().yTop, 68 + info.F);
  EXPECT_EQ(shell::QueryMainWindow().buttons[0].side, 64);
  // The footnote line follows the width.
  if (info.footnote) {
    SWP swp;
    WinQueryWindowPos(info.footnote, &swp);
    EXPECT_EQ(swp.cx, 5 * 64 + 10);
    EXPECT_EQ(swp.cy, info.F);
  }
}

TEST_F(MainWindowTest, ButtonCommandsMoveThePictures) {
  Start();
  struct Case { ULONG down, up; int button; };
  // Each release command is its press command plus one, but the numbers do not follow the button
  // order: 4112 presses button 1 and 4114 button 0.
  const Case cases[] = {{4114, 4115, 0}, {4112, 4113, 1}, {4118, 4119, 2}, {4120, 4121, 3}, {4116, 4117, 4}};
  for (const Case& c : cases) {
    WinSendMsg(frame_, WM_COMMAND, c.down, 0);
    EXPECT_TRUE(shell::QueryMainWindow().buttons[c.button].down) << c.down;
    WinSendMsg(frame_, WM_COMMAND, c.up, 0);
    EXPECT_FALSE(shell::QueryMainWindow().buttons[c.button].down) << c.up;
  }
}

TEST_F(MainWindowTest, LoadAndSaveCompletions) {
  Start();
  qt::ClearShownBoxes();
  // A reference to the program's own request record. CMD_LOAD_DONE takes its outcome from there,
  // so filling it in and sending the message plays a finished load without reading a file.
  formats::FileRequest& load = shell::MainLoadRequest();
  // A failed load: the error box, no history entry.
  load.result = 3;
  load.path = "/nowhere/bad.wav";
  WinSendMsg(frame_, WM_COMMAND, ids::CMD_LOAD_DONE, formats::ORIGIN_DIALOG);
  auto boxes = BoxesWith("Open File");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, formats::FileErrorMessage(3, "/nowhere/bad.wav"));
  EXPECT_EQ(settings::TextOf(settings::Global().Snapshot().openHistory[0]), "");
  // A real load from the Open dialog's message: title and history.
  std::string a = File("tune.wav", Wave(30));
  WinSendMsg(frame_, ids::UM_LOAD_FILE, MPFROMP(a.c_str()), 0);
  // The load may finish after the send has returned, so the title is awaited rather than checked
  // at once.
  ASSERT_TRUE(PumpUntil([&] { return WinQueryWindowText(frame_) == "tune.wav"; }));
  EXPECT_EQ(settings::TextOf(settings::Global().Snapshot().openHistory[0]), a);
  EXPECT_EQ(sample::Shared().Current().count, 30);
  EXPECT_EQ(shell::CurrentPointer(), shell::Pointers().PointerFor(100));
  // A dropped file is loaded but leaves the history alone.
  load.result = 0;
  load.path = "/dropped/x.wav";
  WinSendMsg(frame_, WM_COMMAND, ids::CMD_LOAD_DONE, formats::ORIGIN_DROP);
  EXPECT_EQ(settings::TextOf(settings::Global().Snapshot().openHistory[0]), a);
  // A save: history and the saved file's name in the title.
  std::string out = dir_.File("out.au");
  WinSendMsg(frame_, ids::UM_SAVE_FILE, MPFROMP(out.c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return WinQueryWindowText(frame_) == "out.au"; }));
  EXPECT_EQ(settings::TextOf(settings::Global().Snapshot().saveHistory[0]), out);
  EXPECT_FALSE(testing_support::ReadFileBytes(out).empty());
  // A save result that failed shows the save box.
  shell::MainSaveRequest().result = 2;
  WinSendMsg(frame_, WM_COMMAND, ids::CMD_SAVE_DONE, 0);
  // No boxes were cleared since the start of the test, so exactly one also shows that the
  // successful save raised none.
  EXPECT_EQ(BoxesWith("Save File").size(), 1u);
}

TEST_F(MainWindowTest, AFailedLoadKeepsTheSampleAndTheTitle) {
  Start();
  std::string good = File("tune.wav", Wave(30));
  WinSendMsg(frame_, ids::UM_LOAD_FILE, MPFROMP(good.c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return WinQueryWindowText(frame_) == "tune.wav"; }));
  qt::ClearShownBoxes();
  std::string bad = File("x.wav", std::vector<unsigned char>(64, 0x11));
  WinSendMsg(frame_, ids::UM_LOAD_FILE, MPFROMP(bad.c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return !BoxesWith("Open File").empty(); }));
  // Gives a late change of title or sample the chance to arrive; without it the checks could pass
  // too early.
  WinProcessPending(20);
  EXPECT_EQ(WinQueryWindowText(frame_), "tune.wav");
  EXPECT_EQ(sample::Shared().Current().count, 30);
  // The sample keeps the full path, while the title shows just the file name.
  EXPECT_EQ(sample::Shared().Name(), good);
}

TEST_F(MainWindowTest, SaveWithoutASampleIsRefused) {
  Start();
  qt::ClearShownBoxes();
  std::string out = dir_.File("nothing.wav");
  WinSendMsg(frame_, ids::UM_SAVE_FILE, MPFROMP(out.c_str()), 0);
  // Read without pumping: the refusal happens inside the send, before any save is started.
  auto boxes = BoxesWith("Save File");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "There is no valid data in memory for this operation.");
  EXPECT_TRUE(testing_support::ReadFileBytes(out).empty());
  // Alt+S without a sample explains instead of opening the Save dialog.
  Alt('s');
  EXPECT_EQ(BoxesWith("Save").size(), 1u);
  EXPECT_EQ(shell::Windows().saveDialog, 0u);
}

TEST_F(MainWindowTest, RefreshProgressAndFootnotesFromOtherThreads) {
  Start();
  sample::SetName(sample::Shared(), "/music/song.wav");
  // Posting does not wait for the window thread, so the worker can be joined while nobody handles
  // messages. The two effects are then awaited separately.
  std::thread worker([&] {
    WinPostMsg(frame_, ids::UM_REFRESH, 1, 1);
    WinPostMsg(frame_, WM_COMMAND, ids::CMD_PROGRESS, 35);
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return WinQueryWindowText(frame_) == "song.wav"; }));
  ASSERT_TRUE(PumpUntil([&] { return shell::CurrentPointer() == shell::Pointers().PointerFor(35); }));
  // Were both pointers the same, the wait for 35 above would prove nothing.
  EXPECT_NE(shell::Pointers().PointerFor(35), shell::Pointers().PointerFor(100));
  // A value over 100 is shown as 100.
  WinSendMsg(frame_, WM_COMMAND, ids::CMD_PROGRESS, 250);
  EXPECT_EQ(shell::CurrentPointer(), shell::Pointers().PointerFor(100));
  shell::MainWindowInfo info = shell::QueryMainWindow();
  if (info.footnote) {
    EXPECT_EQ(WinQueryWindowText(info.footnote), "Welcome to Varnek");
    static const char* text = "Save samples to a file";
    WinSendMsg(frame_, WM_COMMAND, ids::CMD_FOOTNOTE, MPFROMP(text));
    EXPECT_EQ(WinQueryWindowText(info.footnote), text);
  }
}

TEST_F(MainWindowTest, AnotherThreadOpensTheOpenDialogAndWaitsForIt) {
  Start();
  // -1 means that the call has not returned yet.
  std::atomic<int> first{-1}, second{-1};
  std::thread worker([&] {
    first = shell::OpenAndWait(shell::SW_OPEN_DIALOG);
    second = shell::OpenAndWait(shell::SW_OPEN_DIALOG);
  });
  // Unlike a posted message, OpenAndWait holds up the worker until this thread has done the work,
  // so messages are pumped first and join comes afterwards. The first call opens the dialog and
  // gives 1; the second finds it open and gives 0.
  ASSERT_TRUE(PumpUntil([&] { return second.load() != -1; }, 15000));
  worker.join();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_NE(shell::Windows().openDialog, 0u);
  EXPECT_TRUE(shell::QueryMainWindow().buttons[0].down);
}

TEST_F(MainWindowTest, ExitAsksOnceAndClosesOnlyOnOk) {
  // Each case runs the program from start to exit. The modified flag selects the wording, the
  // answer decides whether the window closes.
  struct Case { bool modified; ULONG answer; const char* text; bool closes; };
  const Case cases[] = {
      {false, MBID_CANCEL, "Are you sure that you want to EXIT?", false},
      {true, MBID_CANCEL, "Modified buffers exist.  Are you sure you want to exit?", false},
      {true, MBID_OK, "Modified buffers exist.  Are you sure you want to exit?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Start();
    if (c.modified) {
      std::int16_t* data = process::AllocateValues(4);
      ASSERT_NE(data, nullptr);
      sample::SampleFormat f;
      f.channels = 1;
      f.rate = 8000;
      sample::Replace(sample::Shared(), f, 4, nullptr, 0, data);
      sample::Shared().Update([](sample::SampleStore& s) { s.current.modified = 1; });
    }
    qt::ClearShownBoxes();
    // Queued before the key is sent, because the box is raised and answered within that call. The
    // queued answer is used instead of the automatic one.
    qt::QueueBoxAnswer(c.answer);
    Alt('X');
    auto boxes = BoxesWith("Exit");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].style & MB_BUTTONMASK, MB_OKCANCEL);
    EXPECT_TRUE(boxes[0].style & MB_SYSTEMMODAL);
    // Closing may take further messages, so these are handled before deciding that the window did
    // or did not close.
    WinProcessPending(20);
    EXPECT_EQ(shell::QueryMainWindow().closed, c.closes);
    Stop();
    // The sample is global and outlives Stop; left in place, its modified flag would reach the
    // next case.
    sample::Clear(sample::Shared());
  }
}

TEST_F(MainWindowTest, RefusedActionsExplainThemselves) {
  Start();
  qt::ClearShownBoxes();
  shell::SetMmpmAvailable(false);
  Alt('a');
  auto mmpm = BoxesWith("MMPM");
  ASSERT_EQ(mmpm.size(), 1u);
  EXPECT_EQ(mmpm[0].text, "MMPM is has not been detected on your system.");
  // The button goes down even though the action is refused.
  EXPECT_TRUE(shell::QueryMainWindow().buttons[2].down);
  // A busy sample refuses the editor.
  ASSERT_TRUE(process::Lock().TryAcquire());
  // The alarm count is never reset here, so the test compares with the value before the key.
  int alarms = qt::AlarmCount();
  Alt('e');
  // Released before the checks, so that a failing ASSERT cannot leave the lock held for later
  // tests.
  process::Lock().Release();
  auto busy = BoxesWith("Start Editor");
  ASSERT_EQ(busy.size(), 1u);
  EXPECT_EQ(busy[0].text, "The samples in memory are currently in use.");
  EXPECT_EQ(qt::AlarmCount(), alarms + 1);
  // Help is panel 24576.
  Alt('h');
  EXPECT_EQ(g_help, std::vector<ULONG>{24576});
}

TEST_F(MainWindowTest, ExitReportsUnbalancedMemory) {
  Start();
  // SetUp reset the counters, so this one allocation accounts for exactly the 100 bytes and 1 call
  // in the warning.
  void* leak = process::Memory().Allocate(100);
  ASSERT_NE(leak, nullptr);
  qt::ClearShownBoxes();
  Stop();
  auto boxes = BoxesWith("Memory Error");
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tests for a beginning, so the box may say more after these sentences.
  EXPECT_EQ(boxes[0].text.rfind("Warning:  100 bytes of memory has not been FREEd.  1 calls were not balanced.", 0), 0u);
  EXPECT_TRUE(boxes[0].style & MB_SYSTEMMODAL);
  // Freed with the same size only after the report has been captured, which balances the counters
  // again.
  process::Memory().Free(leak, 100);
  EXPECT_FALSE(WinIsWindow(frame_));
}

TEST_F(MainWindowTest, TheFootnoteFollowsThePointerOffTheButtonsAndOntoTheMenuButton) {
  Start();
  shell::MainWindowInfo info = shell::QueryMainWindow();
  ASSERT_NE(info.footnote, 0u);
  QWidget* client = qt::WidgetOf(client_);
  QWidget* menuButton = qt::WidgetOf(WinWindowFromID(frame_, FID_SYSMENU));
  ASSERT_NE(client, nullptr);
  ASSERT_NE(menuButton, nullptr);
  // Aims at the button's centre in client coordinates counted from the bottom: for button 0 that
  // is x = 2 + 32 and y = F + 2 + 32.
  auto overButton = [&](int i) {
    const shell::MainButtonInfo& b = info.buttons[i];
    WinSendMsg(client_, WM_MOUSEMOVE, MPFROM2SHORT(b.x + b.side / 2, b.y + b.side / 2), 0);
  };
  // A Leave event carries no position, so the cursor is moved first for code that asks where the
  // pointer went.
  auto leaveClientTo = [&](QPoint global) {
    QCursor::setPos(global);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(client, &leave);
  };
  auto ontoMenuButton = [&] {
    leaveClientTo(menuButton->mapToGlobal(QPoint(4, 4)));
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), menuButton->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(menuButton, &enter);
  };
  struct Step { std::function<void()> act; const char* shown; };
  // The order matters: each step expects a text different from the one before, so none can pass on
  // a leftover. In these Qt coordinates y = -3 is just above the client, and height - 3 is near
  // its bottom.
  const Step steps[] = {
      {[&] { overButton(0); }, "Read samples from a file"},
      {[&] { leaveClientTo(kAway); }, "Welcome to Varnek"},
      {[&] { overButton(4); }, "Tools for special effects"},
      {[&] { leaveClientTo(client->mapToGlobal(QPoint(client->width() / 2, -3))); }, "Welcome to Varnek"},
      {[&] { overButton(1); }, "Save samples to a file"},
      {ontoMenuButton, "Pull down the Varnek system menu"},
      {[&] { overButton(3); }, "Edit samples in memory"},
      // Onto the footnote line, which lies over the client's bottom.
      {[&] { leaveClientTo(client->mapToGlobal(QPoint(10, client->height() - 3))); }, "Welcome to Varnek"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_TRUE(PumpUntil([&] { return WinQueryWindowText(info.footnote) == s.shown; }))
        << s.shown << " / " << WinQueryWindowText(info.footnote);
  }
}

TEST_F(MainWindowTest, EveryWindowMenuItemHasALetterOfItsOwn) {
  Start();
  std::set<char> letters;
  for (const MENUITEM& item : WinQuerySysMenu(frame_)) {
    // Entries without text have no letter to compare.
    if (item.text.empty()) continue;
    auto tilde = item.text.find('~');
    ASSERT_NE(tilde, std::string::npos) << item.text;
    // "~Reset Size" gives r. Lower-casing makes ~R and ~r clash, and the cast to unsigned char is
    // needed because tolower is undefined for negative values.
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(item.text[tilde + 1])));
    EXPECT_TRUE(letters.insert(letter).second) << item.text << " repeats " << letter;
  }
  // Without a minimum, a menu whose items had no text would pass unexamined.
  EXPECT_GE(letters.size(), 6u);
}

}  // namespace
