/*
 * Shows a running REXX script in a text window. The script thread puts each console call in a
 * one-slot mailbox and posts a message to the frame; the window thread takes the call, turns it
 * into a WM_COMMAND for the client and marks it finished, except that a read stays open until
 * Enter. Lines go into a ring of fixed-size records in g_out, which painting, scrolling and typing
 * share. The console must be open before the script starts, and must close when the window is
 * destroyed so that waiting calls return. Other threads start scripts through a hidden starter
 * window.
 */
#include "rexx/win/output_window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "formats/loadsave.h"
#include "ids.h"
#include "os/path.h"
#include "os/thread.h"
#include "rexx/console.h"
#include "rexx/groups.h"
#include "rexx/host.h"
#include "settings/settings.h"
#include "rexx/batch.h"
#include "shell/winbase/hooks.h"
#include "shell/winbase/services.h"
#include "shell/winbase/placement.h"

namespace rexx::win {
namespace {

using namespace pm;
using namespace ids;

constexpr int kIconPhases = PTR_REXX_LAST - PTR_REXX_FIRST + 1;
constexpr LONG kScrollBarSize = 16;
// Store keeps at most 255 characters of a line, so at 256 columns the text has scrolled fully out
// of view.
constexpr int kMaxLeft = 256;
constexpr const char* kStarterClass = "REXX starter";
// One console call of the script thread, waiting for the window thread. Both hold it, so
// either may walk away: the window when it is destroyed, the script when it is stopped
// during a read; what the other side still writes lands here, never in a dead frame.
struct ConsoleCall {
  ULONG cmd = 0;
  std::string text;
  MessageRecord box;             // RXOUT_MESSAGEBOX: the box, and its answer
  char line[kResultSize] = {};   // RXOUT_READ: the line typed
  // Written and read under the console's mutex (Finish and Ask).
  bool done = false;
};

// The color is fixed when the line is stored, so a later change of the settings leaves lines
// already shown as they are. Records live in memory taken straight from os::CommitMemory, with no
// constructor run: keep the type plain.
struct HistoryLine {
  char text[256];
  std::int32_t length;
  LONG color;
};

// State of the one output window. The two handles are atomic because the script thread posts to
// the frame while the window thread may be clearing it.
struct Output {
  std::atomic<HWND> frame{0};
  std::atomic<HWND> client{0};
  HWND vscroll = 0, hscroll = 0;
  PFNWP frameProc = nullptr;
  HistoryLine* lines = nullptr;
  std::size_t bytes = 0;
  int n = 0;
  // Ring indexes: oldest is the first line kept, next the slot to write. Equal means empty, so one
  // slot stays unused and n = 64 holds 63 lines. top counts lines from oldest, left counts
  // characters, and visible is the number of whole rows that fit.
  int oldest = 0, next = 0, count = 0, top = 0, left = 0, visible = 0;
  LONG lineHeight = 16;
  // Ring slot that shows the line being typed, or -1.
  int inputLine = -1;
  bool readActive = false;
  // Borrowed: for a console read it points into readCall->line, so the two are dropped together in
  // EndRead. inputMax leaves out the closing NUL.
  char* inputBuf = nullptr;
  int inputMax = 0, inputLen = 0;
  HPOINTER icons[kIconPhases] = {};
  int iconFrame = 0;
  std::string path;
  std::shared_ptr<ConsoleCall> readCall;  // the read being typed
};
Output g_out;
// The hidden window that starts scripts for other threads (its client gets the request).
std::atomic<HWND> g_starterFrame{0};
std::atomic<HWND> g_starter{0};

LONG ColorOf(LineKind kind) {
  const settings::RexxOptions o =
      settings::Global().Read([](const settings::Values& v) { return v.rexxOptions; });
  switch (kind) {
    case LineKind::Input: return o.stdinColor;
    case LineKind::Output: return o.stdoutColor;
    case LineKind::Error: return o.stderrColor;
    case LineKind::Command: return o.commandColor;
  }
  return CLR_BLACK;
}

// The script's console. Its calls never use a blocking send: the script posts its call and
// waits for the window to finish it, or for the window to close. So the window thread never
// has to serve or wait for the script while the window is destroyed.
class WindowConsole : public Console {
 public:
  // Window thread: the window opens, or is destroyed (every waiting call returns).
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
  }
  void Close() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = false;
    pending_.reset();
    cv_.notify_all();
  }
  // Window thread: the call to serve (null when its caller walked away), and its end.
  std::shared_ptr<ConsoleCall> Take() {
    std::lock_guard<std::mutex> lock(m_);
    // Moving empties the slot, so a message that arrives after its call was withdrawn finds null
    // here.
    return std::move(pending_);
  }
  void Finish(const std::shared_ptr<ConsoleCall>& c) {
    std::lock_guard<std::mutex> lock(m_);
    // Set under the lock, so Ask cannot miss it between testing done and going to sleep.
    c->done = true;
    cv_.notify_all();
  }

