#include "editor/win/display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "editor/dragselect.h"
#include "editor/summary.h"
#include "editor/zoom.h"
#include "ids.h"
#include "os/thread.h"
#include "sample/sample.h"
#include "shell/winbase/busypointer.h"

namespace editor::win {
namespace {

using namespace pm;
using namespace ids;

constexpr LONG kScrollHeight = 16;  // the scroll bar, and the bottom margin above it
// Paint flags: what changed since the last paint (the picture is always drawn whole).
constexpr int PF_WAVEFORM = 0x001, PF_ZOOM = 0x002, PF_TIME = 0x004, PF_CURSOR_LABEL = 0x008,
              PF_CURSOR = 0x010, PF_CURSOR_ERASE = 0x020, PF_MARKS = 0x040, PF_ERASE = 0x100;
// The waveform, zoom, time, cursor label, marks and erase bits: 0x0F + 0x40 + 0x100. The two
// cursor bits, 0x010 and 0x020, are left out.
constexpr int PF_ALL = 0x14F;
// Scroll's command for a first frame set already (keys, wheel).
constexpr USHORT kMoved = 0x100;
// A data block this small is summarised at once, on the window thread (about a millisecond).
constexpr std::int64_t kBuildInPlace = 1 << 21;
// The builder reports at most this often, so the picture fills in while it runs.
constexpr auto kReportEvery = std::chrono::milliseconds(40);

struct View {
  HWND hwnd = 0, owner = 0, scroll = 0;
  RECTL waveRect;
  LONG mouseX = 0;
  LONG descender = 0, fontHeight = 0;
  int drag = 0;
  int paintFlags = PF_ALL;
  bool hasSample = false;
  sample::SampleBuffer sample;   // a copy: holds the data block while it is shown
  std::shared_ptr<editor::Summary> summary;
  os::Worker builder;  // one thread for every summary this control builds
  long buildNo = 0;
  LONG width = 0, height = 0;
  std::int64_t first = 0;
  std::int32_t rate = 0, zoom = 1, channels = 1, count = 0, channelShown = 1;
  std::int32_t minimum = 0, maximum = 0;
  const std::int32_t* marks = nullptr;
  int slots = 0;
  LONG cursor = -1, dragStart = -1;
  std::int32_t dragFrame = -1;   // the mark picked up, to put it back exactly
  editor::DragSelect dragSel;    // what the press, moves and release mean
  bool button1 = false, button2 = false;
  std::int32_t value = 0;
  std::int64_t playFrame = -1;  // the play line, -1 = none
  // The columns of the last picture: what they show and for which view.
  struct Key {
    const void* data = nullptr;
    // done is part of the key so that the columns are computed again as the builder gets further.
    std::int64_t first = -1, done = -1;
    std::int32_t zoom = 0, channel = 0;
    LONG width = -1;
    bool operator==(const Key&) const = default;
  } key;
  // One entry per visible column; an empty one is a stretch not summarised yet and leaves a gap in
  // the picture.
  std::vector<editor::MinMax> columns;
};

// The controls that exist (window thread).
std::map<HWND, View*>& Views() {
  static std::map<HWND, View*> views;
  return views;
}

// Null before WM_CREATE has made the record and after WM_DESTROY has removed it.
View* ViewOf(HWND hwnd) {
  auto it = Views().find(hwnd);
  return it == Views().end() ? nullptr : it->second;
}

// Counts whole frames: 11 values in 2 channels are 5 frames.
std::int64_t Frames(const View& v) { return v.hasSample ? v.count / std::max(1, v.channels) : 0; }

// "x1/" and the whole zoom, at least eight characters as the label always was.
std::string ZoomLabel(std::int32_t zoom) {
  std::string z = "x1/" + std::to_string(zoom);
  if (z.size() < 8) z.resize(8, ' ');
  return z;
}

// Flags pile up until Paint clears them. The whole window is invalidated because Paint redraws
// everything whatever the flags say.
void Invalidate(View& v, int flags) {
  v.paintFlags |= flags;
  WinInvalidateRect(v.hwnd, nullptr, FALSE);
}

// The message is sent, not posted: the owner has handled it when this returns, and may have sent
// messages back that changed the View. The code goes in the upper half of mp1.
void Notify(View& v, Id code, std::int64_t frame) {
  WinSendMsg(v.owner, UM_DISPLAY_NOTIFY, MPFROM2SHORT(0, static_cast<int>(code)),
             MPFROMLONG(static_cast<LONG>(frame)));
}

// First frame within 0 .. frames − zoom × width.
void LimitFirst(View& v) {
  // With 10000 frames, zoom 10 and width 640 the last start is 3600. A sample shorter than the
  // view makes this negative, and the outer max then gives 0.
  std::int64_t last = Frames(v) - static_cast<std::int64_t>(v.zoom) * v.width;
  v.first = std::max<std::int64_t>(0, std::min(v.first, last));
}

// The bar counts in columns, not frames: 10000 frames at zoom 10 are 1000 columns, so a view 640
// wide scrolls from 0 to 360.
void SetScrollBar(View& v) {
  std::int64_t total = Frames(v) / v.zoom;
  WinSetScrollThumb(v.scroll, v.width, static_cast<LONG>(std::max<std::int64_t>(1, total)));
  WinSetScrollBar(v.scroll, static_cast<LONG>(v.first / v.zoom), 0,
                  static_cast<LONG>(std::max<std::int64_t>(0, total - v.width)));
}

void Layout(View& v) {
  RECTL r;
  WinQueryWindowRect(v.hwnd, &r);
  v.width = r.xRight;
  v.height = r.yTop;
  v.waveRect = {0, v.fontHeight + kScrollHeight, v.width, v.height + 1};
  if (v.scroll) WinSetWindowPos(v.scroll, 0, 0, 0, v.width, kScrollHeight, SWP_MOVE | SWP_SIZE);
}

// ---- The summary of the data shown ---------------------------------------------------------

// Returns at once: a build still ending holds its own summary, and its reports carry its
// number, which no longer matches.
void StopBuilder(View& v) { v.builder.Cancel(); }

// An empty summary has min above max; it becomes 0 and 0 here, so that pair never reaches the
// scale.
void TakeExtremes(View& v) {
  editor::MinMax m = v.summary ? v.summary->Overall() : editor::MinMax{};
  v.minimum = m.Empty() ? 0 : m.min;
  v.maximum = m.Empty() ? 0 : m.max;
}

void StartSummary(View& v) {
  // The block's own summary, shared with every other view of it.
  std::shared_ptr<editor::Summary> summary = editor::SummaryOf(v.sample.data, v.count, v.channels);
  if (summary == v.summary) return;  // the same block: its summary stays
  StopBuilder(v);
  ++v.buildNo;
  v.summary = std::move(summary);
  if (v.summary->Complete() || v.summary->Frames() * v.channels <= kBuildInPlace) {
    v.summary->Build();
    TakeExtremes(v);
    return;
  }
  TakeExtremes(v);
  HWND hwnd = v.hwnd;
  long no = v.buildNo;
  std::shared_ptr<editor::Summary> s = v.summary;
  v.builder.Post([hwnd, no, s] {
    auto last = std::chrono::steady_clock::now();
    bool done = s->Build([&](std::int64_t) {
      if (os::StopRequested()) return false;
      auto now = std::chrono::steady_clock::now();
      if (now - last >= kReportEvery) {
        last = now;
        WinPostMsg(hwnd, UM_DISPLAY_SUMMARY, static_cast<MPARAM>(no), 0);
      }
      return true;
    });
    if (done) WinPostMsg(hwnd, UM_DISPLAY_SUMMARY, static_cast<MPARAM>(no), 0);
  });
}

// ---- Messages ---------------------------------------------------------------------------

void SetSample(View& v, const sample::SampleBuffer* b) {
  if (!b) {
    StopBuilder(v);
    v.hasSample = false;
    v.sample = {};
    v.summary.reset();
    return;
  }
  v.sample = *b;
  v.hasSample = v.sample.HasData();
  v.channels = std::max<std::int32_t>(1, v.sample.format.channels);
  v.count = std::max<std::int32_t>(0, std::min<std::int32_t>(
      v.sample.count, static_cast<std::int32_t>(std::min<std::size_t>(
                          v.sample.data.size(), std::numeric_limits<std::int32_t>::max()))));
  v.rate = v.sample.format.rate;
  if (v.channelShown > v.channels) v.channelShown = 1;
  if (v.hasSample) {
    StartSummary(v);
  } else {
    StopBuilder(v);
    v.summary.reset();
    v.minimum = v.maximum = 0;
  }
  v.first = 0;
  v.drag = 0;
  v.dragSel = {};
  v.cursor = 0;
  SetScrollBar(v);
  Invalidate(v, PF_WAVEFORM | PF_MARKS | PF_ZOOM | PF_TIME | PF_CURSOR_LABEL);
}

void Scroll(View& v, USHORT cmd, int pos) {
  // Halved before multiplying, so a page is a whole number of columns: width 641 at zoom 10 moves
  // 3200 frames.
  std::int64_t half = static_cast<std::int64_t>(v.width / 2) * v.zoom;
  switch (cmd) {
    case SB_LINELEFT: v.first -= v.zoom; break;
    case SB_LINERIGHT: v.first += v.zoom; break;
    case SB_PAGELEFT: v.first -= half; break;
    case SB_PAGERIGHT: v.first += half; break;
    case SB_SLIDERTRACK:
    // The slider's position is in columns, as SetScrollBar set the range.
    case SB_SLIDERPOSITION: v.first = static_cast<std::int64_t>(pos) * v.zoom; break;
    case kMoved: break;
    default: return;
  }
  // The cases above may overshoot either end; this brings the view back before the bar and the
  // picture use it.
  LimitFirst(v);
  WinSetScrollBar(v.scroll, static_cast<LONG>(v.first / v.zoom), 0,
                  static_cast<LONG>(std::max<std::int64_t>(0, Frames(v) / v.zoom - v.width)));
  Invalidate(v, PF_WAVEFORM | PF_MARKS | PF_ZOOM | PF_TIME | PF_CURSOR_LABEL);
  Notify(v, DN_SCROLLED, 0);
}

// Moves the view by eighths of its width (the wheel, the arrow keys), as the scroll bar would.
void Step(View& v, int eighths) {
  // A width of 640 steps 80 pixels, which is 800 frames at zoom 10. A view under 8 pixels wide
  // still moves by one.
  std::int64_t px = std::max<LONG>(1, v.width / 8);
  v.first += eighths * px * v.zoom;
  Scroll(v, kMoved, 0);
}

// Left and Right step, Page Up and Page Down move half a view, Home and End go to the ends.
bool Key(View& v, USHORT flags, USHORT vk) {
  // False lets the window procedure pass the key on, so releases and Alt or Ctrl combinations keep
  // their default handling.
  if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY) || (flags & (KC_ALT | KC_CTRL))) return false;
  switch (vk) {
    case VK_LEFT: Step(v, -1); return true;
    case VK_RIGHT: Step(v, 1); return true;
    case VK_PAGEUP: Scroll(v, SB_PAGELEFT, 0); return true;
    case VK_PAGEDOWN: Scroll(v, SB_PAGERIGHT, 0); return true;
    case VK_HOME: v.first = 0; Scroll(v, kMoved, 0); return true;
    // Deliberately too far: Scroll limits it to the last full view, frame 3600 for 10000 frames at
    // zoom 10 and width 640.
    case VK_END: v.first = Frames(v); Scroll(v, kMoved, 0); return true;
    default: return false;
  }
}

