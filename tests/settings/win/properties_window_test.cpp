// The properties notebook on the offscreen platform: its pages, what each control loads and
// stores, the dependent controls, Apply, Reset, help and turning pages.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/device.h"
#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "ids.h"
#include "os/path.h"
#include "os/profile.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "process/process.h"
#include "settings/settings.h"
#include "settings/win/properties.h"
#include "shell/win/filedialog.h"
#include "shell/winbase/hooks.h"
#include "shell/win/mainwindow.h"

using namespace pm;
using namespace ids;
using settings::Global;
using settings::TextOf;

namespace {

// What the callbacks below saw. They live at file scope because window procedures and the
// captureless help hook cannot reach the fixture, and SetUp empties them since they outlive a
// test.
std::vector<ULONG> g_help;
std::vector<std::pair<ULONG, MPARAM>> g_mainCommands;
std::vector<std::pair<MPARAM, MPARAM>> g_audioRefreshes;

MRESULT EXPENTRY MAINRECORDERPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) g_mainCommands.push_back({static_cast<ULONG>(SHORT1FROMMP(mp1)), mp2});
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The same recorder for the audio panel: it keeps both parameters of a UM_REFRESH, so a test can
// check how many refreshes came and what they carried.
MRESULT EXPENTRY AUDIORECORDERPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_REFRESH) g_audioRefreshes.push_back({mp1, mp2});
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The status word each test starts from. Audio support is added so that the controls depending on
// it start enabled. Several tests compare the whole word with this value, which also catches an
// Apply that disturbs an unrelated flag.
const std::uint32_t kStatus = settings::kDefaultStatus | settings::SF_MMPM;

// Each test gets its own open notebook over freshly reset settings, with recorder windows in place
// of the real main window. Tests act through the controls and compare with Global(), the profile,
// or the recorded messages.
class Properties : public ::testing::Test {
 protected:
  // Global state is put back before the notebook opens, because the pages load their controls from
  // it. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    // Sends the user's configuration into the temporary directory, so the profile tests write
    // there and the default .ini directory has a known path.
    env_ = std::make_unique<testing_support::ScopedEnv>("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str());
    Global().Reset();
    Global().status = kStatus;
    Global().Update([](settings::Values& v) { settings::CopyText(v.device, "Waveaudio01"); });
    shell::Windows() = shell::Holders{};
    shell::SetMmpmAvailable(true);
    process::Lock().Release();
    qt::ClearShownBoxes();
    // A message box would otherwise wait for a user. Answered boxes are still recorded, and
    // BoxesWith reads them back.
    qt::AutoAnswerBoxes(true);
    g_help.clear();
    g_mainCommands.clear();
    g_audioRefreshes.clear();
    SetHelpHooks({[](ULONG panel) { g_help.push_back(panel); return 1; }, nullptr});
    WinRegisterClass("Main recorder", MAINRECORDERPROC, 0, 0);
    ULONG fl = FCF_TITLEBAR;
    // The frame is created with a client of the recorder class, and the call fills in mainClient_.
    // Registering the pair with SetMainWindows lets the command sent after an Apply reach the
    // recorder.
    mainFrame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Main recorder", "", 0, 0, &mainClient_);
    SetMainWindows(mainFrame_, mainClient_);
    // 1 means that a new notebook was created; a call while one is open returns 0.
    ASSERT_EQ(settings::win::OpenProperties(0), 1);
    dlg_ = settings::win::PropertiesWindow();
    ASSERT_NE(dlg_, 0u);
    book_ = WinWindowFromID(dlg_, ID_PROP_NOTEBOOK);
  }
  // Windows go before the frame they were opened against, and the main handles are cleared before
  // that frame is destroyed. Draining the queue comes last, so that messages posted during the
  // teardown do not run in the next test.
  void TearDown() override {
    settings::win::DestroyProperties();
    for (int kind : {shell::FILE_DIALOG_OPEN, shell::FILE_DIALOG_SAVE}) shell::DestroyFileDialog(kind);
    if (audio_) WinDestroyWindow(audio_);
    SetMainWindows(0, 0);
    WinDestroyWindow(mainFrame_);
    SetHelpHooks({});
    process::Lock().Release();
    qt::AutoAnswerBoxes(false);
    WinProcessPending(0);
  }
  // Looks the page up on each call instead of caching it, so the helpers built on it keep working
  // after a test has closed and reopened the notebook.
  HWND Page(ULONG dialog) { return settings::win::PropertiesPage(dialog); }
  // The ASSERT in this helper and in Reset ends the helper alone; the calling test goes on with
  // the failure recorded. Both click through dlg_, which must therefore name the notebook now
  // open.
  void Apply() { ASSERT_TRUE(WinClickButton(dlg_, ID_PROP_APPLY)); }
  void Reset() { ASSERT_TRUE(WinClickButton(dlg_, ID_PROP_RESET)); }
  bool Enabled(ULONG dialog, ULONG id) { return WinIsControlEnabled(Page(dialog), id); }
  int Check(ULONG dialog, ULONG id) { return WinQueryButtonCheckstate(Page(dialog), id); }
  std::string Text(ULONG dialog, ULONG id) { return WinQueryDlgItemText(Page(dialog), id); }
  HWND Control(ULONG dialog, ULONG id) { return WinWindowFromID(Page(dialog), id); }
  // Returns copies of the boxes shown since SetUp, not since the last call, so a count includes
  // boxes from earlier steps of the same test.
  std::vector<qt::ShownBox> BoxesWith(const std::string& caption) {
    std::vector<qt::ShownBox> out;
    for (auto& b : qt::ShownBoxes())
      if (b.caption == caption) out.push_back(b);
    return out;
  }
  // Reads the value back from the user's profile instead of the settings in memory. The two marker
  // strings keep a missing profile and a missing key apart from any text that was stored.
  std::string ProfileIniPath() {
    os::Profile user;
    if (!user.Open(os::UserProfilePath(), false)) return "<no profile>";
    auto v = user.QueryString(settings::kAppName, "INI path");
    return v ? *v : "<no key>";
  }
  std::string IniPath() { return Global().Read([](const settings::Values& v) { return TextOf(v.iniPath); }); }
  // Goes from the top page's id to its window and then to that window's dialog id, so tests can
  // name pages by dialog.
  ULONG TopDialog() { return WinQueryWindowID(WinQueryNotebookPageWindow(book_, WinQueryNotebookTopPage(book_))); }
  // Registers the recorder window as the audio panel, which is where Apply looks for a window to
  // refresh. TearDown destroys it if it was opened.
  void OpenAudioRecorder() {
    WinRegisterClass("Audio recorder", AUDIORECORDERPROC, 0, 0);
    audio_ = WinCreateWindow(HWND_DESKTOP, "Audio recorder", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1);
    shell::Windows().audio = audio_;
  }

