/*
 * Drives the waveform control through window messages and checks what comes back: its queried
 * state, its scroll bar, its notifications and the pixels it draws. The fixture puts the control
 * in an owner window whose procedure appends display notifications to g_notes. The control reads
 * the marks straight from g_marks, whose address it gets in SetUp, so a test plays the owner by
 * writing that array and, where the picture matters, asking for a redraw. Both globals outlive a
 * test and are reset in SetUp. Mouse positions are in PM coordinates, with y growing upwards,
 * while grabbed images count rows from the top.
 */
#include "editor/win/display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/values.h"
#include "ids.h"
#include "pm/pm.h"
#include "sample/sample.h"

#include <QColor>
#include <QImage>

#include "pm/qt/qtws.h"

using namespace pm;
using namespace ids;
using editor::win::WaveformState;

namespace {

// One notification: code is a DN_ id, and frame is the sample frame it concerns, or 0 for
// DN_SCROLLED.
struct Note {
  int code;
  long frame;
};
std::vector<Note> g_notes;
// Slot 0 is mark 1, slot 1 is mark 2, and -1 means the mark is not set. Keep it at two elements:
// the control holds a pointer to this storage, so a reallocation would leave it reading freed
// memory.
std::vector<std::int32_t> g_marks;  // the owner's mark array; tests move marks like an owner

MRESULT EXPENTRY OWNERPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_DISPLAY_NOTIFY) {
    // The code travels in the high word of mp1. The mask keeps it in 0 to 65535, so it compares
    // equal to a DN_ id cast to int.
    g_notes.push_back({SHORT2FROMMP(mp1) & 0xFFFF, LONGFROMMP(mp2)});
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

sample::SampleBuffer Buffer(const std::vector<std::int16_t>& v, int channels, int rate) {
  sample::SampleBuffer b;
  b.format.channels = static_cast<std::int16_t>(channels);
  b.format.rate = rate;
  b.format.size = 16;
  b.format.style = sample::STYLE_SIGNED;
  // count is the number of values over all channels, not of frames: 20000 values in 2 channels
  // make 10000 frames.
  b.count = static_cast<std::int32_t>(v.size());
  b.data = testing_support::MakeValues(v);
  return b;
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window classes stay registered for the whole process, so the static runs the registration
    // once and later tests reuse its result.
    static bool registered = [] {
      WinRegisterClass("DisplayTestOwner", OWNERPROC, 0, 0);
      return editor::win::RegisterWaveformClass(editor::win::kEditDisplayClass) != 0;
    }();
    ASSERT_TRUE(registered);
    g_notes.clear();
    // Must come before UM_DISPLAY_MARKS below, which hands out the address of these two elements.
    g_marks.assign(2, -1);
    ULONG fl = FCF_TITLEBAR;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "DisplayTestOwner", "owner", 0, 0, &owner_);
    ASSERT_NE(owner_, 0u);
    WinSetWindowPos(frame_, 0, 0, 0, kWidth + 40, kHeight + 80, SWP_SIZE);
    view_ = WinCreateWindow(owner_, editor::win::kEditDisplayClass, "", WS_VISIBLE, 0, 0, kWidth,
                            kHeight, owner_, HWND_TOP, ID_EDIT_DISPLAY);
    ASSERT_NE(view_, 0u);
    // The first parameter is the number of mark slots, the second the array itself.
    WinSendMsg(view_, UM_DISPLAY_MARKS, 2, MPFROMP(g_marks.data()));
  }
  // The owner and the control are descendants of the frame and go with it.
  void TearDown() override { WinDestroyWindow(frame_); }

  WaveformState State() {
    WaveformState s;
    EXPECT_TRUE(editor::win::QueryWaveformState(view_, &s));
    return s;
  }
  // Callers pass temporaries, which end with the calling statement. That works because WinSendMsg
  // returns after the message is handled, so the control has to take what it needs during the
  // call.
  void Show(const sample::SampleBuffer& b) { WinSendMsg(view_, UM_DISPLAY_SAMPLE, MPFROMP(&b), 0); }
  // The position goes in the low word and the command in the high word; pos matters to the slider
  // commands alone.
  void Scroll(USHORT cmd, int pos = 0) {
    WinSendMsg(view_, WM_HSCROLL, MPFROMSHORT(static_cast<int>(ID_DISPLAY_SCROLL)), MPFROM2SHORT(pos, cmd));
  }
  HWND Bar() { return WinWindowFromID(view_, ID_DISPLAY_SCROLL); }
  // A height 20 pixels above the lower edge of the waveform, so that a pointer there counts as
  // being over it.
  LONG WaveY() { return State().waveformBottom + 20; }
  void Mouse(ULONG msg, LONG x, LONG y) { WinSendMsg(view_, msg, MPFROM2SHORT(x, y), 0); }
  QImage Grab() {
    HBITMAP bm = WinGrabWindow(view_);
    // The image is taken by value before the bitmap is deleted, since the pointer from ImageOf
    // must not be used after that.
    QImage img = *pm::qt::ImageOf(bm);
    GpiDeleteBitmap(bm);
    return img;
  }

  static constexpr LONG kWidth = 400, kHeight = 200;
  HWND frame_ = 0, owner_ = 0, view_ = 0;
};