bool InWaveform(const View& v, LONG x, LONG y) {
  return x >= 0 && x < v.width && y >= v.waveRect.yBottom && y < v.waveRect.yTop;
}

// The first frame of column x: column 5 at zoom 10, with the view starting at 3600, is frame 3650.
std::int64_t FrameAt(const View& v, LONG x) { return static_cast<std::int64_t>(x) * v.zoom + v.first; }

// The mark drawn in column x (its frame), −1 when none.
std::int32_t MarkAt(const View& v, LONG x) {
  for (int i = 0; v.marks && i < v.slots; ++i) {
    std::int32_t m = v.marks[i];
    // Marks left of the view must go before the division, which rounds toward zero: (3595 − 3600)
    // / 10 is 0 and would place the mark in column 0.
    if (m < 0 || m < v.first) continue;
    if ((m - v.first) / v.zoom == x) return m;
  }
  return -1;
}

// Wipes the whole drag, so callers copy the button, the cursor and the picked frame beforehand if
// they still need them.
void EndDrag(View& v) {
  v.drag = 0;
  v.cursor = -1;
  v.dragStart = -1;
  v.dragFrame = -1;
  Invalidate(v, PF_CURSOR_ERASE);
}

bool Pair(const View& v) { return v.marks && v.slots == 2; }