  // Declared before env_ and so destroyed after it: the environment variable is restored while the
  // directory it points into still exists.
  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::ScopedEnv> env_;
  HWND mainFrame_ = 0, mainClient_ = 0, dlg_ = 0, book_ = 0, audio_ = 0;
};

// One check box that stands for exactly one status flag.
struct FlagRow {
  ULONG dialog, control;
  std::uint32_t flag;
};
// The mu-law box is not in this table because it maps to two flags and has three states;
// ForceUlawHasThreeStates covers it.
const FlagRow kFlagRows[] = {
    {DLG_PROP_STARTUP, ID_PROP_FOOTNOTE, settings::SF_FOOTNOTE},
    {DLG_PROP_STARTUP, ID_PROP_SAVE_POSITIONS, settings::SF_SAVE_PLACEMENTS},
    {DLG_PROP_STARTUP, ID_PROP_SAVE_OPEN_PATHS, settings::SF_SAVE_OPEN_PATHS},
    {DLG_PROP_STARTUP, ID_PROP_SAVE_SAVE_PATHS, settings::SF_SAVE_SAVE_PATHS},
    {DLG_PROP_AUDIO, ID_PROP_MMPM, settings::SF_MMPM},
    {DLG_PROP_AUDIO, ID_PROP_SHARE_AUDIO, settings::SF_SHARE_AUDIO},
    {DLG_PROP_AUDIO, ID_PROP_PLAY_CMDLINE, settings::SF_PLAY_CMDLINE},
    {DLG_PROP_AUDIO, ID_PROP_PLAY_ON_LOAD, settings::SF_PLAY_ON_LOAD},
    {DLG_PROP_AUDIO, ID_PROP_EXIT_AFTER_PLAY, settings::SF_EXIT_AFTER_CMDLINE},
    {DLG_PROP_AUDIO, ID_PROP_PLAY16_AS_8, settings::SF_PLAY16_AS_8},
    {DLG_PROP_MISC, ID_PROP_UNDO, settings::SF_UNDO},
    {DLG_PROP_MISC, ID_PROP_IGNORE_BLOCKS, settings::SF_IGNORE_UNKNOWN_BLOCKS},
    {DLG_PROP_MISC, ID_PROP_REQUIRE_AU_HEADER, settings::SF_REQUIRE_AU_HEADER},
};

// The six controls that follow "Enable MMPM/2 Support".
const ULONG kAudioDependent[] = {ID_PROP_SHARE_AUDIO,     ID_PROP_PLAY_CMDLINE, ID_PROP_PLAY_ON_LOAD,
                                 ID_PROP_EXIT_AFTER_PLAY, ID_PROP_PLAY16_AS_8,  ID_PROP_DEVICE};

}  // namespace