  // Waits until the window has shown the line; if the window is gone the text is dropped silently.
  // The halted text is recognised by comparison and gets a command of its own, and the remaining
  // kinds go out as errors.
  void AddLine(LineKind kind, const std::string& text) override {
    ULONG cmd = kind == LineKind::Output    ? RXOUT_SAY
                : kind == LineKind::Command ? RXOUT_ECHO
                : text == kHaltedText       ? RXOUT_HALTED
                                            : RXOUT_ERROR;
    Ask(NewCall(cmd, text), false);
  }
  bool ReadLine(std::string& line) override {
    auto c = NewCall(RXOUT_READ, {});
    if (!Ask(c, true)) return false;
    // Taken only from a finished call; on failure the caller's line is left untouched.
    line = c->line;
    return true;
  }
  ULONG ShowMessage(MessageRecord& m) override {
    auto c = NewCall(RXOUT_MESSAGEBOX, {});
    // The window works on this copy, so a script that stops waiting leaves no pointer to its own
    // record behind. Only the answer is copied back, and m.result keeps its earlier value if the
    // window went first.
    c->box = m;
    if (Ask(c, false)) m.result = c->box.result;
    return m.result;
  }
  void RequestExit(const std::string& text) override { Ask(NewCall(RXOUT_EXIT, text), false); }
  void Ended() override {
    // Posted without a ConsoleCall, as the ending script needs no answer.
    WinPostMsg(g_out.frame, WM_COMMAND, MPFROM2SHORT(RXOUT_END, 0), 0);
  }

 private:
  static std::shared_ptr<ConsoleCall> NewCall(ULONG cmd, const std::string& text) {
    auto c = std::make_shared<ConsoleCall>();
    c->cmd = cmd;
    c->text = text;
    return c;
  }
  // True once the window finished the call; false when the window went first or, for a
  // read (stoppable), when the script is being stopped before the line is complete.
  bool Ask(const std::shared_ptr<ConsoleCall>& c, bool stoppable) {
    std::unique_lock<std::mutex> lock(m_);
    if (!open_) return false;
    // There is one slot, so this relies on a single caller at a time: a second call would replace
    // the first before it is taken.
    pending_ = c;
    // The lock is not held while posting; the window thread needs it to take the call.
    lock.unlock();
    bool posted = WinPostMsg(g_out.frame, UM_CONSOLE_CALL, 0, 0);
    lock.lock();
    if (!posted) {
      if (pending_ == c) pending_.reset();
      return false;
    }
    while (!c->done && open_) {
      // A user's interrupt sets no condition: reads look at it now and then.
      if (stoppable && TheHost().Stopping()) break;
      // The timeout bounds how late a stop is noticed: a read sees it after about 100 ms, while
      // Finish and Close wake the wait at once.
      cv_.wait_for(lock, std::chrono::milliseconds(100));
    }
    // Still in the slot means the window has not taken the call yet; withdrawing it keeps an
    // abandoned call from being served. A call already taken lives on through the window's own
    // reference.
    if (pending_ == c) pending_.reset();
    return c->done;
  }

  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  std::shared_ptr<ConsoleCall> pending_;
};
WindowConsole g_console;

// The ring holds at most n - 1 lines, so the last useful top is n - 1 - visible: with n = 64 and
// 18 rows, 63 - 18 = 45. Only the bar's position is limited to that; g_out.top is not changed.
void SetVScroll() {
  if (!g_out.vscroll) return;
  int last = std::max(0, g_out.n - g_out.visible - 1);
  WinSetScrollBar(g_out.vscroll, std::min(g_out.top, last), 0, last);
  WinSetScrollThumb(g_out.vscroll, g_out.visible, last);
}

