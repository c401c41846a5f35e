// The pages: what each refresh shows and enables, the information and type pages, Apply
// through the job to the refreshed views, Abort, and the pages' own rules.
#include "fixture.h"

#include <cmath>

#include "effects/selection.h"
#include "effects/win/filter_display.h"
#include "effects/win/pages.h"

using namespace pm;
using namespace ids;
using namespace tools_test;

namespace {

// A sawtooth of n values, counted over all channels. With the default step it climbs from -10000
// to 9900 and starts again at value 200. A step above 214 would no longer fit 16 bits, since 199 ×
// 215 - 10000 is 32785.
std::vector<std::int16_t> Ramp(int n, int step = 100) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::int16_t>((i % 200) * step - 10000));
  return v;
}

// ---- refresh and enable rules ----------------------------------------------------------

struct EnableCase {
  const char* name;
  std::int16_t channels;  // 0 = no sample
  ULONG dialog;
  std::vector<std::pair<ULONG, bool>> enabled;  // controls and whether they are enabled
};

// Each row is checked right after the notebook opens, before any click, so Apply is off here on
// pages that first need a choice, such as rate, speed, vibro and type. A row lists the controls
// that tell its case apart, not the whole page.
const EnableCase kEnableCases[] = {
    {"invert empty", 0, DLG_INVERT, {{ID_INVERT_APPLY, false}, {ID_GLOBAL_CHANNEL, false}, {ID_GLOBAL_RANGE, false}}},
    {"invert mono", 1, DLG_INVERT, {{ID_INVERT_APPLY, true}}},
    {"reverse empty", 0, DLG_REVERSE, {{ID_REVERSE_APPLY, false}}},
    {"reverse stereo", 2, DLG_REVERSE, {{ID_REVERSE_APPLY, true}, {ID_GLOBAL_RANGE, false}}},
    {"fade empty", 0, DLG_FADE, {{ID_FADE_APPLY, false}, {ID_FADE_IN, false}, {ID_FADE_LINEAR, false}}},
    {"fade mono", 1, DLG_FADE, {{ID_FADE_APPLY, true}, {ID_FADE_IN, true}, {ID_FADE_OUT, true}, {ID_FADE_FAST, true}}},
    {"average mono", 1, DLG_AVERAGE, {{ID_AVG_APPLY, false}, {ID_AVG_LEFT, false}, {ID_AVG_4TO2, false}, {ID_AVG_L_FIRST, false}}},
    {"average stereo", 2, DLG_AVERAGE, {{ID_AVG_APPLY, true}, {ID_AVG_LEFT, true}, {ID_AVG_CENTER, true}, {ID_AVG_4TO2, false}, {ID_AVG_L_FIRST, false}}},
    {"average quad", 4, DLG_AVERAGE, {{ID_AVG_APPLY, true}, {ID_AVG_LEFT, false}, {ID_AVG_4TO2, true}, {ID_AVG_4TO1, true}, {ID_AVG_L_FIRST + 3, true}, {ID_AVG_R_FIRST, false}}},
    {"duplicate mono", 1, DLG_DUPLICATE, {{ID_DUPE_APPLY, true}, {ID_DUPE_TO2, true}, {ID_DUPE_TO4, true}, {ID_DUPE_GRID_FIRST, false}}},
    {"duplicate stereo", 2, DLG_DUPLICATE, {{ID_DUPE_APPLY, true}, {ID_DUPE_TO2, false}, {ID_DUPE_GRID_FIRST, true}, {ID_DUPE_GRID_LAST, true}}},
    {"duplicate quad", 4, DLG_DUPLICATE, {{ID_DUPE_APPLY, false}, {ID_DUPE_TO2, false}, {ID_DUPE_GRID_FIRST, false}}},
    {"balance empty", 0, DLG_BALANCE, {{ID_BAL_APPLY, false}, {ID_BAL_IN, false}, {ID_BAL_STEP, false}}},
    {"balance mono", 1, DLG_BALANCE, {{ID_BAL_APPLY, false}}},
    {"balance stereo", 2, DLG_BALANCE, {{ID_BAL_APPLY, true}, {ID_BAL_IN, true}, {ID_BAL_STEP, true}}},
    {"vibro", 1, DLG_VIBRO, {{ID_VIBRO_APPLY, false}, {ID_VIBRO_SPEED, true}, {ID_VIBRO_DEPTH, true}, {ID_GLOBAL_CHANNEL, false}}},
    {"lowpass", 1, DLG_LOWPASS, {{ID_LOW_APPLY, true}, {ID_GLOBAL_CHANNEL, false}}},
    {"bandpass", 1, DLG_BANDPASS, {{ID_BAND_APPLY, true}, {ID_BAND_START, true}, {ID_BAND_WIDTH, true}, {ID_GLOBAL_CHANNEL, false}}},
    {"rate", 1, DLG_RATE, {{ID_RATE_APPLY, false}, {ID_RATE_8000, true}, {ID_RATE_NONSTANDARD, true}, {ID_RATE_SCROLL, false}, {ID_RATE_TARGET, false}}},
    {"speed", 1, DLG_SPEED, {{ID_SPEED_APPLY, false}, {ID_SPEED_X2, true}, {ID_SPEED_ENTRY, false}}},
    {"limit", 1, DLG_VOLUME, {{ID_LIMIT_APPLY, false}, {ID_LIMIT_MAX_SLIDER, true}, {ID_LIMIT_FIXED_SLIDER, false}, {ID_LIMIT_CLIPPING, false}}},
    {"echo empty", 0, DLG_ECHO, {{ID_ECHO_APPLY, false}, {ID_ECHO_DEL, false}}},
    {"echo mono", 1, DLG_ECHO, {{ID_ECHO_APPLY, false}, {ID_ECHO_DEL, false}, {ID_ECHO_ADD, true}, {ID_ECHO_ZOOM, true}}},
    {"type", 2, DLG_TYPE, {{ID_TYPE_APPLY, false}, {ID_TYPE_AU, true}, {ID_TYPE_IFF, true}, {ID_TYPE_UNDEFINED, false}}},
};

// The sample is in place before Open, so it is the opening itself that has to set the controls; no
// RefreshTools call helps. Closing at the end of a row makes the next one build its pages anew,
// with no state carried over.
TEST_F(ToolsTest, EachPageEnablesItsControlsByTheSampleItIsRefreshedWith) {
  for (const EnableCase& c : kEnableCases) {
    SCOPED_TRACE(c.name);
    sample::Shared().Clear();
    // Multiplying by the channel count gives 50 frames in each layout, so 4 channels get 200
    // values.
    if (c.channels) Load(c.channels, 22050, Ramp(c.channels * 50));
    Open();
    for (auto [id, on] : c.enabled) EXPECT_EQ(Enabled(Page(c.dialog), id), on) << id;
    effects::win::CloseToolsNow();
  }
}

// Escape closes the notebook as it closes the other windows, wherever the focus is.
TEST_F(ToolsTest, EscapeClosesTheNotebookFromItAndFromItsPages) {
  // The two rounds differ in the window that gets the key. The second can open a notebook again
  // because the first waited until ToolsWindow() was 0.
  for (bool fromPage : {false, true}) {
    HWND tools = Open();
    ASSERT_NE(tools, 0u);
    HWND target = fromPage ? Page(DLG_VOLUME) : tools;
    ASSERT_NE(target, 0u);
    // The key travels as a virtual key: the flag is in the low half of mp1 and VK_ESC in the high
    // half of mp2, while the character code in the low half stays 0.
    WinSendMsg(target, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_ESC));
    ASSERT_TRUE(PumpUntil([] { return effects::win::ToolsWindow() == 0; })) << fromPage;
  }
}