TEST_F(Display, TimeTextAndTypedTimes) {
  struct Case { std::int64_t frame; std::int32_t rate; const char* text; };
  // 151 frames at rate 2 last 75.5 seconds, hence 1:15.5000. Minutes do not roll over into hours,
  // and a rate of 0 gives an empty text instead of a division by zero.
  for (const Case& c : std::vector<Case>{{0, 22050, "0:00.0000"}, {75 * 2 + 1, 2, "1:15.5000"},
                                         {44100 * 61, 44100, "1:01.0000"}, {5, 0, ""},
                                         {11025 * 3600, 11025, "60:00.0000"}})
    EXPECT_EQ(editor::win::TimeText(c.frame, c.rate), c.text) << c.frame;
  struct Typed { const char* text; std::int32_t rate; std::int64_t frames; };
  // The last two fields count as minutes and seconds: 2:1:30 at rate 100 gives 90 seconds, 9000
  // frames, without the leading 2. Text that is no number gives 0, a fraction of a frame is
  // dropped (0.00001 at 44100 is 0.441), and huge values stop at the largest 32-bit integer.
  for (const Typed& t : std::vector<Typed>{{"1:30", 22050, 1984500}, {"90", 22050, 1984500},
                                           {"0:0.5", 44100, 22050}, {"2:1:30", 100, 9000},
                                           {"1:15.5000", 8000, 604000}, {"", 8000, 0},
                                           {"abc", 8000, 0}, {":7", 10, 70},
                                           {"0.00001", 44100, 0}, {"1e30", 44100, 2147483647}})
    EXPECT_EQ(editor::win::ParseTime(t.text, t.rate), t.frames) << t.text;
}