void Repaint() {
  if (g_out.client) WinInvalidateRect(g_out.client, nullptr, 0);
}

// Writes text into line i of the ring.
void Store(int i, const char* text, int length, LONG color) {
  HistoryLine& l = g_out.lines[i];
  // Leaves room for the NUL: of 300 characters the first 255 are kept.
  int len = std::clamp(length, 0, 255);
  std::memcpy(l.text, text, static_cast<std::size_t>(len));
  l.text[len] = '\0';
  l.length = len;
  l.color = color;
}

// Appends a line and scrolls to the end. For an input line during a read the text argument is
// ignored: the typed buffer is shown instead, and its slot is remembered so that RewriteInput can
// update it in place.
void AddLine(const char* text, int length, LineKind kind) {
  if (!g_out.lines) return;
  {
    os::CritSec cs;
    int i = g_out.next;
    if (g_out.readActive && kind == LineKind::Input)
      Store(i, g_out.inputBuf, g_out.inputLen, ColorOf(kind));
    else
      Store(i, text, length, ColorOf(kind));
    if (g_out.readActive && kind == LineKind::Input) g_out.inputLine = i;
    g_out.next = (g_out.next + 1) % g_out.n;
    // A full ring gives up its oldest line. With n = 64, the 64th line goes into slot 63, next
    // wraps to 0 and meets oldest, which moves to 1; slots 1 to 63 remain.
    if (g_out.next == g_out.oldest) g_out.oldest = (g_out.oldest + 1) % g_out.n;
  }
  g_out.count = std::min(g_out.count + 1, g_out.n - 1);
  // Puts the newest line on the bottom row: 63 lines and 18 rows give top = 45.
  g_out.top = std::max(0, g_out.count - g_out.visible);
  if (g_out.vscroll) WinSetScrollBar(g_out.vscroll, g_out.top, 0, std::max(0, g_out.n - g_out.visible - 1));
  Repaint();
}

void AddText(MPARAM mp1, MPARAM mp2, LineKind kind) {
  const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
  // The length travels in the upper 16 bits of mp1, unsigned, so it can reach 65535; Store cuts it
  // further.
  int len = static_cast<USHORT>(SHORT2FROMMP(mp1));
  AddLine(text ? text : "", text ? len : 0, kind);
}

// Copies the typed buffer into its ring slot again after a key. With no slot recorded there is
// nothing to copy, only a repaint.
void RewriteInput() {
  if (g_out.inputLine >= 0) {
    os::CritSec cs;
    Store(g_out.inputLine, g_out.inputBuf, g_out.inputLen, ColorOf(LineKind::Input));
  }
  Repaint();
}

// complete: the line was entered, and the script gets it; otherwise it is dropped.
void EndRead(bool complete) {
  g_out.readActive = false;
  g_out.inputBuf = nullptr;
  g_out.inputMax = 0;
  g_out.inputLen = 0;
  g_out.inputLine = -1;
  // Errors shown before or during the read no longer hold the window open when the script ends.
  TheHost().errorShown = false;
  // Moved out first, so a second EndRead finds no call to finish.
  std::shared_ptr<ConsoleCall> c = std::move(g_out.readCall);
  // A dropped read is not signalled; its caller leaves Ask through the stop check or when the
  // console closes.
  if (c && complete) g_console.Finish(c);
}

// The script's call: answered by the window's own commands, as a send would have been.
void ServeConsoleCall() {
  std::shared_ptr<ConsoleCall> c = g_console.Take();
  HWND frame = g_out.frame;
  // The caller may have withdrawn the call, or the window may have gone, since the message was
  // posted.
  if (!c || !frame) return;
  if (c->cmd == RXOUT_READ) {
    // Finished when the line is entered (EndRead).
    g_out.readCall = c;
    WinSendMsg(frame, WM_COMMAND, MPFROM2SHORT(RXOUT_READ, sizeof c->line), MPFROMP(c->line));
    return;
  }
  // The local reference c keeps the box and its answer alive while the user decides, even if the
  // console closes meanwhile.
  if (c->cmd == RXOUT_MESSAGEBOX) {
    WinSendMsg(frame, WM_COMMAND, MPFROM2SHORT(RXOUT_MESSAGEBOX, 0), MPFROMP(&c->box));
  } else {
    // The length must fit the 16-bit half of mp1, so longer text is cut at 65535 characters.
    int len = static_cast<int>(std::min<std::size_t>(c->text.size(), 0xFFFF));
    WinSendMsg(frame, WM_COMMAND, MPFROM2SHORT(c->cmd, len), MPFROMP(c->text.c_str()));
  }
  // The send has returned, so the client is done with the pointers into c and the script may go
  // on.
  g_console.Finish(c);
}