// What the mouse did, told to the owner.
void Tell(View& v, const editor::DragStep& s) {
  switch (s.kind) {
    case editor::DragStep::kPicked:
      Notify(v, s.mark == 1 ? DN_MARK1_PICKED : DN_MARK2_PICKED, s.frame);
      break;
    case editor::DragStep::kPlaced:
      Notify(v, s.mark == 1 ? DN_MARK1_PLACED : DN_MARK2_PLACED, s.frame);
      break;
    case editor::DragStep::kRange:
      Notify(v, DN_RANGE_FROM, s.frame);
      Notify(v, DN_RANGE_TO, s.to);
      break;
    case editor::DragStep::kNone:
      break;
  }
}

void ButtonDown(View& v, int button, LONG x, LONG y, bool shift) {
  if (v.drag || !InWaveform(v, x, y)) return;
  std::int32_t m = MarkAt(v, x);
  const bool pair = Pair(v);
  editor::DragStep s = v.dragSel.Press(button, x, FrameAt(v, x), m, shift, pair, pair ? v.marks[0] : 0,
                                       pair ? v.marks[1] : 0);
  if (s.kind == editor::DragStep::kPlaced) {  // Shift+click: the nearer mark moves here
    Tell(v, s);
    return;
  }
  Tell(v, s);
  v.dragStart = s.kind == editor::DragStep::kPicked ? x : -1;
  v.dragFrame = s.kind == editor::DragStep::kPicked ? m : -1;
  v.cursor = x;
  v.drag = button;
  Invalidate(v, PF_CURSOR);
}