TEST_F(Display, ASampleSetsTheScrollBarAndScrollingStaysInside) {
  std::vector<std::int16_t> v(2 * 10000);
  Show(Buffer(v, 2, 8000));
  WaveformState s = State();
  EXPECT_TRUE(s.hasSample);
  EXPECT_EQ(s.frames, 10000);
  EXPECT_EQ(s.firstFrame, 0);
  EXPECT_EQ(s.width, kWidth);
  EXPECT_EQ(WinSendMsg(view_, UM_DISPLAY_WIDTH, 0, 0), kWidth);
  LONG lo = -1, hi = -1;
  WinQueryScrollRange(Bar(), &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10000 - kWidth);

  WinSendMsg(view_, UM_DISPLAY_ZOOM, 4, 0);
  WinQueryScrollRange(Bar(), &lo, &hi);
  // The bar counts pixel columns, not frames: at zoom 4 the sample is 2500 columns wide, 400 are
  // visible, so the range ends at 2100.
  EXPECT_EQ(hi, 10000 / 4 - kWidth);
  struct Step { USHORT cmd; int pos; std::int64_t first; };
  // The steps build on each other. A line is one column (4 frames) and a page half the width (200
  // columns, 800 frames), so the first two reach 4 and 804. Slider positions are columns: 1000
  // gives frame 4000, while 5000 would give 20000 and is held at 10000 - 1600 = 8400.
  for (const Step& st : std::vector<Step>{{SB_LINERIGHT, 0, 4}, {SB_PAGERIGHT, 0, 4 + 200 * 4},
                                          {SB_LINELEFT, 0, 800}, {SB_PAGELEFT, 0, 0},
                                          {SB_LINELEFT, 0, 0}, {SB_SLIDERTRACK, 1000, 4000},
                                          {SB_SLIDERPOSITION, 5000, 10000 - 4 * kWidth},
                                          {SB_PAGERIGHT, 0, 10000 - 4 * kWidth}}) {
    // Cleared for every step because one notification is expected even when the view is already at
    // its limit and does not move.
    g_notes.clear();
    Scroll(st.cmd, st.pos);
    EXPECT_EQ(State().firstFrame, st.first) << st.cmd << " " << st.pos;
    EXPECT_EQ(WinQueryScrollPos(Bar()), st.first / 4);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].code, static_cast<int>(DN_SCROLLED));
    EXPECT_EQ(g_notes[0].frame, 0);
  }
  // Zooming out keeps the view inside; zoom 0 is 1; centring limits the same way.
  WinSendMsg(view_, UM_DISPLAY_ZOOM, 20, 0);
  // The view stood at 8400; at zoom 20 it spans 8000 frames, so it is pulled back to 2000.
  EXPECT_EQ(State().firstFrame, 10000 - 20 * kWidth);
  EXPECT_EQ(State().zoom, 20);
  WinSendMsg(view_, UM_DISPLAY_ZOOM, 0, 0);
  EXPECT_EQ(State().zoom, 1);
  // Centring sends no DN_SCROLLED, unlike the scroll commands; the check that g_notes is empty
  // relies on this clear.
  g_notes.clear();
  WinSendMsg(view_, UM_DISPLAY_CENTER, 5000, 0);
  EXPECT_EQ(State().firstFrame, 5000 - kWidth / 2);
  EXPECT_EQ(WinQueryScrollPos(Bar()), 5000 - kWidth / 2);
  WinSendMsg(view_, UM_DISPLAY_CENTER, 100, 0);
  EXPECT_EQ(State().firstFrame, 0);
  WinSendMsg(view_, UM_DISPLAY_CENTER, 9990, 0);
  EXPECT_EQ(State().firstFrame, 10000 - kWidth);
  EXPECT_TRUE(g_notes.empty());
  // A new sample starts at its beginning.
  Show(Buffer(v, 2, 8000));
  EXPECT_EQ(State().firstFrame, 0);
}

TEST_F(Display, KeysAndTheWheelMoveTheView) {
  Show(Buffer(std::vector<std::int16_t>(100000), 1, 8000));
  WinSendMsg(view_, UM_DISPLAY_ZOOM, 10, 0);
  // Arrow keys and the plain wheel move by an eighth of the width, 50 columns or 500 frames here.
  // The last possible first frame is 96000. The table is cumulative, and its key-up row must leave
  // the view where it was.
  const std::int64_t eighth = (kWidth / 8) * 10, last = 100000 - 10 * kWidth;
  struct Step { ULONG msg; USHORT flags, code; std::int64_t first; };
  for (const Step& st : std::vector<Step>{
           {WM_CHAR, KC_VIRTUALKEY, VK_RIGHT, eighth},
           {WM_CHAR, KC_VIRTUALKEY, VK_RIGHT, 2 * eighth},
           {WM_CHAR, KC_VIRTUALKEY, VK_LEFT, eighth},
           {WM_CHAR, KC_VIRTUALKEY | KC_KEYUP, VK_LEFT, eighth},
           {WM_CHAR, KC_VIRTUALKEY, VK_PAGEDOWN, eighth + (kWidth / 2) * 10},
           {WM_CHAR, KC_VIRTUALKEY, VK_END, last},
           {WM_CHAR, KC_VIRTUALKEY, VK_HOME, 0},
           {WM_VSCROLL, 0, SB_LINEDOWN, eighth},
           {WM_VSCROLL, 0, SB_LINEUP, 0}}) {
    if (st.msg == WM_CHAR)
      WinSendMsg(view_, WM_CHAR, MPFROM2SHORT(st.flags, 1), MPFROM2SHORT(0, st.code));
    else
      WinSendMsg(view_, WM_VSCROLL, 0, MPFROM2SHORT(0, st.code));
    EXPECT_EQ(State().firstFrame, st.first) << st.msg << " " << st.code;
    EXPECT_EQ(WinQueryScrollPos(Bar()), st.first / 10);
  }
}