void AdvanceIcon() {
  if (!g_out.frame) return;
  g_out.iconFrame = (g_out.iconFrame + 1) % kIconPhases;
  // A picture that failed to load is passed over, and the previous one stays for that step.
  if (g_out.icons[g_out.iconFrame]) WinSetIcon(g_out.frame, g_out.icons[g_out.iconFrame]);
}

void Help() {
  if (!WinDisplayHelp(HELP_REXX_OUTPUT)) WinAlarm();
}

// Coordinates run upward from the bottom left: the horizontal bar lies along the bottom edge and
// the vertical one starts just above it. With cy = 320 and a line height of 16, (320 - 16) / 16 =
// 19 rows are visible.
void Layout(LONG cx, LONG cy) {
  if (g_out.vscroll)
    WinSetWindowPos(g_out.vscroll, 0, cx - kScrollBarSize, kScrollBarSize, kScrollBarSize,
                    std::max<LONG>(0, cy - kScrollBarSize), SWP_MOVE | SWP_SIZE | SWP_SHOW);
  if (g_out.hscroll)
    WinSetWindowPos(g_out.hscroll, 0, 0, 0, std::max<LONG>(0, cx - kScrollBarSize),
                    kScrollBarSize, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  // The horizontal bar takes the place of the original's title bar allowance.
  g_out.visible = std::max<LONG>(0, (cy - kScrollBarSize) / std::max<LONG>(1, g_out.lineHeight));
  // A resize takes the view back to the oldest line; the next AddLine moves it to the end again.
  g_out.top = 0;
  SetVScroll();
}

void Paint(HWND hwnd) {
  RECTL r;
  HPS hps = WinBeginPaint(hwnd, 0, &r);
  GpiErase(hps);
  if (g_out.lines) {
    os::CritSec cs;
    for (int i = 0; i < g_out.visible && i < g_out.n; ++i) {
      int index = (g_out.oldest + i + g_out.top + g_out.n) % g_out.n;
      // next is the slot after the newest line, so reaching it ends the text.
      if (index == g_out.next) break;
      const HistoryLine& l = g_out.lines[index];
      // Lines that end left of the view are skipped; for them text + left would lie past the end
      // of the string.
      if (l.length > g_out.left) {
        GpiSetColor(hps, l.color);
        // Row 0 is the top one and y counts from the bottom. With 19 rows of 16, row 0 is drawn at
        // 18 * 16 + 2 + 16 = 306 and row 18 at 18, just above the horizontal bar.
        POINTL pt{4, (g_out.visible - i - 1) * g_out.lineHeight + 2 + kScrollBarSize};
        GpiCharStringAt(hps, &pt, std::string(l.text + g_out.left, l.text + l.length));
      }
    }
  }
  WinEndPaint(hps);
}

// mp2 carries the slider position in its low half and the scroll command in its high half. A
// vertical page is half the visible rows, at least one; a horizontal page is five characters.
// Other commands change nothing.
void Scroll(bool vertical, MPARAM mp2) {
  USHORT cmd = static_cast<USHORT>(SHORT2FROMMP(mp2));
  int pos = SHORT1FROMMP(mp2);
  if (vertical) {
    int half = std::max(1, g_out.visible / 2);
    switch (cmd) {
      case SB_LINEUP: g_out.top -= 1; break;
      case SB_LINEDOWN: g_out.top += 1; break;
      case SB_PAGEUP: g_out.top -= half; break;
      case SB_PAGEDOWN: g_out.top += half; break;
      case SB_SLIDERTRACK:
      case SB_SLIDERPOSITION: g_out.top = pos; break;
      default: return;
    }
    g_out.top = std::clamp(g_out.top, 0, std::max(0, g_out.n - 1));
    SetVScroll();
  } else {
    switch (cmd) {
      case SB_LINELEFT: g_out.left -= 1; break;
      case SB_LINERIGHT: g_out.left += 1; break;
      case SB_PAGELEFT: g_out.left -= 5; break;
      case SB_PAGERIGHT: g_out.left += 5; break;
      case SB_SLIDERTRACK:
      case SB_SLIDERPOSITION: g_out.left = pos; break;
      default: return;
    }
    g_out.left = std::clamp(g_out.left, 0, kMaxLeft);
    if (g_out.hscroll) WinSetScrollBar(g_out.hscroll, g_out.left, 0, kMaxLeft);
  }
  Repaint();
}

// Edits the line of an open read; with none open, keys take the default path. Keys are appended at
// the end or removed from it, and each edit is followed by RewriteInput.
MRESULT Char(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  if (!g_out.readActive) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
  USHORT fs = static_cast<USHORT>(SHORT1FROMMP(mp1));
  USHORT ch = static_cast<USHORT>(SHORT1FROMMP(mp2));
  USHORT vk = static_cast<USHORT>(SHORT2FROMMP(mp2));
  bool down = !(fs & KC_KEYUP);
  bool virt = (fs & KC_VIRTUALKEY) != 0;
  // Enter may come as a virtual key or as character 13, and either completes the read. Completing
  // it clears readActive, so a second form of the same key press goes to the default handler.
  if ((virt && (vk == VK_ENTER || vk == VK_NEWLINE) && down) || ((fs & KC_CHAR) && ch == 13)) {
    // In bounds, as inputLen stays at or below inputMax, which is at least one less than the
    // buffer size.
    if (g_out.inputBuf) g_out.inputBuf[g_out.inputLen] = '\0';
    WinSendMsg(hwnd, WM_COMMAND, MPFROM2SHORT(RXOUT_READ_DONE, 0), 0);
    return 1;
  }
  if ((fs & KC_CHAR) && !(fs & (KC_ALT | KC_CTRL)) && !virt && down) {
    if (g_out.inputLen < g_out.inputMax && ch >= 32 && ch < 256)
      g_out.inputBuf[g_out.inputLen++] = static_cast<char>(ch);
    RewriteInput();
    return 1;
  }
  if (virt && down && vk == VK_BACKSPACE) {
    if (g_out.inputLen > 0) g_out.inputBuf[--g_out.inputLen] = '\0';
    RewriteInput();
    return 1;
  }
  // Space has its own branch because the character branch above refuses events that carry a
  // virtual key.
  if (virt && down && vk == VK_SPACE) {
    if (g_out.inputLen < g_out.inputMax) g_out.inputBuf[g_out.inputLen++] = ' ';
    RewriteInput();
    return 1;
  }
  return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

bool CreateHistory(HWND hwnd) {
  // Clears the input state first, so no slot number of the old ring is used with the new one.
  EndRead(false);
  if (g_out.lines) {
    os::ReleaseMemory(g_out.lines, g_out.bytes);
    g_out.lines = nullptr;
  }
  // Only the low 16 bits count, read as signed: 40000 becomes -25536 and is then raised to the
  // minimum of 64.
  int n = settings::Global().Read([](const settings::Values& v) {
    return static_cast<std::int16_t>(v.rexxOptions.history & 0xFFFF);
  });
  if (n < 64) n = 64;
  g_out.n = n;
  g_out.bytes = static_cast<std::size_t>(n) * sizeof(HistoryLine);
  g_out.lines = static_cast<HistoryLine*>(os::CommitMemory(g_out.bytes));
  if (!g_out.lines) {
    WinMessageBox(WinQueryWindow(hwnd, QW_PARENT),
                  "Unable to allocate enough memory to store the REXX output.  Try reducing "
                  "the number of REXX HISTORY LINES in the Properties dialog.",
                  "REXX Output error", MB_OK | MB_ERROR | MB_MOVEABLE);
    return false;
  }
  g_out.oldest = g_out.next = g_out.count = g_out.top = g_out.left = 0;
  Host& h = TheHost();
  // These flags belong to one window, so a new script does not inherit them from the one before.
  h.errorShown = false;
  h.keepWindow = false;
  h.testMode = false;
  return true;
}

void Destroyed() {
  HWND frame = g_out.frame;
  // Needs the frame handle, so it comes before the handles are cleared.
  if (frame) shell::StorePlacement(frame, settings::PL_REXX);
  // The script stops waiting for this window and is asked to stop; it ends on its own
  // thread with nothing more to ask of this one, and is joined later.
  g_console.Close();
  TheHost().Detach();
  g_out.frame = 0;
  g_out.client = 0;
  shell::Windows().rexxOutput = 0;
  g_out.vscroll = g_out.hscroll = 0;
  // The icons loaded by StartScriptWindow are owned here and freed once.
  for (HPOINTER& p : g_out.icons) {
    if (p) WinDestroyPointer(p);
    p = 0;
  }
  EndRead(false);
  if (g_out.lines) os::ReleaseMemory(g_out.lines, g_out.bytes);
  // Null lines tell AddLine, Paint and HistoryLines that there is no ring to touch.
  g_out.lines = nullptr;
  g_out.n = 0;
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      g_out.client = hwnd;
      // Creation fails without a ring; StartScriptWindow sees this from g_out.lines being null.
      if (!CreateHistory(hwnd)) return 1;  // refuses the creation
      HPS ps = WinGetPS(hwnd);
      FONTMETRICS fm;
      if (GpiQueryFontMetrics(ps, &fm) && fm.lMaxBaselineExt > 0) g_out.lineHeight = fm.lMaxBaselineExt;
      WinReleasePS(ps);
      g_out.vscroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_VERT | WS_VISIBLE, 0, 0, 0, 0,
                                      hwnd, HWND_TOP, ID_REXX_VSCROLL);
      g_out.hscroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_HORZ | WS_VISIBLE, 0, 0, 0, 0,
                                      hwnd, HWND_TOP, ID_REXX_HSCROLL);
      WinSetScrollBar(g_out.vscroll, 0, 0, g_out.n);
      WinSetScrollBar(g_out.hscroll, 0, 0, kMaxLeft);
      return 0;
    }
    case WM_COMMAND:
      switch (static_cast<USHORT>(SHORT1FROMMP(mp1))) {
        case RXOUT_ERROR:
          AddText(mp1, mp2, LineKind::Error);
          // An error on show keeps the window open when the script ends, so that it can be read.
          TheHost().errorShown = true;
          return 0;
        case RXOUT_SAY: AddText(mp1, mp2, LineKind::Output); return 0;
        case RXOUT_ECHO:
          if (TheHost().echoCommands) AddText(mp1, mp2, LineKind::Command);
          return 0;
        case RXOUT_HALTED:
          AddLine(kHaltedText, static_cast<int>(std::strlen(kHaltedText)), LineKind::Error);
          TheHost().errorShown = true;
          return 0;
        case RXOUT_READ: {
          WinSetFocus(HWND_DESKTOP, hwnd);
          g_out.inputBuf = static_cast<char*>(PVOIDFROMMP(mp2));
          int size = static_cast<USHORT>(SHORT2FROMMP(mp1));
          // One byte is kept for the NUL: a size of 100 allows 99 characters, and large buffers
          // stop at 259.
          g_out.inputMax = std::min(259, std::max(0, size - 1));
          g_out.inputLen = 0;
          if (g_out.inputBuf && size > 0) g_out.inputBuf[0] = '\0';
          // Must be set before the AddLine below, which records the input slot only while a read
          // is active.
          g_out.readActive = g_out.inputBuf != nullptr;
          TheHost().errorShown = false;
          AddLine("", 0, LineKind::Input);
          // With no buffer there is nothing to type into, so the read ends at once.
          if (!g_out.readActive) EndRead(true);
          return 0;
        }
        case RXOUT_READ_DONE: EndRead(true); return 0;
        case RXOUT_MESSAGEBOX: {
          auto* m = static_cast<MessageRecord*>(PVOIDFROMMP(mp2));
          // Blocks until the user answers; the answer is stored in the caller's record rather than
          // returned.
          if (m) m->result = WinMessageBox(hwnd, m->text, m->title, m->icon | m->buttons | m->flags);
          return 0;
        }
        case RXOUT_EXIT:
          ConfirmProgramExit(MainFrame());
          AddText(mp1, mp2, LineKind::Output);
          return 0;
        // FrameProc passes this on only when it keeps the window, so the blank line closes off the
        // finished output.
        case RXOUT_END: AddLine("", 0, LineKind::Output); return 0;
        case CMD_HELP: Help(); return 0;
        default: return 0;
      }
    case WM_HELP: Help(); return 0;
    case WM_CHAR: return Char(hwnd, mp1, mp2);
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_SIZE: Layout(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)); return 0;
    case WM_VSCROLL: Scroll(true, mp2); return 0;
    case WM_HSCROLL: Scroll(false, mp2); return 0;
    case WM_TIMER: AdvanceIcon(); return 0;
    case WM_CLOSE:
    case WM_QUIT:
      if (g_out.frame) WinDestroyWindow(g_out.frame);
      return 0;
    case WM_DESTROY: Destroyed(); return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Handles what concerns the whole window and forwards the script commands to the client. The