// The notebook stays open while the sample goes from none to stereo to four channels. RefreshTools
// follows each Load, and the pages must then follow the new layout: balance swaps its L field for
// the FL to RR ones, and average turns to its four-channel choices.
TEST_F(ToolsTest, ARefreshAfterASampleChangeUpdatesTheRules) {
  Open();
  EXPECT_FALSE(Enabled(Page(DLG_INVERT), ID_INVERT_APPLY));
  EXPECT_FALSE(Enabled(Page(DLG_BALANCE), ID_BAL_APPLY));
  Load(2, 8000, Ramp(20));
  effects::win::RefreshTools(0);
  ASSERT_EQ(effects::win::TurnToPage(DLG_BALANCE), 0);  // its fields are seen on top
  EXPECT_TRUE(Enabled(Page(DLG_INVERT), ID_INVERT_APPLY));
  EXPECT_TRUE(Enabled(Page(DLG_BALANCE), ID_BAL_APPLY));
  EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(Page(DLG_BALANCE), ID_BAL_L)));
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(Page(DLG_BALANCE), ID_BAL_FL)));
  Load(4, 8000, Ramp(40));
  effects::win::RefreshTools(0);
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(Page(DLG_BALANCE), ID_BAL_L)));
  EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(Page(DLG_BALANCE), ID_BAL_RR)));
  EXPECT_TRUE(Checked(Page(DLG_AVERAGE), ID_AVG_4TO1));
  for (ULONG i = 0; i < 4; ++i) EXPECT_TRUE(Checked(Page(DLG_AVERAGE), ID_AVG_L_FIRST + i));
}

// ---- information and type pages ----------------------------------------------------------

struct InfoCase {
  const char* name;
  // Style, size and byte order are written into the store directly, so a row can hold values that
  // Load does not produce, such as style 7 or a size of 12 bits, to reach the "Unknown" texts.
  std::int32_t type, style;
  std::int16_t size, channels;
  std::int32_t rate, byteOrder, count;
  std::string comment;
  std::vector<std::string> texts;  // the nine fields in page order
};

// The sample count shown is in frames, while count in a row is in values: 8 values in stereo show
// "4", and 8 values in four channels show "2". An empty comment shows "NONE".
TEST_F(ToolsTest, TheInformationPageDescribesTheSample) {
  const InfoCase cases[] = {
      {"wav", 13, 2, 16, 2, 22050, 0, 8, "", {"Windows/OS2", "WAV", "Signed", "2", "22050", "WORD", "4", "NONE", "Little Endian"}},
      {"au", 2, 3, 8, 1, 8000, 1, 5, "hello", {"Sun/NeXT", "AU", "U-Law", "1", "8000", "BYTE", "5", "hello", "Big Endian"}},
      {"avi", 3, 1, 8, 4, 11025, 0, 8, "", {"Unknown", "Unknown", "Unsigned", "4", "11025", "BYTE", "2", "NONE", "Little Endian"}},
      {"odd", 14, 7, 12, 1, 1, 0, 3, "", {"Amiga 8SVX", "IFF", "Unknown", "1", "1", "Unknown", "3", "NONE", "Little Endian"}},
  };
  const ULONG fields[] = {ID_INFO_LOAD_FORMAT, ID_INFO_DATA_TYPE, ID_INFO_DATA_STYLE, ID_INFO_CHANNELS, ID_INFO_RATE,
                          ID_INFO_DATA_SIZE,   ID_INFO_SAMPLES,   ID_INFO_COMMENT,    ID_INFO_BYTE_ORDER};
  Open();
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.channels, c.rate, std::vector<std::int16_t>(static_cast<std::size_t>(c.count), 1), c.comment, c.type);
    // Load stores signed 16-bit data, so the row's own format has to be put over it afterwards,
    // and before the refresh that the page reads it in.
    sample::Shared().Update([&](sample::SampleStore& s) {
      s.current.format.style = c.style;
      s.current.format.size = c.size;
      s.current.format.byteOrder = c.byteOrder;
    });
    effects::win::RefreshTools(0);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(WinQueryDlgItemText(Page(DLG_INFO), fields[i]), c.texts[i]) << i;
  }
  // A comment longer than 32 characters is shown whole.
  const std::string long_comment(70, 'c');
  Load(1, 8000, {1}, long_comment);
  effects::win::RefreshTools(0);
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_INFO), ID_INFO_COMMENT), long_comment);
  // The entry field's limit has to grow with the comment, here to its 70 characters, or the text
  // would be cut when it is set.
  EXPECT_EQ(WinQueryEntryTextLimit(WinWindowFromID(Page(DLG_INFO), ID_INFO_COMMENT)), 70);
}

TEST_F(ToolsTest, TheTypePageChecksTheTypeAndApplyChangesIt) {
  Load(1, 8000, {1, 2, 3}, "", 13);
  Open();
  HWND page = Page(DLG_TYPE);
  // Button 4956 belongs to type 13, the type this sample was loaded with.
  EXPECT_TRUE(Checked(page, 4956));
  EXPECT_FALSE(Enabled(page, ID_TYPE_APPLY));
  Click(page, ID_TYPE_AU);
  EXPECT_TRUE(Enabled(page, ID_TYPE_APPLY));
  // Apply is on while the chosen type differs from the sample's. Clicking the chosen button a
  // second time takes the choice back, so Apply goes off again.
  Click(page, ID_TYPE_AU);  // the selected button again
  EXPECT_FALSE(Enabled(page, ID_TYPE_APPLY));
  Click(page, ID_TYPE_AIF);
  ASSERT_TRUE(Enabled(page, ID_TYPE_APPLY));
  WinSendMsg(page, WM_COMMAND, ID_TYPE_APPLY, 0);
  // No WaitIdle stands before this, because a type change runs no job: the store must hold the new
  // type by the time WinSendMsg returns.
  const sample::SampleStore st = sample::Shared().Snapshot();
  EXPECT_EQ(st.loadedType, 1);
  EXPECT_EQ(st.saveTypeOverride, 1);
  EXPECT_EQ(st.current.format.byteOrder, sample::BIG_ENDIAN_ORDER);  // AIFF's forcing
  // The application refresh reached the pages.
  EXPECT_TRUE(Checked(page, ID_TYPE_AIF));
  EXPECT_FALSE(Enabled(page, ID_TYPE_APPLY));
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_INFO), ID_INFO_DATA_TYPE), "AIF");

  // The libsndfile types: those written have a button, Wave64 and CAF show Undefined.
  const struct { std::int32_t type; ULONG checked; } shown[] = {
      {0, ID_TYPE_UNDEFINED}, {3, 0}, {15, 0}, {12, 4955}, {16, ID_TYPE_FLAC}, {17, ID_TYPE_MP3},
      {18, 4962}, {19, 4963}, {20, ID_TYPE_UNDEFINED}, {21, ID_TYPE_UNDEFINED}};
  // A 0 in the table means that none of the listed buttons may be checked, as no id equals 0.
  // Comparing the whole list for each type also catches a button left checked from the type
  // before.
  for (auto s : shown) {
    sample::Shared().Update([&](sample::SampleStore& x) { x.loadedType = s.type; });
    effects::win::RefreshTools(0);
    for (ULONG id : {4944u, 4945u, 4946u, 4948u, 4949u, 4950u, 4951u, 4952u, 4953u, 4954u, 4955u,
                     4956u, 4957u, 4960u, 4961u, 4962u, 4963u, 4964u})
      EXPECT_EQ(Checked(page, id), id == s.checked) << s.type << " " << id;
  }
  // Choosing FLAC makes it the save type, with its forcing.
  Click(page, ID_TYPE_FLAC);
  ASSERT_TRUE(Enabled(page, ID_TYPE_APPLY));
  WinSendMsg(page, WM_COMMAND, ID_TYPE_APPLY, 0);
  // The override, not just the loaded type, has to become 16, and the little-endian order replaces
  // the big-endian one that AIF left behind a few steps earlier.
  EXPECT_EQ(sample::Shared().SaveTypeOverride(), 16);
  EXPECT_EQ(sample::Shared().Current().format.byteOrder, sample::LITTLE_ENDIAN_ORDER);
  EXPECT_TRUE(Checked(page, ID_TYPE_FLAC));
}