// The expected ids are plain numbers, so a renumbering in ids.h fails here. The order is that of
// the tab names, not of the ids: 86, 89, 88, 87, 85.
TEST_F(Properties, FivePagesInTableOrderAsMajorTabsWithStatusLines) {
  EXPECT_EQ(WinQueryWindowText(dlg_), "Properties");
  EXPECT_EQ(WinQueryWindowID(dlg_), DLG_PROPERTIES);
  EXPECT_EQ(shell::Windows().properties, dlg_);
  EXPECT_TRUE(WinIsWindowVisible(dlg_));
  struct Want { ULONG dialog; const char* tab; const char* status; };
  const Want want[] = {{86, "Audio", "Set Audio Parameters"},
                       {89, "Memory", "Set Memory Parameters"},
                       {88, "Misc", "Set Miscellaneous Parameters"},
                       {87, "Rexx", "Set REXX Parameters"},
                       {85, "Startup", "Set Startup Parameters"}};
  std::vector<ULONG> pages = WinQueryNotebookPages(book_);
  ASSERT_EQ(pages.size(), 5u);
  // The tab labels are read from the Qt widget beneath the notebook window, which checks what is
  // really displayed and not just what the notebook calls report.
  auto* major = qt::WidgetOf(book_)->findChild<QTabWidget*>();
  ASSERT_NE(major, nullptr);
  ASSERT_EQ(major->count(), 5);
  for (int i = 0; i < 5; ++i) {
    HWND page = WinQueryNotebookPageWindow(book_, pages[i]);
    EXPECT_EQ(WinQueryWindowID(page), want[i].dialog) << i;
    EXPECT_EQ(page, Page(want[i].dialog));
    EXPECT_EQ(WinQueryNotebookStatusText(book_, pages[i]), want[i].status) << i;
    EXPECT_EQ(major->tabText(i).toStdString(), want[i].tab) << i;
  }
  EXPECT_EQ(TopDialog(), DLG_PROP_AUDIO);
  // The buttons, "~Apply" the default.
  struct Button { ULONG id; const char* text; bool isDefault; };
  for (const Button& b : {Button{13040, "~Apply", true}, Button{13041, "~Reset", false}, Button{5130, "~Help", false}}) {
    EXPECT_EQ(WinQueryDlgItemText(dlg_, b.id), b.text);
    // BS_DEFAULT is one bit among the style flags, so it is masked out and compared as a bool.
    EXPECT_EQ((qt::Find(WinWindowFromID(dlg_, b.id))->style & BS_DEFAULT) != 0, b.isDefault) << b.text;
  }
  // A second open changes nothing.
  EXPECT_EQ(settings::win::OpenProperties(0), 0);
  EXPECT_EQ(settings::win::PropertiesWindow(), dlg_);
}

TEST_F(Properties, EachCheckBoxLoadsAndStoresItsFlag) {
  for (const FlagRow& r : kFlagRows) {
    SCOPED_TRACE(r.control);
    // Every row starts again from kStatus. That matters after the audio support row, which ends
    // with support off: the next rows' boxes would stay disabled, and WinClickButton fails on a
    // disabled control.
    Global().status = kStatus | r.flag;
    Reset();
    EXPECT_EQ(Check(r.dialog, r.control), 1);
    Global().status = kStatus & ~r.flag;
    // Reset makes the open notebook read the settings again, so the row needs no reopening. It
    // leaves the box clear, and the click below therefore turns it on.
    Reset();
    EXPECT_EQ(Check(r.dialog, r.control), 0);
    // The user's click changes nothing until Apply, and Apply changes only that flag.
    ASSERT_TRUE(WinClickButton(Page(r.dialog), r.control));
    EXPECT_EQ(Global().status, kStatus & ~r.flag);
    Apply();
    EXPECT_EQ(Global().status, kStatus | r.flag);
    ASSERT_TRUE(WinClickButton(Page(r.dialog), r.control));
    Apply();
    // The second Apply proves the other direction: storing has to clear a flag as well as set one.
    EXPECT_EQ(Global().status, kStatus & ~r.flag);
  }
}

