// The tools window: building the notebook, its page table, turning pages, help, open and close.
#include "fixture.h"

#include "editor/win/display.h"
#include "effects/win/pages.h"
#include "os/thread.h"

#include <QString>
#include <QTabWidget>

using namespace pm;
using namespace ids;
using namespace tools_test;
using effects::win::PageEntry;
using effects::win::PageTable;

namespace {

// One row for each notebook page. A help of 0 marks a page without a help panel; in the table
// below these are the major pages that have minor pages after them.
struct Expected {
  ULONG dialog;
  const char* tab;   // as the tab shows it, "&" before the mnemonic
  bool major;
  const char* status;
  ULONG help;
};
// The rows are compared with PageTable() index by index, so a page added, moved or removed in the
// notebook needs the same change here, along with the page counts in its neighbours' status lines.
// A section's own page counts as page 0: "Chan" is 0 of 2, then come 1 of 2 and 2 of 2.
const Expected kPages[] = {
    {99, "&Info", true, "Current Sample (Page 1 of 1)", 24651},
    {100, "&Format", true, "Change Sample Type (Page 1 of 1)", 24652},
    {113, "Chan", true, "Channels Operations (Page 0 of 2)", 0},
    {103, "&Avg", false, "Average channels (Page 1 of 2)", 24653},
    {108, "&Dupe", false, "Duplicate channels (Page 2 of 2)", 24662},
    {116, "Filter", true, "Filter Operations (Page 0 of 2)", 0},
    {104, "Ba&nd", false, "Band-Pass Filter (Page 1 of 2)", 24655},
    {105, "Lo&w", false, "Low-Pass Filter (Page 2 of 2)", 24656},
    {115, "Sample", true, "Sample Rate/Speed (Page 0 of 2)", 0},
    {98, "Ra&te", false, "Change Sample Rate (Page 1 of 2)", 24657},
    {107, "&Speed", false, "Change Playback Speed (Page 2 of 2)", 24660},
    {114, "Effect", true, "Add special effects (Page 0 of 4)", 0},
    {106, "&Echo", false, "Echo Effect (Page 1 of 4)", 24654},
    {118, "&Invert", false, "Invert Sample Data (Page 2 of 4)", 24666},
    {109, "&Reverse", false, "Reverse Sample Data (Page 3 of 4)", 24661},
    {102, "&Vibro", false, "Vibro-Champ Effect (Page 4 of 4)", 24658},
    {117, "Volume", true, "Adjust Volume (Page 0 of 3)", 0},
    {110, "&Fade", false, "Fade volume (Page 1 of 3)", 24663},
    {101, "&Limit", false, "Limit Sample Volume (Page 2 of 3)", 24659},
    {111, "&Balance", false, "Balance channels (Page 3 of 3)", 24664},
};

HWND Book(HWND tools) { return WinWindowFromID(tools, ID_TOOLS_NOTEBOOK); }

// The sections hold inner tab widgets of the same class further down, so the search is limited to
// direct children to get the outer one.
QTabWidget* MajorTabs(HWND tools) {
  return qt::WidgetOf(Book(tools))->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

TEST_F(ToolsTest, TheNotebookHoldsTheTwentyPagesInOrderWithTheirStatusLinesAndHelp) {
  Load(1, 8000, {1, 2, 3});
  HWND tools = Open();
  ASSERT_NE(tools, 0u);
  const auto table = PageTable();
  // The sizes must agree before the loop starts, because one counter indexes both tables.
  ASSERT_EQ(table.size(), std::size(kPages));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(kPages[i].dialog);
    EXPECT_EQ(table[i].dialog, kPages[i].dialog);
    EXPECT_NE(table[i].pageId, 0u);
    EXPECT_EQ(table[i].help, kPages[i].help);
    EXPECT_EQ(table[i].helpKind, 0u);
    EXPECT_EQ(WinQueryNotebookStatusText(Book(tools), table[i].pageId), kPages[i].status);
    HWND page = effects::win::PageWindow(kPages[i].dialog);
    EXPECT_EQ(WinQueryNotebookPageWindow(Book(tools), table[i].pageId), page);
    // A page is owned by the tools window, not by the notebook that displays it.
    EXPECT_EQ(WinQueryWindow(page, QW_OWNER), tools);
  }
  EXPECT_EQ(WinQueryWindowText(tools), "Tools");
  EXPECT_FALSE(Enabled(tools, ID_TOOLS_ABORT));
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(tools, ID_TOOLS_ABORT)), "~Abort");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(tools, ID_TOOLS_HELP)), "~Help");
}

