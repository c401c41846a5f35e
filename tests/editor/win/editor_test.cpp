#include "editor/win/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/values.h"
#include "editor/clipboard.h"
#include "editor/win/display.h"
#include "effects/selection.h"
#include "ids.h"
#include "pm/pm.h"
#include "process/process.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/winbase/hooks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "pm/qt/qtws.h"

using namespace pm;
using namespace ids;
using editor::win::WaveformState;

namespace {

std::vector<int> g_audio;  // what the audio panel heard

// Each call replaces the shared sample with a new block, which a refresh tells apart from the one
// it showed before. The values run from value to value + 6, so the data is not flat.
void Install(int channels, std::int32_t frames, std::int32_t rate, std::int16_t value = 100) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(channels) * frames);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(value + i % 7);
  sample::SampleFormat f;
  f.channels = static_cast<std::int16_t>(channels);
  f.rate = rate;
  f.size = 16;
  f.style = sample::STYLE_SIGNED;
  f.originType = 13;
  sample::Shared().Replace(f, static_cast<std::int32_t>(v.size()), sample::Comment(),
                           testing_support::MakeValues(v));
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Global().SetFlag(settings::SF_UNDO | settings::SF_RANGE_SELECTION |
                                   settings::SF_CHANNEL_SELECTION,
                               0);
    sample::Shared().Clear();
    effects::SetSelection({});
    g_audio.clear();
    editor::win::Audio().selectionChanged = [](int flags) { g_audio.push_back(flags); };
    editor::EmptyClipboard();
    qt::ClearShownBoxes();
    qt::AutoAnswerBoxes(true);
  }
  void TearDown() override {
    editor::win::DestroyEditor();
    editor::win::Audio().selectionChanged = nullptr;
    if (locked_) process::Lock().Release();
    qt::AutoAnswerBoxes(false);
    sample::Shared().Clear();
  }

  HWND Open() {
    editor::win::OpenEditor(0);
    dlg_ = editor::win::EditorWindow();
    EXPECT_NE(dlg_, 0u);
    EXPECT_EQ(shell::Windows().editor, dlg_);
    return dlg_;
  }
  void Refresh(int flags) {
    const sample::SampleStore st = sample::Shared().Snapshot();
    WinSendMsg(dlg_, UM_REFRESH, flags, MPFROMP(&st));
  }
  WaveformState View() {
    WaveformState s;
    EXPECT_TRUE(editor::win::QueryWaveformState(WinWindowFromID(dlg_, ID_EDIT_DISPLAY), &s));
    return s;
  }
  bool On(ULONG id) { return WinIsControlEnabled(dlg_, id) != 0; }
  bool Checked(ULONG id) { return WinQueryButtonCheckstate(dlg_, id) == 1; }
  std::string Text(ULONG id) { return WinQueryDlgItemText(dlg_, id); }
  // The edits run on a worker and end with a posted message: the tests wait for it.
  static void Settle() {
    for (int i = 0; i < 2000 && editor::win::EditRunning(); ++i) WinProcessPending(5);
    ASSERT_FALSE(editor::win::EditRunning());
  }
  void Click(ULONG id) {
    ASSERT_TRUE(WinClickButton(dlg_, id)) << id;
    Settle();
  }
  void Notify(Id code, long frame) {
    WinSendMsg(dlg_, UM_DISPLAY_NOTIFY, MPFROM2SHORT(0, static_cast<int>(code)), MPFROMLONG(frame));
  }
  void Type(ULONG id, const std::string& text) {
    WinSetDlgItemText(dlg_, id, text);
    WinSendMsg(dlg_, WM_CONTROL, MPFROM2SHORT(static_cast<int>(id), EN_KILLFOCUS), 0);
  }
  void Zoom(USHORT cmd, int pos = 0) {
    WinSendMsg(dlg_, WM_VSCROLL, MPFROMSHORT(static_cast<int>(ID_EDIT_ZOOM)), MPFROM2SHORT(pos, cmd));
  }
  void Lock() {
    ASSERT_TRUE(process::Lock().TryAcquire());
    locked_ = true;
  }
  void Unlock() {
    process::Lock().Release();
    locked_ = false;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> c;
    for (const auto& b : qt::ShownBoxes()) c.push_back(b.caption);
    return c;
  }

  HWND dlg_ = 0;
  bool locked_ = false;
};