void ButtonUp(View& v, int button) {
  if (v.drag != button || !v.hasSample) return;
  editor::DragStep s = v.dragSel.Release(button, FrameAt(v, v.cursor), MarkAt(v, v.cursor) >= 0);
  EndDrag(v);
  Tell(v, s);
}

void MouseMove(View& v, LONG x, LONG y) {
  shell::ShowCurrentPointer();
  if (!InWaveform(v, x, y)) {
    if (v.drag) {
      editor::DragStep s = v.dragSel.Leave();
      EndDrag(v);
      Tell(v, s);
    }
    return;
  }
  v.mouseX = x;
  int flags = PF_CURSOR_LABEL;
  if (v.drag) {
    v.cursor = x;
    v.dragSel.Move(x);
    flags |= PF_CURSOR | PF_WAVEFORM;
  }
  Invalidate(v, flags);
}

// Ctrl+wheel: a notch in halves the frames per pixel (out doubles them) around the pointer.
void WheelZoom(View& v, int steps) {
  if (!v.hasSample || v.width <= 0) return;
  std::int32_t z = editor::StepZoom(v.zoom, steps, editor::WholeZoom(Frames(v), v.width));
  if (z == v.zoom) return;
  editor::ViewPos p = editor::ZoomAround(v.first, v.zoom, z, v.mouseX, Frames(v), v.width);
  v.zoom = p.zoom;
  v.first = p.first;
  SetScrollBar(v);
  Invalidate(v, PF_WAVEFORM | PF_MARKS | PF_ZOOM | PF_TIME | PF_CURSOR_LABEL);
  Notify(v, DN_ZOOMED, v.zoom);
  Notify(v, DN_SCROLLED, 0);
}

// ---- Painting -----------------------------------------------------------------------------

// The play line's column, -1 when there is none or it is out of view.
LONG PlayPixel(const View& v) {
  if (!v.hasSample || v.playFrame < v.first || v.playFrame >= Frames(v)) return -1;
  std::int64_t px = (v.playFrame - v.first) / v.zoom;
  return px < v.width ? static_cast<LONG>(px) : -1;
}

// Repaints only when the line moves to another column (the player reports many times a
// second).
void SetPlayLine(View& v, std::int64_t frame) {
  LONG before = PlayPixel(v);
  v.playFrame = frame < 0 ? -1 : frame;
  if (PlayPixel(v) != before) Invalidate(v, PF_ALL);
}