TEST_F(Display, ChannelShownValueAndEmptyState) {
  Show(Buffer(std::vector<std::int16_t>(3 * 50, 1), 3, 8000));
  struct Case { int asked, shown; };
  // With three channels, a request outside 1 to 3 falls back to channel 1.
  for (const Case& c : std::vector<Case>{{2, 2}, {3, 3}, {4, 1}, {0, 1}, {1, 1}}) {
    WinSendMsg(view_, UM_DISPLAY_CHANNEL, c.asked, 0);
    EXPECT_EQ(State().channelShown, c.shown) << c.asked;
  }
  WinSendMsg(view_, UM_DISPLAY_VALUE, 0, 7);
  EXPECT_EQ(State().value, 7);
  EXPECT_EQ(State().timeLabel, "0:00.0000");
  EXPECT_EQ(State().zoomLabel, "x1/1    ");
  WinSendMsg(view_, UM_DISPLAY_EMPTY, 0, 0);
  EXPECT_FALSE(State().hasSample);
  EXPECT_EQ(State().frames, 0);
  EXPECT_EQ(State().timeLabel, "");
  // A sample without data is no sample either.
  Show(sample::SampleBuffer{});
  EXPECT_FALSE(State().hasSample);
}

// Mouse drags, as the owner would answer them: picking up a mark removes it, placing puts
// it where the notification says.
void Answer(std::size_t from) {
  // Starts at from so that notifications already answered are not applied again, which would bring
  // back old mark positions.
  for (std::size_t i = from; i < g_notes.size(); ++i) {
    const Note& n = g_notes[i];
    // This slot holds for the placed and picked codes; the range codes choose their own slot
    // below, and DN_SCROLLED changes no mark.
    std::size_t slot = n.code == static_cast<int>(DN_MARK1_PLACED) || n.code == static_cast<int>(DN_MARK1_PICKED) ? 0 : 1;
    if (n.code == static_cast<int>(DN_MARK1_PLACED) || n.code == static_cast<int>(DN_MARK2_PLACED))
      g_marks[slot] = static_cast<std::int32_t>(n.frame);
    else if (n.code == static_cast<int>(DN_RANGE_FROM) || n.code == static_cast<int>(DN_RANGE_TO))
      g_marks[n.code == static_cast<int>(DN_RANGE_FROM) ? 0 : 1] = static_cast<std::int32_t>(n.frame);
    else if (n.code != static_cast<int>(DN_SCROLLED))
      g_marks[slot] = -1;
  }
}