TEST_F(Editor, OpeningShowsTheWholeSampleAndEveryControlItsState) {
  Install(2, 100000, 22050);
  Open();
  EXPECT_EQ(WinQueryWindowText(dlg_), "Edit samples");
  WaveformState v = View();
  ASSERT_TRUE(v.hasSample);
  LONG width = v.width;
  ASSERT_GT(width, 0);
  std::int32_t high = 100000 / width + 1, low = 1;  // one frame a pixel at any length
  EXPECT_EQ(v.zoom, high);
  EXPECT_EQ(v.channelShown, 1);
  EXPECT_TRUE(v.button1);
  EXPECT_TRUE(v.button2);
  EXPECT_EQ(v.value, 1);
  EXPECT_EQ(v.markSlots, 2);
  HWND bar = WinWindowFromID(dlg_, ID_EDIT_ZOOM);
  LONG first = 0, last = 0;
  WinQueryScrollRange(bar, &first, &last);
  EXPECT_EQ(first, low);
  EXPECT_EQ(last, high);
  EXPECT_EQ(WinQueryScrollPos(bar), high);
  // The selection was empty: the whole sample.
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  EXPECT_EQ(effects::CurrentSelection().end, 100000);
  EXPECT_EQ(Text(ID_EDIT_START), "0:00.0000");
  EXPECT_EQ(Text(ID_EDIT_END), "0:04.5351");
  EXPECT_TRUE(Checked(ID_EDIT_ENTIRE));
  EXPECT_TRUE(Checked(ID_EDIT_SHOWN_1));
  EXPECT_TRUE(Checked(ID_EDIT_ALL_CHANNELS));
  struct Want { ULONG id; bool on; };
  for (const Want& w : std::vector<Want>{
           {ID_EDIT_CUT, true}, {ID_EDIT_COPY, true}, {ID_EDIT_ZERO, true}, {ID_EDIT_REMOVE, true},
           {ID_EDIT_PASTE, true}, {ID_EDIT_CLEAR, true}, {ID_EDIT_HELP, true}, {ID_EDIT_REDRAW, true},
           {ID_EDIT_UNDO, true}, {ID_EDIT_ENTIRE, true}, {ID_EDIT_PART, true},
           {ID_EDIT_START, false}, {ID_EDIT_END, false}, {ID_EDIT_SHOWN_1, true},
           {ID_EDIT_SHOWN_1 + 1, true}, {ID_EDIT_SHOWN_1 + 2, false}, {ID_EDIT_SHOWN_4, false},
           {ID_EDIT_ALL_CHANNELS, true}, {ID_EDIT_SELECT_CHANNEL, true},
           {ID_EDIT_CHANNEL_1, false}, {ID_EDIT_CHANNEL_4, false}})
    EXPECT_EQ(On(w.id), w.on) << w.id;
  struct Label { ULONG id; const char* text; };
  for (const Label& l : std::vector<Label>{
           {ID_EDIT_SHOWN_GROUP, "Channel Displayed"}, {ID_EDIT_SHOWN_1, "~1"}, {ID_EDIT_SHOWN_4, "~4"},
           {ID_EDIT_AREA_GROUP, "Area"}, {ID_EDIT_ENTIRE, "Entire Sample"}, {ID_EDIT_PART, "Select Part"},
           {ID_EDIT_SELECTION_GROUP, "Selection"}, {ID_EDIT_START_LABEL, "Start"}, {ID_EDIT_END_LABEL, "End"},
           {ID_EDIT_MANIPULATE_GROUP, "Manipulate"}, {ID_EDIT_ALL_CHANNELS, "~All Channels"},
           {ID_EDIT_SELECT_CHANNEL, "~Select Channel"}, {ID_EDIT_CHANNEL_1, "1"}, {ID_EDIT_CHANNEL_4, "4"},
           {ID_EDIT_OPERATION_GROUP, "Operation"}, {ID_EDIT_CUT, "Cu~t"}, {ID_EDIT_COPY, "~Copy"},
           {ID_EDIT_PASTE, "~Paste"}, {ID_EDIT_ZERO, "~Zero"}, {ID_EDIT_REMOVE, "~Remove"},
           {ID_EDIT_CLEAR, "Cl~ear"}, {ID_EDIT_HELP, "~Help"}, {ID_EDIT_UNDO, "~Undo"},
           {ID_EDIT_REDRAW, "Redra~w"}})
    EXPECT_EQ(Text(l.id), l.text) << l.id;
  ASSERT_FALSE(g_audio.empty());
  EXPECT_EQ(g_audio.back(), editor::win::kSelectionAny);
  // Opening an open editor does nothing.
  editor::win::OpenEditor(0);
  EXPECT_EQ(editor::win::EditorWindow(), dlg_);
}