TEST_F(ToolsTest, MajorTabsStartSectionsAndMinorTabsCarryTheirMnemonics) {
  HWND tools = Open();
  QTabWidget* major = MajorTabs(tools);
  ASSERT_NE(major, nullptr);
  // The section starts at -1 because the first row is a major one and moves it to tab 0.
  int section = -1, minor = 0;
  for (const Expected& e : kPages) {
    if (e.major) {
      ++section;
      minor = 0;
      ASSERT_LT(section, major->count());
      EXPECT_EQ(major->tabText(section).toStdString(), e.tab);
    } else {
      // The cast gives null when a section is not itself a tab widget, so a minor row under a
      // plain page stops the test here instead of crashing on the next line.
      auto* inner = qobject_cast<QTabWidget*>(major->widget(section));
      ASSERT_NE(inner, nullptr);
      EXPECT_EQ(inner->tabText(minor).toStdString(), e.tab);
    }
    // This runs after major rows too, since tab 0 of an inner widget is left to the section's own
    // page. After "Chan" minor is 1, so "&Avg" is looked up at 1 and "&Dupe" at 2.
    ++minor;
  }
  EXPECT_EQ(major->count(), 7);
}

TEST_F(ToolsTest, BuildingMovesTheProgressPointerInTwentyStepsAndBackToNormal) {
  Load(1, 8000, {1});
  Open();
  std::vector<int> expected;
  // Integer division gives 0, 4, 9, 14 and so on up to 19 * 100 / 21 = 90. Dividing by 21 and not
  // 20 leaves a last step for the closing 100.
  for (int n = 0; n < 20; ++n) expected.push_back(n * 100 / 21);
  const std::vector<int> got = Progress();
  // Twenty steps and the closing 100 must be there before got[20] is read. Further entries are
  // accepted as long as the last one is 100.
  ASSERT_GE(got.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 20), expected);
  EXPECT_EQ(expected.back(), 90);
  EXPECT_EQ(got[20], 100);
  EXPECT_EQ(got.back(), 100);
}

TEST_F(ToolsTest, OpeningTellsTheMainWindowAndOpeningAgainDoesNothing) {
  HWND tools = Open();
  EXPECT_EQ(shell::Windows().tools, tools);
  EXPECT_EQ(Count(CMD_TOOLS_BUTTON_DOWN), 1);
  EXPECT_TRUE(WinIsWindowVisible(tools));
  const auto pages = PageTable();
  // Forgetting the commands of the first opening lets the count of 0 below speak for the second
  // call alone.
  commands_.clear();
  EXPECT_FALSE(effects::win::OpenTools(client_));
  EXPECT_EQ(effects::win::ToolsWindow(), tools);
  EXPECT_EQ(PageTable().size(), pages.size());
  EXPECT_EQ(Count(CMD_TOOLS_BUTTON_DOWN), 0);
}

TEST_F(ToolsTest, ClosingStoresThePlaceTellsTheMainWindowAndForgetsTheWindow) {
  HWND tools = Open();
  WinSetWindowPos(tools, 0, 123, 45, 0, 0, SWP_MOVE);
  // The place is read back while the window still exists, and the stored placement is compared
  // with what the window reports, not with the 123 and 45 asked for.
  SWP swp;
  WinQueryWindowPos(tools, &swp);
  commands_.clear();
  effects::win::CloseToolsNow();
  EXPECT_FALSE(WinIsWindow(tools));
  EXPECT_EQ(effects::win::ToolsWindow(), 0u);
  EXPECT_EQ(shell::Windows().tools, 0u);
  EXPECT_EQ(Count(CMD_TOOLS_BUTTON_UP), 1);
  EXPECT_TRUE(PageTable().empty());
  const settings::WindowPlacement p = settings::Global().PlacementOf(settings::PL_TOOLS);
  EXPECT_EQ(p.x, swp.x);
  EXPECT_EQ(p.y, swp.y);
  // With the window closed the answer is 1, the same as for a dialog id that no page has.
  EXPECT_EQ(effects::win::TurnToPage(DLG_ECHO), 1);  // no window
}

// This is the second way to end the window. It must clear the same handles and send the same
// button-up command as closing, and leave nothing behind that keeps the tools from opening again.
TEST_F(ToolsTest, DestroyingAtExitRemovesTheWindowAndTellsTheMainWindow) {
  HWND tools = Open();
  commands_.clear();
  effects::win::DestroyTools();
  EXPECT_FALSE(WinIsWindow(tools));
  EXPECT_EQ(effects::win::ToolsWindow(), 0u);
  EXPECT_EQ(shell::Windows().tools, 0u);
  EXPECT_EQ(Count(CMD_TOOLS_BUTTON_UP), 1);
  EXPECT_NE(Open(), 0u);  // and it opens again
}