// The box shows 0 for neither flag, 1 for force and 2 for undecided. If both flags are set, force
// wins and the box shows 1.
TEST_F(Properties, ForceUlawHasThreeStates) {
  using settings::SF_AU_ULAW_FORCE;
  using settings::SF_AU_ULAW_UNDECIDED;
  struct Load { std::uint32_t flags; int state; };
  const Load loads[] = {{0, 0}, {SF_AU_ULAW_FORCE, 1}, {SF_AU_ULAW_UNDECIDED, 2}, {SF_AU_ULAW_FORCE | SF_AU_ULAW_UNDECIDED, 1}};
  for (const Load& l : loads) {
    Global().status = (kStatus & ~(SF_AU_ULAW_FORCE | SF_AU_ULAW_UNDECIDED)) | l.flags;
    Reset();
    EXPECT_EQ(Check(DLG_PROP_MISC, ID_PROP_FORCE_ULAW), l.state) << l.flags;
  }
  struct Store { int state; std::uint32_t flags; };
  const Store stores[] = {{0, 0}, {1, SF_AU_ULAW_FORCE}, {2, SF_AU_ULAW_UNDECIDED}};
  for (const Store& s : stores) {
    // Both flags are set before each store, so Apply must clear the one that does not belong to
    // the chosen state. For state 2, force has to go and undecided has to stay.
    Global().status = kStatus | SF_AU_ULAW_FORCE | SF_AU_ULAW_UNDECIDED;
    // Sets the state directly, without the cycling that a click would cause.
    WinCheckButton(Page(DLG_PROP_MISC), ID_PROP_FORCE_ULAW, s.state);
    Apply();
    EXPECT_EQ(Global().status & (SF_AU_ULAW_FORCE | SF_AU_ULAW_UNDECIDED), s.flags) << s.state;
  }
  // Clicking goes through all three states and back.
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WinClickButton(Page(DLG_PROP_MISC), ID_PROP_FORCE_ULAW));
    seen.push_back(Check(DLG_PROP_MISC, ID_PROP_FORCE_ULAW));
  }
  // Sorted because the order of the cycle is not what is tested, just that three clicks visit
  // three different states. The box starts at 2, left by the last store, so the third click ends
  // there again.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(Properties, TheDeviceEntryTakes259Characters) {
  EXPECT_EQ(Text(DLG_PROP_AUDIO, ID_PROP_DEVICE), "Waveaudio01");
  EXPECT_EQ(WinQueryEntryTextLimit(Control(DLG_PROP_AUDIO, ID_PROP_DEVICE)), 259);
  WinSetDlgItemText(Page(DLG_PROP_AUDIO), ID_PROP_DEVICE, "hw:1,0");
  // Setting the text has not touched the stored name; Apply does that.
  EXPECT_EQ(TextOf(Global().Snapshot().device), "Waveaudio01");
  Apply();
  EXPECT_EQ(TextOf(Global().Snapshot().device), "hw:1,0");
  // Text set by a program is cut at the limit too: 300 characters go in and 259 are stored.
  WinSetDlgItemText(Page(DLG_PROP_AUDIO), ID_PROP_DEVICE, std::string(300, 'd'));
  Apply();
  EXPECT_EQ(TextOf(Global().Snapshot().device), std::string(259, 'd'));
}

// The field's list: the stored default first, then the PCMs ALSA lists; typing stays free.
TEST_F(Properties, TheDeviceFieldOffersTheDefaultAndTheAlsaDevices) {
  ASSERT_EQ(audio::Device().Bind(), 0);
  // The notebook from SetUp was opened before the device was bound. It is closed and opened again
  // so that the list under test is built while the ALSA names can be read.
  settings::win::DestroyProperties();
  ASSERT_EQ(settings::win::OpenProperties(0), 1);
  // The old handles died with the first notebook. Apply clicks through dlg_, so it has to be
  // fetched again.
  dlg_ = settings::win::PropertiesWindow();
  book_ = WinWindowFromID(dlg_, ID_PROP_NOTEBOOK);
  HWND field = Control(DLG_PROP_AUDIO, ID_PROP_DEVICE);
  std::vector<std::string> listed;
  for (LONG i = 0; i < WinQueryLboxCount(field); ++i) listed.push_back(WinQueryLboxItemText(field, i));
  std::vector<std::string> expected{"Waveaudio01"};
  for (const auto& n : audio::Device().PcmNames()) expected.push_back(n);
  EXPECT_EQ(listed, expected);
  // ALSA defines "null" itself, so it can be expected without sound hardware, and it shows that
  // the list holds more than the stored default.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "null"), listed.end());
  EXPECT_EQ(Text(DLG_PROP_AUDIO, ID_PROP_DEVICE), "Waveaudio01");
  WinSetDlgItemText(Page(DLG_PROP_AUDIO), ID_PROP_DEVICE, "plughw:3,1");
  Apply();
  EXPECT_EQ(TextOf(Global().Snapshot().device), "plughw:3,1");
  audio::Device().Unbind();
}

// The six controls follow the box as displayed, not the stored flag: they change on the click,
// while the flag waits for Apply.
TEST_F(Properties, AudioSupportSwitchesItsSixControlsBeforeApply) {
  EXPECT_TRUE(Enabled(DLG_PROP_AUDIO, ID_PROP_MMPM));
  for (ULONG id : kAudioDependent) EXPECT_TRUE(Enabled(DLG_PROP_AUDIO, id)) << id;
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_AUDIO), ID_PROP_MMPM));
  for (ULONG id : kAudioDependent) EXPECT_FALSE(Enabled(DLG_PROP_AUDIO, id)) << id;
  EXPECT_EQ(Global().TestFlag(settings::SF_MMPM), 1);  // not yet applied
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_AUDIO), ID_PROP_MMPM));
  for (ULONG id : kAudioDependent) EXPECT_TRUE(Enabled(DLG_PROP_AUDIO, id)) << id;
  // Support off in the settings: the box can turn it on, the others wait for it.
  Global().SetFlag(settings::SF_MMPM, 0);
  Reset();
  EXPECT_TRUE(Enabled(DLG_PROP_AUDIO, ID_PROP_MMPM));
  for (ULONG id : kAudioDependent) EXPECT_FALSE(Enabled(DLG_PROP_AUDIO, id)) << id;
  // Without audio the box cannot be used, and the others follow its cleared state.
  shell::SetMmpmAvailable(false);
  Reset();
  EXPECT_FALSE(Enabled(DLG_PROP_AUDIO, ID_PROP_MMPM));
  EXPECT_EQ(Check(DLG_PROP_AUDIO, ID_PROP_MMPM), 0);
  for (ULONG id : kAudioDependent) EXPECT_FALSE(Enabled(DLG_PROP_AUDIO, id)) << id;
  // A click on a disabled control is refused and reported as false, which is also why the other
  // tests assert their clicks.
  EXPECT_FALSE(WinClickButton(Page(DLG_PROP_AUDIO), ID_PROP_MMPM));
}