TEST_F(Editor, RefreshOnANewTheSameAndAnEmptySample) {
  Install(2, 50000, 8000);
  Open();
  std::int32_t high = View().zoom;
  // The user looks at channel 2, zoomed in, with a part selected.
  Click(ID_EDIT_SHOWN_1 + 1);
  EXPECT_EQ(View().channelShown, 2);
  Zoom(SB_PAGEUP);
  std::int32_t zoomed = View().zoom;
  ASSERT_LT(zoomed, high);
  Notify(DN_MARK1_PLACED, 1000);
  Notify(DN_MARK2_PLACED, 2000);

  struct Case {
    const char* what;
    int flags;
    bool newSample;
    std::int32_t shown, zoom;
  };
  // The same block: nothing is reset unless forced; a forced refresh resets the zoom and keeps
  // the channel; a new block resets both.
  for (const Case& c : std::vector<Case>{{"same", 0, false, 2, zoomed},
                                         {"same, forced", 1, false, 2, high},
                                         {"new", 0, true, 1, 0}}) {
    if (c.newSample) Install(2, 80000, 8000, 5);
    Refresh(c.flags);
    WaveformState v = View();
    EXPECT_EQ(v.channelShown, c.shown) << c.what;
    EXPECT_TRUE(Checked(ID_EDIT_SHOWN_1 + c.shown - 1)) << c.what;
    if (c.zoom) EXPECT_EQ(v.zoom, c.zoom) << c.what;
    else EXPECT_EQ(v.zoom, 80000 / v.width + 1) << c.what;
    // The marks come from the selection, which survives.
    EXPECT_EQ(effects::CurrentSelection().start, 1000) << c.what;
    EXPECT_EQ(effects::CurrentSelection().end, 2000) << c.what;
    EXPECT_EQ(Text(ID_EDIT_START), editor::win::TimeText(1000, 8000)) << c.what;
  }
  EXPECT_EQ(View().frames, 80000);
  EXPECT_TRUE(Checked(ID_EDIT_PART));
  // A selection beyond a shorter sample: mark 1 becomes 0, mark 2 the frame count.
  effects::SetSelection({900, 950, 2});
  Install(1, 500, 8000);
  Refresh(0);
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  EXPECT_EQ(effects::CurrentSelection().end, 500);
  EXPECT_EQ(effects::CurrentSelection().channel, 0);  // beyond the channels: all
  EXPECT_TRUE(Checked(ID_EDIT_ENTIRE));
  EXPECT_TRUE(Checked(ID_EDIT_ALL_CHANNELS));
  EXPECT_FALSE(On(ID_EDIT_SHOWN_1 + 1));
  // No data: everything that acts on the sample goes off and the display is empty.
  g_audio.clear();
  sample::Shared().Clear();
  Refresh(1);
  EXPECT_FALSE(View().hasSample);
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  EXPECT_EQ(effects::CurrentSelection().end, 0);
  for (ULONG id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_ZERO, ID_EDIT_REMOVE, ID_EDIT_ENTIRE,
                   ID_EDIT_PART, ID_EDIT_START, ID_EDIT_END, ID_EDIT_SHOWN_1, ID_EDIT_ALL_CHANNELS,
                   ID_EDIT_SELECT_CHANNEL, ID_EDIT_CHANNEL_1, ID_EDIT_UNDO, ID_EDIT_REDRAW})
    EXPECT_FALSE(On(id)) << id;
  for (ULONG id : {ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_HELP}) EXPECT_TRUE(On(id)) << id;
  EXPECT_EQ(g_audio, std::vector<int>{editor::win::kSelectionAny});
  // Data again: a new block, the whole sample.
  Install(1, 300, 8000);
  Refresh(0);
  EXPECT_TRUE(View().hasSample);
  EXPECT_EQ(effects::CurrentSelection().end, 300);
  EXPECT_TRUE(On(ID_EDIT_CUT));
}

TEST_F(Editor, MarksFromTheMouseAndTypedTimesAlwaysRunInOrder) {
  Install(1, 100000, 22050);
  Open();
  settings::Global().SetFlag(settings::SF_RANGE_SELECTION, 1);
  g_audio.clear();
  // The start is still 0, so the range becomes 0..30000 and the choice moves from the entire
  // sample to a part.
  Notify(DN_MARK2_PLACED, 30000);
  EXPECT_TRUE(Checked(ID_EDIT_PART));
  EXPECT_TRUE(On(ID_EDIT_START));
  Notify(DN_MARK1_PLACED, 50000);  // after mark 2: they swap
  EXPECT_EQ(effects::CurrentSelection().start, 30000);
  EXPECT_EQ(effects::CurrentSelection().end, 50000);
  EXPECT_EQ(Text(ID_EDIT_START), editor::win::TimeText(30000, 22050));
  EXPECT_EQ(Text(ID_EDIT_END), editor::win::TimeText(50000, 22050));
  // Mark 1 is limited to the sample, mark 2 is not.
  Notify(DN_MARK1_PLACED, 200000);
  // 200000 is first cut to the 100000 frames of the sample. It then lies after the old end at
  // 50000, and the two swap.
  EXPECT_EQ(effects::CurrentSelection().start, 50000);
  EXPECT_EQ(effects::CurrentSelection().end, 100000);
  Notify(DN_MARK2_PLACED, 150000);
  EXPECT_EQ(effects::CurrentSelection().end, 150000);
  // Picking up a mark sets it to 0 until it is placed again.
  Notify(DN_MARK1_PICKED, 50000);
  EXPECT_EQ(Text(ID_EDIT_START), "0:00.0000");
  // Four placed marks and one picked up make five reports.
  EXPECT_EQ(g_audio, std::vector<int>(5, editor::win::kSelectionRange));
  // Typed: 1:30 at 22050 Hz is frame 1984500; the end typed before the start swaps them.
  Type(ID_EDIT_START, "1:30");
  // A typed time is not limited to the sample: 1984500 stays, and as it lies after the end at
  // 150000 the two change places.
  EXPECT_EQ(effects::CurrentSelection().start, 150000);
  EXPECT_EQ(effects::CurrentSelection().end, 1984500);
  Type(ID_EDIT_END, "2");
  // Two seconds are 44100 frames, typed as the end while the start is 150000, so they swap again.
  EXPECT_EQ(effects::CurrentSelection().start, 44100);
  EXPECT_EQ(effects::CurrentSelection().end, 150000);
  EXPECT_EQ(Text(ID_EDIT_START), "0:02.0000");
  EXPECT_EQ(g_audio.size(), 7u);
  // Entire Sample takes everything back and the fields go off; without the range setting the
  // audio panel hears nothing.
  settings::Global().SetFlag(settings::SF_RANGE_SELECTION, 0);
  Click(ID_EDIT_ENTIRE);
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  EXPECT_EQ(effects::CurrentSelection().end, 100000);
  EXPECT_FALSE(On(ID_EDIT_START));
  EXPECT_EQ(g_audio.size(), 7u);
  // Gaining the focus brings the mark into view.
  Click(ID_EDIT_PART);
  // Position 1 is raised to the smallest zoom allowed, 4 here. At the zoom that shows everything
  // the view could not move, and centring would have no visible effect.
  Zoom(SB_SLIDERPOSITION, 1);
  Notify(DN_MARK2_PLACED, 90000);
  WinSendMsg(dlg_, WM_CONTROL, MPFROM2SHORT(static_cast<int>(ID_EDIT_END), EN_SETFOCUS), 0);
  // The view starts half its length before the mark: at zoom 4 and a width of 500 pixels that is
  // 90000 - 1000 = 89000.
  EXPECT_EQ(View().firstFrame, 90000 - View().zoom * View().width / 2);
}

