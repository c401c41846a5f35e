// The output window driven by real scripts on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <chrono>
#include <functional>

#include "common/scripted_ws.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "rexx/host.h"
#include "rexx/win/output_window.h"
#include "settings/settings.h"

using namespace pm;
using rexx::win::HistoryLines;
using rexx::win::OutputFrame;

namespace {

// The script runs on its own thread while this one handles messages, so tests wait by pumping
// here, not by sleeping.
bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    WinProcessPending(10);
  }
  return true;
}

std::vector<std::string> Texts() {
  std::vector<std::string> t;
  for (auto& l : HistoryLines()) t.push_back(l.text);
  return t;
}

// Runs scripts in the output window alone, without starting the rest of the program. Start writes
// the script and opens the window; TearDown stops whatever is left and waits for the window to go,
// because a new script is refused while an old window is open.
class OutputWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Global().Reset();
    settings::Global().status = settings::kDefaultStatus;
  }
  void TearDown() override {
    rexx::win::StopScripts();
    PumpUntil([] { return OutputFrame() == 0; }, 5);
  }
  // The path stays in a member because tests compare it with the window title and use it to try a
  // second start. False means that the window refused the script.
  bool Start(const std::string& body) {
    path = dir.File("s.cmd");
    testing_support::WriteFileBytes(path, body.data(), body.size());
    return rexx::win::StartScriptWindow(path);
  }
  // This tells that the script is over, not that the window has handled its last messages. Tests
  // that read the history therefore pump a little longer first.
  static bool ScriptDone() { return !rexx::TheHost().Running(); }
  testing_support::TempDir dir;
  std::string path;
};

}  // namespace

TEST_F(OutputWindow, ClosesWhenAQuietScriptEnds) {
  ASSERT_TRUE(Start("say 'one'\nsay 'two'\n"));
  EXPECT_NE(OutputFrame(), 0u);
  EXPECT_EQ(WinQueryWindowText(OutputFrame()), path);
  EXPECT_EQ(WinQueryWindowID(OutputFrame()), 120u);
  ASSERT_TRUE(PumpUntil([] { return OutputFrame() == 0; }));
  EXPECT_FALSE(rexx::TheHost().Attached());
  // The position is kept for the next window.
  EXPECT_NE(settings::Global().PlacementOf(settings::PL_REXX).cx, 0);
}