// forwarding test is a range, so the command ids from RXOUT_ERROR to RXOUT_HALTED must stay
// contiguous.
MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    USHORT cmd = static_cast<USHORT>(SHORT1FROMMP(mp1));
    if (cmd == RXOUT_END) {
      // Brings a minimized window back before deciding whether it closes.
      WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
      // Comes before the test below because EndRead clears errorShown.
      if (g_out.readActive) EndRead(false);
      Host& h = TheHost();
      if (!h.errorShown && !h.keepWindow) {
        WinDestroyWindow(hwnd);
        return 0;
      }
    }
    if ((cmd >= RXOUT_ERROR && cmd <= RXOUT_HALTED) || cmd == CMD_HELP)
      return WinSendMsg(g_out.client, msg, mp1, mp2);
  }
  if (msg == UM_CONSOLE_CALL) {
    ServeConsoleCall();
    return 0;
  }
  if (msg == WM_CLOSE) {
    WinDestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_TIMER) {
    AdvanceIcon();
    return 0;
  }
  PFNWP old = g_out.frameProc ? g_out.frameProc : WinDefWindowProc;
  return old(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY StarterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_START_SCRIPT) {
    // Non-zero = started, so that a send that reached no window reads as refused.
    auto* path = static_cast<const std::string*>(PVOIDFROMMP(mp1));
    // The string belongs to the sender, which is blocked in WinSendMsg until this returns.
    return path && StartScriptWindow(*path) ? 1 : 0;
  }
  if (msg == WM_DESTROY && hwnd == g_starter) {
    g_starter = 0;
    g_starterFrame = 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  WinRegisterClass(kOutputClass, ClientProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
}

}  // namespace