TEST_F(Editor, RealMouseClicksOnTheWaveformSetTheMarks) {
  Install(1, 100000, 22050);
  Open();
  HWND display = WinWindowFromID(dlg_, ID_EDIT_DISPLAY);
  WaveformState v = View();
  LONG y = v.waveformBottom + 10;
  auto send = [&](ULONG msg, LONG x) { WinSendMsg(display, msg, MPFROM2SHORT(x, y), 0); };
  send(WM_BUTTON1DOWN, 100);
  send(WM_BUTTON1UP, 100);
  send(WM_BUTTON2DOWN, 40);
  send(WM_BUTTON2UP, 40);
  EXPECT_EQ(effects::CurrentSelection().start, 40 * v.zoom);
  EXPECT_EQ(effects::CurrentSelection().end, 100 * v.zoom);
  // Dragging the start mark (now at 40, set by button 2 but held as mark 1 after ordering).
  send(WM_BUTTON1DOWN, 40);
  WinSendMsg(display, WM_MOUSEMOVE, MPFROM2SHORT(60, y), 0);
  send(WM_BUTTON1UP, 60);
  EXPECT_EQ(effects::CurrentSelection().start, 60 * v.zoom);
  EXPECT_EQ(effects::CurrentSelection().end, 100 * v.zoom);
  // A drag from a press off the marks selects from the press to the release, either way,
  // and the fields and Select Part follow.
  for (auto [down, up] : {std::pair<LONG, LONG>{300, 200}, {150, 250}}) {
    send(WM_BUTTON1DOWN, down);
    WinSendMsg(display, WM_MOUSEMOVE, MPFROM2SHORT((down + up) / 2, y), 0);
    WinSendMsg(display, WM_MOUSEMOVE, MPFROM2SHORT(up, y), 0);
    send(WM_BUTTON1UP, up);
    EXPECT_EQ(effects::CurrentSelection().start, std::min(down, up) * v.zoom);
    EXPECT_EQ(effects::CurrentSelection().end, std::max(down, up) * v.zoom);
    EXPECT_TRUE(Checked(ID_EDIT_PART));
    EXPECT_EQ(Text(ID_EDIT_START), editor::win::TimeText(std::min(down, up) * v.zoom, 22050));
  }
  // Shift+click moves the nearer mark (the end, at 250).
  WinSendMsg(display, WM_BUTTON1DOWN, MPFROM2SHORT(220, y), MPFROM2SHORT(0, KC_SHIFT));
  send(WM_BUTTON1UP, 220);
  EXPECT_EQ(effects::CurrentSelection().start, 150 * v.zoom);
  EXPECT_EQ(effects::CurrentSelection().end, 220 * v.zoom);
}

// An hour of stereo at 48 kHz: the zoom bar and Ctrl+wheel reach one frame a pixel, the wheel
// zooms around the pointer and the label shows the whole zoom.
TEST_F(Editor, ZoomReachesSingleFramesOnAnHourAroundThePointer) {
  const std::int32_t frames = 3600 * 48000;
  sample::SampleFormat f;
  f.channels = 2;
  f.rate = 48000;
  f.size = 16;
  f.style = sample::STYLE_SIGNED;
  sample::Shared().Replace(f, 2 * frames, sample::Comment(), sample::Values::Allocate(2u * frames));
  Open();
  HWND display = WinWindowFromID(dlg_, ID_EDIT_DISPLAY);
  WaveformState v = View();
  const std::int32_t high = frames / v.width + 1;
  EXPECT_EQ(v.zoom, high);
  EXPECT_EQ(v.zoomLabel, "x1/" + std::to_string(high));
  Zoom(SB_SLIDERPOSITION, 1);
  EXPECT_EQ(View().zoom, 1);
  Zoom(SB_SLIDERPOSITION, high);
  // Ctrl+wheel up halves the zoom, keeping the frame under the pointer in place.
  LONG x = v.width / 4;
  WinSendMsg(display, WM_MOUSEMOVE, MPFROM2SHORT(x, v.waveformBottom + 10), 0);
  std::int64_t under = View().firstFrame + static_cast<std::int64_t>(x) * View().zoom;
  for (int i = 0; i < 40; ++i) WinSendMsg(display, WM_VSCROLL, MPFROM2SHORT(0, KC_CTRL), MPFROM2SHORT(0, SB_LINEUP));
  v = View();
  EXPECT_EQ(v.zoom, 1);
  EXPECT_LE(std::llabs(v.firstFrame + x - under), high) << "the pointer's frame stays under it";
  EXPECT_EQ(WinQueryScrollPos(WinWindowFromID(dlg_, ID_EDIT_ZOOM)), 1) << "the zoom bar follows";
  // The plain wheel scrolls.
  std::int64_t first = v.firstFrame;
  WinSendMsg(display, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_LINEDOWN));
  EXPECT_GT(View().firstFrame, first);
  WinSendMsg(display, WM_VSCROLL, MPFROM2SHORT(0, KC_CTRL), MPFROM2SHORT(0, SB_LINEDOWN));
  EXPECT_EQ(View().zoom, 2);
}