TEST_F(Display, MarksArePlacedPickedUpMovedAndPutBack) {
  Show(Buffer(std::vector<std::int16_t>(4000), 1, 8000));
  WinSendMsg(view_, UM_DISPLAY_ZOOM, 4, 0);
  Scroll(SB_LINERIGHT);  // first frame 4
  g_notes.clear();
  LONG y = WaveY();
  // Disabled buttons do nothing.
  Mouse(WM_BUTTON1DOWN, 10, y);
  Mouse(WM_BUTTON1UP, 10, y);
  EXPECT_TRUE(g_notes.empty());
  WinSendMsg(view_, UM_DISPLAY_BUTTON1, 0, 1);
  WinSendMsg(view_, UM_DISPLAY_BUTTON2, 0, 1);

  // One press, move and release, with the notifications it must cause in order. The entries depend
  // on the marks left by those before them.
  struct Drag {
    const char* what;
    int button;
    LONG down, move;        // pixels
    bool leave;             // the pointer leaves the waveform before the release
    std::vector<Note> notes;
  };
  auto P = [](Id c) { return static_cast<int>(c); };
  // Frames are x × 4 + 4.
  std::vector<Drag> drags = {
      {"place mark 1", 1, 10, 10, false, {{P(DN_MARK1_PLACED), 44}}},
      {"place mark 2", 2, 60, 61, false, {{P(DN_MARK2_PLACED), 248}}},
      {"move mark 2 by a pixel", 2, 61, 60, false, {{P(DN_MARK2_PICKED), 248}, {P(DN_MARK2_PLACED), 244}}},
      {"move mark 1", 1, 10, 30, false, {{P(DN_MARK1_PICKED), 44}, {P(DN_MARK1_PLACED), 124}}},
      {"release on mark 2 puts mark 1 back", 1, 30, 60, false,
       {{P(DN_MARK1_PICKED), 124}, {P(DN_MARK1_PLACED), 124}}},
      {"leaving puts mark 2 back", 2, 60, 70, true, {{P(DN_MARK2_PICKED), 244}, {P(DN_MARK2_PLACED), 244}}},
      {"leaving a new drag places nothing", 1, 90, 95, true, {}},
  };
  for (const Drag& d : drags) {
    std::size_t from = g_notes.size(), answered = from;
    // Answers after every message, so a mark that was picked up is already gone from g_marks when
    // the next move arrives.
    auto mouse = [&](ULONG msg, LONG x, LONG my) {
      Mouse(msg, x, my);
      Answer(answered);
      answered = g_notes.size();
    };
    mouse(d.button == 1 ? WM_BUTTON1DOWN : WM_BUTTON2DOWN, d.down, y);
    EXPECT_EQ(State().dragState, d.button) << d.what;
    mouse(WM_MOUSEMOVE, d.move, y);
    EXPECT_EQ(State().cursorPixel, d.move) << d.what;
    // Going below the waveform ends the drag at once; the release that follows must then add no
    // further notification.
    if (d.leave) {
      mouse(WM_MOUSEMOVE, d.move, State().waveformBottom - 3);
      EXPECT_EQ(State().dragState, 0) << d.what;
    }
    mouse(d.button == 1 ? WM_BUTTON1UP : WM_BUTTON2UP, d.move, y);
    EXPECT_EQ(State().dragState, 0) << d.what;
    std::vector<Note> got(g_notes.begin() + static_cast<long>(from), g_notes.end());
    ASSERT_EQ(got.size(), d.notes.size()) << d.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, d.notes[i].code) << d.what;
      EXPECT_EQ(got[i].frame, d.notes[i].frame) << d.what;
    }
  }
  EXPECT_EQ(g_marks[0], 124);
  EXPECT_EQ(g_marks[1], 244);
  // A drag off the marks of the pair selects from the press to the release, either way.
  for (auto [down, up] : {std::pair<LONG, LONG>{140, 90}, {90, 140}}) {
    std::size_t at = g_notes.size();
    Mouse(WM_BUTTON1DOWN, down, y);
    Mouse(WM_MOUSEMOVE, (down + up) / 2, y);
    Mouse(WM_MOUSEMOVE, up, y);
    Mouse(WM_BUTTON1UP, up, y);
    ASSERT_EQ(g_notes.size(), at + 2);
    EXPECT_EQ(g_notes[at].code, P(DN_RANGE_FROM));
    EXPECT_EQ(g_notes[at].frame, down * 4 + 4);
    EXPECT_EQ(g_notes[at + 1].code, P(DN_RANGE_TO));
    EXPECT_EQ(g_notes[at + 1].frame, up * 4 + 4);
  }
  // Shift+click moves the nearer mark there at once.
  g_marks = {124, 244};
  std::size_t at = g_notes.size();
  // Pixel 55 is frame 224, which is 20 frames from mark 2 at 244 and 100 from mark 1 at 124, so
  // mark 2 moves. No drag starts.
  WinSendMsg(view_, WM_BUTTON1DOWN, MPFROM2SHORT(55, y), MPFROM2SHORT(0, KC_SHIFT));
  EXPECT_EQ(State().dragState, 0);
  ASSERT_EQ(g_notes.size(), at + 1);
  EXPECT_EQ(g_notes[at].code, P(DN_MARK2_PLACED));
  EXPECT_EQ(g_notes[at].frame, 224);
  Answer(at);
  // The other button's release does not end a drag; a press below the waveform starts none.
  std::size_t from = g_notes.size();
  Mouse(WM_BUTTON1DOWN, 100, y);
  Mouse(WM_BUTTON2UP, 100, y);
  EXPECT_EQ(State().dragState, 1);
  Mouse(WM_BUTTON1UP, 100, y);
  Mouse(WM_BUTTON2DOWN, 100, State().waveformBottom - 1);
  EXPECT_EQ(State().dragState, 0);
  ASSERT_EQ(g_notes.size(), from + 1);
  EXPECT_EQ(g_notes.back().frame, 404);
}

TEST_F(Display, TheCursorLabelFollowsThePointerOverTheWaveform) {
  Show(Buffer(std::vector<std::int16_t>(80000), 1, 8000));
  WinSendMsg(view_, UM_DISPLAY_ZOOM, 100, 0);
  // Pixel 80 at zoom 100 is frame 8000, one second at 8000 Hz.
  Mouse(WM_MOUSEMOVE, 80, WaveY());
  EXPECT_EQ(State().cursorLabel, "0:01.0000");
  Mouse(WM_MOUSEMOVE, 300, 2);  // over the scroll bar: the label stays
  EXPECT_EQ(State().cursorLabel, "0:01.0000");
}