TEST_F(OutputWindow, StaysOpenAndColoursLinesByKind) {
  // The colour is set here so that the check of the "hello" line does not rest on the default.
  settings::Global().Update([](settings::Values& v) { v.rexxOptions.stdoutColor = CLR_DARKGREEN; });
  ASSERT_TRUE(Start("'VARNEK CLOSE NO'\nsay 'hello'\nreturn 'result'\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  WinProcessPending(50);
  ASSERT_NE(OutputFrame(), 0u);
  auto lines = HistoryLines();
  // The four lines are the echoed command, the output of say, the returned value and an empty line
  // that marks the end.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "VARNEK CLOSE NO");
  EXPECT_EQ(lines[0].color, 1);  // COMMAND colour
  EXPECT_EQ(lines[1].text, "hello");
  EXPECT_EQ(lines[1].color, CLR_DARKGREEN);
  EXPECT_EQ(lines[2].text, "result");
  EXPECT_EQ(lines[3].text, "");  // the end of the script
  // A new script is refused while this window is open.
  EXPECT_FALSE(rexx::win::StartScriptWindow(path));
}

TEST_F(OutputWindow, TheWheelScrollsTheLines) {
  // The echoed command, 60 numbers and the closing empty line make 62 lines. That is within the 63
  // the history keeps, so nothing is dropped while the test scrolls.
  ASSERT_TRUE(Start("'VARNEK CLOSE NO'\ndo i = 1 to 60; say i; end\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  WinProcessPending(50);
  ASSERT_NE(OutputFrame(), 0u);
  QWidget* client = qt::WidgetOf(rexx::win::OutputClient());
  ASSERT_NE(client, nullptr);
  HWND bar = WinWindowFromID(rexx::win::OutputClient(), ids::ID_REXX_VSCROLL);
  ASSERT_NE(bar, 0u);
  // The lines per notch are a Qt setting, so the expected positions are computed from it.
  const LONG lines = QApplication::wheelScrollLines();
  // Qt reports 120 units for one notch of a usual wheel. Negative values turn towards the user and
  // move the view down.
  auto wheel = [&](int notches) {
    QWheelEvent e(QPointF(5, 5), client->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * notches),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(client, &e);
  };
  // Puts the view at the top, wherever the output left it, so that the positions below count from
  // 0.
  WinSendMsg(rexx::win::OutputClient(), WM_VSCROLL, ids::ID_REXX_VSCROLL, MPFROM2SHORT(0, SB_SLIDERPOSITION));
  ASSERT_EQ(WinQueryScrollPos(bar), 0);
  struct Case { int notches; LONG top; };
  // The cases build on each other. With 3 lines per notch, one notch down gives 3, two more give
  // 9, one up gives 6, and five up would give -9 but stop at 0.
  const Case cases[] = {{-1, lines}, {-2, 3 * lines}, {1, 2 * lines}, {5, 0}};
  for (const Case& c : cases) {
    wheel(c.notches);
    EXPECT_EQ(WinQueryScrollPos(bar), c.top) << c.notches;
  }
}

TEST_F(OutputWindow, AnErrorKeepsTheWindowOpenInTheErrorColour) {
  ASSERT_TRUE(Start("'NOTHING'\nsay 'gone'\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  WinProcessPending(50);
  ASSERT_NE(OutputFrame(), 0u);
  bool found = false, halted = false;
  for (auto& l : HistoryLines()) {
    // The flag takes the result of the colour comparison, so it becomes true only if the line is
    // present and also has the error colour.
    if (l.text == "Error:  Unknown command group NOTHING") found = l.color == 2;
    if (l.text == rexx::kHaltedText) halted = l.color == 2;
    EXPECT_NE(l.text, "gone");
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(halted);
}

TEST_F(OutputWindow, ConsoleReadWithEditingKeys) {
  ASSERT_TRUE(Start("parse pull a\nsay 'got' a\n'VARNEK CLOSE NO'\n"));
  // The keys are sent only once the script is waiting in its read, so that they have an input line
  // to go to.
  ASSERT_TRUE(PumpUntil([] { return rexx::win::ReadActive(); }));
  HWND client = rexx::win::OutputClient();
  // The keys build the line step by step: "hix", Backspace leaves "hi", the space key gives "hi ",
  // Ctrl+Z adds nothing, and "!" makes "hi !".
  for (char c : std::string("hix")) WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_CHAR, 1), MPFROM2SHORT(c, 0));
  WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(8, VK_BACKSPACE));
  // The space arrives as a virtual key without the character flag, and must still put a blank into
  // the line.
  WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(' ', VK_SPACE));
  WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_CHAR | KC_CTRL, 1), MPFROM2SHORT('z', 0));
  WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_CHAR, 1), MPFROM2SHORT('!', 0));
  // The line being typed is already the last one in the history, in the input colour, before Enter
  // ends the read.
  auto lines = HistoryLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "hi !");
  EXPECT_EQ(lines.back().color, settings::Global().Snapshot().rexxOptions.stdinColor);
  WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(13, VK_ENTER));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  WinProcessPending(50);
  auto t = Texts();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0], "hi !");
  // "parse pull" hands the text over as typed, while a plain "pull" would turn it into capitals.
  // The blank after "got" comes from REXX joining the two terms.
  EXPECT_EQ(t[1], "got hi !");
}