// The keys a desktop user reaches for: Ctrl+A, Ctrl+C, Delete, Ctrl+Z, Ctrl+V, Ctrl+X,
// Ctrl+E (zoom to the selection), Space, Ctrl+O and Ctrl+S; from the waveform too.
TEST_F(Editor, ShortcutKeysDoWhatTheirButtonsDo) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  Install(1, 10000, 8000);
  Open();
  int plays = 0;
  auto playOrStop = shell::Hooks().playOrStop;
  shell::Hooks().playOrStop = [&] { ++plays; };
  auto ctrl = [&](char c) {
    WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(KC_CHAR | KC_CTRL, 1), MPFROM2SHORT(c, 0));
    Settle();
  };
  auto vkey = [&](USHORT vk) {
    WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, vk));
    Settle();
  };
  Click(ID_EDIT_PART);
  Notify(DN_MARK1_PLACED, 1000);
  Notify(DN_MARK2_PLACED, 3000);
  ctrl('e');  // the selection fills the view
  WaveformState v = View();
  EXPECT_LE(v.firstFrame, 1000);
  EXPECT_GE(v.firstFrame + static_cast<std::int64_t>(v.zoom) * v.width, 3000);
  EXPECT_LE(static_cast<std::int64_t>(v.zoom - 1) * v.width, 2000) << "the closest zoom that holds it";
  ctrl('c');
  EXPECT_TRUE(editor::ClipboardHasSound());
  vkey(VK_DELETE);
  EXPECT_EQ(sample::Shared().Current().count, 8000);
  ctrl('z');
  EXPECT_EQ(sample::Shared().Current().count, 10000);
  ctrl('a');
  EXPECT_TRUE(Checked(ID_EDIT_ENTIRE));
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  EXPECT_EQ(effects::CurrentSelection().end, 10000);
  Click(ID_EDIT_PART);
  Notify(DN_MARK1_PLACED, 0);
  Notify(DN_MARK2_PLACED, 0);
  ctrl('v');
  EXPECT_EQ(sample::Shared().Current().count, 12000);
  vkey(VK_SPACE);
  EXPECT_EQ(plays, 1);
  // A real key on the waveform reaches the dialog: Ctrl+X cuts what Ctrl+A selected.
  QWidget* wave = qt::WidgetOf(WinWindowFromID(dlg_, ID_EDIT_DISPLAY));
  ASSERT_NE(wave, nullptr);
  for (int key : {Qt::Key_A, Qt::Key_X}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString());
    QApplication::sendEvent(wave, &press);
    Settle();
  }
  EXPECT_FALSE(sample::Shared().Current().HasData()) << "the whole sample was cut";
  shell::Hooks().playOrStop = playOrStop;
}

TEST_F(Editor, ManipulateChoosesAllChannelsOrOne) {
  Install(2, 1000, 8000);
  Open();
  settings::Global().SetFlag(settings::SF_CHANNEL_SELECTION, 1);
  g_audio.clear();
  Click(ID_EDIT_SELECT_CHANNEL);
  EXPECT_EQ(effects::CurrentSelection().channel, 1);
  EXPECT_TRUE(Checked(ID_EDIT_CHANNEL_1));
  EXPECT_TRUE(On(ID_EDIT_CHANNEL_1 + 1));
  EXPECT_FALSE(On(ID_EDIT_CHANNEL_1 + 2));  // a stereo sample has no channel 3
  Click(ID_EDIT_CHANNEL_1 + 1);
  EXPECT_EQ(effects::CurrentSelection().channel, 2);
  Click(ID_EDIT_ALL_CHANNELS);
  EXPECT_EQ(effects::CurrentSelection().channel, 0);
  EXPECT_FALSE(On(ID_EDIT_CHANNEL_1));
  EXPECT_EQ(g_audio, std::vector<int>(3, editor::win::kSelectionChannel));
  // The selection's channel is shown again after a refresh.
  effects::SetSelectionChannel(2);
  Refresh(1);
  EXPECT_TRUE(Checked(ID_EDIT_SELECT_CHANNEL));
  EXPECT_TRUE(Checked(ID_EDIT_CHANNEL_1 + 1));
  EXPECT_TRUE(On(ID_EDIT_CHANNEL_1));
}