// Column x of the picture: the rows (from the top) drawn in the text colour.
std::vector<int> DarkRows(const QImage& img, int x, int top, int bottom) {
  // The limit of 80 also leaves out the cyan of the marks (grey 167) and the range shade (204), so
  // neither counts as waveform.
  std::vector<int> rows;
  for (int y = top; y < bottom; ++y)
    if (qGray(img.pixel(x, y)) < 80) rows.push_back(y);
  return rows;
}

TEST_F(Display, EachColumnSpansTheFramesUnderIt) {
  // A steady tone of 7 frames per period at zoom 50: every column holds whole periods, so
  // every column must reach both peaks (one value per column would look like noise).
  std::vector<std::int16_t> v(50 * kWidth);
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * M_PI * static_cast<double>(i) / 7)));
  Show(Buffer(v, 1, 8000));
  WinSendMsg(view_, UM_DISPLAY_ZOOM, 50, 0);
  QImage img = Grab();
  // waveformBottom is measured from the lower edge of the window, so the waveform fills the image
  // rows above this one.
  int top = 0, bottom = kHeight - State().waveformBottom;  // Qt rows of the waveform area
  std::vector<int> first = DarkRows(img, 5, top, bottom);
  ASSERT_FALSE(first.empty());
  for (int x = 5; x < kWidth - 5; x += 37) {
    std::vector<int> rows = DarkRows(img, x, top, bottom);
    ASSERT_FALSE(rows.empty()) << x;
    EXPECT_EQ(rows.front(), first.front()) << x;
    EXPECT_EQ(rows.back(), first.back()) << x;
    // A peak of 20000 takes about 61 percent of the full 16-bit scale, so the column has to cover
    // more than half the height.
    EXPECT_GT(rows.back() - rows.front(), (bottom - top) / 2) << x;
  }
}

TEST_F(Display, SilenceIsAFlatLineInTheMiddleAndMarksAreCyan) {
  Show(Buffer(std::vector<std::int16_t>(1000), 1, 8000));
  g_marks = {100, -1};
  // Writing g_marks does not repaint anything by itself; this message makes the control draw them.
  WinSendMsg(view_, UM_DISPLAY_DRAW_MARKS, 0, 0);
  QImage img = Grab();
  WaveformState s = State();
  LONG base = s.waveformBottom;  // 16 + font height
  // base - 16 is the font height. Half of what remains after it and another 16 pixels is the
  // distance from the base to the zero line.
  LONG half = (kHeight - (base - 16) - 16) / 2;
  int row = kHeight - 1 - (base + half);  // Qt row of PM y = base + half
  // Column 100 is left out because the mark covers the waveform there; 99 and 101 show that its
  // line is one pixel wide.
  for (int x : {0, 50, 99, 101, 200, 300}) {
    std::vector<int> rows = DarkRows(img, x, 0, kHeight - base);
    ASSERT_EQ(rows.size(), 1u) << x;
    EXPECT_EQ(rows[0], row) << x;
  }
  QColor mark = img.pixelColor(100, 2);
  EXPECT_EQ(mark, QColor(0, 255, 255));
  EXPECT_EQ(img.pixelColor(100, row), QColor(0, 255, 255)) << "the mark is drawn over the waveform";
  EXPECT_NE(img.pixelColor(101, 2), QColor(0, 255, 255));
}