// Both commands go straight to the notebook window, past the pages with their disabled buttons.
// Each must bring its own box, hence the count of two. The fixture answers the boxes by itself, so
// WinSendMsg can return, and r stays alive throughout that call.
TEST_F(ToolsTest, AStartOrTypeChangeWithoutASampleSaysSoAndStartsNothing) {
  HWND tools = Open();
  qt::ClearShownBoxes();
  effects::RangeParams r{0, 1, 0};
  WinSendMsg(tools, WM_COMMAND, CMD_APPLY_INVERT, MPFROMP(&r));
  WinSendMsg(tools, WM_COMMAND, CMD_CHANGE_TYPE, 2);
  const auto boxes = qt::ShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) {
    EXPECT_EQ(b.text, "No samples currently in memory.  You must first load a sample before using the tools.");
    EXPECT_EQ(b.caption, "Tools");
  }
  EXPECT_FALSE(effects::Job().busy);
  EXPECT_FALSE(Enabled(tools, ID_TOOLS_ABORT));
  EXPECT_EQ(sample::Shared().LoadedType(), 0);
}

// ---- Apply, the job and the refresh --------------------------------------------------------

TEST_F(ToolsTest, InvertAppliesToTheClampedSelectionAndTheViewsAreRefreshed) {
  Load(2, 8000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  HWND tools = Open();
  // A reversed selection past the sample's end and a channel it lacks.
  effects::SetSelection({50, 2, 9});
  HWND page = Page(DLG_INVERT);
  ASSERT_TRUE(Enabled(page, ID_INVERT_APPLY));
  WinSendMsg(page, WM_COMMAND, ID_INVERT_APPLY, 0);
  EXPECT_FALSE(Enabled(page, ID_INVERT_APPLY));
  // Waits until the job is either seen running or already over. The result is not checked, because
  // five frames may be done before Abort is ever seen enabled; WaitIdle below decides.
  PumpUntil([&] { return Enabled(tools, ID_TOOLS_ABORT) || !effects::Job().busy; });
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{1, 2, 3, 4, 5, -6, 7, -8, 9, -10}));
  EXPECT_FALSE(Enabled(tools, ID_TOOLS_ABORT));
  EXPECT_TRUE(Enabled(page, ID_INVERT_APPLY));  // refreshed with the new sample
  // A count of 0 shows that the job gave the lock back; otherwise the next Apply would find the
  // samples in use.
  EXPECT_EQ(process::Lock().Query(0), 0);
  EXPECT_EQ(Progress().back(), 100);
}

// Doubling the rate turns 4 frames into 8. The new frames lie halfway between their neighbours,
// such as 50 between 0 and 100; the last has no successor and repeats 300. The information page
// must show the same new rate and count without a RefreshTools call from the test.
TEST_F(ToolsTest, RateChangeFromItsPageConvertsAndEveryPageShowsTheNewRate) {
  Load(1, 22050, {0, 100, 200, 300});
  Open();
  HWND page = Page(DLG_RATE);
  Click(page, 16660);  // 44100 Hz
  EXPECT_EQ(WinQueryDlgItemText(page, ID_RATE_TARGET), "44100");
  ASSERT_TRUE(Enabled(page, ID_RATE_APPLY));
  WinSendMsg(page, WM_COMMAND, ID_RATE_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  const sample::SampleBuffer b = sample::Shared().Current();
  EXPECT_EQ(b.format.rate, 44100);
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{0, 50, 100, 150, 200, 250, 300, 300}));
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_INFO), ID_INFO_RATE), "44100");
  EXPECT_EQ(WinQueryDlgItemText(Page(DLG_INFO), ID_INFO_SAMPLES), "8");
  // The sample now has the rate that is selected, so there is nothing left to apply.
  EXPECT_FALSE(Enabled(page, ID_RATE_APPLY));
  EXPECT_TRUE(Checked(page, 16660));
}

// Abort is a request: the button goes off at once, but the job stays busy until the pumped
// messages finish it. The sample must then equal v in each value, the lock must be free, and the
// last progress report is 100 just as after a completed job.
TEST_F(ToolsTest, AbortMidJobLeavesTheSampleAndFreesTheLock) {
  // Long enough that the volume change is still running when Abort is pressed.
  std::vector<std::int16_t> v(20'000'000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(i % 1000);
  Load(1, 44100, v);
  HWND tools = Open();
  double m = 2.0;
  WinSendMsg(tools, WM_COMMAND, CMD_APPLY_VOLUME, MPFROMP(&m));
  // Busy must be set when WinSendMsg returns. No message is pumped in between, so Abort reaches a
  // job that has not been finished yet.
  ASSERT_TRUE(effects::Job().busy);
  EXPECT_TRUE(Enabled(tools, ID_TOOLS_ABORT));
  WinSendMsg(tools, WM_COMMAND, CMD_TOOLS_ABORT, 0);
  EXPECT_FALSE(Enabled(tools, ID_TOOLS_ABORT));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Values(), v);
  EXPECT_EQ(process::Lock().Query(0), 0);
  EXPECT_EQ(Progress().back(), 100);
  // Abort without a job does nothing harmful.
  WinSendMsg(tools, WM_COMMAND, CMD_TOOLS_ABORT, 0);
  EXPECT_FALSE(effects::Job().busy);
}

// With the notebook gone, its messages can no longer finish the job, so the loop calls ToolsTimer
// itself until busy drops. The unchanged sample shows that the result of the aborted job was
// thrown away.
TEST_F(ToolsTest, ClosingTheWindowDuringAJobAbortsItAndTheTimerFinishesIt) {
  std::vector<std::int16_t> v(20'000'000, 7);
  Load(1, 44100, v);
  HWND tools = Open();
  double m = 3.0;
  WinSendMsg(tools, WM_COMMAND, CMD_APPLY_VOLUME, MPFROMP(&m));
  ASSERT_TRUE(effects::Job().busy);
  effects::win::CloseToolsNow();
  EXPECT_TRUE(PumpUntil([] {
    effects::win::ToolsTimer();
    return !effects::Job().busy;
  }));
  EXPECT_EQ(Values(), v);
  EXPECT_EQ(process::Lock().Query(0), 0);
  // A new window starts jobs again.
  tools = Open();
  m = 0.5;
  WinSendMsg(tools, WM_COMMAND, CMD_APPLY_VOLUME, MPFROMP(&m));
  ASSERT_TRUE(WaitIdle());
  // 7 × 0.5 is 3.5, truncated to 3. That the start value is still 7 also confirms that the earlier
  // factor of 3.0 never took effect.
  EXPECT_EQ(Values()[0], 3);
}