TEST_F(OutputWindow, HistoryDropsTheOldestLinesAndCutsLongOnes) {
  ASSERT_TRUE(Start("'VARNEK CLOSE NO'\n'VARNEK OUTPUT NO'\ndo i = 1 to 100; say 'line' i; end\n"
                    "say copies('x', 300)\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  WinProcessPending(50);
  auto t = Texts();
  ASSERT_EQ(t.size(), 63u);  // a ring of 64 keeps 63 lines
  // The script says 300 characters and the history keeps the first 255 of them.
  EXPECT_EQ(t[t.size() - 2], std::string(255, 'x'));
  EXPECT_EQ(t[t.size() - 3], "line 100");
  EXPECT_EQ(t[0], "line 40");
}

TEST_F(OutputWindow, ClosingTheWindowStopsARunningScript) {
  ASSERT_TRUE(Start("do forever; end\n"));
  WinProcessPending(200);
  ASSERT_TRUE(rexx::TheHost().Running());
  // A sent message is handled before the call returns, so the window and the script's state can be
  // checked at once, without pumping.
  WinSendMsg(OutputFrame(), WM_CLOSE, 0, 0);
  EXPECT_EQ(OutputFrame(), 0u);
  EXPECT_FALSE(rexx::TheHost().Running());
  EXPECT_FALSE(rexx::TheHost().Attached());
}

// The window's destruction only asks the script to stop: it handles no other message
// meanwhile (a message pump inside it would run them while the window is half gone).
TEST_F(OutputWindow, ClosingTheWindowHandlesNoOtherMessageMeanwhile) {
  // The window procedure is a lambda without captures, as a plain function pointer requires, so
  // the counter has to be static. It is set to zero by hand because a static keeps its value if
  // the test is repeated.
  static int handled = 0;
  handled = 0;
  WinRegisterClass("marker", [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_USER) ++handled;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }, 0, 0);
  ULONG fl = 0;
  HWND client = 0;
  HWND marker = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "marker", "", 0, 0, &client);
  ASSERT_NE(client, 0u);
  // The scripts cover three states at the moment of closing: busy writing output, going on after
  // trapping the halt, and waiting for input.
  struct Row {
    const char* body;
    bool read;  // the script waits in a console read
  } rows[] = {{"do forever; say 'a'; end\n", false},
              {"signal on halt\ndo forever; say 'b'; end\nhalt: do forever; say 'c'; end\n", false},
              {"pull x\n", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    handled = 0;
    ASSERT_TRUE(Start(r.body));
    if (r.read) ASSERT_TRUE(PumpUntil([] { return rexx::win::ReadActive(); }));
    else WinProcessPending(100);
    ASSERT_TRUE(rexx::TheHost().Running());
    // The posted message waits in this thread's queue, while the close below is sent straight to
    // the window. The marker can count it during the close only if something in there pumps
    // messages.
    ASSERT_TRUE(WinPostMsg(client, WM_USER, 0, 0));
    WinSendMsg(OutputFrame(), WM_CLOSE, 0, 0);
    EXPECT_EQ(OutputFrame(), 0u);
    EXPECT_EQ(handled, 0);
    // The host stops counting the script as running at the close, though its thread may still be
    // finishing. That is why Busy is waited for separately, in a pump that also delivers the
    // marker's message.
    EXPECT_FALSE(rexx::TheHost().Running());
    // The script ends by itself, even one that traps the first halt.
    ASSERT_TRUE(PumpUntil([] { return !rexx::TheHost().Busy() && handled == 1; }));
  }
  WinDestroyWindow(marker);
}

TEST_F(OutputWindow, ClosingDuringAReadStopsTheScript) {
  ASSERT_TRUE(Start("pull x\nsay 'never'\n"));
  ASSERT_TRUE(PumpUntil([] { return rexx::win::ReadActive(); }));
  // The script is blocked in "pull" here, so stopping it has to end the read as well; no Enter
  // will come.
  rexx::win::StopScripts();
  EXPECT_EQ(OutputFrame(), 0u);
  EXPECT_FALSE(rexx::TheHost().Running());
}

TEST_F(OutputWindow, HelpWithoutAHelpFileSoundsTheAlarm) {
  // The script keeps the window open after it ends, since the help command needs a frame to go to.
  ASSERT_TRUE(Start("'VARNEK CLOSE NO'\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  // The alarm count belongs to the process, so the test compares it with its value from before the
  // command.
  int before = pm::qt::AlarmCount();
  WinSendMsg(OutputFrame(), WM_COMMAND, MPFROMSHORT(5130), 0);
  EXPECT_EQ(pm::qt::AlarmCount(), before + 1);
  bool hasHelp = false, hasMax = false;
  for (auto& m : WinQuerySysMenu(OutputFrame())) {
    if (m.id == 5130 && m.text == "~Help...") hasHelp = true;
    if (m.id == SC_MAXIMIZE) hasMax = true;
  }
  EXPECT_TRUE(hasHelp);
  EXPECT_FALSE(hasMax);
}

TEST_F(OutputWindow, MessageBoxIsOwnedByTheOutputWindow) {
  pm::qt::ClearShownBoxes();
  // The answer is queued before the script starts, because the box comes up while the pump below
  // is running.
  pm::qt::QueueBoxAnswer(MBID_NO);
  ASSERT_TRUE(Start("'VARNEK CLOSE NO'\n"
                    "say message('TEXT', 'Go on?', 'TITLE', 'Script', 'ASK', 'YESNO', 'ICON', 'QUERY')\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  WinProcessPending(50);
  auto boxes = pm::qt::ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, rexx::win::OutputClient());
  EXPECT_EQ(boxes[0].text, "Go on?");
  EXPECT_EQ(boxes[0].caption, "Script");
  // The mask leaves the button and icon bits, so other style bits do not affect the comparison.
  EXPECT_EQ(boxes[0].style & (MB_BUTTONMASK | MB_ICONMASK), MB_YESNO | MB_ICONQUESTION);
  auto t = Texts();
  // The script prints what message() returned, so the queued answer has to show up as the button's
  // name.
  EXPECT_NE(std::find(t.begin(), t.end(), "NO"), t.end());
}

TEST_F(OutputWindow, TheFrameAnswersTheOutputCommandsByTheirNumbers) {
  // Three different colours let each row below show which setting its command used.
  settings::Global().Update([](settings::Values& v) {
    v.rexxOptions.stdoutColor = CLR_DARKGREEN;
    v.rexxOptions.stderrColor = CLR_RED;
    v.rexxOptions.commandColor = CLR_BLUE;
  });
  ASSERT_TRUE(Start("'VARNEK CLOSE NO'\n'VARNEK OUTPUT YES'\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  WinProcessPending(50);
  HWND frame = OutputFrame();
  ASSERT_NE(frame, 0u);
  // Cleared so that the check after the loop shows that the commands sent there set it again.
  rexx::TheHost().errorShown = false;
  pm::qt::ClearShownBoxes();
  // One of the commands asks before it exits. The queued cancel keeps the program and the window
  // alive for the remaining checks.
  pm::qt::QueueBoxAnswer(MBID_CANCEL);
  struct Row {
    USHORT id;
    const char* text;
    const char* shown;  // nullptr: nothing added
    LONG color;
  } rows[] = {
      {17154, "said", "said", CLR_DARKGREEN},
      {17158, "echoed", "echoed", CLR_BLUE},
      {17153, "failed", "failed", CLR_RED},
      {17161, "anything", "REXX halted due to error.", CLR_RED},
      {17160, "leaving", "leaving", CLR_DARKGREEN},
      {17159, nullptr, "", CLR_DARKGREEN},
  };
  for (const Row& r : rows) {
    std::size_t before = HistoryLines().size();
    std::string text = r.text ? r.text : "";
    // The first parameter carries the command number and the text length, the second a pointer to
    // the text. The pointer refers to a local string, which is good enough for a sent message but
    // would dangle in a posted one.
    WinSendMsg(frame, WM_COMMAND, MPFROM2SHORT(r.id, text.size()),
               r.text ? MPFROMP(text.c_str()) : 0);
    auto lines = HistoryLines();
    ASSERT_EQ(lines.size(), before + 1) << r.id;
    EXPECT_EQ(lines.back().text, r.shown) << r.id;
    EXPECT_EQ(lines.back().color, r.color) << r.id;
  }
  EXPECT_TRUE(rexx::TheHost().errorShown);
  // The exit request asked first; cancelled, the window and the program stay.
  auto boxes = pm::qt::ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Are you sure that you want to EXIT?");
  EXPECT_EQ(boxes[0].caption, "Exit");
  EXPECT_EQ(OutputFrame(), frame);
}

TEST_F(OutputWindow, HelpShowsItsPanelFromTheMenuAndTheHelpKey) {
  std::vector<ULONG> panels;
  // The hook returns 1 to say that the panel was shown, so no alarm should sound.
  SetHelpHooks({[&](ULONG panel) {
                  panels.push_back(panel);
                  return 1;
                },
                nullptr});
  ASSERT_TRUE(Start("'VARNEK CLOSE NO'\n"));
  ASSERT_TRUE(PumpUntil(ScriptDone));
  int alarms = pm::qt::AlarmCount();
  // Help is asked for in two ways, as the menu command on the frame and as a help message on the
  // client; both must lead to the same panel.
  WinSendMsg(OutputFrame(), WM_COMMAND, MPFROMSHORT(5130), 0);
  WinSendMsg(rexx::win::OutputClient(), WM_HELP, 0, 0);
  // The hook refers to the local list of panels, so it is removed before that list goes away.
  SetHelpHooks({});
  EXPECT_EQ(panels, (std::vector<ULONG>{24695, 24695}));
  EXPECT_EQ(pm::qt::AlarmCount(), alarms);
}