void ComputeColumns(View& v, std::int64_t visible) {
  const editor::Summary* s = v.summary.get();
  // FramesDone is read once, and the loop below tests this same value, so the key describes the
  // columns exactly even if the builder moves on meanwhile.
  View::Key k{s ? s->Data() : nullptr, v.first, s ? s->FramesDone() : 0, v.zoom, v.channelShown,
              v.width};
  if (k == v.key && static_cast<std::int64_t>(v.columns.size()) == visible) return;
  v.key = k;
  v.columns.assign(static_cast<std::size_t>(visible), editor::MinMax{});
  if (!s) return;
  std::int32_t ch = v.channelShown - 1;
  for (std::int64_t x = 0; x < visible; ++x) {
    std::int64_t a = FrameAt(v, static_cast<LONG>(x)), b = a + v.zoom;
    // A long run not summarised yet stays blank until the builder gets there.
    if (v.zoom >= editor::Summary::kFine && b > k.done) break;
    // Below zoom 256 Range may have to read the data itself, which is at most 255 frames a column,
    // so these columns are filled without waiting for the builder.
    v.columns[static_cast<std::size_t>(x)] = s->Range(ch, a, b);
  }
}

// Where the picture's parts go and what the labels say, for Paint and for the state the
// tests read.
struct Picture {
  LONG base = 0, half = 0;  // the waveform area's bottom and half its height
  struct Label {
    POINTL at{};
    std::string text;  // empty: not drawn
  };
  // The time of the first visible frame, of the frame under the mouse, and the zoom.
  Label time, cursor, zoom;
};

Picture PictureOf(const View& v) {
  Picture p;
  p.base = kScrollHeight + v.fontHeight;
  p.half = (v.height - v.fontHeight - kScrollHeight) / 2;
  const LONG y = v.descender + kScrollHeight;
  p.zoom = {{2 * v.width / 3, y}, ZoomLabel(v.zoom)};
  if (v.hasSample) {
    p.time = {{0, y}, TimeText(v.first, v.rate).substr(0, 12)};
    p.cursor = {{v.width / 3, y}, TimeText(FrameAt(v, v.mouseX), v.rate).substr(0, 12)};
  }
  return p;
}

void ColumnLine(HPS hps, LONG x, LONG y0, LONG y1, LONG color) {
  GpiSetColor(hps, color);
  POINTL a{x, y0}, b{x, y1};
  GpiMove(hps, &a);
  GpiLine(hps, &b);
}

