// DISPLAY against the program's real windows: scripts in the output window open and close
// them through the main window, and turn the notebooks' pages.
#include <gtest/gtest.h>

#include <QCursor>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "common/values.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "process/process.h"
#include "rexx/host.h"
#include "rexx/win/output_window.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "editor/win/editor.h"
#include "effects/win/tools_window.h"
#include "settings/win/properties.h"
#include "shell/winbase/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/win/startup.h"

using namespace pm;

namespace {

// Returns true as soon as the condition holds, false once the time is up. The condition is tested
// before the clock, so one that already holds succeeds without handling a message. Calls made from
// other threads need this thread's message loop to run, so a plain sleep here would stall them.
bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    WinProcessPending(10);
  }
  return true;
}

// Each test starts the whole program with its settings directory in a fresh temporary folder,
// drives it through scripts, and shuts it down again.
class DisplayWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<testing_support::ScopedEnv>("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str());
    // The sound library reads its configuration once: a device that takes and plays nothing.
    static testing_support::TempDir alsaHome;
    // The initialiser of a static local runs once per process, so the file is written by the first
    // test only. The folder is static too and so outlasts that test, while HOME is pointed at it
    // again for each one.
    static const bool configured = [] {
      const std::string rc = "pcm.!default { type null }\n";
      testing_support::WriteFileBytes(alsaHome.File(".asoundrc"), rc.data(), rc.size());
      return true;
    }();
    (void)configured;
    home_ = std::make_unique<testing_support::ScopedEnv>("HOME", alsaHome.path().c_str());
    // Settings, sample, window handles and the list of shown boxes are process-wide, so what one
    // test leaves would otherwise reach the next.
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    shell::Windows() = shell::Holders{};
    qt::ClearShownBoxes();
    qt::AutoAnswerBoxes(true);
    qt::ResetShutdown();
    shell::ProgramOptions o;
    o.programPath = dir_.path() + "/varnek";
    QCursor::setPos(-1000, -1000);
    // A failed start returns from here with started_ still false. TearDown runs even then, and
    // skips the exit handler.
    ASSERT_TRUE(shell::StartUp(o));
    started_ = true;
  }
  void TearDown() override {
    // Scripts act on the main window, so they are stopped and their output window is gone before
    // the program shuts down.
    rexx::win::StopScripts();
    PumpUntil([] { return rexx::win::OutputFrame() == 0; }, 5);
    if (started_) shell::ExitHandler();
    WinProcessPending(0);
    qt::AutoAnswerBoxes(false);
    sample::Clear(sample::Shared());
  }
  // Runs the script in the output window to its end.
  void Run(const std::string& body) {
    std::string path = dir_.File("display.cmd");
    testing_support::WriteFileBytes(path, body.data(), body.size());
    EXPECT_TRUE(rexx::win::StartScriptWindow(path));
    // Both conditions count: the next Run needs the output window gone and the host free again.
    EXPECT_TRUE(PumpUntil([] { return rexx::win::OutputFrame() == 0 && !rexx::TheHost().Busy(); }));
    WinProcessPending(20);
  }
  ULONG PropertiesTop() {
    HWND book = WinWindowFromID(settings::win::PropertiesWindow(), ids::ID_PROP_NOTEBOOK);
    // The id of the top page's dialog window tells which page is showing, so tests compare it with
    // dialog ids.
    return WinQueryWindowID(WinQueryNotebookPageWindow(book, WinQueryNotebookTopPage(book)));
  }
  ULONG ToolsTop() {
    HWND book = WinWindowFromID(effects::win::ToolsWindow(), ids::ID_TOOLS_NOTEBOOK);
    return WinQueryWindowID(WinQueryNotebookPageWindow(book, WinQueryNotebookTopPage(book)));
  }
  void LoadSample(int channels = 1) {
    sample::SampleFormat f;
    f.channels = static_cast<std::int16_t>(channels);
    f.rate = 8000;
    f.size = 16;
    // The count passed here must match the length of the vector: for two channels both are 16,
    // which is 8 values for each channel.
    sample::Shared().Replace(f, 8 * channels, sample::Comment{},
                             testing_support::MakeValues(std::vector<std::int16_t>(8 * channels, 3)));
  }

  // Members are destroyed in reverse order, so the folder goes last, after the environment
  // settings that name paths for the test.
  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::ScopedEnv> env_, home_;
  bool started_ = false;
};

}  // namespace