TEST_F(Editor, ShiftTurnsPasteIntoMergeAndBack) {
  Install(1, 1000, 8000);
  Open();
  // The steps run in order on one dialog. A character typed with Shift held also switches to
  // Merge, and the release of Shift gives Paste back even when its flags still contain KC_SHIFT.
  struct Key { USHORT flags, vk; const char* text; };
  for (const Key& k : std::vector<Key>{
           {KC_VIRTUALKEY | KC_SHIFT, VK_SHIFT, "~Merge"},
           {KC_VIRTUALKEY | KC_KEYUP, VK_SHIFT, "~Paste"},
           {KC_CHAR | KC_SHIFT, 0, "~Merge"},
           {KC_VIRTUALKEY | KC_SHIFT | KC_KEYUP, VK_SHIFT, "~Paste"},
           {KC_CHAR, 0, "~Paste"}})
    {
      WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(k.flags, 1), MPFROM2SHORT('a', k.vk));
      EXPECT_EQ(Text(ID_EDIT_PASTE), k.text) << k.flags;
    }
  // Through the window system: Shift pressed over any control of the dialog. (The press of
  // Shift itself carries the state before it, as a display reports it.)
  QWidget* w = qt::WidgetOf(WinWindowFromID(dlg_, ID_EDIT_COPY));
  ASSERT_NE(w, nullptr);
  // Sent to the Copy button, not to the dialog, to show that keys pressed over a control reach the
  // dialog too.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(w, &press);
  EXPECT_EQ(Text(ID_EDIT_PASTE), "~Merge");
  WinSendMsg(dlg_, WM_TIMER, 1, 0);  // still held
  EXPECT_EQ(Text(ID_EDIT_PASTE), "~Merge");
  QApplication::sendEvent(w, &release);
  EXPECT_EQ(Text(ID_EDIT_PASTE), "~Paste");
  // The application's idea of the keyboard follows key presses: one without Shift.
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(w, &plain);
  // The timer check below depends on this: if Shift still counted as down, Merge would rightly
  // stay.
  ASSERT_EQ(WinGetKeyState(HWND_DESKTOP, VK_SHIFT), 0);
  // Merge shown while Shift is not down (released elsewhere): the timer gives Paste back.
  WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(KC_CHAR | KC_SHIFT, 1), MPFROM2SHORT('A', 0));
  EXPECT_EQ(Text(ID_EDIT_PASTE), "~Merge");
  WinSendMsg(dlg_, WM_TIMER, 1, 0);
  EXPECT_EQ(Text(ID_EDIT_PASTE), "~Paste");
}

TEST_F(Editor, TheTimerFollowsTheClipboardAndTheUndoCopy) {
  Install(1, 1000, 8000);
  Open();
  // The timer message is sent by hand, so the test does not have to wait. It finds an empty
  // clipboard and no undo copy, and turns all three buttons off.
  WinSendMsg(dlg_, WM_TIMER, 1, 0);
  EXPECT_FALSE(On(ID_EDIT_PASTE));
  EXPECT_FALSE(On(ID_EDIT_CLEAR));
  EXPECT_FALSE(On(ID_EDIT_UNDO));
  Click(ID_EDIT_COPY);
  WinSendMsg(dlg_, WM_TIMER, 1, 0);
  EXPECT_TRUE(On(ID_EDIT_PASTE));
  EXPECT_TRUE(On(ID_EDIT_CLEAR));
  EXPECT_FALSE(On(ID_EDIT_UNDO));  // undo is off
  // The setting must be on before the sample is replaced, since that is the moment the previous
  // one is kept.
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  Install(1, 10, 8000);  // the previous sample becomes the undo copy
  WinSendMsg(dlg_, WM_TIMER, 1, 0);
  EXPECT_TRUE(On(ID_EDIT_UNDO));
  Click(ID_EDIT_CLEAR);
  WinSendMsg(dlg_, WM_TIMER, 1, 0);
  EXPECT_FALSE(On(ID_EDIT_PASTE));
  EXPECT_FALSE(On(ID_EDIT_CLEAR));
}