TEST_F(ToolsTest, ApplyWhileTheSamplesAreInUseSaysSoSoundsTheAlarmAndStartsNothing) {
  Load(2, 8000, Ramp(40));
  Open();
  const struct { ULONG dialog, apply; const char* caption; } pages[] = {
      {DLG_INVERT, ID_INVERT_APPLY, "Invert"}, {DLG_REVERSE, ID_REVERSE_APPLY, "Reverse"},
      {DLG_FADE, ID_FADE_APPLY, "Fade"},       {DLG_BALANCE, ID_BAL_APPLY, "Balance"},
      {DLG_LOWPASS, ID_LOW_APPLY, "Lowpass"},  {DLG_BANDPASS, ID_BAND_APPLY, "Bandpass"},
      {DLG_AVERAGE, ID_AVG_APPLY, "Average"},  {DLG_DUPLICATE, ID_DUPE_APPLY, "Dupe"},
      {DLG_RATE, ID_RATE_APPLY, "Rate"},       {DLG_SPEED, ID_SPEED_APPLY, "Speed"},
      {DLG_VIBRO, ID_VIBRO_APPLY, "Vibro"},    {DLG_VOLUME, ID_LIMIT_APPLY, "Limit"},
      {DLG_ECHO, ID_ECHO_APPLY, "Echo"},       {DLG_TYPE, ID_TYPE_APPLY, "Type"},
  };
  // Holding the lock here plays the part of another user of the samples, such as playback or a
  // running job.
  ASSERT_TRUE(process::Lock().TryAcquire());
  for (const auto& p : pages) {
    SCOPED_TRACE(p.caption);
    qt::ClearShownBoxes();
    const int alarms = qt::AlarmCount();
    // The command is sent to the page directly, so a disabled Apply button, as on the rate page,
    // does not stop it: the refusal must come from the lock check. Each page is told apart by the
    // caption of its box.
    WinSendMsg(Page(p.dialog), WM_COMMAND, p.apply, 0);
    const auto boxes = qt::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The samples in memory are currently in use.");
    EXPECT_EQ(boxes[0].caption, p.caption);
    EXPECT_EQ(qt::AlarmCount(), alarms + 1);
    EXPECT_FALSE(effects::Job().busy);
  }
  // The lock is shared by the whole process, so a later test could not start a job if it stayed
  // taken.
  process::Lock().Release();
}

// Unlike invert, whose Apply goes off when pressed, these two pages leave it on. They also keep
// the chosen buttons and the typed level through the refresh that follows the job.
TEST_F(ToolsTest, FadeAndBalanceKeepApplyEnabledAndTheirChoices) {
  Load(2, 8000, std::vector<std::int16_t>(400, 1000));
  Open();
  // The 400 values are 200 stereo frames, and the end is exclusive, so the fade covers frames 0 to
  // 99. Frame f of the first channel is at index 2 × f in the checks below.
  effects::SetSelection({0, 100, 0});
  HWND fade = Page(DLG_FADE);
  Click(fade, ID_FADE_OUT);
  Click(fade, ID_FADE_FAST);
  WinSendMsg(fade, WM_COMMAND, ID_FADE_APPLY, 0);
  EXPECT_TRUE(Enabled(fade, ID_FADE_APPLY));
  ASSERT_TRUE(WaitIdle());
  std::vector<std::int16_t> v = Values();
  EXPECT_EQ(v[0], 1000);               // a fade out starts at full level
  // The factor falls with the frames left: at frame 99 one of 100 is left, and the fast curve
  // squares 1/100. The product of 0.1 becomes 0.
  EXPECT_EQ(v[2 * 99], 0);             // 1000 × (1/100)² truncated
  EXPECT_EQ(v[2 * 150], 1000);         // outside the range
  EXPECT_TRUE(Checked(fade, ID_FADE_OUT));
  EXPECT_TRUE(Checked(fade, ID_FADE_FAST));

  HWND bal = Page(DLG_BALANCE);
  Click(bal, ID_BAL_STEP);
  WinSetDlgItemText(bal, ID_BAL_L, "50");
  WinSendMsg(bal, WM_COMMAND, ID_BAL_APPLY, 0);
  EXPECT_TRUE(Enabled(bal, ID_BAL_APPLY));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Checked(bal, ID_BAL_STEP));  // the refreshed page keeps the method
  EXPECT_EQ(WinQueryDlgItemText(bal, ID_BAL_L), "50");
}

TEST_F(ToolsTest, AverageAndDuplicateSendTheirChoices) {
  Load(2, 8000, {3, 3, -3, -3, 10, 20});
  Open();
  HWND avg = Page(DLG_AVERAGE);
  EXPECT_TRUE(Checked(avg, ID_AVG_CENTER));
  WinSendMsg(avg, WM_COMMAND, ID_AVG_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  // Each channel is halved and truncated before the two are added: 3 and 3 give 1 + 1 = 2, not 3,
  // and -3 and -3 give -2. With 10 and 20 nothing is lost, so the result is 15.
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{2, -2, 15}));
  EXPECT_EQ(sample::Shared().Current().format.channels, 1);

  HWND dupe = Page(DLG_DUPLICATE);
  ASSERT_TRUE(Enabled(dupe, ID_DUPE_TO4));
  Click(dupe, ID_DUPE_TO4);
  WinSendMsg(dupe, WM_COMMAND, ID_DUPE_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(sample::Shared().Current().format.channels, 4);
  // Going from one channel to four repeats each value four times in a row, so 3 frames become 12
  // values.
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{2, 2, 2, 2, -2, -2, -2, -2, 15, 15, 15, 15}));
  // Four channels: the average page offers "4 to 2" with its default routing.
  HWND avg4 = Page(DLG_AVERAGE);
  Click(avg4, ID_AVG_4TO2);
  EXPECT_TRUE(Checked(avg4, ID_AVG_L_FIRST));
  EXPECT_FALSE(Checked(avg4, ID_AVG_L_FIRST + 1));
  EXPECT_TRUE(Checked(avg4, ID_AVG_R_FIRST + 1));
  EXPECT_TRUE(Enabled(avg4, ID_AVG_R_FIRST));
  WinSendMsg(avg4, WM_COMMAND, ID_AVG_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(sample::Shared().Current().format.channels, 2);
  // Two channels feed each side, again halved first: 15 gives 7 + 7 = 14, while 2 and -2 come
  // through unchanged. Since the four inputs are equal, these values check the arithmetic and not
  // the routing, which the button checks above cover.
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{2, 2, -2, -2, 14, 14}));
}

// ---- the pages' own rules --------------------------------------------------------------------