// Opens the window and starts the script in it; false means that nothing was started and no window
// is left. Must run on the window thread, which the script runner sees to by sending a request
// from other threads.
bool StartScriptWindow(const std::string& path) {
  Host& h = TheHost();
  if (h.Busy() || h.Attached() || g_out.frame) return false;
  Register();
  ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_TASKLIST;
  HWND client = 0;
  std::string full = os::FullPath(path);
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, kOutputClass, full.c_str(), 0,
                                  FRAME_REXX_OUTPUT, &client);
  // A refused WM_CREATE leaves g_out.lines null, so that is tested along with the handles.
  if (!frame || !client || !g_out.lines) {
    if (frame) WinDestroyWindow(frame);
    g_out.frame = 0;
    g_out.client = 0;
    return false;
  }
  // Set only after creation succeeded, so a failed attempt stores no window placement in
  // Destroyed.
  g_out.frame = frame;
  g_out.client = client;
  g_out.path = full;
  shell::Windows().rexxOutput = frame;
  g_out.frameProc = WinSubclassWindow(frame, FrameProc);
  WinSysMenuRemove(frame, SC_MAXIMIZE);
  WinSysMenuRemove(frame, SC_TASKMANAGER);
  WinSysMenuRemove(frame, SC_HIDE);
  WinSysMenuAppend(frame, "", 0);
  WinSysMenuAppend(frame, "~Help...", CMD_HELP);
  for (int i = 0; i < kIconPhases; ++i)
    g_out.icons[i] = WinLoadPointer(HWND_DESKTOP, 0, PTR_REXX_FIRST + i);
  g_out.iconFrame = 0;
  if (g_out.icons[0]) WinSetIcon(frame, g_out.icons[0]);

  const settings::WindowPlacement wp = settings::Global().PlacementOf(settings::PL_REXX);
  // A saved size of 0 by 0 counts as no placement. The default 520 by 320 window is then centered:
  // on a 1920 by 1080 desktop, x = 700 and y = 380.
  if (wp.cx || wp.cy) {
    WinSetWindowPos(frame, 0, wp.x, wp.y, wp.cx, wp.cy, SWP_SHOW | SWP_MOVE | SWP_SIZE);
    shell::KeepOnScreen(frame);
  } else {
    RECTL desk;
    LONG cx = 520, cy = 320, x = 40, y = 40;
    if (WinQueryDesktopRect(&desk)) {
      x = std::max<LONG>(0, desk.xLeft + (desk.xRight - desk.xLeft - cx) / 2);
      y = std::max<LONG>(0, desk.yBottom + (desk.yTop - desk.yBottom - cy) / 2);
    }
    WinSetWindowPos(frame, 0, x, y, cx, cy, SWP_SHOW | SWP_MOVE | SWP_SIZE);
  }
  WinSetWindowText(frame, full);
  // Opened before the start, since the script may write at once and Ask refuses calls while the
  // console is closed.
  g_console.Open();
  if (!h.Start(full, &g_console)) {
    // Destroying the frame also closes the console and frees the ring, through Destroyed.
    WinDestroyWindow(frame);
    return false;
  }
  return true;
}

