/*
 * Drives the program's dialogs, prompts, drops and help viewer through window messages, then
 * checks their controls, the settings they store and the requests they send. The fixture creates a
 * frame and client whose procedures write those requests into g_main, so a test acts on a dialog
 * and then reads g_main or the dialog itself. WinSendMsg returns after the message is handled, so
 * its effects can be checked on the next line, while focus changes, background loads and worker
 * threads need a loop of WinProcessPending first. Settings, the process lock, the working
 * directory, headless mode and the dialog windows belong to the whole process, so SetUp and
 * TearDown put them back between tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "common/scripted_ws.h"
#include "formats/loadsave.h"
#include "formats/prompts.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "settings/settings.h"
#include "shell/drop.h"
#include "shell/filebrowser.h"
#include "process/process.h"
#include "shell/prompts.h"
#include "shell/winbase/busypointer.h"
#include "shell/win/dialogs.h"
#include "shell/win/dragdrop.h"
#include "shell/win/filedialog.h"
#include "shell/win/helphost.h"
#include "shell/winbase/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/winbase/pictures.h"
#include "shell/winbase/placement.h"

using namespace pm;
using formats::RatePrompt;
using formats::SwapPrompt;
using Strings = std::vector<std::string>;

namespace {

// A stand-in main window that records what the dialogs send it.
struct MainRecord {
  // Command ids in order of arrival, so a test can compare the entire list or look just at the
  // last one.
  std::vector<int> commands;
  // Copied out of the pointer the message carries, so they can be read after the sender's buffer
  // is gone.
  std::string loadPath, savePath;
  // -1 means that no request came. 0 could not say that, because it is the type sent when no
  // format was chosen.
  int loadType = -1, saveType = -1;
};
// File-wide because a window procedure has no way to reach the fixture object; SetUp assigns a
// fresh record before each test.
MainRecord g_main;

// Serves both as the client's class procedure and as the frame's subclass, so a request is
// recorded whichever of the two windows it is sent to. The three recorded messages end here and
// are not passed on, so one request gives one record.
MRESULT EXPENTRY TESTMAINPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND: g_main.commands.push_back(SHORT1FROMMP(mp1)); return 0;
    case ids::UM_LOAD_FILE:
      g_main.loadPath = static_cast<const char*>(PVOIDFROMMP(mp1));
      g_main.loadType = LONGFROMMP(mp2);
      return 0;
    case ids::UM_SAVE_FILE:
      g_main.savePath = static_cast<const char*>(PVOIDFROMMP(mp1));
      g_main.saveType = LONGFROMMP(mp2);
      return 0;
  }
  // This holds for the subclassed frame too: its former procedure is not called.
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Gives each test a recording main window and a temporary folder with known files, and takes down
// whatever dialogs the test left open.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Browsing in a file dialog changes the working directory of the whole process, so the
    // starting one is remembered here and TearDown returns to it.
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    g_main = MainRecord();
    settings::Global().Reset();
    shell::InstallDialogHooks();
    // A window class is registered once per process while SetUp runs for each test. The static
    // initializer runs the first time and keeps its result for the later checks.
    static bool registered = WinRegisterClass("DialogsTestMain", TESTMAINPROC, 0, 0);
    ASSERT_TRUE(registered);
    ULONG fl = FCF_TITLEBAR;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "DialogsTestMain", "main", 0, 0, &client_);
    ASSERT_NE(frame_, 0u);
    // The recorder stands in for the whole main window: frame and client.
    WinSubclassWindow(frame_, TESTMAINPROC);
    SetMainWindows(frame_, client_);
    // The trailing slash lets tests append a file name directly and compare with the folder text
    // the dialog shows.
    dir_ = tmp_.path() + "/";
    // Tests count on exactly these five files. Three begin with "ab" in either case, two end in
    // ".wav", and "noise.sw" is raw data, which makes a load ask for a sampling rate.
    for (const char* f : {"ab.wav", "AB.AU", "abc.voc", "xy.wav", "noise.sw"})
      testing_support::WriteFileBytes(dir_ + f, "x", 1);
    std::filesystem::create_directory(dir_ + "sub");
  }
  // Runs even after a fatal failure in the test body, so it must cope with dialogs still open and
  // a lock still held. The dialogs go before the frame they were opened with.
  void TearDown() override {
    shell::DestroyFileDialog(shell::FILE_DIALOG_OPEN);
    shell::DestroyFileDialog(shell::FILE_DIALOG_SAVE);
    shell::DestroyAbout();
    shell::Help().Destroy();
    // A test that fails between TryAcquire and Release leaves the lock held, and every later test
    // would find the sample busy.
    if (process::Lock().Query(0)) process::Lock().Release();
    SetHeadless(false);
    // The handles are withdrawn before the window behind them is destroyed, so nothing looks up a
    // dead frame.
    SetMainWindows(0, 0);
    WinDestroyWindow(frame_);
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
  }

  // Reads a list box, or the list of a combo box, from top to bottom, so comparing the result also
  // checks the order.
  static Strings Items(HWND dlg, ULONG id) {
    Strings v;
    HWND l = WinWindowFromID(dlg, id);
    for (LONG i = 0; i < WinQueryLboxCount(l); ++i) v.push_back(WinQueryLboxItemText(l, i));
    return v;
  }
  // Puts the text in and then sends the notification a combo box gives when its entry field
  // changes, so the dialog treats the text as typed. The low half of mp1 is the control's id, the
  // high half the notification code.
  static void Type(HWND dlg, ULONG id, const std::string& text) {
    WinSetDlgItemText(dlg, id, text);
    WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(static_cast<int>(id), CBN_EFCHANGE), 0);
  }
  // Selects an entry by its text. No notification is sent by hand: the tests rely on the selection
  // itself reaching the dialog.
  static void Choose(HWND dlg, ULONG id, const std::string& item) {
    HWND c = WinWindowFromID(dlg, id);
    LONG i = WinSearchLboxItem(c, item);
    // A fatal assertion in a helper leaves just the helper. The calling test goes on and fails at
    // its next check.
    ASSERT_NE(i, LIT_NONE) << item;
    WinSelectLboxItem(c, i, 1);
  }

  // Declared first and therefore destroyed last; TearDown has moved the working directory out of
  // the folder by then.
  testing_support::TempDir tmp_;
  // dir_ is the temporary folder with its trailing slash, cwd_ the working directory from before
  // the test.
  std::string dir_, cwd_;
  HWND frame_ = 0, client_ = 0;
};

TEST_F(Dialogs, OpenDialogBrowsesFiltersAndHandsOverPathAndType) {
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, dir_, "xy.wav");
  HWND dlg = shell::FileDialogWindow(shell::FILE_DIALOG_OPEN);
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(WinQueryWindowText(dlg), "Open File");
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_OK), "~Load");
  EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(dlg, ids::ID_FILE_ABORT)));
  // Opening reports itself once, as a command to the main window, before the user has done
  // anything.
  EXPECT_EQ(g_main.commands, std::vector<int>{ids::CMD_OPEN_BUTTON_DOWN});
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_FULLNAME), dir_ + "xy.wav");
  // The order is by character code: capitals come before small letters, so "AB.AU" leads, and
  // "ab.wav" precedes "abc.voc" because '.' sorts before 'c'.
  EXPECT_EQ(Items(dlg, ids::ID_FILE_FILES), (Strings{"AB.AU", "ab.wav", "abc.voc", "noise.sw", "xy.wav"}));
  EXPECT_EQ(Items(dlg, ids::ID_FILE_DIRS), (Strings{"..", "sub"}));
  EXPECT_EQ(Items(dlg, ids::ID_FILE_FORMAT).size(), shell::OpenFormats().size());

  // Typing narrows the list; a mask from the list filters without regard to case.
  Type(dlg, ids::ID_FILE_FULLNAME, dir_ + "ab.w");
  EXPECT_EQ(Items(dlg, ids::ID_FILE_FILES), Strings{"ab.wav"});
  // The mask takes the place of the typed beginning: "xy.wav" is listed again although it does not
  // start with "ab.w".
  Choose(dlg, ids::ID_FILE_MASK, "*.WAV");
  EXPECT_EQ(Items(dlg, ids::ID_FILE_FILES), (Strings{"ab.wav", "xy.wav"}));

  // Choosing a file and a format, then OK.
  Choose(dlg, ids::ID_FILE_FILES, "xy.wav");
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_FULLNAME), dir_ + "xy.wav");
  Choose(dlg, ids::ID_FILE_FORMAT, "RAW S Word (*.SW)");
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_OK), 0);
  EXPECT_EQ(g_main.loadPath, dir_ + "xy.wav");
  // The request carries a number for the format chosen by its text, 8 for this one.
  EXPECT_EQ(g_main.loadType, 8);
  EXPECT_FALSE(WinIsControlEnabled(dlg, ids::ID_FILE_OK)) << "OK waits for its load";
  EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_FILE_ABORT));
  // Compares the check box with the setting instead of a fixed state, so the test holds whichever
  // default the setting has.
  EXPECT_TRUE(settings::Global().TestFlag(settings::SF_AUTO_DISMISS_OPEN) ==
              (WinQueryButtonCheckstate(dlg, ids::ID_FILE_AUTODISMISS) == 1));

  // The refresh after the load gives OK back.
  WinSendMsg(dlg, ids::UM_REFRESH, 0, 1);
  EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_FILE_OK));
  EXPECT_FALSE(WinIsControlEnabled(dlg, ids::ID_FILE_ABORT));

  // Opening again while open does nothing; closing reports the button up.
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, "/", "");
  EXPECT_EQ(shell::FileDialogWindow(shell::FILE_DIALOG_OPEN), dlg);
  WinSendMsg(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(shell::FileDialogWindow(shell::FILE_DIALOG_OPEN), 0u);
  // Closing destroys the window instead of hiding it, so the old handle is no longer valid.
  EXPECT_FALSE(WinIsWindow(dlg));
  EXPECT_EQ(g_main.commands.back(), ids::CMD_OPEN_BUTTON_UP);
}

TEST_F(Dialogs, AutoFormatSendsTypeZeroAndHistoryBrowsesWithoutFiltering) {
  // The history is filled before the dialog opens, because the list is checked right after opening
  // with no refresh between.
  settings::Global().Update(
      [&](settings::Values& v) { settings::Settings::AddToHistory(v.openHistory, dir_ + "abc.voc"); });
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, "", "");
  HWND dlg = shell::FileDialogWindow(shell::FILE_DIALOG_OPEN);
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(Items(dlg, ids::ID_FILE_FULLNAME), Strings{dir_ + "abc.voc"});
  Choose(dlg, ids::ID_FILE_FULLNAME, dir_ + "abc.voc");
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_DIRTEXT), dir_);
  // Typing the same path would have narrowed the list to "abc.voc" alone.
  EXPECT_EQ(Items(dlg, ids::ID_FILE_FILES).size(), 5u) << "a history choice is not typing";
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_OK), 0);
  EXPECT_EQ(g_main.loadPath, dir_ + "abc.voc");
  // No format was chosen, and that is sent as type 0.
  EXPECT_EQ(g_main.loadType, 0);
}

TEST_F(Dialogs, DirectoryDoubleClickGoesUpWithDotDot) {
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, dir_ + "sub/", "");
  HWND dlg = shell::FileDialogWindow(shell::FILE_DIALOG_OPEN);
  ASSERT_NE(dlg, 0u);
  Choose(dlg, ids::ID_FILE_DIRS, "..");
  // LN_ENTER is the notification a list box gives for a double click or Enter on the selected
  // entry.
  WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(ids::ID_FILE_DIRS, LN_ENTER), 0);
  // The entry is appended as it stands, so the text keeps "sub/../". The working directory checked
  // below is resolved by the system and is the temporary folder itself.
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_DIRTEXT), dir_ + "sub/../");
  EXPECT_EQ(Items(dlg, ids::ID_FILE_FILES).size(), 5u);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(tmp_.path()));
  // "~Refresh" several times keeps each place once.
  for (int i = 0; i < 3; ++i) WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_REFRESH), 0);
  Strings places = Items(dlg, ids::ID_FILE_DRIVE);
  for (const auto& p : places) EXPECT_EQ(std::count(places.begin(), places.end(), p), 1) << p;
  EXPECT_EQ(places.front(), "/");
}

// Keys as the user presses them, to the control that has the focus.
void Press(QWidget* w, int key, const QString& text = {}) {
  // sendEvent hands the event over directly and returns when it has been handled. It does not take
  // ownership, so an event on the stack will do and no event loop has to run.
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &up);
}
// Qt numbers letter keys by their capitals, while the text carries the character really typed: 'x'
// (120) is sent as key 88, Qt::Key_X, with the text "x". Meant for plain ASCII text.
void TypeKeys(QWidget* w, const std::string& text) {
  for (char ch : text) Press(w, QChar(ch).toUpper().unicode(), QString(QChar(ch)));
}

TEST_F(Dialogs, TypingIsNeverCompletedAndEnterOnAFolderBrowsesIntoIt) {
  // History entries that begin with what is typed below.
  settings::Global().Update([&](settings::Values& v) {
    // Completion would show here: the first entry begins with the typed dir_ + "x", the second
    // with dir_ + "sub". The save dialog gets the same history so that both rounds test the same
    // thing.
    settings::Settings::AddToHistory(v.openHistory, dir_ + "xy.wav");
    settings::Settings::AddToHistory(v.openHistory, dir_ + "sub/../sub/inner.wav");
    v.saveHistory = v.openHistory;
  });
  for (int kind : {shell::FILE_DIALOG_OPEN, shell::FILE_DIALOG_SAVE}) {
    // The round before browsed into other folders and so moved the working directory; each dialog
    // starts from the same one.
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    shell::OpenFileDialog(kind, frame_, dir_, "");
    HWND dlg = shell::FileDialogWindow(kind);
    ASSERT_NE(dlg, 0u);
    auto* combo = qobject_cast<QComboBox*>(qt::WidgetOf(WinWindowFromID(dlg, ids::ID_FILE_FULLNAME)));
    ASSERT_NE(combo, nullptr);
    // Refers to the record's field for this kind of dialog, so the checks below are written once
    // and the field can be cleared through it.
    std::string& request = kind == shell::FILE_DIALOG_OPEN ? g_main.loadPath : g_main.savePath;
    // The field has the focus, as when the user types into it.
    combo->window()->activateWindow();
    combo->setFocus();
    // The focus arrives through the event loop. The loop has a limit, so a focus that does not
    // come fails the check below instead of hanging the suite.
    for (int i = 0; i < 100 && QApplication::focusWidget() != combo; ++i) WinProcessPending(5);
    ASSERT_EQ(QApplication::focusWidget(), combo);

    // What was typed stays as typed; the file list narrows; the first Enter is OK.
    combo->lineEdit()->clear();
    TypeKeys(combo, dir_ + "x");
    EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_FULLNAME), dir_ + "x") << kind;
    // Inline completion would leave the part it added selected, even if that part were easy to
    // overlook in the text.
    EXPECT_FALSE(combo->lineEdit()->hasSelectedText());
    EXPECT_EQ(Items(dlg, ids::ID_FILE_FILES), Strings{"xy.wav"});
    Press(combo, Qt::Key_Return);
    // There is no file "x". The path is handed over as typed, without a check that it exists.
    EXPECT_EQ(request, dir_ + "x") << kind;
    EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_FULLNAME), dir_ + "x");
    // The recorder loads nothing, so the test sends the refresh that ends a request. Without it OK
    // would still be disabled for the next Enter.
    WinSendMsg(dlg, ids::UM_REFRESH, 0, 0);
    ASSERT_TRUE(WinIsControlEnabled(dlg, ids::ID_FILE_OK));

    // A folder's path: Enter browses into it and nothing is sent.
    request.clear();
    combo->lineEdit()->clear();
    TypeKeys(combo, dir_ + "sub");
    EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_FULLNAME), dir_ + "sub") << kind;
    Press(combo, Qt::Key_Return);
    EXPECT_EQ(request, "") << kind;
    EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_DIRTEXT), dir_ + "sub/");
    EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_FULLNAME), dir_ + "sub/*.*");
    EXPECT_EQ(Items(dlg, ids::ID_FILE_DIRS), Strings{".."});
    EXPECT_TRUE(Items(dlg, ids::ID_FILE_FILES).empty());
    EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_FILE_OK)) << "no request is running";
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_ + "sub"));
    // The OK button does the same with a folder typed without its slash.
    Type(dlg, ids::ID_FILE_FULLNAME, dir_ + "sub/..");
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_OK), 0);
    EXPECT_EQ(request, "");
    EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_DIRTEXT), dir_ + "sub/../");
    shell::DestroyFileDialog(kind);
  }
}

// The name the dialog comes up with is marked in the field that has the focus, so what the
// user types replaces it.
TEST_F(Dialogs, TypingReplacesThePrefilledName) {
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, dir_, "xy.wav");
  HWND dlg = shell::FileDialogWindow(shell::FILE_DIALOG_OPEN);
  ASSERT_NE(dlg, 0u);
  HWND name = WinWindowFromID(dlg, ids::ID_FILE_FULLNAME);
  LONG first = -1, last = -1;
  // The selection runs from the first marked character to one past the last, so 0 and the text's
  // length mean that folder and name are marked together.
  ASSERT_TRUE(WinQueryEntrySelection(name, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, static_cast<LONG>((dir_ + "xy.wav").size()));
  auto* combo = qobject_cast<QComboBox*>(qt::WidgetOf(name));
  ASSERT_NE(combo, nullptr);
  combo->window()->activateWindow();
  // Taking the focus must leave the mark in place; if it were lost here, the typed text would be
  // added to the old name instead of replacing it.
  for (int i = 0; i < 100 && QApplication::focusWidget() != combo; ++i) WinProcessPending(5);
  ASSERT_EQ(QApplication::focusWidget(), combo);
  TypeKeys(combo, "/tmp/new.wav");
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_FULLNAME), "/tmp/new.wav");
}

TEST_F(Dialogs, SaveDialogHasNoAbortAndOnlyWritableFormats) {
  shell::OpenFileDialog(shell::FILE_DIALOG_SAVE, frame_, dir_, "out.aif");
  HWND dlg = shell::FileDialogWindow(shell::FILE_DIALOG_SAVE);
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(WinQueryWindowText(dlg), "Save File");
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_FILE_OK), "~Save");
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(dlg, ids::ID_FILE_ABORT)));
  Strings formats = Items(dlg, ids::ID_FILE_FORMAT);
  // These two appear to the user as formats to read but not to write, so the save list must leave
  // them out.
  EXPECT_EQ(std::count(formats.begin(), formats.end(), "RIFF Movie (*.AVI)"), 0);
  EXPECT_EQ(std::count(formats.begin(), formats.end(), "REXX (*.CMD)"), 0);
  EXPECT_EQ(g_main.commands, std::vector<int>{ids::CMD_SAVE_BUTTON_DOWN});
  Choose(dlg, ids::ID_FILE_FORMAT, "Amiga (*.AIF)");
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_OK), 0);
  EXPECT_EQ(g_main.savePath, dir_ + "out.aif");
  EXPECT_EQ(g_main.saveType, 1);
  // A refused save is followed by a refresh: the dialog is usable again.
  WinSendMsg(dlg, ids::UM_REFRESH, 0, 0);
  EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_FILE_OK));
}

TEST_F(Dialogs, BusySampleRefusesOkAndAbortWithoutLoadSays) {
  // Headless, messages go to the error output instead of a box that waits for a click, and the
  // test can capture them there.
  SetHeadless(true);
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, dir_, "ab.wav");
  HWND dlg = shell::FileDialogWindow(shell::FILE_DIALOG_OPEN);
  ASSERT_NE(dlg, 0u);
  // The test holds the lock itself, as a running operation on the sample would.
  ASSERT_TRUE(process::Lock().TryAcquire());
  // The alarm count runs on through the whole process, so the test compares it with its value from
  // before.
  int alarms = qt::AlarmCount();
  testing::internal::CaptureStderr();
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_OK), 0);
  process::Lock().Release();
  // With no aborter set there is no load to stop, and "~Abort" has to say so.
  shell::SetLoadAborter(nullptr);
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_ABORT), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // Two actions are refused above, yet one alarm sounds in all.
  EXPECT_EQ(qt::AlarmCount(), alarms + 1);
  EXPECT_EQ(g_main.loadPath, "") << "nothing is sent while the sample is busy";
  EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_FILE_OK));
  EXPECT_NE(err.find("The samples in memory are currently in use."), std::string::npos) << err;
  EXPECT_NE(err.find("Abort File Save: A file is currently not being saved."), std::string::npos) << err;

  int aborted = 0;
  // The comma expression counts the call and then returns 0, the answer for which the dialog shows
  // no message.
  shell::SetLoadAborter([&] { return ++aborted, 0; });
  testing::internal::CaptureStderr();
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_ABORT), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(aborted, 1);
  shell::SetLoadAborter(nullptr);
}

TEST_F(Dialogs, FileDialogsOpenAtTheirOwnPlacesAndKeepThem) {
  struct Case {
    int kind;
    // The dialog's own place and the other dialog's. Both are filled with different values, so
    // reading or writing the wrong one is noticed.
    settings::Placement place, other;
  } cases[] = {{shell::FILE_DIALOG_OPEN, settings::PL_OPEN, settings::PL_SAVE},
               {shell::FILE_DIALOG_SAVE, settings::PL_SAVE, settings::PL_OPEN}};
  for (const auto& c : cases) {
    settings::Global().Update([&](settings::Values& v) {
      auto& pl = v.placements;
      pl[c.place] = {};
      pl[c.place].x = -20;  // off screen to the left: comes back to the edge
      pl[c.place].y = 30;
      pl[c.other] = {};
      pl[c.other].x = 300;
      pl[c.other].y = 300;
    });
    shell::OpenFileDialog(c.kind, frame_, dir_, "");
    HWND dlg = shell::FileDialogWindow(c.kind);
    ASSERT_NE(dlg, 0u);
    SWP swp;
    WinQueryWindowPos(dlg, &swp);
    EXPECT_EQ(swp.x, 0) << c.kind;
    EXPECT_EQ(swp.y, 30) << c.kind;
    // With SWP_MOVE alone the two zero sizes are ignored. Closing the dialog then has to store
    // this new position.
    WinSetWindowPos(dlg, 0, 50, 60, 0, 0, SWP_MOVE);
    WinSendMsg(dlg, WM_CLOSE, 0, 0);
    const auto pl = settings::Global().Snapshot().placements;
    EXPECT_EQ(pl[c.place].x, 50) << c.kind;
    EXPECT_EQ(pl[c.place].y, 60) << c.kind;
    EXPECT_EQ(pl[c.other].x, 300) << "the other dialog's place is not touched";
  }
}

TEST_F(Dialogs, ASavedPlacementOffTheScreenComesBackWhole) {
  RECTL desk;
  ASSERT_TRUE(WinQueryDesktopRect(&desk));
  ULONG fl = FCF_TITLEBAR;
  HWND win = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, nullptr, "placed", 0, 0, nullptr);
  ASSERT_NE(win, 0u);
  WinSetWindowPos(win, 0, 0, 0, 200, 100, SWP_SIZE | SWP_SHOW);
  // The size is read back instead of assuming 200 by 100, because the limits below depend on the
  // size the window really has.
  SWP size;
  ASSERT_TRUE(WinQueryWindowPos(win, &size));
  // The largest x and y at which the window is still wholly on the desktop; y counts from the
  // bottom. On a desktop 1024 wide, a window 200 wide has right = 824, so a stored x of 1004 comes
  // back as 824.
  const LONG right = desk.xRight - size.cx, top = desk.yTop - size.cy;
  // Stored x, y (as a smaller screen or an old maximized frame leaves them) and where the
  // window comes back; a position that fits is kept as it was.
  struct Case { LONG x, y, wantX, wantY; bool clampNegative; } cases[] = {
      {50, 60, 50, 60, false},
      {-30, 60, 0, 60, false},
      {desk.xRight - 20, 60, right, 60, false},
      {50, -25, 50, 0, false},
      {50, desk.yTop - 10, 50, top, true},
      {desk.xRight + 500, desk.yTop + 500, right, top, true},
      {-500, -500, 0, 0, true}};
  for (const auto& c : cases) {
    settings::Global().Update([&](settings::Values& v) {
      // Cleared in each round, because the round before stored a size along with its position.
      v.placements[settings::PL_TOOLS] = {};
      v.placements[settings::PL_TOOLS].x = c.x;
      v.placements[settings::PL_TOOLS].y = c.y;
    });
    // A negative position comes back to 0 with the last argument false as well as true, as the
    // rows with -30, -25 and -500 show.
    shell::MoveToPlacement(win, settings::PL_TOOLS, c.clampNegative);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(win, &swp));
    EXPECT_EQ(swp.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(swp.y, c.wantY) << c.x << "," << c.y;
    // Closing stores exactly where it is; the next opening comes back there.
    shell::StorePlacement(win, settings::PL_TOOLS);
    const settings::WindowPlacement stored = settings::Global().PlacementOf(settings::PL_TOOLS);
    EXPECT_EQ(stored.x, swp.x);
    EXPECT_EQ(stored.y, swp.y);
    EXPECT_EQ(stored.cx, swp.cx);
    EXPECT_EQ(stored.cy, swp.cy);
    // A second trip through the settings must change nothing; a shift of even one pixel would add
    // up each time the window is opened.
    shell::MoveToPlacement(win, settings::PL_TOOLS, c.clampNegative);
    SWP again;
    ASSERT_TRUE(WinQueryWindowPos(win, &again));
    EXPECT_EQ(again.x, swp.x);
    EXPECT_EQ(again.y, swp.y);
    EXPECT_EQ(again.cy, swp.cy);
  }
  WinDestroyWindow(win);
}

// Lets a background load of the main window's request run to its end.
bool WaitForMainLoad() {
  // Messages have to be handled while waiting: a load can ask this thread to run its prompt, and a
  // plain blocking wait would leave both waiting for each other. After 500 rounds the wait gives
  // up.
  for (int i = 0; i < 500 && shell::MainLoadRequest().Running(); ++i) WinProcessPending(10);
  // One more round after the end, so that messages posted as the load finished are delivered
  // before the caller looks at g_main.
  WinProcessPending(10);
  return !shell::MainLoadRequest().Running();
}

// Looks for the command anywhere in the list, because other commands may come before or after it.
bool Received(int command) {
  return std::count(g_main.commands.begin(), g_main.commands.end(), command) > 0;
}

TEST_F(Dialogs, AbortStopsTheLoadItsOkStartedWhileItsPromptIsUp) {
  // Without an aborter of the test's own, "~Abort" has to find the running load through the main
  // window's request.
  shell::SetLoadAborter(nullptr);
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, dir_, "noise.sw");
  HWND dlg = shell::FileDialogWindow(shell::FILE_DIALOG_OPEN);
  ASSERT_NE(dlg, 0u);
  // The load is started directly below and not through OK, so the button that OK would have
  // enabled is enabled by hand.
  WinEnableControl(dlg, ids::ID_FILE_ABORT, 1);
  // The raw file's rate prompt runs on this thread while the load waits for it; the user
  // presses "~Abort" meanwhile, then cancels the prompt.
  int prompts = 0;
  formats::SetPromptHooks(shell::PromptDialogs(
      [&](RatePrompt&) {
        ++prompts;
        // Sent from inside the prompt, while the load's worker waits for this very answer. The
        // handler must return without waiting for the load to end.
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ids::ID_FILE_ABORT), 0);
        return 0;
      },
      nullptr));
  // Boxes answer themselves, so an unexpected one is recorded and checked below instead of
  // blocking the thread.
  qt::AutoAnswerBoxes(true);
  qt::ClearShownBoxes();
  formats::FileRequest& req = shell::MainLoadRequest();
  // The load runs in the background and reports its end to the recording frame.
  ASSERT_EQ(formats::StartLoad({.dir = dir_,
                                .name = "noise.sw",
                                .origin = formats::ORIGIN_DIALOG,
                                .notify = frame_,
                                .background = true},
                               req),
            formats::StartResult::Started);
  bool ended = WaitForMainLoad();
  qt::AutoAnswerBoxes(false);
  ASSERT_TRUE(ended) << "the abort does not wait on a load that waits on this thread";
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(req.result, 1) << "ended as an aborted load";
  // This is the caption under which "~Abort" says that nothing is running; seeing it would mean
  // the load was not found.
  for (const auto& box : qt::ShownBoxes()) EXPECT_NE(box.caption, "Abort File Save") << box.text;
  EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_FILE_OK));
  EXPECT_FALSE(WinIsControlEnabled(dlg, ids::ID_FILE_ABORT));
  EXPECT_TRUE(Received(ids::CMD_LOAD_DONE)) << "an aborted load still reports its end";
}

// Creates the dialog without running its modal loop, so the test can work its controls step by
// step. The dialog writes the user's choices straight into p, which therefore has to outlive the
// window.
HWND LoadRate(RatePrompt& p) {
  return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, shell::SAMPLINGRATEDLGPROC, shell::RateDialogTemplate(), &p);
}

TEST_F(Dialogs, RatePromptRules) {
  RatePrompt p;
  p.bits = 16;
  p.channels = 1;
  p.byteOrder = 1;
  p.name = ".sw";
  HWND dlg = LoadRate(p);
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(WinQueryWindowText(dlg), "Sampling Rate");
  EXPECT_FALSE(qt::WidgetOf(dlg)->windowIcon().isNull()) << "the program's icon";
  // No rate was given, so the field starts at 0, and OK stays disabled because 0 is not a usable
  // rate.
  EXPECT_EQ(WinQueryDlgItemText(dlg, ids::ID_RATE_ENTRY), "0");
  EXPECT_FALSE(WinIsControlEnabled(dlg, ids::ID_PROMPT_OK));
  EXPECT_EQ(WinQueryButtonCheckstate(dlg, ids::ID_ORDER_BIG), 1);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg, ids::ID_CHANNELS_1), 1);
  EXPECT_NE(WinQueryDlgItemText(dlg, ids::ID_PROMPT_TEXT).find("The .sw format"), std::string::npos);
  // What is entered, the rate it gives and whether OK is enabled. Text without a number counts as
  // 0, and 70000 is cut to the upper limit, 65534, which is accepted.
  struct Case {
    const char* text;
    int rate;
    bool ok;
  } cases[] = {{"44100", 44100, true}, {"abc", 0, false}, {"70000", 65534, true}, {"", 0, false}};
  for (const auto& c : cases) {
    WinSetDlgItemText(dlg, ids::ID_RATE_ENTRY, c.text);
    // The prompt's data follows each change of the field at once, before OK is pressed.
    EXPECT_EQ(p.rate, c.rate) << c.text;
    EXPECT_EQ(WinIsControlEnabled(dlg, ids::ID_PROMPT_OK) != 0, c.ok) << c.text;
  }
  WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(ids::ID_CHANNELS_4, BN_CLICKED), 0);
  WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(ids::ID_ORDER_LITTLE, BN_CLICKED), 0);
  EXPECT_EQ(p.channels, 4);
  EXPECT_EQ(p.byteOrder, 0);
  // The position is kept for the next prompt.
  WinSetWindowPos(dlg, 0, 40, 50, 0, 0, SWP_MOVE);
  // Destroying the window is enough to store its position; neither OK nor Cancel was pressed.
  WinDestroyWindow(dlg);
  EXPECT_EQ(settings::Global().PlacementOf(settings::PL_RATE).x, 40);
  EXPECT_EQ(settings::Global().PlacementOf(settings::PL_RATE).y, 50);

  // Samples of 8 bits are single bytes and have no byte order, so both order buttons are disabled.
  // The rate is already known, so OK is enabled from the start.
  RatePrompt p8;
  p8.bits = 8;
  p8.rate = 8000;
  p8.channels = 2;
  dlg = LoadRate(p8);
  EXPECT_FALSE(WinIsControlEnabled(dlg, ids::ID_ORDER_LITTLE));
  EXPECT_FALSE(WinIsControlEnabled(dlg, ids::ID_ORDER_BIG));
  EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_PROMPT_OK));
  EXPECT_EQ(WinQueryButtonCheckstate(dlg, ids::ID_CHANNELS_2), 1);
  SWP swp;
  WinQueryWindowPos(dlg, &swp);
  EXPECT_EQ(swp.x, 40);
  WinDestroyWindow(dlg);
}

TEST_F(Dialogs, PromptsAsTheWindowSystemRunsThem) {
  RatePrompt given;
  given.rate = 11025;
  given.channels = 1;
  // Rate and channels are both given, so the answer is 1, accepted, and no dialog opens. An open
  // one would wait here for the user.
  EXPECT_EQ(shell::RunRateDialog(given), 1) << "nothing to ask";
  SetHeadless(true);
  RatePrompt ask;
  // An incomplete prompt that cannot be put to anyone counts as cancelled, which is 0.
  EXPECT_EQ(shell::RunRateDialog(ask), 0) << "nobody can answer";
  SwapPrompt swap;
  EXPECT_EQ(shell::RunSwapDialog(swap), 0);

  SwapPrompt s;
  s.byteOrder = 1;
  s.name = ".uw";
  SetHeadless(false);
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, shell::SAMPLINGSWAPDLGPROC, shell::SwapDialogTemplate(), &s);
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(WinQueryWindowText(dlg), "Byte Order");
  EXPECT_FALSE(qt::WidgetOf(dlg)->windowIcon().isNull()) << "the program's icon";
  EXPECT_EQ(WinQueryButtonCheckstate(dlg, ids::ID_ORDER_BIG), 1);
  // One of the two orders is set from the start, so unlike the rate prompt there is nothing to
  // fill in before OK.
  EXPECT_TRUE(WinIsControlEnabled(dlg, ids::ID_PROMPT_OK));
  WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(ids::ID_ORDER_LITTLE, BN_CLICKED), 0);
  EXPECT_EQ(s.byteOrder, 0);
  WinDestroyWindow(dlg);
}

// The formats' prompts reach the dialogs on the window thread, a worker's too; headless
// nobody is asked, not even when nothing would need asking.
TEST_F(Dialogs, FormatsPromptsRunTheDialogsOnTheWindowThread) {
  RatePrompt given;
  given.rate = 11025;
  given.channels = 1;
  EXPECT_EQ(formats::RunRatePrompt(given), 1) << "the installed rate dialog: nothing to ask";
  std::vector<bool> onWindowThread;
  formats::SetPromptHooks(shell::PromptDialogs(
      [&](RatePrompt& p) {
        // Notes the thread the hook runs on; the check below expects the window thread although a
        // worker asks.
        onWindowThread.push_back(WinIsWindowThread());
        p.rate = 8000;
        return 1;
      },
      [&](SwapPrompt& p) {
        onWindowThread.push_back(WinIsWindowThread());
        p.byteOrder = 1;
        return 1;
      }));
  // -1 means not answered yet. The worker sets order last, so once order has a value rate has one
  // too.
  std::atomic<int> rate{-1}, order{-1};
  std::thread worker([&] {
    RatePrompt r;
    SwapPrompt w;
    rate = formats::RunRatePrompt(r) == 1 ? r.rate : 0;
    order = formats::RunSwapPrompt(w) == 1 ? w.byteOrder : 0;
  });
  // The worker blocks in its prompts until this thread handles them, so messages are processed
  // before the join. Joining first would leave both threads waiting for each other.
  for (int i = 0; i < 500 && order < 0; ++i) WinProcessPending(10);
  worker.join();
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(onWindowThread, (std::vector<bool>{true, true}));

  SetHeadless(true);
  RatePrompt r;
  SwapPrompt w;
  // The same complete prompt was accepted at the start of this test; headless it is cancelled, so
  // that rule comes before the question whether anything is missing.
  EXPECT_EQ(formats::RunRatePrompt(given), 0);
  EXPECT_EQ(formats::RunRatePrompt(r), 0);
  EXPECT_EQ(formats::RunSwapPrompt(w), 0);
  SetHeadless(false);
  EXPECT_EQ(onWindowThread.size(), 2u) << "headless, no dialog runs";
  formats::SetPromptHooks({});
  EXPECT_EQ(formats::RunRatePrompt(given), 0) << "without dialogs a prompt is cancelled";
}

// A drag that offers "ab.wav" from the given folder with the given operation.
DRAGINFO OneFile(const std::string& dir, USHORT op) {
  DRAGINFO d;
  d.operation = op;
  DRAGITEM item;
  item.container = dir;
  item.source = "ab.wav";
  d.items.push_back(item);
  return d;
}

TEST_F(Dialogs, DropRefusalsAndLoad) {
  auto over = [](DRAGINFO& d) {
    MRESULT r = shell::DropMessage(0, DM_DRAGOVER, MPFROMP(&d), 0);
    // The low half of the answer says whether a drop is allowed, the high half which operation it
    // would be. The latter is read as unsigned so that its top bit does not make it negative.
    return std::pair<int, int>(SHORT1FROMMP(r), static_cast<USHORT>(SHORT2FROMMP(r)));
  };
  DRAGINFO one = OneFile(dir_, DO_DEFAULT);
  // The drag leaves the operation open with DO_DEFAULT, and the window settles it as a copy.
  EXPECT_EQ(over(one), std::make_pair(int(DOR_DROP), int(DO_COPY)));
  DRAGINFO two = OneFile(dir_, DO_DEFAULT);
  two.items.push_back(two.items.front());
  // DOR_NODROPOP turns down this kind of drop, here two files at once. DOR_NODROP further down
  // means that the same drop may be accepted later.
  EXPECT_EQ(over(two).first, DOR_NODROPOP);
  DRAGINFO move = OneFile(dir_, DO_MOVE);
  EXPECT_EQ(over(move).first, DOR_NODROPOP);
  ASSERT_TRUE(process::Lock().TryAcquire());
  EXPECT_EQ(over(one).first, DOR_NODROP) << "busy: not now";
  SetHeadless(true);
  testing::internal::CaptureStderr();
  shell::DropMessage(0, DM_DROPHELP, MPFROMP(&one), 0);
  // The lock is held for the first question and free for the second, so the first explanation
  // names the busy data and the second the move.
  process::Lock().Release();
  shell::DropMessage(0, DM_DROPHELP, MPFROMP(&move), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DropHelp Databusy"), std::string::npos) << err;
  EXPECT_NE(err.find("DropHelp Move: Varnek does not support MOVE Drag/Drop operations"), std::string::npos) << err;

  std::string gotDir, gotName;
  // Takes the place of the real load and returns 0 for a load that has started. The drop then
  // stays pending until EndDropConversation.
  shell::SetDropLoadStarter([&](const std::string& d, const std::string& n) {
    gotDir = d;
    gotName = n;
    return 0;
  });
  DRAGINFO drop = OneFile(tmp_.path(), DO_COPY);  // container without the trailing slash
  shell::DropMessage(0, DM_DROP, MPFROMP(&drop), 0);
  // The folder arrives with the slash that the container above does not have.
  EXPECT_EQ(gotDir, dir_);
  EXPECT_EQ(gotName, "ab.wav");
  EXPECT_TRUE(shell::DropPending());
  shell::EndDropConversation();
  EXPECT_FALSE(shell::DropPending());
  // A load that cannot start ends the conversation at once; a refused drop loads nothing.
  shell::SetDropLoadStarter([](const std::string&, const std::string&) { return 1; });
  shell::DropMessage(0, DM_DROP, MPFROMP(&drop), 0);
  EXPECT_FALSE(shell::DropPending());
  gotName.clear();
  shell::SetDropLoadStarter([&](const std::string&, const std::string& n) { gotName = n; return 0; });
  // The refusal is checked again at the drop itself, not just while the files are dragged over the
  // window.
  shell::DropMessage(0, DM_DROP, MPFROMP(&two), 0);
  EXPECT_EQ(gotName, "");
  // Back to the main window's own loading, which the last part of this test uses.
  shell::SetDropLoadStarter(nullptr);

  // Data that the window system writes to a file on the drop is offered like a file.
  DRAGINFO data;
  data.operation = DO_DEFAULT;
  DRAGITEM rendered;
  // Such an item has a suggested file name but no folder or source name yet.
  rendered.target = "dropped.wav";
  rendered.rendered = true;
  data.items.push_back(rendered);
  EXPECT_EQ(over(data), std::make_pair(int(DOR_DROP), int(DO_COPY)));

  // The main window's own load, marked as a drop (so the open history is left alone).
  shell::DropMessage(0, DM_DROP, MPFROMP(&drop), 0);
  EXPECT_EQ(shell::MainLoadRequest().origin, formats::ORIGIN_DROP);
  EXPECT_EQ(shell::MainLoadRequest().path, dir_ + "ab.wav");
  EXPECT_TRUE(shell::DropPending());
  // The file holds a single byte, so the test waits for the load to end and does not ask whether
  // it succeeded.
  ASSERT_TRUE(WaitForMainLoad());
  EXPECT_TRUE(Received(ids::CMD_LOAD_DONE));
  shell::EndDropConversation();
}

TEST_F(Dialogs, HelpHostShowsPanelsAndFollowsLinks) {
  EXPECT_EQ(shell::Help().Display(24576), 0) << "not ready before creation";
  const char* old = std::getenv("HELP");
  // Copied, because the setenv below may overwrite the text that getenv pointed to.
  std::string keep = old ? old : "";
  std::string hlp =
      "VARNEK HELP 1\n:panel 24620 Open\nOpen text.\n:link 24630 To save\n:panel 24630 Save\nSave text.\n";
  testing_support::WriteFileBytes(dir_ + "varnek.hlp", hlp.data(), hlp.size());
  // HELP is changed just for the call to Create, which looks for the file, and is put back right
  // after it.
  setenv("HELP", tmp_.path().c_str(), 1);
  shell::Help().Create(frame_);
  if (old) setenv("HELP", keep.c_str(), 1); else unsetenv("HELP");
  ASSERT_TRUE(shell::Help().HasHelp());
  EXPECT_EQ(WinDisplayHelp(24620), 1);
  HWND viewer = shell::Help().Viewer();
  ASSERT_NE(viewer, 0u);
  EXPECT_EQ(WinQueryWindowText(viewer), "Varnek Help Window");
  EXPECT_EQ(shell::Help().ShownPanel(), 24620);
  shell::Help().Show(24630);
  EXPECT_EQ(shell::Help().ShownPanel(), 24630);
  shell::Help().Back();
  EXPECT_EQ(shell::Help().ShownPanel(), 24620);
  EXPECT_EQ(shell::ViewerPanel(shell::Help().File(), 999).title, "Help Not Available");
  EXPECT_EQ(shell::ViewerPanel(shell::Help().File(), 0).blocks.size(), 3u) << "contents: text and two links";
  WinSendMsg(shell::Help().ViewerClient(), WM_CLOSE, 0, 0);
  EXPECT_EQ(shell::Help().Viewer(), 0u);
  EXPECT_EQ(WinDisplayHelp(24630), 1) << "a closed viewer opens again";
  EXPECT_NE(shell::Help().Viewer(), 0u);
}

TEST_F(Dialogs, TheWheelScrollsTheHelpViewer) {
  std::string hlp = "VARNEK HELP 1\n:panel 24620 Long\n";
  // The text has to be several windows long, or the scroll range would end before the three
  // notches the test goes down.
  for (int i = 0; i < 120; ++i) hlp += "Paragraph " + std::to_string(i) + ".\n\n";
  testing_support::WriteFileBytes(dir_ + "varnek.hlp", hlp.data(), hlp.size());
  const char* old = std::getenv("HELP");
  std::string keep = old ? old : "";
  setenv("HELP", tmp_.path().c_str(), 1);
  shell::Help().Create(frame_);
  if (old) setenv("HELP", keep.c_str(), 1); else unsetenv("HELP");
  ASSERT_EQ(WinDisplayHelp(24620), 1);
  HWND client = shell::Help().ViewerClient();
  QWidget* view = qt::WidgetOf(client);
  HWND bar = WinWindowFromID(client, ids::ID_HELP_SCROLL);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(bar, 0u);
  ASSERT_EQ(WinQueryScrollPos(bar), 0);
  // One notch is the platform's lines, each the viewer's line step (the arrow key's).
  WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_DOWN));
  // The height of a line step depends on the font, so it is measured with one press of the down
  // arrow; Home then returns to the top.
  const LONG step = WinQueryScrollPos(bar);
  ASSERT_GT(step, 0);
  WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_HOME));
  const LONG notch = step * QApplication::wheelScrollLines();
  auto wheel = [&](int notches) {
    // Qt reports a wheel turn in eighths of a degree, 120 for a usual notch. Positive values turn
    // away from the user and scroll towards the start.
    QWheelEvent e(QPointF(50, 80), view->mapToGlobal(QPointF(50, 80)), QPoint(), QPoint(0, 120 * notches),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &e);
  };
  // The positions add up from row to row: one notch down, two more make 3, one up leaves 2, and
  // four up would pass the top and stop at 0.
  struct Case { int notches; LONG pos; };
  const Case cases[] = {{-1, notch}, {-2, 3 * notch}, {1, 2 * notch}, {4, 0}};
  for (const Case& c : cases) {
    wheel(c.notches);
    EXPECT_EQ(WinQueryScrollPos(bar), c.pos) << c.notches;
  }
  shell::Help().Destroy();
}

TEST_F(Dialogs, NoHelpFileSaysSoOnceAndHelpDoesNothing) {
  SetHeadless(true);
  testing::internal::CaptureStderr();
  shell::Help().Create(frame_, "no-such-help-file.hlp");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Help Creation Error: Help Not Available"), std::string::npos) << err;
  // Help counts as ready even without a file, and a request for a panel returns 1 but opens no
  // viewer.
  EXPECT_TRUE(shell::Help().Ready());
  EXPECT_EQ(WinDisplayHelp(24620), 1);
  EXPECT_EQ(shell::Help().Viewer(), 0u);
}

TEST_F(Dialogs, AboutAndWelcomeBoxes) {
  shell::OpenWelcome(0);
  HWND welcome = shell::Windows().about;
  ASSERT_NE(welcome, 0u);
  EXPECT_EQ(WinQueryWindowText(welcome), "Welcome");
  // Opening the welcome box stores the program's version number in the settings.
  EXPECT_EQ(settings::Global().Snapshot().currentVersion, 294);
  shell::OpenAbout(frame_, true);
  EXPECT_EQ(shell::Windows().about, welcome) << "only one box at a time";
  WinSetWindowPos(welcome, 0, 30, 20, 0, 0, SWP_MOVE);
  WinSendMsg(welcome, WM_COMMAND, MPFROMSHORT(ids::ID_ABOUT_CANCEL), 0);
  EXPECT_EQ(shell::Windows().about, 0u);
  EXPECT_EQ(settings::Global().PlacementOf(settings::PL_ABOUT).x, 30);

  // Without an owner and with false for its buttons the box is a plain banner.
  shell::OpenAbout(0, false);
  HWND banner = shell::Windows().about;
  ASSERT_NE(banner, 0u);
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(banner, ids::ID_ABOUT_HELP)));
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(banner, ids::ID_ABOUT_CANCEL)));
  SWP swp;
  WinQueryWindowPos(banner, &swp);
  EXPECT_EQ(swp.x, 30) << "opens at the saved position";
  // The picture's margins: below it, above it.
  auto margins = [](HWND box) {
    RECTL r;
    SWP pic;
    WinQueryWindowRect(box, &r);
    WinQueryWindowPos(WinWindowFromID(box, ids::ID_ABOUT_PICTURE), &pic);
    // Positions count from the bottom, so the picture's y is the margin below it. In a box 300
    // high, a picture at y = 50 that is 240 high gives 50 and 10.
    return std::pair<LONG, LONG>{pic.y, r.yTop - (pic.y + pic.cy)};
  };
  // Measured now, because the banner has to be destroyed before the next box can open.
  auto bannerMargins = margins(banner);
  shell::DestroyAbout();
  EXPECT_FALSE(WinIsWindow(banner));
  shell::OpenAbout(frame_, true);
  EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(shell::Windows().about, ids::ID_ABOUT_HELP)));
  // Without its buttons the banner has no strip for them: only the margin of the top.
  SWP help;
  WinQueryWindowPos(WinWindowFromID(shell::Windows().about, ids::ID_ABOUT_HELP), &help);
  auto aboutMargins = margins(shell::Windows().about);
  EXPECT_EQ(bannerMargins.second, aboutMargins.second);
  // In the full box the picture lies above the top edge of the buttons; the banner's picture comes
  // down into the space they would have taken.
  EXPECT_GT(aboutMargins.first, help.y + help.cy);
  EXPECT_LT(bannerMargins.first, help.y + help.cy);
}

TEST_F(Dialogs, ProgressPointersByPercentage) {
  shell::BusyPointer b;
  HPOINTER before = b.PointerFor(35);
  b.Load();
  EXPECT_NE(b.Normal(), 0u);
  EXPECT_EQ(before, 0u) << "the normal pointer before loading is none yet";
  // From 100 percent upward the work is done and the normal pointer is used.
  EXPECT_EQ(b.PointerFor(100), b.Normal());
  EXPECT_EQ(b.PointerFor(250), b.Normal());
  EXPECT_EQ(b.PointerFor(-1), b.PointerFor(0));
  // Pointers change in steps of ten: 35 is rounded down to 30, while 45 belongs to the next step.
  // -1 counts as 0, but -10 has a pointer of its own.
  EXPECT_EQ(b.PointerFor(35), b.PointerFor(30));
  EXPECT_NE(b.PointerFor(35), b.PointerFor(45));
  EXPECT_NE(b.PointerFor(-10), b.PointerFor(-1));
  EXPECT_NE(b.PointerFor(99), b.Normal());
  EXPECT_EQ(b.Unload(), b.Normal());
  EXPECT_EQ(b.PointerFor(35), b.Normal());
  for (ULONG id : {1u, 48u, 53u, 58u, 59u, 60u, 61u, 62u, 63u, 144u, 147u}) {
    HPOINTER p = shell::MakePointerResource(id);
    EXPECT_NE(p, 0u) << id;
    // Each made pointer belongs to the caller, who has to destroy it.
    WinDestroyPointer(p);
  }
  EXPECT_EQ(shell::MakePointerResource(64), 0u);
}

TEST_F(Dialogs, ButtonPicturesAtAnySize) {
  // Draws a picture, writes it to a file and returns the file's bytes, so two pictures can be
  // compared as a whole. Number and size are part of the file name, so no result overwrites
  // another.
  auto png = [&](ULONG id, LONG side) {
    HBITMAP bm = shell::LoadPicture(id, side, side);
    EXPECT_NE(bm, 0u) << id;
    std::string path = dir_ + "p" + std::to_string(id) + "_" + std::to_string(side) + ".png";
    EXPECT_TRUE(GpiSaveBitmapPng(bm, path));
    GpiDeleteBitmap(bm);
    return testing_support::ReadFileBytes(path);
  };
  // Pictures come in pairs: an even number is the button up, the next odd one the same button
  // down, from 16 and 17 to 26 and 27.
  for (ULONG up = 16; up <= 26; up += 2) {
    auto a = png(up, 64), b = png(up + 1, 64);
    EXPECT_NE(a, b) << "up and down pictures of " << up << " differ";
    EXPECT_FALSE(png(up, 120).empty());
  }
  EXPECT_NE(png(22, 64), png(26, 64)) << "audio with and without support differ";
  // 28 is the first number after the last pair, and the next line asks for a width of zero; both
  // give no bitmap.
  EXPECT_EQ(shell::LoadPicture(28, 64, 64), 0u);
  EXPECT_EQ(shell::LoadPicture(16, 0, 64), 0u);
  EXPECT_NE(GpiLoadBitmap(2, 300, 100), 0u) << "the About picture through the window system";
}

// Pictures of the dialogs for a person to look at, written to $VARNEK_SCREENSHOT_DIR; run by
// scripts/screenshots-dialogs, not by the suite.
TEST_F(Dialogs, DISABLED_Screenshots) {
  // Without the variable the pictures go to the temporary folder of the test.
  const char* out = std::getenv("VARNEK_SCREENSHOT_DIR");
  std::string where = out ? std::string(out) + "/" : dir_;
  auto shot = [&](HWND w, const std::string& name) {
    // Gives the window time to paint before it is copied.
    WinProcessPending(50);
    HBITMAP bm = WinGrabWindow(w);
    ASSERT_NE(bm, 0u) << name;
    EXPECT_TRUE(GpiSaveBitmapPng(bm, where + name));
    GpiDeleteBitmap(bm);
  };
  shell::OpenAbout(frame_, true);
  shot(shell::Windows().about, "about.png");
  shell::DestroyAbout();
  shell::OpenWelcome(frame_);
  shot(shell::Windows().about, "welcome.png");
  shell::DestroyAbout();
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, frame_, dir_, "ab.wav");
  shot(shell::FileDialogWindow(shell::FILE_DIALOG_OPEN), "open.png");
  shell::OpenFileDialog(shell::FILE_DIALOG_SAVE, frame_, dir_, "out.wav");
  shot(shell::FileDialogWindow(shell::FILE_DIALOG_SAVE), "save.png");
  RatePrompt p;
  p.bits = 16;
  p.name = ".sw";
  HWND rate = LoadRate(p);
  // No modal loop runs for this dialog, so the test shows it itself.
  WinShowWindow(rate, 1);
  shot(rate, "rate.png");
  WinDestroyWindow(rate);
  SwapPrompt sp;
  sp.name = ".uw";
  HWND swap = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, shell::SAMPLINGSWAPDLGPROC, shell::SwapDialogTemplate(), &sp);
  WinShowWindow(swap, 1);
  shot(swap, "swap.png");
  WinDestroyWindow(swap);
  setenv("HELP", (std::string(VARNEK_SOURCE_DIR) + "/data/help").c_str(), 1);
  shell::Help().Create(frame_);
  unsetenv("HELP");
  WinDisplayHelp(24620);
  shot(shell::Help().Viewer(), "help.png");

  // The button pictures, up row above down row.
  HBITMAP sheet = GpiCreateBitmap(6 * 84, 2 * 84 + 40);
  HPS hps = GpiBitmapPS(sheet);
  RECTL all{0, 0, 6 * 84, 2 * 84 + 40};
  WinFillRect(hps, &all, RGBCOLOR(0xEF, 0xF0, 0xF1));
  for (int i = 0; i < 6; ++i) {
    for (int down = 0; down < 2; ++down) {
      // Column i and state down give the number: i = 3 with down = 1 is 16 + 6 + 1 = 23.
      HBITMAP b = shell::LoadPicture(static_cast<ULONG>(16 + 2 * i + down), 80, 80);
      // Left, bottom, right, top, with y counted from the bottom. The up pictures (down = 0) fill
      // 126 to 206 and the down pictures 42 to 122.
      RECTL r{i * 84 + 2, 40 + (1 - down) * 84 + 2, i * 84 + 82, 40 + (1 - down) * 84 + 82};
      WinDrawBitmap(hps, b, &r);
      GpiDeleteBitmap(b);
    }
  }
  // Drawing ends before the sheet is saved and deleted.
  WinReleasePS(hps);
  EXPECT_TRUE(GpiSaveBitmapPng(sheet, where + "buttons.png"));
  GpiDeleteBitmap(sheet);
}

}  // namespace