TEST_F(Editor, CutPasteMergeAndUndoChangeTheSampleAndTheViews) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  Install(1, 1000, 8000);
  Open();
  Notify(DN_MARK1_PLACED, 100);
  Notify(DN_MARK2_PLACED, 300);
  Click(ID_EDIT_CUT);
  // The cut takes the 200 frames from 100 to 300 and leaves 800 of 1000.
  EXPECT_EQ(sample::Shared().Current().Frames(), 800);
  EXPECT_EQ(View().frames, 800);  // the views were refreshed
  // Paste at 50: 200 frames come back, the selection covers them.
  Notify(DN_MARK1_PLACED, 50);
  Notify(DN_MARK2_PLACED, 60);
  WinSendMsg(dlg_, WM_TIMER, 1, 0);
  Click(ID_EDIT_PASTE);
  // The paste inserts at the start mark and does not replace the ten selected frames: 800 + 200 =
  // 1000. The selection then runs from 50 to 50 + 200 = 250.
  EXPECT_EQ(sample::Shared().Current().Frames(), 1000);
  EXPECT_EQ(effects::CurrentSelection().start, 50);
  EXPECT_EQ(effects::CurrentSelection().end, 250);
  // With Shift the button merges: the length stays (the clip ends inside the sample).
  WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY | KC_SHIFT, 1), MPFROM2SHORT(0, VK_SHIFT));
  // The same button now mixes the 200 frames into 50..250. That ends before frame 1000, so nothing
  // is added to the length.
  Click(ID_EDIT_PASTE);
  EXPECT_EQ(sample::Shared().Current().Frames(), 1000);
  EXPECT_EQ(effects::CurrentSelection().end, 250);
  // Undo takes the merge back.
  WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY | KC_KEYUP, 1), MPFROM2SHORT(0, VK_SHIFT));
  sample::SampleBuffer merged = sample::Shared().Current();
  Click(ID_EDIT_UNDO);
  sample::SampleBuffer back = sample::Shared().Current();
  // The length is 1000 before and after the undo, so the frame count would not show whether
  // anything happened. The different data block does.
  EXPECT_NE(back.data.get(), merged.data.get());
  EXPECT_EQ(back.Frames(), 1000);
  EXPECT_EQ(View().frames, 1000);
  // Zero and Remove on the typed selection.
  Click(ID_EDIT_PART);
  // Each time is taken over when its field loses the focus. The range becomes 0..800, and removing
  // it leaves 200 frames.
  Type(ID_EDIT_START, "0");
  Type(ID_EDIT_END, "0:0.1");  // 800 frames at 8000 Hz
  Click(ID_EDIT_REMOVE);
  EXPECT_EQ(sample::Shared().Current().Frames(), 200);
}

// An edit runs on a worker under the sample lock: the button returns at once, the window
// keeps answering, a second edit meanwhile is refused, and the end comes as a message.
TEST_F(Editor, EditsRunOffTheWindowThreadAndEndWithAMessage) {
  Install(2, 2000000, 44100);
  Open();
  ASSERT_TRUE(WinClickButton(dlg_, ID_EDIT_COPY));
  EXPECT_TRUE(editor::win::EditRunning()) << "the copy ends only when its message is handled";
  int alarms = qt::AlarmCount();
  ASSERT_TRUE(WinClickButton(dlg_, ID_EDIT_REMOVE));
  EXPECT_GT(qt::AlarmCount(), alarms) << "refused while the copy runs";
  WinSendMsg(dlg_, WM_TIMER, 1, 0);  // the window answers meanwhile
  WinSendMsg(dlg_, WM_COMMAND, CMD_PROGRESS, 30);  // as the main window passes it on
  EXPECT_EQ(WinQueryWindowText(dlg_), "Edit samples - 30%");
  Settle();
  EXPECT_EQ(WinQueryWindowText(dlg_), "Edit samples");
  EXPECT_EQ(process::Lock().Query(0), 0);
  EXPECT_TRUE(editor::ClipboardHasSound());
  EXPECT_EQ(sample::Shared().Current().Frames(), 2000000) << "the refused Remove did nothing";
  sample::SampleBuffer back;
  ASSERT_EQ(editor::ReadClipboard(back), editor::CLIP_SOUND);
  EXPECT_EQ(back.Frames(), 2000000);
  // Closing the editor while an edit runs waits for its end.
  ASSERT_TRUE(WinClickButton(dlg_, ID_EDIT_ZERO));
  editor::win::DestroyEditor();
  EXPECT_FALSE(editor::win::EditRunning());
  EXPECT_EQ(process::Lock().Query(0), 0);
  const sample::SampleBuffer zeroed = sample::Shared().Current();
  EXPECT_EQ(zeroed.data.get()[2 * 1000000], 0) << "the zero was done";
}

// The editor is sizeable: the waveform and the zoom bar take what the window grows by, the
// whole-sample zoom follows the width, and the size comes back with the place.
TEST_F(Editor, TheWaveformGrowsWithTheWindowAndTheSizeIsKept) {
  Install(1, 100000, 22050);
  Open();
  QWidget* w = qt::WidgetOf(dlg_);
  ASSERT_NE(w, nullptr);
  const QSize before = w->size();
  WaveformState v = View();
  SWP bar0;
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg_, ID_EDIT_ZOOM), &bar0));
  w->resize(before.width() + 200, before.height() + 100);
  WinProcessPending(0);
  WaveformState grown = View();
  EXPECT_EQ(grown.width, v.width + 200);
  EXPECT_EQ(grown.height, v.height + 100);
  EXPECT_EQ(grown.zoom, 100000 / grown.width + 1) << "the whole sample across the new width";
  SWP bar;
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg_, ID_EDIT_ZOOM), &bar));
  EXPECT_EQ(bar.x, bar0.x + 200);
  EXPECT_EQ(bar.cy, bar0.cy + 100);
  // The buttons keep their place from the bottom; nothing goes smaller than the layout.
  w->resize(before.width() - 100, before.height() - 50);
  WinProcessPending(0);
  EXPECT_GE(w->width(), before.width());
  // Closed and opened again: as large as it was.
  w->resize(before.width() + 150, before.height() + 60);
  WinProcessPending(0);
  editor::win::DestroyEditor();
  Open();
  EXPECT_EQ(qt::WidgetOf(dlg_)->size(), QSize(before.width() + 150, before.height() + 60));
  EXPECT_EQ(View().width, v.width + 150);
}