TEST_F(ToolsTest, TurningToAPageByDialogIdFindsItOrChangesNothing) {
  HWND tools = Open();
  HWND book = Book(tools);
  const auto table = PageTable();
  for (const PageEntry& e : table) {
    SCOPED_TRACE(e.dialog);
    EXPECT_EQ(effects::win::TurnToPage(e.dialog), 0);
    EXPECT_EQ(WinQueryNotebookTopPage(book), e.pageId);
    // Only the page on top shows; the others of the notebook are hidden under it.
    for (const PageEntry& other : table)
      EXPECT_EQ(WinIsWindowVisible(Page(other.dialog)) != 0, other.dialog == e.dialog) << other.dialog;
  }
  const ULONG top = WinQueryNotebookTopPage(book);
  // The page ids run from 98 to 118 with a gap at 112, so 97, 112 and 119 test both ends and the
  // gap, while 0 and 16384 lie far outside.
  for (ULONG missing : {0u, 97u, 112u, 119u, 16384u}) {
    EXPECT_EQ(effects::win::TurnToPage(missing), 1);
    EXPECT_EQ(WinQueryNotebookTopPage(book), top);
  }
  // A script's thread asks by message and hears the same answers.
  for (auto [dialog, answer] : {std::pair<ULONG, int>{DLG_FADE, 0}, {12345u, 1}}) {
    // Neither answer is -1, so a message that was never answered shows up as a failure.
    int heard = -1;
    os::Thread script;
    // The dialog id is copied into the lambda under its own name because C++17 does not let a
    // lambda capture a structured binding directly.
    script.Start([&, dialog = dialog] { heard = static_cast<int>(WinSendMsg(tools, UM_TOOLS_TURN_TO, dialog, 0)); });
    // WinSendMsg from another thread waits until the window's thread handles the message. This
    // thread must therefore pump messages until the script ends; calling Join first would leave
    // both waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return !script.Running(); }));
    script.Join();
    EXPECT_EQ(heard, answer);
  }
  // The request for 12345 came after the one for the fade page and must not have moved the
  // notebook, so row 17, counted from 0, is still on top.
  EXPECT_EQ(WinQueryNotebookTopPage(book), table[17].pageId);  // the fade page
}

TEST_F(ToolsTest, HelpShowsThePanelOfTheTopPageAndSectionPagesSoundTheAlarm) {
  HWND tools = Open();
  for (const Expected& e : kPages) {
    SCOPED_TRACE(e.dialog);
    ASSERT_EQ(effects::win::TurnToPage(e.dialog), 0);
    // The record and the alarm count are taken afresh for each page, so a panel or alarm from an
    // earlier page cannot satisfy the checks.
    helpShown_.clear();
    const int alarms = qt::AlarmCount();
    WinSendMsg(tools, WM_COMMAND, CMD_HELP, 0);
    if (e.help) {
      EXPECT_EQ(helpShown_, std::vector<ULONG>{e.help});
      EXPECT_EQ(qt::AlarmCount(), alarms);
    } else {
      EXPECT_TRUE(helpShown_.empty());
      EXPECT_EQ(qt::AlarmCount(), alarms + 1);
    }
  }
  // The same from a page's WM_HELP, and a help display that fails.
  ASSERT_EQ(effects::win::TurnToPage(DLG_FADE), 0);
  helpShown_.clear();
  WinSendMsg(Page(DLG_FADE), WM_HELP, 0, 0);
  EXPECT_EQ(helpShown_, std::vector<ULONG>{24663u});
  // From here the help display reports failure, and the user must hear the alarm even though the
  // fade page does have a panel.
  helpWorks_ = false;
  const int alarms = qt::AlarmCount();
  WinSendMsg(tools, WM_HELP, 0, 0);
  EXPECT_EQ(qt::AlarmCount(), alarms + 1);
}