// The refresh depends on a change of the flag, not on the Apply itself. The three Applies with no
// change, change and no change give 0, 1 and still 1; switching the flag back counts as a change
// and gives 2.
TEST_F(Properties, Playing16On8RefreshesTheAudioPanelOnlyWhenItChanged) {
  OpenAudioRecorder();
  Apply();
  EXPECT_TRUE(g_audioRefreshes.empty());
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_AUDIO), ID_PROP_PLAY16_AS_8));
  Apply();
  ASSERT_EQ(g_audioRefreshes.size(), 1u);
  // The flags are in the high word and the played mark is in the low word, so flags 1 without the
  // mark make 65536.
  EXPECT_EQ(g_audioRefreshes[0].first, 1 * 65536 + 0);  // flags 1, not played
  Apply();
  EXPECT_EQ(g_audioRefreshes.size(), 1u);
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_AUDIO), ID_PROP_PLAY16_AS_8));
  Apply();
  EXPECT_EQ(g_audioRefreshes.size(), 2u);
}

// A page is 4096 bytes, and the byte field follows the spin button at once. The limit itself is
// stored in pages, with 0 meaning no limit.
TEST_F(Properties, MemoryPagesShowTheirBytes) {
  HWND spin = Control(DLG_PROP_MEMORY, ID_PROP_PAGES);
  // No limit: "~Auto", the spin button off, "AUTO".
  EXPECT_EQ(Check(DLG_PROP_MEMORY, ID_PROP_AUTO), 1);
  EXPECT_FALSE(Enabled(DLG_PROP_MEMORY, ID_PROP_PAGES));
  EXPECT_EQ(Text(DLG_PROP_MEMORY, ID_PROP_BYTES), "AUTO");
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_MEMORY), ID_PROP_AUTO));
  EXPECT_TRUE(Enabled(DLG_PROP_MEMORY, ID_PROP_PAGES));
  struct Case { LONG set, value; const char* bytes; };
  // 256 pages are 256 * 4096 = 1048576 bytes. 40000 is above the range and is held at 32767,
  // giving 134213632, and 0 goes back to "AUTO".
  const Case cases[] = {{256, 256, "1048576"}, {1, 1, "4096"}, {32767, 32767, "134213632"}, {40000, 32767, "134213632"}, {0, 0, "AUTO"}};
  for (const Case& c : cases) {
    WinSetSpinValue(spin, c.set);
    EXPECT_EQ(WinQuerySpinValue(spin), c.value) << c.set;
    EXPECT_EQ(Text(DLG_PROP_MEMORY, ID_PROP_BYTES), c.bytes) << c.set;
  }
  WinSetSpinValue(spin, 256);
  EXPECT_EQ(Global().maxMemory, 0);
  Apply();
  EXPECT_EQ(Global().maxMemory, 256);
  // A stored limit loads as pages with its bytes; "~Auto" then sets it to none.
  Global().maxMemory = 100;
  Reset();
  EXPECT_EQ(Check(DLG_PROP_MEMORY, ID_PROP_AUTO), 0);
  EXPECT_TRUE(Enabled(DLG_PROP_MEMORY, ID_PROP_PAGES));
  EXPECT_EQ(WinQuerySpinValue(spin), 100);
  EXPECT_EQ(Text(DLG_PROP_MEMORY, ID_PROP_BYTES), "409600");
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_MEMORY), ID_PROP_AUTO));
  EXPECT_FALSE(Enabled(DLG_PROP_MEMORY, ID_PROP_PAGES));
  EXPECT_EQ(WinQuerySpinValue(spin), 0);
  EXPECT_EQ(Text(DLG_PROP_MEMORY, ID_PROP_BYTES), "AUTO");
  Apply();
  EXPECT_EQ(Global().maxMemory, 0);
}

// A history below 64 is stored as 64, and a larger one is stored as typed.
TEST_F(Properties, RexxHistoryIsRaisedTo64) {
  EXPECT_EQ(Text(DLG_PROP_REXX, ID_PROP_HISTORY), "64");
  struct Case { const char* typed; std::int32_t stored; };
  // 500 comes before the last case on purpose: the stored value is then no longer 64, so that case
  // has to bring it back by itself.
  for (const Case& c : {Case{"10", 64}, Case{"500", 500}, Case{"", 64}}) {
    WinSetDlgItemText(Page(DLG_PROP_REXX), ID_PROP_HISTORY, c.typed);
    Apply();
    EXPECT_EQ(Global().Snapshot().rexxOptions.history, c.stored) << c.typed;
  }
  Reset();
  EXPECT_EQ(Text(DLG_PROP_REXX, ID_PROP_HISTORY), "64");
}