void StopScripts() {
  // Runs Destroyed before returning, so the console is closed by the time the host is released.
  if (HWND f = g_out.frame) WinDestroyWindow(f);
  // The script has no window to wait for any more, and at exit no worker waits for the
  // window thread: the script ends without this thread's help.
  TheHost().Release();
}

HWND OutputFrame() { return g_out.frame; }
HWND OutputClient() { return g_out.client; }

void InstallWindowScriptRunner() {
  // A starter that still exists is kept; only the runner is set again.
  if (!g_starter || !WinIsWindow(g_starter)) {
    WinRegisterClass(kStarterClass, StarterProc, 0, 0);
    ULONG fl = 0;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, kStarterClass, "", 0, 0, &client);
    g_starterFrame = frame;
    g_starter = client ? client : frame;
  }
  formats::SetScriptRunner([](const std::string& dir, const std::string& name) {
    // A script can never start a second one: answer at once instead of asking the window.
    if (TheHost().Busy() || TheHost().Attached()) return 1;
    // Joined without a separator, so dir has to end with one.
    std::string path = dir + name;
    if (WinIsWindowThread()) return StartScriptWindow(path) ? 0 : 1;
    // The send waits for the reply, which keeps the local path valid. The runner returns 0 for
    // started and 1 for refused, the reverse of the message's reply.
    return WinSendMsg(g_starter, UM_START_SCRIPT, MPFROMP(&path), 0) ? 0 : 1;
  });
}