void Paint(View& v) {
  RECTL upd;
  HPS hps = WinBeginPaint(v.hwnd, 0, &upd);
  if (!hps) return;
  RECTL all{0, 0, v.width, v.height};
  WinFillRect(hps, &all, CLR_BACKGROUND);
  const Picture picture = PictureOf(v);
  const LONG base = picture.base, half = picture.half;
  // The base line under the waveform.
  GpiSetColor(hps, CLR_DEFAULT);
  POINTL l0{0, v.fontHeight + 15}, l1{v.width - 1, v.fontHeight + 15};
  GpiMove(hps, &l0);
  GpiLine(hps, &l1);

  std::int64_t frames = Frames(v);
  // A pair of marks is a range (the editor's selection): its columns are shaded. While a
  // button drags, its mark (button 1 the first, button 2 the second) is where the cursor is.
  bool pair = v.marks && v.slots == 2 && v.hasSample;
  int dragged = pair && v.drag && v.cursor >= 0 ? v.drag - 1 : -1;
  // A drag that selects shows its range from the press to the pointer instead.
  const bool selecting = pair && v.drag && v.cursor >= 0 && v.dragSel.Selecting();
  if (selecting) dragged = -1;
  if (pair && (selecting || std::min(v.marks[0], v.marks[1]) >= 0)) {
    std::int64_t m[2] = {v.marks[0], v.marks[1]};
    if (dragged >= 0) m[dragged] = FrameAt(v, v.cursor);
    if (selecting) {
      m[0] = v.dragSel.PressFrame();
      m[1] = FrameAt(v, v.cursor);
    }
    std::int64_t a = std::min(m[0], m[1]), b = std::max(m[0], m[1]);
    std::int64_t x0 = std::max<std::int64_t>(0, (a - v.first) / v.zoom);
    std::int64_t x1 = std::min<std::int64_t>(v.width, (b - v.first) / v.zoom);
    if (b > v.first && x1 > x0) {
      RECTL shade{static_cast<LONG>(x0), base, static_cast<LONG>(x1), v.height};
      WinFillRect(hps, &shade, CLR_PALEGRAY);
    }
  }
  if (v.hasSample && frames > 0) {
    TakeExtremes(v);
    std::int32_t scale = std::max(std::abs(v.minimum), std::abs(v.maximum));
    if (scale == 0) scale = 10;
    std::int64_t visible = std::min<std::int64_t>((frames - v.first) / v.zoom, v.width);
    visible = std::max<std::int64_t>(0, visible);
    ComputeColumns(v, visible);
    auto yOf = [&](std::int32_t val) {
      return static_cast<LONG>(base + half + static_cast<std::int64_t>(val) * half / scale);
    };
    GpiSetColor(hps, CLR_DEFAULT);
    bool have = false;
    LONG prevLo = 0, prevHi = 0;
    for (std::int64_t x = 0; x < visible; ++x) {
      const editor::MinMax& c = v.columns[static_cast<std::size_t>(x)];
      if (c.Empty()) {
        have = false;
        continue;
      }
      LONG lo = yOf(c.min), hi = yOf(c.max);
      POINTL a{static_cast<LONG>(x), lo}, b{static_cast<LONG>(x), hi};
      if (have && v.zoom == 1) {
        // One value per column: the line from the previous one.
        a = {static_cast<LONG>(x - 1), prevLo};
      } else if (have) {
        // A span joins the previous column's span, so steep edges stay unbroken.
        if (lo > prevHi) a.y = prevHi;
        if (hi < prevLo) b.y = prevLo;
      }
      if (v.zoom == 1) {
        GpiMove(hps, &a);
        GpiLine(hps, &b);
      } else {
        // A span is a column one pixel wide: filled, which is much quicker than a line.
        RECTL span{a.x, std::min(a.y, b.y), a.x + 1, std::max(a.y, b.y) + 1};
        WinFillRect(hps, &span, CLR_NEUTRAL);
      }
      prevLo = lo;
      prevHi = hi;
      have = true;
    }
  }

  // Marks, and the cursor line while dragging, over the waveform, so a selection shows on
  // loud material.
  for (int i = 0; v.marks && i < v.slots; ++i) {
    std::int32_t m = v.marks[i];
    if (m == -1 || m < v.first || i == dragged || selecting) continue;
    std::int64_t px = (m - v.first) / v.zoom;
    if (px < v.width) ColumnLine(hps, static_cast<LONG>(px), base, v.height - 1, CLR_CYAN);
  }
  if (selecting && v.dragSel.PressFrame() >= v.first) {
    std::int64_t px = (v.dragSel.PressFrame() - v.first) / v.zoom;
    if (px < v.width) ColumnLine(hps, static_cast<LONG>(px), base, v.height - 1, CLR_CYAN);
  }
  if (v.drag && v.cursor >= 0 && (selecting || MarkAt(v, v.cursor) < 0))
    ColumnLine(hps, v.cursor, base, v.height - 1, CLR_CYAN);
  if (LONG px = PlayPixel(v); px >= 0) ColumnLine(hps, px, base, v.height - 1, CLR_RED);

  GpiSetColor(hps, CLR_DEFAULT);
  for (const Picture::Label* l : {&picture.zoom, &picture.time, &picture.cursor})
    if (!l->text.empty()) GpiCharStringAt(hps, &l->at, l->text);
  v.paintFlags = 0;
  WinEndPaint(hps);
}

void Create(HWND hwnd) {
  auto* v = new View;
  v->hwnd = hwnd;
  // Registered before the scroll bar is created, so that messages arriving during that call
  // already find the record.
  Views()[hwnd] = v;
  HPS ps = WinGetPS(hwnd);
  FONTMETRICS fm;
  GpiQueryFontMetrics(ps, &fm);
  WinReleasePS(ps);
  // The font height has to be known before Layout, and Layout's width before the scroll bar is
  // made.
  v->fontHeight = fm.lMaxBaselineExt;
  v->descender = fm.lMaxDescender;
  v->owner = WinQueryWindow(hwnd, QW_OWNER);
  // Without an owner window, the parent gets the notices.
  if (!v->owner) v->owner = WinQueryWindow(hwnd, QW_PARENT);
  Layout(*v);
  v->scroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_HORZ | WS_VISIBLE, 0, 0, v->width,
                              kScrollHeight, hwnd, HWND_TOP, ID_DISPLAY_SCROLL);
  SetScrollBar(*v);
}

}  // namespace

// Frame 3307500 at rate 44100 is 75 seconds, written "1:15.0000"; the seconds are padded to two
// digits before the point.
std::string TimeText(std::int64_t frame, std::int32_t rate) {
  if (rate == 0) return "";
  double seconds = static_cast<double>(frame) / rate;
  long minutes = static_cast<long>(seconds / 60);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld:%07.4f", minutes, seconds - minutes * 60.0);
  return buf;
}

