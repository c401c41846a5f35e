// The main window as a user meets it on a desktop: the keyboard reaches it without a click
// first, F1 asks for help wherever the focus is, a message box comes up where the user is
// working, and its buttons stay square when the frame's decoration changed after start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/filebrowser.h"
#include "process/process.h"
#include "shell/winbase/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/win/startup.h"

using namespace pm;

namespace {

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<testing_support::ScopedEnv>("XDG_CONFIG_HOME",
                                                        (dir_.path() + "/config").c_str());
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    process::Memory().ResetCounters();
    shell::Windows() = shell::Holders{};
    qt::ClearShownBoxes();
    qt::AutoAnswerBoxes(true);
    qt::ResetShutdown();
    shell::ProgramOptions o;
    o.programPath = dir_.path() + "/varnek";
    ASSERT_TRUE(shell::StartUp(o));
    started_ = true;
    frame_ = MainFrame();
    client_ = MainClient();
    // The greeting is not what these tests look at.
    if (shell::Windows().about) WinSendMsg(client_, WM_TIMER, shell::kMainTimer, 0);
  }
  void TearDown() override {
    if (started_) shell::ExitHandler();
    WinProcessPending(0);
    qt::AutoAnswerBoxes(false);
    qt::ResetShutdown();  // the exit handler's shutdown would refuse the next suite's prompts
  }
  RECTL Client() {
    RECTL r;
    WinQueryWindowRect(client_, &r);
    return r;
  }
  // What the frame does for a drag of the given edges that ends at the client's width w.
  void Drag(ULONG edges, int w) {
    TRACKINFO ti{};
    ti.fs = edges;
    WinSendMsg(frame_, WM_QUERYTRACKINFO, MPFROMLONG(static_cast<LONG>(edges)), MPFROMP(&ti));
    WinSendMsg(client_, WM_SIZE, 0, MPFROM2SHORT(w, Client().yTop));
  }

  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::ScopedEnv> env_;
  bool started_ = false;
  HWND frame_ = 0, client_ = 0;
};

TEST_F(DesktopTest, AltKeysReachTheMainWindowOnceItIsActive) {
  QWidget* top = qt::WidgetOf(frame_);
  ASSERT_NE(top, nullptr);
  top->activateWindow();
  for (int i = 0; i < 40 && !QApplication::focusWidget(); ++i) WinProcessPending(5);
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : top;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::AltModifier, "o");
  QApplication::sendEvent(target, &press);
  WinProcessPending(0);
  EXPECT_NE(shell::Windows().openDialog, 0u) << "focus was on "
                                             << target->objectName().toStdString();
}

TEST_F(DesktopTest, F1ShowsTheHelpOfTheWindowItIsPressedIn) {
  std::vector<ULONG> shown;
  SetHelpHooks({[&](ULONG panel) { shown.push_back(panel); return 1; }, nullptr});
  auto press = [](QWidget* w) {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &f1);
  };
  press(qt::WidgetOf(client_));
  WinSendMsg(client_, WM_CHAR, MPFROM2SHORT(KC_ALT | KC_CHAR, 1), MPFROM2SHORT('o', 0));
  HWND open = shell::Windows().openDialog;
  ASSERT_NE(open, 0u);
  // In a dialog the key reaches the dialog through the control that has the focus.
  press(qt::WidgetOf(WinWindowFromID(open, ids::ID_FILE_FULLNAME)));
  EXPECT_EQ(shown, (std::vector<ULONG>{24576, 24620}));
  SetHelpHooks({});
}

TEST_F(DesktopTest, AMessageBoxComesUpOverTheWindowTheUserWorksIn) {
  WinSendMsg(client_, WM_CHAR, MPFROM2SHORT(KC_ALT | KC_CHAR, 1), MPFROM2SHORT('o', 0));
  QWidget* dialog = qt::WidgetOf(shell::Windows().openDialog);
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  for (int i = 0; i < 40 && QApplication::activeWindow() != dialog; ++i) WinProcessPending(5);
  ASSERT_EQ(QApplication::activeWindow(), dialog);
  qt::AutoAnswerBoxes(false);
  qt::ClearShownBoxes();
  QWidget* over = nullptr;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      over = box->parentWidget();
      box->defaultButton()->click();
    }
  });
  poll.start(10);
  // Owned by the main frame, as the save and load questions are.
  WinMessageBox(frame_, "Force this data to be saved in ULAW format?", "SAVE .AU",
                MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
  poll.stop();
  EXPECT_EQ(over, dialog);
}

TEST_F(DesktopTest, ButtonsStaySquareWhenTheDecorationChangedSinceStartUp) {
  shell::MainWindowInfo info = shell::QueryMainWindow();
  // Overheads measured before the window manager framed the window no longer hold.
  shell::SetFrameOverheads(info.H + 12, info.T + 30, info.V + 5);
  QWidget* fw = qt::WidgetOf(frame_);
  fw->resize(fw->width() + 100, fw->height());
  EXPECT_EQ(Client().xRight, 430);
  EXPECT_EQ(Client().yTop, 88 + info.F);
  shell::SetFrameOverheads(info.H + 12, info.T + 30, info.V + 5);
  WinSendMsg(frame_, WM_COMMAND, ids::CMD_RESET_SIZE, 0);
  EXPECT_EQ(Client().xRight, 330);
  EXPECT_EQ(Client().yTop, 68 + info.F);
}

TEST_F(DesktopTest, ASizeThatNeedsNoCorrectionStillResizesThePictures) {
  // An odd size reported once (a window manager settling the frame) shrinks the pictures...
  WinSendMsg(client_, WM_SIZE, 0, MPFROM2SHORT(200, Client().yTop));
  ASSERT_EQ(shell::QueryMainWindow().buttons[0].side, 38);
  // ...and the edge drag that follows finds the frame already square: the pictures must
  // come back to the frame's real size although no second size message arrives.
  Drag(TF_RIGHT, 330);
  shell::MainWindowInfo info = shell::QueryMainWindow();
  EXPECT_EQ(Client().xRight, 330);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(info.buttons[c].side, 64);
    EXPECT_EQ(info.buttons[c].x, c * 66 + 2);
  }
}

}  // namespace