void UninstallWindowScriptRunner() {
  // The runner goes first, so no new request is aimed at a starter about to be destroyed.
  formats::SetScriptRunner(nullptr);
  HWND frame = g_starterFrame.exchange(0);
  g_starter = 0;
  if (frame && WinIsWindow(frame)) WinDestroyWindow(frame);
}

// Chooses the script runner for the session and the matching cleanup; a batch run has no output
// window, so there only the host is released.
void InstallRexxHooks() {
  shell::WindowHooks& h = shell::Hooks();
  if (IsHeadless()) {
    // A batch run's scripts run on the standard streams (shell::RunBatch waits for them).
    InstallBatchScriptRunner();
    h.destroyRexxOutput = [] { TheHost().Release(); };
  } else {
    InstallWindowScriptRunner();
    h.destroyRexxOutput = [] {
      StopScripts();
      // The program is ending: no script starts after this, and the starter goes too.
      UninstallWindowScriptRunner();
    };
  }
}

// Copies the lines from oldest to newest, so the caller keeps no pointer into the ring. Empty when
// there is no window or nothing has been written.
std::vector<ShownLine> HistoryLines() {
  std::vector<ShownLine> out;
  if (!g_out.lines) return out;
  os::CritSec cs;
  for (int i = g_out.oldest; i != g_out.next; i = (i + 1) % g_out.n)
    out.push_back({std::string(g_out.lines[i].text, g_out.lines[i].length), g_out.lines[i].color});
  return out;
}
bool ReadActive() { return g_out.readActive; }

}  // namespace rexx::win