TEST_F(Editor, TheSampleInUseRefusesOperationsAndClosing) {
  Install(1, 1000, 8000);
  Open();
  Lock();
  // The alarm counter runs on through the process, so the test compares with its value before the
  // clicks.
  int alarms = qt::AlarmCount();
  Click(ID_EDIT_CUT);
  Click(ID_EDIT_ZERO);
  EXPECT_EQ(sample::Shared().Current().Frames(), 1000);
  // Each refused click shows one box, in the order of the clicks and with the caption of its group
  // of operations.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Edit Cut/Copy", "Edit Zero/Remove/Paste"}));
  EXPECT_EQ(qt::AlarmCount(), alarms + 2);
  WinSendMsg(dlg_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WinIsWindow(dlg_));
  EXPECT_EQ(Captions().back(), "Edit Dismiss");
  Unlock();
  // The same request succeeds once the lock is free, and closing also clears the window handles
  // kept by the editor and the shell.
  WinSendMsg(dlg_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(WinIsWindow(dlg_));
  EXPECT_EQ(shell::Windows().editor, 0u);
  EXPECT_EQ(editor::win::EditorWindow(), 0u);
}

std::vector<int> g_mainCommands;
// Plays the main window and keeps the id of each WM_COMMAND. Everything else gets the default
// handling, which creating and destroying the window relies on.
MRESULT EXPENTRY MAINPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    g_mainCommands.push_back(SHORT1FROMMP(mp1));
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Editor, TheEditButtonGoesDownWhileItIsOpenAndUpWhenItCloses) {
  WinRegisterClass("EditorTestMain", MAINPROC, 0, 0);
  HWND client = 0;
  ULONG fl = FCF_TITLEBAR;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "EditorTestMain", "main", 0, 0, &client);
  // From here on the editor's commands go to this test's window, so it has to be set before the
  // editor opens or the button-down command would be missed.
  SetMainWindows(frame, client);
  g_mainCommands.clear();
  Install(1, 1000, 8000);
  Open();
  auto count = [](Id cmd) {
    return std::count(g_mainCommands.begin(), g_mainCommands.end(), static_cast<int>(cmd));
  };
  EXPECT_EQ(count(CMD_EDIT_BUTTON_DOWN), 1);
  EXPECT_EQ(count(CMD_EDIT_BUTTON_UP), 0);
  // Refused while the sample is in use: it stays open and its button stays down.
  Lock();
  WinSendMsg(dlg_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WinIsWindow(dlg_));
  EXPECT_EQ(count(CMD_EDIT_BUTTON_UP), 0);
  Unlock();
  WinSendMsg(dlg_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(WinIsWindow(dlg_));
  EXPECT_EQ(count(CMD_EDIT_BUTTON_UP), 1);
  EXPECT_GE(count(CMD_PROGRESS), 1);  // the normal pointer again
  // The registered handles are cleared before the window goes, so that a later command is not sent
  // to a destroyed window.
  SetMainWindows(0, 0);
  WinDestroyWindow(frame);
}

TEST_F(Editor, TheMainWindowsHooksOpenAndDestroyItAndResetTheSelection) {
  Install(2, 1000, 8000);
  editor::win::InstallEditorHooks();
  shell::Hooks().openEditor(0);
  dlg_ = editor::win::EditorWindow();
  ASSERT_NE(dlg_, 0u);
  EXPECT_EQ(shell::Windows().editor, dlg_);
  Notify(DN_MARK1_PLACED, 10);
  ASSERT_EQ(effects::CurrentSelection().start, 10);
  shell::Hooks().destroyEditor();
  EXPECT_FALSE(WinIsWindow(dlg_));
  EXPECT_EQ(shell::Windows().editor, 0u);
  // The views were refreshed without the editor: the whole sample is selected again.
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  shell::Hooks().resetSelection(0, 0, 1000);
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  EXPECT_EQ(effects::CurrentSelection().end, 1000);
  effects::SetSelection({5, 7, 2});
  shell::Hooks().resetSelection(0, 0, 1000);
  EXPECT_EQ(effects::CurrentSelection().start, 0);
  EXPECT_EQ(effects::CurrentSelection().end, 1000);
  EXPECT_EQ(effects::CurrentSelection().channel, 0);
}

TEST_F(Editor, TheZoomBarStaysWithinItsLimits) {
  Install(1, 2000000, 44100);
  Open();
  WaveformState v = View();
  std::int32_t low = 1, high = 2000000 / v.width + 1;
  struct Step { USHORT cmd; int pos; std::int32_t zoom; };
  for (const Step& s : std::vector<Step>{{SB_LINEDOWN, 0, high}, {SB_LINEUP, 0, high - 1},
                                         {SB_PAGEUP, 0, (high - 1) / 2}, {SB_PAGEUP, 0, std::max(low, (high - 1) / 4)},
                                         {SB_SLIDERTRACK, 1, low}, {SB_PAGEDOWN, 0, low * 2},
                                         {SB_SLIDERPOSITION, 30000, high}}) {
    Zoom(s.cmd, s.pos);
    EXPECT_EQ(View().zoom, s.zoom) << s.cmd;
    EXPECT_EQ(WinQueryScrollPos(WinWindowFromID(dlg_, ID_EDIT_ZOOM)), s.zoom) << s.cmd;
  }
}

}  // namespace
