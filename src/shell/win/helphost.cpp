/*
 * Shows help panels in a window of their own, with text wrapped to the window's width, a scroll
 * bar, Back and Contents buttons and clickable links. HelpHost::Show picks a panel, ViewerPanel
 * builds its page, LayOut breaks the page into rows measured down from the top of the content, and
 * Paint and the mouse code turn those into window coordinates, which count up from the bottom. The
 * page on view lives in g_view, shared by the window procedure and HelpHost. Create must have
 * loaded a file before Show does anything; the window is made when a panel is first shown, and
 * again after it was closed.
 */
#include "shell/win/helphost.h"

#include <algorithm>

#include "ids.h"
#include "shell/winbase/busypointer.h"

namespace shell {

using namespace pm;
using namespace ids;

namespace {

constexpr const char* kViewerClass = "VarnekHelpView";
constexpr const char* kViewerTitle = "Varnek Help Window";
constexpr LONG kToolbar = 40, kMargin = 22, kScrollWidth = 14;

constexpr LONG kText = RGBCOLOR(0x22, 0x26, 0x2E);
constexpr LONG kLink = RGBCOLOR(0x1F, 0x5F, 0xC8);
constexpr LONG kPage = RGBCOLOR(0xFF, 0xFF, 0xFF);
constexpr LONG kBar = RGBCOLOR(0xF1, 0xF3, 0xF6);
constexpr LONG kRule = RGBCOLOR(0xD9, 0xDD, 0xE3);
constexpr LONG kAccent = RGBCOLOR(0x2F, 0x6F, 0xD6);

// One laid-out row. Paint picks font and colour by kind, and target matters only for links: when a
// link wraps, each of its rows carries the same target, so a click on any of them works.
struct Line {
  std::string text;
  LONG x = 0, top = 0;  // from the top of the content
  LONG width = 0, height = 0, ascent = 0;
  int kind = 0;         // 0 text, 1 title, 2 link, 3 bullet mark
  int target = 0;
};

struct Layout {
  std::vector<Line> lines;
  LONG height = 0;
  LONG width = 0;
};

// What the viewer shows now. scroll counts the content pixels hidden above the view; code may set
// it out of range for a moment, because UpdateScrollBar clamps it before the next paint.
struct ViewState {
  HelpPanel panel;
  Layout layout;
  LONG scroll = 0;
};

ViewState g_view;

constexpr LONG kTitlePt = 15, kBodyPt = 10;

// Leaves the font selected in hps, and Wrap measures with whatever is selected, so this must come
// before the Wrap calls that use its results. A font reporting no ascender gets four fifths of the
// row height.
void Metrics(HPS hps, LONG pt, bool bold, LONG& lineH, LONG& ascent) {
  GpiSetFont(hps, pt, bold);
  FONTMETRICS fm;
  GpiQueryFontMetrics(hps, &fm);
  lineH = std::max<LONG>(fm.lMaxBaselineExt, pt) + 2;
  ascent = fm.lMaxAscender > 0 ? fm.lMaxAscender : lineH * 4 / 5;
}

// Breaks text into lines no wider than width, word by word (a long word gets a line).
void Wrap(HPS hps, const std::string& text, LONG x, LONG width, LONG& top, LONG lineH,
          LONG ascent, int kind, int target, std::vector<Line>& out) {
  std::string line;
  // Emits the pending row and moves the caller's top down by one row. With nothing pending it does
  // nothing, so empty text adds no row and no height.
  auto flush = [&] {
    if (line.empty()) return;
    Line l;
    l.text = line;
    l.x = x;
    l.top = top;
    l.width = GpiQueryTextWidth(hps, line);
    l.height = lineH;
    l.ascent = ascent;
    l.kind = kind;
    l.target = target;
    out.push_back(l);
    top += lineH;
    line.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    std::string word = text.substr(i, j - i);
    i = j + 1;
    // Two spaces in a row give an empty word, which is dropped, so runs of spaces shrink to one.
    if (word.empty()) continue;
    std::string candidate = line.empty() ? word : line + " " + word;
    // The test for a non-empty line lets a word wider than the column stand alone; without it an
    // empty row would be flushed ahead of such a word.
    if (!line.empty() && GpiQueryTextWidth(hps, candidate) > width) {
      flush();
      line = word;
    } else {
      line = candidate;
    }
  }
  flush();
}

Layout LayOut(HPS hps, const HelpPanel& p, LONG width) {
  Layout lay;
  lay.width = width;
  // A 500-pixel client leaves 500 - 44 - 14 = 442 for text. The floor of 80 keeps the column
  // usable in a very narrow window, where rows then run past the edge.
  LONG textW = std::max<LONG>(80, width - 2 * kMargin - kScrollWidth);
  LONG top = 18, lh = 0, asc = 0;
  Metrics(hps, kTitlePt, 1, lh, asc);
  Wrap(hps, p.title, kMargin, textW, top, lh, asc, 1, 0, lay.lines);
  top += 16;
  Metrics(hps, kBodyPt, 0, lh, asc);
  LONG gap = lh / 2 + 2;
  LONG bulletW = GpiQueryTextWidth(hps, "\xE2\x80\xA2") + 8;
  HelpBlock::Kind last = HelpBlock::Paragraph;
  for (const auto& b : p.blocks) {
    // Paragraphs add their own gap below, so only the end of a list or a group of links needs one
    // here.
    if (b.kind != last && last != HelpBlock::Paragraph) top += gap;  // a list or links end
    switch (b.kind) {
      case HelpBlock::Paragraph:
        Wrap(hps, b.text, kMargin, textW, top, lh, asc, 0, 0, lay.lines);
        top += gap;
        break;
      case HelpBlock::Item: {
        Line mark;
        mark.text = "\xE2\x80\xA2";
        mark.x = kMargin + 6;
        mark.top = top;
        mark.height = lh;
        mark.ascent = asc;
        mark.kind = 3;
        // The mark shares its top with the first row of the item: Wrap, not the mark, moves top
        // on.
        lay.lines.push_back(mark);
        // Wrapped rows of an item start at the same x as its first row, to the right of the mark,
        // and the column narrows by the same amount.
        Wrap(hps, b.text, kMargin + 6 + bulletW, textW - 6 - bulletW, top, lh, asc, 0, 0, lay.lines);
        top += 3;
        break;
      }
      case HelpBlock::Link:
        Wrap(hps, "\xE2\x86\x92 " + b.text, kMargin, textW, top, lh, asc, 2, b.target, lay.lines);
        top += 4;
        break;
    }
    last = b.kind;
  }
  lay.height = top + 16;
  return lay;
}

LONG ViewHeight(HWND client) {
  RECTL r;
  WinQueryWindowRect(client, &r);
  return std::max<LONG>(0, r.yTop - kToolbar);
}

void UpdateScrollBar(HWND client) {
  HWND sb = WinWindowFromID(client, ID_HELP_SCROLL);
  LONG view = ViewHeight(client);
  // Content 700 high in a view of 500 gives a range of 0 to 200. Content that fits gives 0, which
  // also pulls scroll back to the top after the window has grown.
  LONG maxScroll = std::max<LONG>(0, g_view.layout.height - view);
  g_view.scroll = std::clamp<LONG>(g_view.scroll, 0, maxScroll);
  WinSetScrollBar(sb, g_view.scroll, 0, maxScroll);
  WinSetScrollThumb(sb, view, std::max<LONG>(g_view.layout.height, 1));
}

// Rows depend on the width, so this must run after each change of panel or of window size. The
// scroll bar comes after the layout because its range is taken from the new height.
void Relayout(HWND client) {
  RECTL r;
  WinQueryWindowRect(client, &r);
  HPS hps = WinGetPS(client);
  g_view.layout = LayOut(hps, g_view.panel, r.xRight);
  WinReleasePS(hps);
  UpdateScrollBar(client);
  WinInvalidateRect(client, nullptr, 0);
}

void PlaceChildren(HWND client) {
  RECTL r;
  WinQueryWindowRect(client, &r);
  LONG h = r.yTop, w = r.xRight;
  // The toolbar is the top 40 pixels of the client; buttons 40 - 14 = 26 high leave 7 free above
  // and below.
  WinSetWindowPos(WinWindowFromID(client, ID_HELP_BACK), 0, 10, h - kToolbar + 7, 80, kToolbar - 14,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(WinWindowFromID(client, ID_HELP_CONTENTS), 0, 96, h - kToolbar + 7, 96, kToolbar - 14,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(WinWindowFromID(client, ID_HELP_SCROLL), 0, w - kScrollWidth, 0, kScrollWidth,
                  std::max<LONG>(0, h - kToolbar), SWP_MOVE | SWP_SIZE | SWP_SHOW);
}

void Paint(HWND client) {
  RECTL upd;
  HPS hps = WinBeginPaint(client, 0, &upd);
  RECTL r;
  WinQueryWindowRect(client, &r);
  LONG h = r.yTop, view = h - kToolbar;
  RECTL page{0, 0, r.xRight, view};
  WinFillRect(hps, &page, kPage);
  RECTL bar{0, view, r.xRight, h};
  WinFillRect(hps, &bar, kBar);
  RECTL rule{0, view, r.xRight, view + 1};
  WinFillRect(hps, &rule, kRule);
  // Text is clipped to the page so that a row half scrolled out at the top does not run into the
  // toolbar.
  GpiSetClipRect(hps, &page);
  for (const auto& l : g_view.layout.lines) {
    // Turns a distance from the content's top into a height above the window's bottom: with a view
    // of 500 and scroll 100, a row at 120 has its upper edge at 480.
    LONG yTop = view - (l.top - g_view.scroll);
    // Skips rows wholly below or above the view; those cut by an edge are still drawn.
    if (yTop < 0 || yTop - l.height > view) continue;
    POINTL base{l.x, yTop - l.ascent};
    switch (l.kind) {
      case 1:
        GpiSetFont(hps, kTitlePt, 1);
        GpiSetColor(hps, kText);
        break;
      case 2:
        GpiSetFont(hps, kBodyPt, 0);
        GpiSetColor(hps, kLink);
        break;
      case 3:
        GpiSetFont(hps, kBodyPt, 1);
        GpiSetColor(hps, kAccent);
        break;
      default:
        GpiSetFont(hps, kBodyPt, 0);
        GpiSetColor(hps, kText);
    }
    GpiCharStringAt(hps, &base, l.text);
    if (l.kind == 2) {
      RECTL under{l.x, base.y - 2, l.x + l.width, base.y - 1};
      WinFillRect(hps, &under, kLink);
    }
  }
  // A thin accent under the title marks where the body starts.
  for (const auto& l : g_view.layout.lines) {
    if (l.kind != 1) continue;
    // LayOut leaves 16 pixels after the title, and this 2-pixel bar sits 7 to 9 below the title
    // row, inside that space.
    LONG y = view - (l.top + l.height - g_view.scroll) - 7;
    RECTL accent{kMargin, y - 2, kMargin + 48, y};
    WinFillRect(hps, &accent, kAccent);
  }
  GpiSetClipRect(hps, nullptr);
  WinEndPaint(hps);
}

// A delta of 0 is useful too: callers that have set g_view.scroll themselves use it to have the
// value clamped, the thumb moved and the page redrawn.
void ScrollBy(HWND client, LONG delta) {
  g_view.scroll += delta;
  UpdateScrollBar(client);
  WinInvalidateRect(client, nullptr, 0);
}

MRESULT EXPENTRY HELPVIEWPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      // These positions are only provisional; PlaceChildren sets the real ones on WM_SIZE.
      WinCreateWindow(hwnd, WC_BUTTON, "< ~Back", WS_VISIBLE | BS_PUSHBUTTON, 10, 0, 80, 26, hwnd,
                      HWND_TOP, ID_HELP_BACK);
      WinCreateWindow(hwnd, WC_BUTTON, "~Contents", WS_VISIBLE | BS_PUSHBUTTON, 96, 0, 96, 26,
                      hwnd, HWND_TOP, ID_HELP_CONTENTS);
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, kScrollWidth, 10, hwnd,
                      HWND_TOP, ID_HELP_SCROLL);
      return 0;
    }
    case WM_SIZE:
      PlaceChildren(hwnd);
      Relayout(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_HELP_BACK: Help().Back(); return 0;
        case ID_HELP_CONTENTS: Help().Show(0); return 0;
      }
      return 0;
    case WM_VSCROLL: {
      LONG view = ViewHeight(hwnd);
      switch (static_cast<USHORT>(SHORT2FROMMP(mp2))) {
        case SB_LINEUP: ScrollBy(hwnd, -40); break;
        case SB_LINEDOWN: ScrollBy(hwnd, 40); break;
        // A page step is 40 pixels short of the view, so with a view of 500 it moves 460 and the
        // last bit of the old page stays visible.
        case SB_PAGEUP: ScrollBy(hwnd, -view + 40); break;
        case SB_PAGEDOWN: ScrollBy(hwnd, view - 40); break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION:
          g_view.scroll = SHORT1FROMMP(mp2);
          ScrollBy(hwnd, 0);
          break;
      }
      return 0;
    }
    case WM_BUTTON1DOWN: {
      LONG x = SHORT1FROMMP(mp1), y = SHORT2FROMMP(mp1);
      LONG view = ViewHeight(hwnd);
      if (y >= view) return 1;
      // The reverse of the sum in Paint: window height back to distance from the content's top.
      LONG fromTop = view - y + g_view.scroll;
      for (const auto& l : g_view.layout.lines) {
        if (l.kind == 2 && x >= l.x && x <= l.x + l.width && fromTop >= l.top &&
            fromTop < l.top + l.height) {
          // Show replaces the list of rows this loop is walking, so the handler must return at
          // once and not touch l again.
          Help().Show(l.target);
          return 1;
        }
      }
      return 1;
    }
    case WM_MOUSEMOVE:
      ShowCurrentPointer();
      break;
    case WM_CHAR: {
      USHORT flags = static_cast<USHORT>(SHORT1FROMMP(mp1));
      if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) break;
      LONG view = ViewHeight(hwnd);
      switch (static_cast<USHORT>(SHORT2FROMMP(mp2))) {
        case VK_BACKSPACE: Help().Back(); return 1;
        case VK_UP: ScrollBy(hwnd, -40); return 1;
        case VK_DOWN: ScrollBy(hwnd, 40); return 1;
        case VK_PAGEUP: ScrollBy(hwnd, -view + 40); return 1;
        case VK_PAGEDOWN:
        case VK_SPACE: ScrollBy(hwnd, view - 40); return 1;
        case VK_HOME: g_view.scroll = 0; ScrollBy(hwnd, 0); return 1;
        // The full height lies beyond the range on purpose; the clamp brings it to the last page.
        case VK_END: g_view.scroll = g_view.layout.height; ScrollBy(hwnd, 0); return 1;
        case VK_ESC: WinPostMsg(WinQueryWindow(hwnd, QW_PARENT), WM_CLOSE, 0, 0); return 1;
      }
      break;
    }
    case WM_CLOSE:
      WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
      return 0;
    case WM_DESTROY:
      // Makes HelpHost forget the handles, so the next Show builds a new window. The comparison
      // keeps a window that is not the current viewer from clearing them.
      if (Help().ViewerClient() == hwnd) Help().ViewerGone();
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Id 0 stands for the contents, so it is answered before the file is searched. The list relies on
// Find knowing each id that Ids returns. An unknown id gets a page naming it, with a link back to
// the contents.
HelpPanel ViewerPanel(const HelpFile& file, int id) {
  if (id == 0) {
    HelpPanel c;
    c.title = "Contents";
    c.blocks.push_back({HelpBlock::Paragraph, "Every help page of Varnek:", 0});
    for (int pid : file.Ids()) c.blocks.push_back({HelpBlock::Link, file.Find(pid)->title, pid});
    return c;
  }
  if (const HelpPanel* p = file.Find(id)) return *p;
  HelpPanel missing;
  missing.id = id;
  missing.title = "Help Not Available";
  missing.blocks.push_back(
      {HelpBlock::Paragraph, "There is no help page for this item (panel " + std::to_string(id) + ").", 0});
  missing.blocks.push_back({HelpBlock::Link, "Contents", 0});
  return missing;
}

void HelpHost::Create(HWND, const std::string& fileName) {
  path_ = FindHelpFile(fileName);
  std::string err;
  loaded_ = !path_.empty() && file_.Load(path_, &err);
  if (!loaded_)
    WinMessageBox(MainFrame(), "Help Not Available", "Help Creation Error",
                  MB_OK | MB_NOICON | MB_MOVEABLE);
  // Set even when loading failed: Display then returns 1 without showing a page, and the caller
  // does not treat help as missing.
  ready_ = true;
}

int HelpHost::Display(ULONG panel) {
  if (!ready_) return 0;
  if (loaded_) Show(static_cast<int>(panel), SHOW_FRESH);
  return 1;
}

void HelpHost::EnsureViewer() {
  if (viewerFrame_ && WinIsWindow(viewerFrame_)) return;
  static bool registered = false;
  // The flag takes the result of the registration, so a failed attempt is tried again the next
  // time.
  if (!registered) registered = WinRegisterClass(kViewerClass, HELPVIEWPROC, CS_SIZEREDRAW, 0);
  ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_ICON | FCF_TASKLIST;
  HWND client = 0;
  viewerFrame_ =
      WinCreateStdWindow(HWND_DESKTOP, 0, &fl, kViewerClass, kViewerTitle, 0, PTR_PROGRAM, &client);
  viewerClient_ = client;
  if (!viewerFrame_) return;
  RECTL desk{0, 0, 1280, 1024};
  WinQueryDesktopRect(&desk);
  // At the right edge rather than centred, where the boxes and dialogs open, and narrow
  // enough on a small screen to leave the middle free: the first start's help page would
  // otherwise hide the Welcome box it comes with.
  LONG width = desk.xRight - desk.xLeft;
  // Half the desktop less 200, held between 420 and 560: 1280 gives 440, 1024 gives 420 and 1600
  // gives 560.
  LONG cx = std::clamp<LONG>(width / 2 - 200, 420, 560);
  LONG cy = std::min<LONG>(640, desk.yTop - desk.yBottom - 80);
  LONG x = std::max<LONG>(desk.xLeft, desk.xRight - cx - 24);
  WinSetWindowPos(viewerFrame_, HWND_TOP, x,
                  desk.yBottom + (desk.yTop - desk.yBottom - cy) / 2, cx, cy,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
}

void HelpHost::Show(int panel, ShowMode mode) {
  if (!loaded_) return;
  EnsureViewer();
  if (!viewerClient_) return;
  if (mode == SHOW_FRESH) backStack_.clear();
  // Only a link to a different panel is remembered, and only once some panel has been shown. From
  // panel 5 a link to 9 stores 5; Back pops it and shows it with SHOW_BACK, which stores nothing,
  // so the two cannot bounce forever.
  if (mode == SHOW_LINK && shown_ >= 0 && shown_ != panel) backStack_.push_back(shown_);
  // At most one entry is added per call, so dropping the oldest one is enough to hold the limit of
  // 64.
  if (backStack_.size() > 64) backStack_.erase(backStack_.begin());
  shown_ = panel;
  g_view.panel = ViewerPanel(file_, panel);
  g_view.scroll = 0;
  Relayout(viewerClient_);
  WinEnableWindow(WinWindowFromID(viewerClient_, ID_HELP_BACK), !backStack_.empty());
  // No move or size flag is given, so the zeros are ignored and the window just comes to the
  // front.
  WinSetWindowPos(viewerFrame_, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
}

void HelpHost::Back() {
  if (backStack_.empty()) return;
  int p = backStack_.back();
  backStack_.pop_back();
  Show(p, SHOW_BACK);
}

// The window goes first, while the handles are still set, so its WM_DESTROY finds itself as the
// current viewer. Afterwards Display returns 0 until Create has run again.
void HelpHost::Destroy() {
  if (viewerFrame_ && WinIsWindow(viewerFrame_)) WinDestroyWindow(viewerFrame_);
  viewerFrame_ = viewerClient_ = 0;
  shown_ = -1;
  backStack_.clear();
  file_ = HelpFile();
  loaded_ = false;
  ready_ = false;
}

HelpHost& Help() {
  static HelpHost h;
  return h;
}

}  // namespace shell