TEST_F(DisplayWindows, EachWindowOpensAndCloses) {
  LoadSample();
  // The holder is a function because the handle changes as scripts run; each call reads the
  // current one.
  struct Case { const char* word; std::function<HWND()> holder; };
  const Case cases[] = {
      {"OPEN", [] { return shell::Windows().openDialog; }},
      {"SAVE", [] { return shell::Windows().saveDialog; }},
      {"PROPERTIES", [] { return shell::Windows().properties; }},
      {"EDITOR", [] { return shell::Windows().editor; }},
      {"TOOLS", [] { return shell::Windows().tools; }},
      {"AUDIO", [] { return shell::Windows().audio; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Run(std::string("'DISPLAY ") + c.word + " YES'\n");
    HWND w = c.holder();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(WinIsWindow(w));
    // Opening an open window does nothing.
    Run(std::string("'DISPLAY ") + c.word + " YES'\n");
    // An equal handle shows that the first window was kept, not replaced by a second.
    EXPECT_EQ(c.holder(), w);
    Run(std::string("'DISPLAY ") + c.word + " NO'\n");
    // The handle may be cleared only after the script has ended, so messages are pumped until it
    // is.
    EXPECT_TRUE(PumpUntil([&] { return c.holder() == 0; }, 5));
    EXPECT_FALSE(WinIsWindow(w));
    // Closing a closed window does nothing either.
    Run(std::string("'DISPLAY ") + c.word + " NO'\n");
    EXPECT_EQ(c.holder(), 0u);
  }
  // Any box shown on the way fails the test, with its text as the message.
  for (const auto& b : qt::ShownBoxes()) ADD_FAILURE() << b.caption << ": " << b.text;
}

TEST_F(DisplayWindows, ToolPageOpensTheToolsOnThatPage) {
  LoadSample();
  // No DISPLAY TOOLS YES comes first: naming a page has to open the window as well.
  Run("'DISPLAY TOOLPAGE ECHO'\n");
  ASSERT_NE(shell::Windows().tools, 0u);
  EXPECT_EQ(ToolsTop(), 106u);
  const std::pair<const char*, ULONG> pages[] = {{"INFO", 99}, {"BALANCE", 111}, {"RATE", 98}, {"VOLUME", 117}};
  // The window is already open here, so these rows test turning the page.
  for (const auto& [word, dialog] : pages) {
    Run(std::string("'DISPLAY TOOLPAGE ") + word + "'\n");
    EXPECT_EQ(ToolsTop(), dialog) << word;
  }
  Run("'DISPLAY TOOLS NO'\n");
  EXPECT_TRUE(PumpUntil([] { return shell::Windows().tools == 0; }, 5));
}

TEST_F(DisplayWindows, EditorChannelShowsAChannelTheSampleHas) {
  LoadSample(2);
  Run("'DISPLAY EDITOR YES CHANNEL 2'\n");
  HWND editor = shell::Windows().editor;
  ASSERT_NE(editor, 0u);
  // The radio buttons have consecutive ids, so channel n is the first id plus n - 1; channel 2
  // gives plus 1.
  EXPECT_EQ(WinQueryCheckedRadio(editor, ids::ID_EDIT_SHOWN_1), ids::ID_EDIT_SHOWN_1 + 1);
  // A stereo sample has no channel 3: the editor keeps showing channel 2.
  Run("'DISPLAY EDITOR YES CHANNEL 3'\n");
  EXPECT_EQ(WinQueryCheckedRadio(editor, ids::ID_EDIT_SHOWN_1), ids::ID_EDIT_SHOWN_1 + 1);
  Run("'DISPLAY EDITOR YES CHANNEL 1'\n");
  EXPECT_EQ(WinQueryCheckedRadio(editor, ids::ID_EDIT_SHOWN_1), ids::ID_EDIT_SHOWN_1);
  EXPECT_EQ(shell::Windows().editor, editor);
}

TEST_F(DisplayWindows, PropPageOpensThePropertiesOnThatPage) {
  Run("'DISPLAY PROPPAGE REXX'\n");
  ASSERT_NE(shell::Windows().properties, 0u);
  EXPECT_EQ(PropertiesTop(), ids::DLG_PROP_REXX);
  // The quotes keep the word in lower case, so this also checks that page names match in either
  // case.
  Run("'DISPLAY PROPPAGE startup'\n");
  EXPECT_EQ(PropertiesTop(), ids::DLG_PROP_STARTUP);
  // Test mode turns nothing.
  Run("'VARNEK TEST_MODE YES'\n'DISPLAY PROPPAGE MEMORY'\n'DISPLAY PROPERTIES NO'\n'VARNEK CLOSE YES'\n");
  EXPECT_EQ(PropertiesTop(), ids::DLG_PROP_STARTUP);
  EXPECT_NE(shell::Windows().properties, 0u);
}

TEST_F(DisplayWindows, AnotherThreadOpensAndClosesTheProperties) {
  // -1 means the call has not returned yet; the results expected below are 1 and 0.
  std::atomic<int> first{-1}, second{-1};
  std::thread worker([&] {
    first = settings::win::OpenPropertiesAndWait();
    second = settings::win::OpenPropertiesAndWait();
  });
  // The worker is joined only after its second result is in, because joining earlier would stop
  // the message loop it depends on.
  ASSERT_TRUE(PumpUntil([&] { return second.load() != -1; }));
  worker.join();
  EXPECT_EQ(first, 1);
  // The second call finds the window already open, and returns 0 instead of 1.
  EXPECT_EQ(second, 0);
  HWND w = settings::win::PropertiesWindow();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(shell::Windows().properties, w);
  std::atomic<bool> asked{false};
  std::thread closer([&] {
    settings::win::CloseProperties();
    asked = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return asked.load(); }));
  closer.join();
  // The return of CloseProperties does not promise that the window is gone, so its handle is
  // awaited separately.
  EXPECT_TRUE(PumpUntil([] { return shell::Windows().properties == 0; }, 5));
  EXPECT_FALSE(WinIsWindow(w));
}

TEST_F(DisplayWindows, TheEditorOpenAtExitIsClosedBeforeTheMemoryIsCounted) {
  LoadSample(2);
  Run("'DISPLAY EDITOR YES'\n");
  ASSERT_NE(shell::Windows().editor, 0u);
  // Emptied so that the check below sees only boxes raised during the exit.
  qt::ClearShownBoxes();
  shell::ExitHandler();
  // Keeps TearDown from running the exit handler a second time.
  started_ = false;
  for (const auto& b : qt::ShownBoxes()) ADD_FAILURE() << b.caption << ": " << b.text;
  EXPECT_EQ(shell::Windows().editor, 0u);
  EXPECT_NE(settings::Global().PlacementOf(settings::PL_EDIT).cx, 0);
}