TEST_F(ToolsTest, RateAndSpeedPagesFollowTheirButtonsAndClampTypedRates) {
  Load(1, 12000, {0, 1, 2, 3});
  Open();
  HWND rate = Page(DLG_RATE);
  EXPECT_TRUE(Checked(rate, ID_RATE_NONSTANDARD));
  EXPECT_TRUE(Enabled(rate, ID_RATE_TARGET));
  WinSetDlgItemText(rate, ID_RATE_TARGET, "99999");
  EXPECT_TRUE(Enabled(rate, ID_RATE_APPLY));
  WinSendMsg(rate, WM_HSCROLL, ID_RATE_SCROLL, MPFROM2SHORT(0, SB_PAGERIGHT));
  EXPECT_EQ(WinQueryDlgItemText(rate, ID_RATE_TARGET), "65534");  // clamped once more
  WinSetDlgItemText(rate, ID_RATE_TARGET, "12000");
  EXPECT_FALSE(Enabled(rate, ID_RATE_APPLY));
  WinSendMsg(rate, WM_HSCROLL, ID_RATE_SCROLL, MPFROM2SHORT(0, SB_LINELEFT));
  EXPECT_EQ(WinQueryDlgItemText(rate, ID_RATE_TARGET), "11999");
  // One scroll unit stands for 2 Hz, so that the highest rate, 65534, fits a signed 16-bit
  // position as 32767. 11999 halves to 5999 with the odd Hz lost, but the field keeps the exact
  // rate. In the other direction, position 4000 gives 8000.
  EXPECT_EQ(WinQueryScrollPos(WinWindowFromID(rate, ID_RATE_SCROLL)), 5999);
  WinSendMsg(rate, WM_HSCROLL, ID_RATE_SCROLL, MPFROM2SHORT(4000, SB_SLIDERPOSITION));
  EXPECT_EQ(WinQueryDlgItemText(rate, ID_RATE_TARGET), "8000");

  HWND speed = Page(DLG_SPEED);
  EXPECT_TRUE(Checked(speed, ID_SPEED_USER));
  Click(speed, ID_SPEED_X2);
  EXPECT_EQ(WinQueryDlgItemText(speed, ID_SPEED_ENTRY), "24000");
  // The entry shows the computed rate but takes no typing while a fixed speed is selected.
  EXPECT_FALSE(Enabled(speed, ID_SPEED_ENTRY));
  EXPECT_TRUE(Enabled(speed, ID_SPEED_APPLY));
  Click(speed, ID_SPEED_HALF);
  EXPECT_EQ(WinQueryDlgItemText(speed, ID_SPEED_ENTRY), "6000");
  WinSendMsg(speed, WM_COMMAND, ID_SPEED_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(sample::Shared().Current().format.rate, 12000);  // speed keeps the rate
  // The new count is frames × rate ÷ shown rate: 4 × 12000 ÷ 6000 = 8.
  EXPECT_EQ(sample::Shared().Current().count, 8);             // "x 1/2" doubles the frames
}

// "x 2" and "x 1/2" are exact at every rate: the computed rate is no typed field, so it is
// not clamped to 65534 (which made "x 2" at 44100 Hz a speed of 1.486).
TEST_F(ToolsTest, TheSpeedPageDoublesAndHalvesExactlyAtHighRates) {
  std::vector<std::int16_t> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<std::int16_t>(10 * i);
  struct Case {
    std::int32_t rate;
    ULONG button;
    const char* shown;
    std::int32_t count;
  } cases[] = {
      {44100, ID_SPEED_X2, "88200", 50},   {44100, ID_SPEED_HALF, "22050", 200},
      {48000, ID_SPEED_X2, "96000", 50},   {48000, ID_SPEED_HALF, "24000", 200},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Load(1, c.rate, ramp);
    // The notebook stays open over the cases, so the page learns of the newly loaded rate through
    // this refresh, before its button is clicked.
    effects::win::RefreshTools(0);
    HWND speed = Page(DLG_SPEED);
    Click(speed, c.button);
    EXPECT_EQ(WinQueryDlgItemText(speed, ID_SPEED_ENTRY), c.shown);
    ASSERT_TRUE(Enabled(speed, ID_SPEED_APPLY));
    WinSendMsg(speed, WM_COMMAND, ID_SPEED_APPLY, 0);
    ASSERT_TRUE(WaitIdle());
    const sample::SampleBuffer b = sample::Shared().Current();
    EXPECT_EQ(b.format.rate, c.rate);
    ASSERT_EQ(b.count, c.count);
    const std::vector<std::int16_t> out = Values();
    for (std::int32_t j = 0; j < c.count; ++j) {
      // Twice as fast: every second frame; half as fast: the frames and their means.
      const int expect = c.button == ID_SPEED_X2 ? 20 * j : j / 2 < 99 ? 5 * j : 990;
      ASSERT_EQ(out[j], expect) << j;
    }
  }
  // A typed rate is still clamped.
  HWND speed = Page(DLG_SPEED);
  // The last case left the "x 1/2" button selected, which keeps the entry disabled, so the user's
  // own choice has to be clicked before a rate is typed.
  Click(speed, ID_SPEED_USER);
  WinSetDlgItemText(speed, ID_SPEED_ENTRY, "70000");
  WinSendMsg(speed, WM_COMMAND, ID_SPEED_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  // Without the clamp, 70000 would have given 137 frames, so the count tells the two apart.
  EXPECT_EQ(sample::Shared().Current().count, 146);  // 200 frames × 48000 ÷ 65534
}

// A speed of 0 or a depth of 50 would leave the sound as it is, so Apply needs both sliders off
// those positions. Moving a slider is enough for the page to check again; no message is sent by
// hand.
TEST_F(ToolsTest, TheVibroPageNeedsASpeedAndADepthOtherThanHalf) {
  Load(1, 8000, Ramp(100));
  Open();
  HWND page = Page(DLG_VIBRO);
  auto slide = [&](ULONG id, int pos) { WinSetSliderPos(WinWindowFromID(page, id), pos); };
  slide(ID_VIBRO_SPEED, 5);
  EXPECT_FALSE(Enabled(page, ID_VIBRO_APPLY));  // depth still 50
  slide(ID_VIBRO_DEPTH, 80);
  EXPECT_TRUE(Enabled(page, ID_VIBRO_APPLY));
  slide(ID_VIBRO_SPEED, 0);
  EXPECT_FALSE(Enabled(page, ID_VIBRO_APPLY));
  slide(ID_VIBRO_SPEED, 2);
  const std::vector<std::int16_t> before = Values();
  WinSendMsg(page, WM_COMMAND, ID_VIBRO_APPLY, 0);
  // The sliders are back at rest before WaitIdle is called, so the job must already have its own
  // copy of the speed and depth by then.
  EXPECT_EQ(WinQuerySliderPos(WinWindowFromID(page, ID_VIBRO_SPEED)), 0);
  EXPECT_EQ(WinQuerySliderPos(WinWindowFromID(page, ID_VIBRO_DEPTH)), 50);
  ASSERT_TRUE(WaitIdle());
  // Tests that the job changed something, not what the vibrato should sound like.
  EXPECT_NE(Values(), before);
}

TEST_F(ToolsTest, TheLimitPageMultipliesToThePeakOrAFixedMultiple) {
  Load(1, 8000, {100, -20000, 5000});
  Open();
  HWND page = Page(DLG_VOLUME);
  HWND peak = WinWindowFromID(page, ID_LIMIT_MAX_SLIDER);
  // The slider opens at the peak in percent of full scale. The peak is the largest magnitude, so
  // -20000 counts as 20000 and gives 61, rounded down.
  EXPECT_EQ(WinQuerySliderPos(peak), 20000 * 100 / 32767);
  WinSetSliderPos(peak, 100);
  ASSERT_TRUE(Enabled(page, ID_LIMIT_APPLY));
  WinSendMsg(page, WM_COMMAND, ID_LIMIT_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  // Asking for 100 percent gives a factor of 32767 ÷ 20000 = 1.63835. Products are truncated:
  // 163.8 becomes 163 and 8191.75 becomes 8191, while the peak lands on -32767 exactly.
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{163, -32767, 8191}));

  // Fixed mode: 2.0 would clip; without "Allow Clipping" the factor is reduced.
  Load(1, 8000, {100, 20000});
  effects::win::RefreshTools(0);
  Click(page, ID_LIMIT_FIXED);
  EXPECT_TRUE(Enabled(page, ID_LIMIT_CLIPPING));
  EXPECT_FALSE(Enabled(page, ID_LIMIT_MAX_SLIDER));
  EXPECT_FALSE(Enabled(page, ID_LIMIT_APPLY));  // still 1.0
  // The fixed slider counts in tenths, so 20 stands for 2.0. That would take 20000 to 40000, past
  // 32767, so the factor drops to 1.63835, the same as in the peak case above.
  WinSetSliderPos(WinWindowFromID(page, ID_LIMIT_FIXED_SLIDER), 20);
  ASSERT_TRUE(Enabled(page, ID_LIMIT_APPLY));
  WinSendMsg(page, WM_COMMAND, ID_LIMIT_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{163, 32767}));
  // With it the page asks; No leaves the sample alone.
  Load(1, 8000, {100, 20000});
  effects::win::RefreshTools(0);
  Click(page, ID_LIMIT_FIXED);
  Click(page, ID_LIMIT_CLIPPING);
  WinSetSliderPos(WinWindowFromID(page, ID_LIMIT_FIXED_SLIDER), 20);
  qt::ClearShownBoxes();
  // The answer has to be queued before Apply, since the box opens inside WinSendMsg and the
  // automatic answer would otherwise be used.
  qt::QueueBoxAnswer(MBID_NO);
  WinSendMsg(page, WM_COMMAND, ID_LIMIT_APPLY, 0);
  ASSERT_EQ(qt::ShownBoxes().size(), 1u);
  EXPECT_EQ(qt::ShownBoxes()[0].caption, "Change Volume");
  EXPECT_FALSE(effects::Job().busy);
  EXPECT_EQ(Values(), (std::vector<std::int16_t>{100, 20000}));
  // Declining ends the attempt: Apply goes off although the slider was moved to 2.0 and nothing
  // was changed.
  EXPECT_FALSE(Enabled(page, ID_LIMIT_APPLY));
}