TEST_F(Properties, ColourSpinButtonsShowAndStoreTheSixteenNames) {
  // The position in this table is the spin button's value. Stored number and position agree except
  // for BLACK, which is position 0 but is stored as -1.
  const std::pair<std::int32_t, const char*> colours[] = {
      {-1, "BLACK"}, {1, "BLUE"},   {2, "RED"},    {3, "PINK"},    {4, "GREEN"},   {5, "CYAN"},
      {6, "YELLOW"}, {7, "GREY"},   {8, "DGRAY"},  {9, "DBLUE"},   {10, "DRED"},   {11, "DPINK"},
      {12, "DGREEN"}, {13, "DCYAN"}, {14, "DYELLOW"}, {15, "LGREY"}};
  // The pointer to member ties each spin button to its field in RexxOptions, so that one loop can
  // load and check all four.
  struct Spin { ULONG id; std::int32_t settings::RexxOptions::*colour; };
  const Spin spins[] = {{ID_PROP_STDIN_COLOR, &settings::RexxOptions::stdinColor},
                        {ID_PROP_STDOUT_COLOR, &settings::RexxOptions::stdoutColor},
                        {ID_PROP_STDERR_COLOR, &settings::RexxOptions::stderrColor},
                        {ID_PROP_COMMAND_COLOR, &settings::RexxOptions::commandColor}};
  // The defaults: BLACK, BLACK, RED, BLUE.
  const char* defaults[] = {"BLACK", "BLACK", "RED", "BLUE"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(WinQuerySpinText(Control(DLG_PROP_REXX, spins[i].id)), defaults[i]);
  for (int c = 0; c < 16; ++c) {
    // Each spin button a different colour, so no two are confused.
    Global().Update([&](settings::Values& v) {
      for (int i = 0; i < 4; ++i) v.rexxOptions.*spins[i].colour = colours[(c + i) % 16].first;
    });
    Reset();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(WinQuerySpinText(Control(DLG_PROP_REXX, spins[i].id)), colours[(c + i) % 16].second) << c << " " << i;
    // The steps of 5 keep the four stored colours different from one another, and each differs
    // from the one just loaded. For c = 0 the positions loaded are 0, 1, 2, 3 and those stored are
    // 3, 8, 13, 2, so an Apply that did nothing would fail.
    for (int i = 0; i < 4; ++i) WinSetSpinValue(Control(DLG_PROP_REXX, spins[i].id), (c + 5 * i + 3) % 16);
    Apply();
    const settings::RexxOptions r = Global().Snapshot().rexxOptions;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.*spins[i].colour, colours[(c + 5 * i + 3) % 16].first) << c << " " << i;
  }
}

TEST_F(Properties, IniLocationGoesToTheUserProfile) {
  HWND misc = Page(DLG_PROP_MISC);
  EXPECT_EQ(Text(DLG_PROP_MISC, ID_PROP_INI_PATH), IniPath());
  std::string target = dir_.path() + "/inis";
  // The path has to be an existing directory when Apply runs, or it is refused as in the next
  // part.
  ASSERT_TRUE(std::filesystem::create_directories(target));
  WinSetDlgItemText(misc, ID_PROP_INI_PATH, target + "/");
  Apply();
  EXPECT_EQ(IniPath(), target + "/");
  EXPECT_EQ(ProfileIniPath(), target + "/");
  EXPECT_TRUE(BoxesWith("invalid .ini path").empty());

  // A file: the box, the path as it was, and the rest of the page still stored.
  std::string file = dir_.File("notadir");
  testing_support::WriteFileBytes(file, "x", 1);
  WinSetDlgItemText(misc, ID_PROP_INI_PATH, file);
  // Gives the same Apply something else to store from this page, to show that the refused path
  // does not stop it.
  ASSERT_TRUE(WinClickButton(misc, ID_PROP_UNDO));
  Apply();
  auto boxes = BoxesWith("invalid .ini path");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "The .ini path specified is not an existing directory.\nThe location of the .ini path unchanged.");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR | MB_MOVEABLE);
  EXPECT_EQ(IniPath(), target + "/");
  EXPECT_EQ(ProfileIniPath(), target + "/");
  EXPECT_EQ(Global().TestFlag(settings::SF_UNDO), 1);

  // Empty: the default directory from the next start, and for this run's save.
  WinSetDlgItemText(misc, ID_PROP_INI_PATH, "");
  Apply();
  EXPECT_EQ(ProfileIniPath(), "");
  // The default is built from the XDG_CONFIG_HOME that SetUp points into the temporary directory.
  EXPECT_EQ(IniPath(), dir_.path() + "/config/varnek/");
  // Still the one box from the plain file; this Apply added none.
  EXPECT_EQ(BoxesWith("invalid .ini path").size(), 1u);
}