// The texts are gathered by walking the page's children from the top of the z-order. The
// comparison thus fixes their order as well as their wording, and an additional control on the
// page would fail it.
TEST_F(ToolsTest, SectionPagesHoldTheirTexts) {
  Open();
  const struct {
    ULONG dialog;
    std::vector<std::string> lines;
  } sections[] = {
      {113, {"Use the pages in this section to", "modify the number of channels", "in a sample."}},
      {114, {"Use the pages in this section to", "perform special effects on a", "sample."}},
      {115, {"Use the pages in this section to", "modify the sampling rate or", "playback speed of a sample."}},
      {116, {"Use the pages in this section to", "filter samples."}},
      {117, {"Use the pages in this section to", "adjust the intensity of a sample."}},
  };
  for (const auto& s : sections) {
    std::vector<std::string> texts;
    for (HWND c = WinQueryWindow(Page(s.dialog), QW_TOP); c; c = WinQueryWindow(c, QW_NEXT))
      texts.push_back(WinQueryWindowText(c));
    EXPECT_EQ(texts, s.lines) << s.dialog;
  }
}

// The default handling of a PM dialog dismisses it on a command or on WM_CLOSE, which would leave
// a hole in the notebook. For the pages the test asks whether the window still exists, since those
// not on top are hidden anyway; visibility is asked of the tools window.
TEST_F(ToolsTest, EscapeOrACommandLeavesEveryPageShown) {
  HWND tools = Open();
  for (const PageEntry& e : PageTable()) {
    HWND page = Page(e.dialog);
    WinSendMsg(page, WM_COMMAND, DID_CANCEL, 0);
    WinSendMsg(page, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WinIsWindow(page)) << e.dialog;
  }
  WinSendMsg(tools, WM_COMMAND, DID_CANCEL, 0);
  EXPECT_TRUE(WinIsWindowVisible(tools));
}

TEST_F(ToolsTest, RefreshReachesThePagesWithTheirOwnArgumentsAndNothingWhenClosed) {
  Load(1, 11025, {100, -200, 300});
  Open();
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_RATE), ID_RATE_TARGET), "11025");
  // The new block differs from the first in channels, rate and peak, so the old "11025" cannot
  // pass for a refreshed field. Its peak is the negative value -32767, which shows that the size
  // of a value counts and not its sign.
  Load(2, 44100, {1, 2, 3, 4, -32767, 5});
  effects::win::RefreshTools(0);
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_INFO), ID_INFO_RATE), "44100");
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_RATE), ID_RATE_TARGET), "44100");
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_SPEED), ID_SPEED_ENTRY), "44100");
  EXPECT_TRUE(Checked(Page(DLG_RATE), 16660));
  // The limit page's slider shows the peak: 32767 is 100 percent.
  EXPECT_EQ(WinQuerySliderPos(WinWindowFromID(Page(DLG_VOLUME), ID_LIMIT_MAX_SLIDER)), 100);
  effects::win::CloseToolsNow();
  // With no window open the call must return quietly and must not bring the tools back.
  effects::win::RefreshTools(1);  // nothing to refresh
  EXPECT_EQ(effects::win::ToolsWindow(), 0u);
}

// The limit page's peak and the echo page's picture are facts of the block they were taken
// from: a new block of the same size, refreshed without forcing, shows its own.
TEST_F(ToolsTest, TheLimitAndEchoPagesShowEachNewBlockOfTheSameSizeAsItIs) {
  // The slider exists once the first pass has opened the tools; the later passes use the same
  // handle, as the window stays open.
  HWND slider = 0;
  auto echoMaximum = [] {
    editor::win::WaveformState st;
    EXPECT_TRUE(editor::win::QueryWaveformState(WinWindowFromID(Page(DLG_ECHO), ID_ECHO_DISPLAY), &st));
    return st.maximum;
  };
  // The peaks fall and then rise, so a maximum carried over from the block before would fail at
  // 10000. The slider shows whole percents, rounded down: 20000 * 100 / 32767 is 61, then 30 and
  // 91.
  const std::int16_t peaks[] = {20000, 10000, 30000};
  for (std::size_t i = 0; i < std::size(peaks); ++i) {
    SCOPED_TRACE(peaks[i]);
    Load(1, 8000, {100, peaks[i], -5, 7});
    if (i == 0) {
      Open();
      slider = WinWindowFromID(Page(DLG_VOLUME), ID_LIMIT_MAX_SLIDER);
    } else {
      effects::win::RefreshTools(0);
    }
    EXPECT_EQ(WinQuerySliderPos(slider), peaks[i] * 100 / 32767);
    EXPECT_TRUE(effects::win::LimitPeakReady());
    EXPECT_EQ(effects::win::LimitPeak(), peaks[i]);
    EXPECT_EQ(echoMaximum(), peaks[i]);
  }
}

}  // namespace