// Four fields describe one band and are kept in step: centre is the mean of start and cutoff, and
// width their difference. Each typed value is clamped and the other fields recomputed, so the
// numbers below build on one another and the order of the steps matters.
TEST_F(ToolsTest, TheBandPassPageKeepsItsBandInOrderAndFollowsTheDisplay) {
  Load(1, 22050, Ramp(50));
  Open();
  HWND page = Page(DLG_BANDPASS);
  HWND display = WinWindowFromID(page, ID_BAND_DISPLAY);
  auto text = [&](ULONG id) { return WinQueryDlgItemText(page, id); };
  EXPECT_EQ(text(ID_BAND_START), "0");
  EXPECT_EQ(text(ID_BAND_CUTOFF), "22050");
  EXPECT_EQ(text(ID_BAND_CENTER), "11025");
  EXPECT_EQ(text(ID_BAND_WIDTH), "22050");
  // The display counts in units of 2 Hz, so its marker at half the rate, 11025 Hz, stands at 5512.
  EXPECT_EQ(effects::win::QueryFilterDisplay(display).marker, 22050 / 4);
  // The page takes a typed value over when the field loses focus, so setting the text has to be
  // followed by this notification.
  auto type = [&](ULONG id, const char* t) {
    WinSetDlgItemText(page, id, t);
    WinSendMsg(page, WM_CONTROL, MPFROM2SHORT(static_cast<int>(id), EN_KILLFOCUS), 0);
  };
  type(ID_BAND_START, "30000");
  // The start may not reach the cutoff, so 30000 is held at 22050 - 1.
  EXPECT_EQ(text(ID_BAND_START), "22049");
  type(ID_BAND_CUTOFF, "99999");
  EXPECT_EQ(text(ID_BAND_CUTOFF), "65534");
  // With the cutoff held at 65534, the width is 65534 - 22049 = 43485.
  EXPECT_EQ(text(ID_BAND_WIDTH), "43485");
  type(ID_BAND_CENTER, "1000");  // the band of the same width around 1000 Hz, clamped
  // Half the width is 21742, so the start would fall below 0 and is held there, while the cutoff
  // becomes 1000 + 21742 = 22742. The centre is then worked out again as 11371, not the 1000 that
  // was typed.
  EXPECT_EQ(text(ID_BAND_START), "0");
  EXPECT_EQ(text(ID_BAND_CUTOFF), "22742");
  EXPECT_EQ(text(ID_BAND_CENTER), "11371");
  type(ID_BAND_WIDTH, "400");
  // A new width keeps the centre: 11371 - 200 and 11371 + 200.
  EXPECT_EQ(text(ID_BAND_START), "11171");
  EXPECT_EQ(text(ID_BAND_CUTOFF), "11571");
  EXPECT_EQ(effects::win::QueryFilterDisplay(display).start, 5585);
  EXPECT_EQ(effects::win::QueryFilterDisplay(display).cutoff, 5785);
  // The display's arrows step the start by 10 Hz, its drags set the lines.
  WinSendMsg(page, WM_CONTROL, ID_BAND_DISPLAY, static_cast<MPARAM>((17672u << 16) | 5585u));
  EXPECT_EQ(text(ID_BAND_START), "11181");
  EXPECT_EQ(effects::win::QueryFilterDisplay(display).start, 5590);
  WinSendMsg(page, WM_CONTROL, ID_BAND_DISPLAY, static_cast<MPARAM>((17695u << 16) | 6000u));
  EXPECT_EQ(text(ID_BAND_CUTOFF), "12000");
  // Dragging puts the cutoff at 6000 × 2 Hz, and the width follows as 12000 - 11181 = 819.
  EXPECT_EQ(text(ID_BAND_WIDTH), "819");
  WinSendMsg(page, WM_COMMAND, ID_BAND_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_NE(Values(), Ramp(50));
}

TEST_F(ToolsTest, TheLowPassPageStepsItsCentreAndSendsTheGain) {
  Load(2, 8000, std::vector<std::int16_t>(20, 100));
  Open();
  HWND page = Page(DLG_LOWPASS);
  HWND display = WinWindowFromID(page, ID_LOW_DISPLAY);
  EXPECT_EQ(WinQueryDlgItemText(page, ID_LOW_CENTER), "8000");
  EXPECT_EQ(effects::win::QueryFilterDisplay(display).centre, 4000);
  EXPECT_EQ(WinQuerySliderPos(WinWindowFromID(page, ID_LOW_GAIN)), 80);
  // Steps of 1, 10 and 1000 Hz, each taken down and then up again. Every pair returns to 8000, so
  // a wrong step in one direction shows up in the next row as well.
  const struct { std::uint32_t code; int hz; } steps[] = {{1, 7999}, {2, 8000}, {17697, 7990}, {17696, 8000}, {3, 7000}, {4, 8000}};
  for (auto s : steps) {
    WinSendMsg(page, WM_CONTROL, ID_LOW_DISPLAY, static_cast<MPARAM>(s.code << 16));
    EXPECT_EQ(WinQueryDlgItemText(page, ID_LOW_CENTER), std::to_string(s.hz)) << s.code;
    EXPECT_EQ(effects::win::QueryFilterDisplay(display).centre, s.hz / 2);
  }
  WinSetDlgItemText(page, ID_LOW_CENTER, "-5");
  // A negative entry counts as 0 in the display. No focus change is sent here: this page follows
  // the text as it is set.
  EXPECT_EQ(effects::win::QueryFilterDisplay(display).centre, 0);
  WinSetDlgItemText(page, ID_LOW_CENTER, "400");
  effects::SetSelection({0, 10, 2});
  WinSendMsg(page, WM_COMMAND, ID_LOW_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  const std::vector<std::int16_t> v = Values();
  // The selection names channel 2, so the even indices must keep their 100 through all 10 frames.
  for (std::size_t i = 0; i < v.size(); i += 2) EXPECT_EQ(v[i], 100) << i;  // channel 1 untouched
  EXPECT_NE(v[1], 100);
}

// Both sketches draw the response of the filter Apply runs (the same design, at the
// sample's rate, with the page's gain or noise choice), up to half the rate.
TEST_F(ToolsTest, TheFilterSketchesDrawTheFiltersRealResponse) {
  Load(1, 20000, std::vector<std::int16_t>(10, 1));
  Open();
  using effects::win::QueryFilterSketch;
  // Returns the drawn point closest to a frequency, since the sketch need not have a point exactly
  // there. It reads the front element first, so pts must not be empty.
  auto near = [](const std::vector<effects::win::SketchPoint>& pts, double hz) {
    const effects::win::SketchPoint* best = &pts.front();
    for (const auto& p : pts)
      if (std::abs(p.hz - hz) < std::abs(best->hz - hz)) best = &p;
    return *best;
  };
  // Holds if each drawn level equals the design's response at that point's own frequency, apart
  // from rounding.
  auto matches = [](const std::vector<effects::win::SketchPoint>& pts, const effects::FilterDesign& d) {
    for (const auto& p : pts)
      if (std::abs(p.db - effects::MagnitudeDb(d, p.hz, 20000)) > 1e-9) return false;
    return true;
  };

  HWND low = Page(DLG_LOWPASS);
  HWND lowDisplay = WinWindowFromID(low, ID_LOW_DISPLAY);
  EXPECT_EQ(effects::win::QueryFilterDisplay(lowDisplay).rate, 20000);
  WinSetDlgItemText(low, ID_LOW_CENTER, "2000");
  auto pts = QueryFilterSketch(lowDisplay);
  ASSERT_GT(pts.size(), 10u);
  EXPECT_LT(pts.back().hz, 10000.0);  // nothing past half the rate
  EXPECT_TRUE(matches(pts, effects::LowPassDesign(2000, 1.0, 20000)));
  EXPECT_NEAR(near(pts, 500).db, 0.0, 0.1);
  EXPECT_LT(near(pts, 4000).db, -20.0);
  // A louder point has the larger y, as window coordinates grow upwards.
  EXPECT_GT(near(pts, 500).y, near(pts, 4000).y);
  WinSetSliderPos(WinWindowFromID(low, ID_LOW_GAIN), 40);  // gain 0.5
  pts = QueryFilterSketch(lowDisplay);
  EXPECT_TRUE(matches(pts, effects::LowPassDesign(2000, 0.5, 20000)));
  // Half the gain is 20 × log10(0.5), about -6.02 dB, over the whole pass band.
  EXPECT_NEAR(near(pts, 500).db, -6.0, 0.1);

  HWND band = Page(DLG_BANDPASS);
  HWND bandDisplay = WinWindowFromID(band, ID_BAND_DISPLAY);
  auto type = [&](ULONG id, const char* t) {
    WinSetDlgItemText(band, id, t);
    WinSendMsg(band, WM_CONTROL, MPFROM2SHORT(static_cast<int>(id), EN_KILLFOCUS), 0);
  };
  type(ID_BAND_CUTOFF, "3000");
  type(ID_BAND_START, "1000");
  pts = QueryFilterSketch(bandDisplay);
  EXPECT_TRUE(matches(pts, effects::BandPassDesign(1000, 3000, false, 20000)));
  EXPECT_NEAR(near(pts, 2000).db, 0.0, 0.1);
  EXPECT_LT(near(pts, 200).db, -40.0);
  EXPECT_LT(near(pts, 8000).db, -20.0);
  Click(band, ID_BAND_NOISE);
  pts = QueryFilterSketch(bandDisplay);
  EXPECT_TRUE(matches(pts, effects::BandPassDesign(1000, 3000, true, 20000)));
  // The band of 2000 Hz is a fifth of the 10000 Hz up to half the rate. Equal noise power
  // therefore needs five times the power inside the band, about 7 dB, well above the 5 asked for
  // here.
  EXPECT_GT(near(pts, 2000).db, 5.0);  // a fifth of the band at unity noise gain
  EXPECT_EQ(effects::win::QueryFilterDisplay(bandDisplay).marker, 5000);  // the half-rate marker stays
}

// One second at 8000 Hz holds a single impulse, so each echo stands alone and can be read at its
// exact frame. The test first fills the list by hand and from mark notifications, then runs the
// echo with the one mark that is left.
TEST_F(ToolsTest, TheEchoPageAddsMarksAndRunsTheEcho) {
  std::vector<std::int16_t> v(8000, 0);
  v[0] = 1000;
  Load(1, 8000, v);
  Open();
  HWND page = Page(DLG_ECHO);
  HWND box = WinWindowFromID(page, ID_ECHO_MARKS);
  ASSERT_EQ(WinQueryLboxCount(box), 32);
  EXPECT_EQ(WinQueryLboxItemText(box, 0), "Empty");
  WinSetWindowText(box, "0:0.5");
  WinSetDlgItemText(page, ID_ECHO_VOLUME, "0.5");
  WinSendMsg(page, WM_COMMAND, ID_ECHO_ADD, 0);
  // The typed time is rewritten in full form. At 8000 Hz it stands for frame 4000, which is where
  // the first echo is expected below.
  EXPECT_EQ(WinQueryLboxItemText(box, 0), "0:00.5000");
  EXPECT_TRUE(Enabled(page, ID_ECHO_APPLY));
  EXPECT_TRUE(Enabled(page, ID_ECHO_DEL));
  // The same frame again, and a time past the end, sound the alarm.
  int alarms = qt::AlarmCount();
  // "0.5" without minutes is the same frame 4000 and is refused as a duplicate; "1:30" lies 90
  // seconds into a sample of one second. Neither may take up a row.
  WinSetWindowText(box, "0.5");
  WinSendMsg(page, WM_COMMAND, ID_ECHO_ADD, 0);
  WinSetWindowText(box, "1:30");
  WinSendMsg(page, WM_COMMAND, ID_ECHO_ADD, 0);
  EXPECT_EQ(qt::AlarmCount(), alarms + 2);
  EXPECT_EQ(WinQueryLboxItemText(box, 1), "Empty");
  // The view's mark notifications move marks in and out of the list.
  WinSendMsg(page, UM_DISPLAY_NOTIFY, MPFROM2SHORT(0, static_cast<int>(DN_MARK1_PLACED)), 2000);
  EXPECT_EQ(WinQueryLboxItemText(box, 1), "0:00.2500");
  WinSendMsg(page, UM_DISPLAY_NOTIFY, MPFROM2SHORT(0, static_cast<int>(DN_MARK1_PICKED)), 2000);
  EXPECT_EQ(WinQueryLboxItemText(box, 1), "Empty");
  WinSendMsg(page, WM_COMMAND, ID_ECHO_APPLY, 0);
  EXPECT_FALSE(Enabled(page, ID_ECHO_APPLY));
  ASSERT_TRUE(WaitIdle());
  const std::vector<std::int16_t> out = Values();
  ASSERT_GT(out.size(), v.size());
  EXPECT_EQ(out[0], 1000);
  // The echo feeds on itself: 1000 × 0.5 is 500 at frame 4000, and half of that, 250, comes one
  // more delay later at frame 8000. That frame lies past the old end, so the sample has to grow.
  EXPECT_EQ(out[4000], 500);
  EXPECT_EQ(out[8000], 250);
  // The refreshed page starts with an empty list.
  EXPECT_EQ(WinQueryLboxItemText(box, 0), "Empty");
  EXPECT_FALSE(Enabled(page, ID_ECHO_APPLY));
  alarms = qt::AlarmCount();
  WinSendMsg(page, WM_COMMAND, ID_ECHO_DEL, 0);  // nothing selected
  EXPECT_EQ(qt::AlarmCount(), alarms + 1);
}

TEST_F(ToolsTest, ReverseOnOneChannelLeavesTheOtherBitIdentical) {
  // Each value equals its index, so a value that lands in the wrong frame or channel names the
  // place it came from.
  std::vector<std::int16_t> v;
  for (int i = 0; i < 40; ++i) v.push_back(static_cast<std::int16_t>(i));
  Load(2, 8000, v);
  Open();
  effects::SetSelection({10, 20, 2});
  WinSendMsg(Page(DLG_REVERSE), WM_COMMAND, ID_REVERSE_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  const std::vector<std::int16_t> out = Values();
  for (int f = 0; f < 20; ++f) {
    EXPECT_EQ(out[2 * f], v[2 * f]) << f;
    // The end is exclusive, so frames 10 to 19 are mirrored and frame f takes the value of frame
    // 29 - f. Frame 10 of channel 2 gets 39, which came from frame 19; earlier frames stay as they
    // were.
    const int from = f >= 10 ? 29 - f : f;
    EXPECT_EQ(out[2 * f + 1], v[2 * from + 1]) << f;
  }
}

}  // namespace

namespace {

// ---- the filter displays' mouse ------------------------------------------------------------

struct Mouse {
  HWND display;
  void Send(ULONG msg, LONG x, LONG y) const { WinSendMsg(display, msg, MPFROM2SHORT(x, y), 0); }
  void Click(LONG x, LONG y) const {
    Send(WM_BUTTON1DOWN, x, y);
    Send(WM_BUTTON1UP, x, y);
  }
};

TEST_F(ToolsTest, TheLowPassDisplaysArrowsGraphAndLineDragStepTheCentre) {
  Load(1, 20000, std::vector<std::int16_t>(10, 1));
  Open();
  HWND page = Page(DLG_LOWPASS);
  Mouse m{WinWindowFromID(page, ID_LOW_DISPLAY)};
  RECTL r;
  WinQueryWindowRect(m.display, &r);
  const LONG w = r.xRight, h = r.yTop;
  // The presses sit 7 and 22 pixels from the left edge and 25 and 7 from the right. In a narrow
  // window those spots would run into each other.
  ASSERT_GT(w, 80);
  auto centre = [&] { return WinQueryDlgItemText(page, ID_LOW_CENTER); };
  // Each press works on the centre that the last one left, beginning at 20000. Along the bottom
  // the arrows step by 1 and 10 Hz; at half height, a press left or right of the line steps by
  // 1000 Hz.
  const struct { LONG x, y; const char* hz; } presses[] = {
      {7, 7, "19999"},      {22, 7, "19989"},      {w - 25, 7, "19999"}, {w - 7, 7, "20000"},
      {2, h / 2, "19000"},  {w - 2, h / 2, "20000"},
  };
  for (auto p : presses) {
    m.Click(p.x, p.y);
    EXPECT_EQ(centre(), p.hz) << p.x << "," << p.y;
  }
  // Dragging the line sets the centre where it is let go; leaving the window restores it.
  const LONG line = 10000 * w / 32767;
  // The press is 3 pixels off the line and must still catch it. The new centre comes from where
  // the pointer is let go, and those 3 pixels are not carried along.
  m.Send(WM_BUTTON1DOWN, line + 3, h / 2);
  m.Send(WM_MOUSEMOVE, line + 30, h / 2);
  m.Send(WM_BUTTON1UP, line + 30, h / 2);
  const int dropped = static_cast<int>(32767LL * (line + 30) / w) * 2;
  EXPECT_EQ(centre(), std::to_string(dropped));
  const LONG now = effects::win::QueryFilterDisplay(m.display).centre * w / 32767;
  m.Send(WM_BUTTON1DOWN, now, h / 2);
  m.Send(WM_MOUSEMOVE, now - 20, h / 2);
  // An x below 0 is outside the window, which ends the drag without a release. The centre must
  // return to the value it had when the button went down.
  m.Send(WM_MOUSEMOVE, -5, h / 2);
  EXPECT_EQ(centre(), std::to_string(dropped));
  EXPECT_FALSE(effects::win::QueryFilterDisplay(m.display).dragging);
}

TEST_F(ToolsTest, TheBandPassDisplayKeepsItsLinesApartAndStepsEachHalf) {
  Load(1, 20000, std::vector<std::int16_t>(10, 1));
  Open();
  HWND page = Page(DLG_BANDPASS);
  Mouse m{WinWindowFromID(page, ID_BAND_DISPLAY)};
  RECTL r;
  WinQueryWindowRect(m.display, &r);
  const LONG w = r.xRight, h = r.yTop;
  auto text = [&](ULONG id) { return WinQueryDlgItemText(page, id); };
  // The bottom strip is split in the middle: the left half steps the start and the right half the
  // cutoff, so these two presses, 14 pixels apart, move different lines.
  m.Click(w / 2 - 7, 7);  // the start's +1
  EXPECT_EQ(text(ID_BAND_START), "1");
  m.Click(w / 2 + 7, 7);  // the cutoff's -1
  EXPECT_EQ(text(ID_BAND_CUTOFF), "19999");
  m.Click(w - 7, h / 2);  // right of the cutoff: +1000
  EXPECT_EQ(text(ID_BAND_CUTOFF), "20999");
  // The start dragged past the cutoff stops one unit before it.
  const effects::win::FilterDisplayState s = effects::win::QueryFilterDisplay(m.display);
  const LONG start = s.start * w / 32767;
  m.Send(WM_BUTTON1DOWN, start, h / 2);
  m.Send(WM_MOUSEMOVE, w - 3, h / 2);
  m.Send(WM_BUTTON1UP, w - 3, h / 2);
  const effects::win::FilterDisplayState after = effects::win::QueryFilterDisplay(m.display);
  // The lines are kept apart in display units, so the gap is 2 Hz in the fields. The cutoff of
  // 20999 Hz is unit 10499, the start stops at 10498, and its field shows 20996.
  EXPECT_EQ(after.start, s.cutoff - 1);
  EXPECT_EQ(text(ID_BAND_START), std::to_string((s.cutoff - 1) * 2));
}

}  // namespace

namespace {

// With 5 million values the peak is not there when the page opens, so the test pumps messages
// until the slider shows it. The peak is the very last value, which a search that stopped early
// would miss; its 16384 puts the slider at 50.
TEST_F(ToolsTest, TheLimitPageOfALongSampleWaitsForItsPeak) {
  std::vector<std::int16_t> v(5'000'000, 100);
  v[4'999'999] = -16384;
  Load(1, 44100, v);
  Open();
  HWND page = Page(DLG_VOLUME);
  HWND slider = WinWindowFromID(page, ID_LIMIT_MAX_SLIDER);
  ASSERT_TRUE(PumpUntil([&] { return WinQuerySliderPos(slider) == 16384 * 100 / 32767; }));
  EXPECT_EQ(effects::win::LimitPeak(), 16384);
  WinSetSliderPos(slider, 100);
  ASSERT_TRUE(Enabled(page, ID_LIMIT_APPLY));
  // A new long sample: Apply waits for its peak, whatever the sliders say.
  std::vector<std::int16_t> w(5'000'000, 10);
  w[0] = 1000;
  Load(1, 44100, w);
  effects::win::RefreshTools(0);
  EXPECT_FALSE(Enabled(page, ID_LIMIT_APPLY));
  ASSERT_TRUE(PumpUntil([&] { return effects::win::LimitPeakReady(); }));
  // That the peak is known does not mean that the page has shown it yet, so the slider is waited
  // for separately. 1000 of 32767 is 3 percent.
  ASSERT_TRUE(PumpUntil([&] { return WinQuerySliderPos(slider) == 3; }));
  WinSetSliderPos(slider, 100);
  ASSERT_TRUE(Enabled(page, ID_LIMIT_APPLY));
  WinSendMsg(page, WM_COMMAND, ID_LIMIT_APPLY, 0);
  ASSERT_TRUE(WaitIdle());
  // The factor is 32767 ÷ 1000 = 32.767, which takes the peak to full scale and 10 to 327.67,
  // truncated to 327. The peak of the earlier sample would have given a factor of about 2.
  EXPECT_EQ(Values()[0], 32767);
  EXPECT_EQ(Values()[1], 327);
}

}  // namespace