TEST_F(Properties, ApplyIsRefusedWhileTheSamplesAreInUse) {
  // Holding the process lock plays the part of an operation that is using the samples.
  ASSERT_TRUE(process::Lock().TryAcquire());
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_STARTUP), ID_PROP_FOOTNOTE));
  WinSetDlgItemText(Page(DLG_PROP_REXX), ID_PROP_HISTORY, "300");
  // The alarm count keeps running across tests, so it is compared with its value just before the
  // Apply.
  int alarms = qt::AlarmCount();
  Apply();
  auto boxes = BoxesWith("Settings DoIt");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The samples in memory are currently in use.");
  EXPECT_EQ(qt::AlarmCount(), alarms + 1);
  EXPECT_EQ(Global().status, kStatus);
  EXPECT_EQ(Global().Snapshot().rexxOptions.history, 64);
  EXPECT_TRUE(g_mainCommands.empty());
  // The refused edits are still in the controls, so with the lock free the second Apply stores
  // them without retyping. The footnote flag was on in kStatus, which is why the click ends up
  // clearing it.
  process::Lock().Release();
  Apply();
  EXPECT_EQ(Global().status, kStatus & ~settings::SF_FOOTNOTE);
  EXPECT_EQ(Global().Snapshot().rexxOptions.history, 300);
  // The main window hears about the Apply that succeeded and not about the refused one.
  ASSERT_EQ(g_mainCommands.size(), 1u);
  EXPECT_EQ(g_mainCommands[0].first, CMD_SETTINGS_APPLIED);
}

// Edits controls of different kinds on all five pages and expects one Reset to bring them back,
// including the enabled state of the controls that follow the audio box.
TEST_F(Properties, ResetDiscardsEdits) {
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_STARTUP), ID_PROP_SAVE_POSITIONS));
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_AUDIO), ID_PROP_MMPM));
  WinSetDlgItemText(Page(DLG_PROP_AUDIO), ID_PROP_DEVICE, "null");
  WinCheckButton(Page(DLG_PROP_MISC), ID_PROP_FORCE_ULAW, 1);
  // "~Auto" has to go off first, since it keeps the pages spin button disabled.
  ASSERT_TRUE(WinClickButton(Page(DLG_PROP_MEMORY), ID_PROP_AUTO));
  WinSetSpinValue(Control(DLG_PROP_MEMORY, ID_PROP_PAGES), 9);
  WinSetSpinValue(Control(DLG_PROP_REXX, ID_PROP_STDERR_COLOR), 9);
  WinSetDlgItemText(Page(DLG_PROP_REXX), ID_PROP_HISTORY, "999");
  Reset();
  EXPECT_EQ(Check(DLG_PROP_STARTUP, ID_PROP_SAVE_POSITIONS), 1);
  EXPECT_EQ(Check(DLG_PROP_AUDIO, ID_PROP_MMPM), 1);
  for (ULONG id : kAudioDependent) EXPECT_TRUE(Enabled(DLG_PROP_AUDIO, id)) << id;
  EXPECT_EQ(Text(DLG_PROP_AUDIO, ID_PROP_DEVICE), "Waveaudio01");
  EXPECT_EQ(Check(DLG_PROP_MISC, ID_PROP_FORCE_ULAW), 2);  // the default: undecided
  EXPECT_EQ(Check(DLG_PROP_MEMORY, ID_PROP_AUTO), 1);
  EXPECT_EQ(Text(DLG_PROP_MEMORY, ID_PROP_BYTES), "AUTO");
  EXPECT_EQ(WinQuerySpinText(Control(DLG_PROP_REXX, ID_PROP_STDERR_COLOR)), "RED");
  EXPECT_EQ(Text(DLG_PROP_REXX, ID_PROP_HISTORY), "64");
  // An Apply straight after Reset must write back what was loaded. Comparing the two snapshots
  // finds a control that does not survive the round trip.
  const settings::Values before = Global().Snapshot();
  Apply();
  const settings::Values after = Global().Snapshot();
  EXPECT_EQ(Global().status, kStatus);
  EXPECT_EQ(Global().maxMemory, 0);
  EXPECT_EQ(TextOf(after.device), TextOf(before.device));
  EXPECT_EQ(std::memcmp(&after.rexxOptions, &before.rexxOptions, sizeof before.rexxOptions), 0);
}

// The result is 0 when the page was turned to, and 1 for an id that is no page or when no notebook
// is open. A failed call leaves the top page alone.
TEST_F(Properties, TurnsToAPageByItsDialogId) {
  EXPECT_EQ(settings::win::TurnToPropertiesPage(87), 0);
  EXPECT_EQ(TopDialog(), DLG_PROP_REXX);
  auto* major = qt::WidgetOf(book_)->findChild<QTabWidget*>();
  // Rexx is the fourth tab, so the Qt index is 3.
  EXPECT_EQ(major->currentIndex(), 3);
  EXPECT_EQ(settings::win::TurnToPropertiesPage(90), 1);
  EXPECT_EQ(TopDialog(), DLG_PROP_REXX);
  EXPECT_EQ(settings::win::TurnToPropertiesPage(85), 0);
  EXPECT_EQ(TopDialog(), DLG_PROP_STARTUP);
  settings::win::DestroyProperties();
  EXPECT_EQ(settings::win::TurnToPropertiesPage(87), 1);
}