std::int64_t ParseTime(const std::string& text, std::int32_t rate) {
  double seconds = 0, minutes = 0;
  // "1:15" at rate 44100 gives 3307500. In "2:01:15" the minutes are the 01 between the last two
  // colons, and the 2 is not used.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    seconds = std::atof(text.c_str());
  } else {
    seconds = std::atof(text.c_str() + colon + 1);
    std::string before = text.substr(0, colon);
    std::size_t c2 = before.rfind(':');
    minutes = static_cast<double>(std::atol(before.c_str() + (c2 == std::string::npos ? 0 : c2 + 1)));
  }
  // Limited as a double, since converting one out of range to an integer is undefined. The negated
  // test below also catches NaN, which compares false with everything.
  double f = std::trunc(static_cast<double>(rate) * (minutes * 60 + seconds));
  // Whatever is typed stays a frame number of the selection's width.
  if (!(f >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (f > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(f);
}

MRESULT EXPENTRY WaveformControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    Create(hwnd);
    return 0;
  }
  View* pv = ViewOf(hwnd);
  if (!pv) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  View& v = *pv;
  switch (msg) {
    case WM_DESTROY:
      StopBuilder(v);
      if (v.scroll) WinDestroyWindow(v.scroll);
      Views().erase(hwnd);
      delete pv;
      return 0;
    case WM_SIZE:
      Layout(v);
      LimitFirst(v);
      SetScrollBar(v);
      Invalidate(v, PF_ALL);
      return 0;
    case WM_PAINT:
      Paint(v);
      return 0;
    case WM_HSCROLL:
      if (static_cast<Id>(SHORT1FROMMP(mp1)) == ID_DISPLAY_SCROLL)
        Scroll(v, static_cast<USHORT>(SHORT2FROMMP(mp2)), static_cast<USHORT>(SHORT1FROMMP(mp2)));
      return 0;
    case WM_VSCROLL:
      // The wheel: an eighth of the view a notch, as the keys below; with Ctrl it zooms
      // around the pointer.
      if (SHORT1FROMMP(mp1) == 0) {
        USHORT cmd = static_cast<USHORT>(SHORT2FROMMP(mp2));
        bool ctrl = (static_cast<USHORT>(SHORT2FROMMP(mp1)) & KC_CTRL) != 0;
        if (cmd == SB_LINEUP || cmd == SB_LINEDOWN) {
          if (ctrl) WheelZoom(v, cmd == SB_LINEUP ? 1 : -1);
          else Step(v, cmd == SB_LINEUP ? -1 : 1);
        }
      }
      return 0;
    case WM_CHAR:
      if (Key(v, static_cast<USHORT>(SHORT1FROMMP(mp1)), static_cast<USHORT>(SHORT2FROMMP(mp2))))
        return 1;
      break;
    case WM_MOUSEMOVE:
      MouseMove(v, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return 1;
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN: {
      int button = msg == WM_BUTTON1DOWN ? 1 : 2;
      bool enabled = button == 1 ? v.button1 : v.button2;
      if (!enabled && button == 2) break;  // the window's menu, as elsewhere in the dialog
      if (enabled)
        ButtonDown(v, button, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1),
                   (static_cast<USHORT>(SHORT2FROMMP(mp2)) & KC_SHIFT) != 0);
      WinSetFocus(HWND_DESKTOP, hwnd);
      return 1;
    }
    case WM_BUTTON1UP:
    case WM_BUTTON2UP: {
      int button = msg == WM_BUTTON1UP ? 1 : 2;
      if (button == 1 ? v.button1 : v.button2) ButtonUp(v, button);
      return 1;
    }
    case UM_DISPLAY_SUMMARY:
      if (static_cast<long>(mp1) == v.buildNo) Invalidate(v, PF_WAVEFORM | PF_MARKS);
      return 0;
    case UM_DISPLAY_SAMPLE:
      SetSample(v, static_cast<const sample::SampleBuffer*>(PVOIDFROMMP(mp1)));
      return 0;
    case UM_DISPLAY_MARKS:
      v.slots = std::max(0, static_cast<int>(LONGFROMMP(mp1)));
      v.marks = static_cast<const std::int32_t*>(PVOIDFROMMP(mp2));
      if (!v.marks) v.slots = 0;
      v.cursor = -1;
      v.dragStart = -1;
      v.dragFrame = -1;
      v.drag = 0;
      v.dragSel = {};
      Invalidate(v, PF_WAVEFORM | PF_MARKS | PF_ERASE);
      return 0;
    case UM_DISPLAY_DRAW_MARKS:
      Invalidate(v, PF_MARKS);
      return 0;
    case UM_DISPLAY_REDRAW:
      Invalidate(v, PF_WAVEFORM | PF_MARKS);
      return 0;
    case UM_DISPLAY_ZOOM:
      v.zoom = std::max<std::int32_t>(1, LONGFROMMP(mp1));
      LimitFirst(v);
      Invalidate(v, PF_WAVEFORM | PF_MARKS | PF_ZOOM | PF_TIME | PF_CURSOR_LABEL);
      SetScrollBar(v);
      return 0;
    case UM_DISPLAY_WIDTH:
      return MRFROMLONG(v.width);
    case UM_DISPLAY_CENTER:
      v.first = static_cast<std::int64_t>(LONGFROMMP(mp1)) -
                static_cast<std::int64_t>(v.zoom) * v.width / 2;
      LimitFirst(v);
      WinSetScrollBar(v.scroll, static_cast<LONG>(v.first / v.zoom), 0,
                      static_cast<LONG>(std::max<std::int64_t>(0, Frames(v) / v.zoom - v.width)));
      Invalidate(v, PF_WAVEFORM | PF_MARKS | PF_TIME | PF_CURSOR_LABEL);
      return 0;
    case UM_DISPLAY_BUTTON1:
      v.button1 = LONGFROMMP(mp2) != 0;
      return 0;
    case UM_DISPLAY_BUTTON2:
      v.button2 = LONGFROMMP(mp2) != 0;
      return 0;
    case UM_DISPLAY_VALUE:
      v.value = LONGFROMMP(mp2);
      return 0;
    case UM_DISPLAY_CHANNEL: {
      std::int32_t c = LONGFROMMP(mp1);
      v.channelShown = c < 1 || c > v.channels ? 1 : c;
      Invalidate(v, PF_WAVEFORM | PF_MARKS);
      return 0;
    }
    case UM_DISPLAY_PLAY_LINE:
      SetPlayLine(v, static_cast<std::int64_t>(mp2));
      return 0;
    case UM_DISPLAY_EMPTY:
      SetSample(v, nullptr);
      v.first = 0;
      v.drag = 0;
      SetScrollBar(v);
      Invalidate(v, PF_ALL);
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

BOOL RegisterWaveformClass(const char* className) {
  return WinRegisterClass(className, WaveformControlProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
}

bool QueryWaveformState(HWND hwnd, WaveformState* s) {
  const View* pv = ViewOf(hwnd);
  if (!s || !pv) return false;
  const View& v = *pv;
  s->hasSample = v.hasSample;
  s->firstFrame = v.first;
  s->zoom = v.zoom;
  s->channels = v.channels;
  s->channelShown = v.channelShown;
  s->frames = Frames(v);
  s->rate = v.rate;
  editor::MinMax m = v.summary ? v.summary->Overall() : editor::MinMax{};
  s->minimum = m.Empty() ? 0 : m.min;
  s->maximum = m.Empty() ? 0 : m.max;
  s->width = v.width;
  s->height = v.height;
  s->dragState = v.drag;
  s->cursorPixel = v.cursor;
  s->dragStartPixel = v.dragStart;
  s->button1 = v.button1;
  s->button2 = v.button2;
  s->value = v.value;
  s->paintFlags = v.paintFlags;
  s->summaryReady = v.summary && v.summary->Complete();
  s->markSlots = v.slots;
  const Picture p = PictureOf(v);
  s->zoomLabel = p.zoom.text;
  s->timeLabel = p.time.text;
  s->cursorLabel = p.cursor.text;
  s->waveformBottom = v.waveRect.yBottom;
  s->playFrame = v.playFrame;
  s->playPixel = PlayPixel(v);
  return true;
}

bool WaitForSummary(HWND hwnd, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Looked up again on each round, because the messages run below may destroy the window or
    // change its sample.
    const View* v = ViewOf(hwnd);
    if (!v || !v->summary) return false;
    if (v->summary->Complete()) {
      WinProcessPending(0);
      return true;
    }
    // Tested after completeness, so a wait of 0 ms still returns true for a finished summary.
    if (std::chrono::steady_clock::now() >= end) return false;
    WinProcessPending(5);
  }
}

}  // namespace editor::win