TEST_F(Display, TwoMarksShadeTheirRangeAndADragMovesItsEnd) {
  Show(Buffer(std::vector<std::int16_t>(1000), 1, 8000));
  WinSendMsg(view_, UM_DISPLAY_BUTTON1, 0, 1);
  g_marks = {100, 200};
  WinSendMsg(view_, UM_DISPLAY_DRAW_MARKS, 0, 0);
  const QColor shade(204, 204, 204);
  // Row 5 lies far above the flat line of a silent sample, so the probe sees background, shade or
  // a mark.
  auto shaded = [&](const QImage& img, int x) { return img.pixelColor(x, 5) == shade; };
  QImage still = Grab();
  EXPECT_FALSE(shaded(still, 99));
  EXPECT_TRUE(shaded(still, 150));
  EXPECT_FALSE(shaded(still, 201));
  // Button 1 drags the first mark: the range runs from the pointer to the second mark.
  Mouse(WM_BUTTON1DOWN, 100, WaveY());
  Mouse(WM_MOUSEMOVE, 350, WaveY());
  // The pointer has passed the second mark, so the range now runs from 200 to 350: 150 is outside
  // it, 250 and 349 are inside. Nobody answers the pick here and g_marks still holds 100, so the
  // control itself has to leave that line out.
  QImage dragging = Grab();
  EXPECT_FALSE(shaded(dragging, 150));
  EXPECT_TRUE(shaded(dragging, 250));
  EXPECT_TRUE(shaded(dragging, 349));
  EXPECT_FALSE(shaded(dragging, 360));
  EXPECT_NE(dragging.pixelColor(100, 5), QColor(0, 255, 255));  // its own line follows the pointer
  EXPECT_EQ(dragging.pixelColor(350, 5), QColor(0, 255, 255));
  Mouse(WM_BUTTON1UP, 350, WaveY());
  // A drag off the marks shows the range it selects, from the press to the pointer.
  g_marks = {100, 200};
  WinSendMsg(view_, UM_DISPLAY_DRAW_MARKS, 0, 0);
  Mouse(WM_BUTTON1DOWN, 300, WaveY());
  Mouse(WM_MOUSEMOVE, 380, WaveY());
  // While a new range is being selected, the one between the stored marks, 100 to 200, is not
  // shaded.
  QImage selecting = Grab();
  EXPECT_FALSE(shaded(selecting, 150));
  EXPECT_FALSE(shaded(selecting, 299));
  EXPECT_TRUE(shaded(selecting, 340));
  EXPECT_EQ(selecting.pixelColor(300, 5), QColor(0, 255, 255));
  EXPECT_EQ(selecting.pixelColor(380, 5), QColor(0, 255, 255));
  Mouse(WM_BUTTON1UP, 380, WaveY());
}

TEST_F(Display, ALongSampleIsSummarisedOffTheWindowThread) {
  // 6 million stereo frames: the summary is built by the control's worker.
  std::vector<std::int16_t> v(2 * 6000000, 3);
  // The values are interleaved: this is channel 2 of frame 5000000, and the next line sets channel
  // 1 of frame 10. The minimum and maximum checked below thus come from different channels.
  v[2 * 5000000 + 1] = -32000;
  v[2 * 10] = 31000;
  sample::SampleBuffer b = Buffer(v, 2, 44100);
  v.clear();
  Show(b);
  // The worker fills in the summary, so the minimum and maximum may be read after this wait and
  // not before.
  ASSERT_TRUE(editor::win::WaitForSummary(view_, 20000));
  WaveformState s = State();
  EXPECT_TRUE(s.summaryReady);
  EXPECT_EQ(s.minimum, -32000);
  EXPECT_EQ(s.maximum, 31000);
  // The last column at the whole-sample zoom shows the channel-2 dip only on channel 2.
  WinSendMsg(view_, UM_DISPLAY_ZOOM, 6000000 / kWidth + 1, 0);
  WinSendMsg(view_, UM_DISPLAY_CHANNEL, 2, 0);
  QImage two = Grab();
  WinSendMsg(view_, UM_DISPLAY_CHANNEL, 1, 0);
  QImage one = Grab();
  // The zoom is 15001 frames a column, which puts frame 5000000 in column 333.
  int col = static_cast<int>(5000000 / (6000000 / kWidth + 1));
  int bottomRow = kHeight - State().waveformBottom;
  // Rows grow downwards, so the dip shows as a larger last row. Two columns further on, both
  // channels hold the same steady value and must look alike.
  EXPECT_GT(DarkRows(two, col, 0, bottomRow).back(), DarkRows(one, col, 0, bottomRow).back() + 20);
  EXPECT_EQ(DarkRows(two, col + 2, 0, bottomRow).back(), DarkRows(one, col + 2, 0, bottomRow).back());
  // Replacing the sample while the worker runs, then destroying the control, joins it.
  Show(b);
  Show(Buffer(std::vector<std::int16_t>(10), 1, 8000));
  // Leaves a fresh summary under way for TearDown to meet. The local b is gone by then, so the
  // control cannot depend on the caller's buffer object.
  Show(b);
}

}  // namespace