// The button, the page and the notebook window each have to lead to the panel of the page on top,
// so three identical entries are expected per page.
TEST_F(Properties, HelpIsTheTopPagesPanel) {
  struct Case { ULONG dialog, panel; };
  const Case cases[] = {{85, 24681}, {86, 24682}, {87, 24683}, {88, 24684}, {89, 24685}};
  for (const Case& c : cases) {
    ASSERT_EQ(settings::win::TurnToPropertiesPage(c.dialog), 0);
    g_help.clear();
    ASSERT_TRUE(WinClickButton(dlg_, ID_PROP_HELP));
    WinSendMsg(Page(c.dialog), WM_HELP, 0, 0);  // F1 on the page asks the notebook
    WinSendMsg(dlg_, WM_HELP, 0, 0);
    EXPECT_EQ(g_help, (std::vector<ULONG>{c.panel, c.panel, c.panel})) << c.dialog;
  }
  // No help: the alarm.
  SetHelpHooks({});
  int alarms = qt::AlarmCount();
  ASSERT_TRUE(WinClickButton(dlg_, ID_PROP_HELP));
  EXPECT_EQ(qt::AlarmCount(), alarms + 1);
}

TEST_F(Properties, ApplyRefreshesTheFileDialogsAutoDismiss) {
  shell::OpenFileDialog(shell::FILE_DIALOG_OPEN, mainFrame_, dir_.path() + "/", "");
  shell::OpenFileDialog(shell::FILE_DIALOG_SAVE, mainFrame_, dir_.path() + "/", "");
  // The handles are taken from the shared holders, the same place through which the dialogs are
  // found when settings are applied.
  HWND open = shell::Windows().openDialog, save = shell::Windows().saveDialog;
  ASSERT_NE(open, 0u);
  ASSERT_NE(save, 0u);
  EXPECT_EQ(WinQueryButtonCheckstate(open, ID_FILE_AUTODISMISS), 1);
  EXPECT_EQ(WinQueryButtonCheckstate(save, ID_FILE_AUTODISMISS), 1);
  // A script turns them off; the dialogs show it once the settings are applied.
  Global().SetFlag(settings::SF_AUTO_DISMISS_OPEN | settings::SF_AUTO_DISMISS_SAVE, 0);
  EXPECT_EQ(WinQueryButtonCheckstate(open, ID_FILE_AUTODISMISS), 1);
  // The open dialog is updated within this call because its message is sent. The save dialog's
  // message is posted and waits in the queue, so its box is checked after WinProcessPending.
  Apply();
  EXPECT_EQ(WinQueryButtonCheckstate(open, ID_FILE_AUTODISMISS), 0);  // sent
  WinProcessPending(0);
  EXPECT_EQ(WinQueryButtonCheckstate(save, ID_FILE_AUTODISMISS), 0);  // posted
}

TEST_F(Properties, ClosingStoresThePlaceAndForgetsTheWindow) {
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(dlg_, &swp));
  // With SWP_MOVE alone the two zero sizes are ignored, so the notebook moves and keeps its size.
  WinSetWindowPos(dlg_, 0, 40, 50, 0, 0, SWP_MOVE);
  WinSendMsg(dlg_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(WinIsWindow(dlg_));
  EXPECT_EQ(settings::win::PropertiesWindow(), 0u);
  EXPECT_EQ(shell::Windows().properties, 0u);
  settings::WindowPlacement wp = Global().PlacementOf(settings::PL_SETTINGS);
  EXPECT_EQ(wp.x, 40);
  EXPECT_EQ(wp.y, 50);
  // Through the main window's hook it comes back at that place.
  settings::win::InstallPropertiesHooks();
  shell::Hooks().openProperties(mainFrame_);
  HWND again = settings::win::PropertiesWindow();
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, dlg_);
  ASSERT_TRUE(WinQueryWindowPos(again, &swp));
  EXPECT_EQ(swp.x, 40);
  EXPECT_EQ(swp.y, 50);
  shell::Hooks().destroyProperties();
  EXPECT_FALSE(WinIsWindow(again));
  EXPECT_EQ(shell::Windows().properties, 0u);
}

TEST_F(Properties, EnterOnAPageAppliesAndEscapeCloses) {
  HWND history = Control(DLG_PROP_REXX, ID_PROP_HISTORY);
  WinSetWindowText(history, "200");
  const MPARAM enter = MPFROM2SHORT(0, VK_NEWLINE), escape = MPFROM2SHORT(0, VK_ESC);
  // The key goes to the page, not to the notebook window, so the page has to pass it on. The first
  // parameter holds the virtual key flag and a repeat count of 1; the second holds no character,
  // just the key.
  WinSendMsg(Page(DLG_PROP_REXX), WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), enter);
  EXPECT_EQ(Global().Snapshot().rexxOptions.history, 200);
  EXPECT_TRUE(WinIsWindow(dlg_));
  WinSendMsg(Page(DLG_PROP_MISC), WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), escape);
  // Runs what Escape may have left in the queue before checking that the window is gone.
  WinProcessPending(0);
  EXPECT_FALSE(WinIsWindow(dlg_));
  EXPECT_EQ(shell::Windows().properties, 0u);
}
