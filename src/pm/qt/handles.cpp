// The handle table, window classes and procedures, creating and destroying windows, the
// records behind the handles, and timers.
#include <QCursor>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {

const char* const WC_FRAME = "#1";

namespace qt {
namespace {

std::mutex g_mapMutex;  // guards g_windows against WinIsWindow from other threads
// Owns every window record. A raw pointer from Find lasts only until its entry is erased, which is
// why DestroyTree looks the handle up again after each call that can run a window procedure.
std::unordered_map<HWND, std::unique_ptr<Win>> g_windows;
// Handles only count up and are not reused, so a stale handle fails the lookup instead of reaching
// a newer window.
HWND g_nextHandle = 0x1000;
std::atomic<bool> g_refuseTimers{false};

// With g_mapMutex held.
Win* FindLocked(HWND hwnd) {
  // A record marked destroying is still in the map but is reported as absent.
  auto it = g_windows.find(hwnd);
  return it != g_windows.end() && !it->second->destroying ? it->second.get() : nullptr;
}

struct ClassInfo {
  PFNWP proc = nullptr;
  ULONG style = 0;
};
std::map<std::string, ClassInfo>& Classes() {
  static std::map<std::string, ClassInfo> c;
  return c;
}

}  // namespace

// The handle goes into the record before the record enters the map, all under one lock, so another
// thread can't find an entry without its hwnd.
HWND RegisterWin(std::unique_ptr<Win> w) {
  std::lock_guard<std::mutex> g(g_mapMutex);
  HWND h = g_nextHandle++;
  w->hwnd = h;
  g_windows[h] = std::move(w);
  return h;
}

// The lock covers the lookup, not the use of the returned pointer. Code that already holds
// g_mapMutex must call FindLocked instead, because the mutex is not recursive.
Win* Find(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_mapMutex);
  return FindLocked(hwnd);
}

bool Exists(HWND hwnd) { return Find(hwnd) != nullptr; }

HWND HandleOf(const QWidget* w) {
  if (!w) return 0;
  QVariant v = w->property("pmhwnd");
  return v.isValid() ? static_cast<HWND>(v.toULongLong()) : 0;
}

QWidget* WidgetOf(HWND hwnd) {
  Win* w = Find(hwnd);
  return w ? w->widget.data() : nullptr;
}

// The widget that holds a window's children.
QWidget* ContainerOf(Win* w) {
  if (!w) return nullptr;
  if (w->kind == Kind::Frame) return w->body;
  return w->widget;
}

// Runs the procedure synchronously and does not touch the record afterwards, since the procedure
// may destroy its own window. Callers that go on using the window must look it up again. A message
// to an unknown or dying handle returns 0.
MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  PFNWP proc = w->proc ? w->proc : WinDefWindowProc;
  return proc(hwnd, msg, mp1, mp2);
}

// The window that receives a top-level widget's close, keys and menu commands: the client
// of a frame, the dialog itself otherwise.
HWND TargetOf(Win* w) {
  if (!w) return 0;
  // The client field is not cleared when the client is destroyed, so the handle has to be checked
  // before it is used.
  if (w->kind == Kind::Frame && w->client && Exists(w->client)) return w->client;
  return w->hwnd;
}

// The walk starts at the window itself, so a frame returns its own handle. A dialog counts only
// when its parent is the desktop; a nested one is passed over on the way up. The result is 0 when
// the chain ends without a match.
HWND FrameOf(HWND hwnd) {
  Win* w = Find(hwnd);
  while (w) {
    if (w->kind == Kind::Frame || (w->kind == Kind::Dialog && w->parent == HWND_DESKTOP))
      return w->hwnd;
    w = Find(w->parent);
  }
  return 0;
}

// The application is going: windows still left go with it.
void DestroyTopWindows() {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::mutex> g(g_mapMutex);
    // Handles are collected first because WinDestroyWindow takes the same mutex and erases from
    // this map. A window whose parent is no longer found counts as a top one too.
    for (auto& [h, w] : g_windows)
      if (!w->destroying && (w->parent == HWND_DESKTOP || !FindLocked(w->parent))) tops.push_back(h);
  }
  for (HWND h : tops) {
    // The widget is fetched before the handle dies. WinDestroyWindow only schedules deletion
    // through deleteLater, which needs a running event loop, so the widget is deleted directly
    // here. The QPointer turns null if it has gone in the meantime.
    QPointer<QWidget> widget = WidgetOf(h);
    WinDestroyWindow(h);
    delete widget.data();
  }
}

}  // namespace qt

using namespace qt;

BOOL WinRegisterClass(const char* className, PFNWP proc, ULONG classStyle, ULONG) {
  if (!className || !*className || !proc) return 0;
  // Registering a name again replaces the entry, but windows already created keep the procedure
  // that was copied into their records.
  Classes()[className] = {proc, classStyle};
  return 1;
}

// Registers the record before any widget exists, so the handle can be given to the widget's
// constructor. The returned pointer stays good while the map grows, because the map holds
// unique_ptrs. The child is appended to its parent's list, which therefore keeps creation order; a
// parent that isn't found gets no entry.
static Win* NewWin(Kind kind, HWND parent, HWND owner, ULONG id, ULONG style, HWND* out) {
  auto w = std::make_unique<Win>();
  w->kind = kind;
  w->parent = parent;
  w->owner = owner;
  w->id = id;
  w->style = style;
  Win* raw = w.get();
  *out = RegisterWin(std::move(w));
  if (Win* p = Find(parent)) p->children.push_back(*out);
  return raw;
}

HWND WinCreateStdWindow(HWND parent, ULONG style, ULONG* flCreateFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, ULONG resId, HWND* client) {
  EnsureDispatcher();
  if (client) *client = 0;
  ULONG flags = flCreateFlags ? *flCreateFlags : 0;
  HWND h;
  // The frame takes the resource id as its window id, as the program's windows are known by it.
  Win* w = NewWin(Kind::Frame, parent ? parent : HWND_DESKTOP, 0, resId ? resId : 1, style, &h);
  w->frameFlags = flags;
  w->cls = WC_FRAME;
  w->text = title ? title : "";
  auto* fw = new FrameWidget(h);
  w->widget = fw;
  w->body = fw->Body();
  Qt::WindowFlags wf = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (flags & FCF_MINBUTTON) wf |= Qt::WindowMinimizeButtonHint;
  if (flags & FCF_MAXBUTTON) wf |= Qt::WindowMaximizeButtonHint;
  fw->setWindowFlags(wf);
  fw->setWindowTitle(QString::fromStdString(w->text));
  if (flags & FCF_SYSMENU) {
    w->hasSysMenu = true;
    w->sysMenu = DefaultSysMenu(flags);
    fw->SetMenuStrip(true);
    // The menu button is the frame's system menu window, so it can be hooked like one.
    HWND menu;
    // This entry precedes the client in the frame's children, so QW_TOP on a frame with a system
    // menu returns the menu button.
    Win* mw = NewWin(Kind::Control, h, h, FID_SYSMENU, WS_VISIBLE, &menu);
    mw->cls = "#4";  // WC_MENU
    mw->widget = fw->MenuButton();
  }
  if ((flags & FCF_ICON) && resId) {
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, resId);
    if (icon) WinSetIcon(h, icon);
  }
  fw->resize(200, 150);
  if (clientClass && *clientClass) {
    // An unregistered class is not an error: the frame is still made, and *client stays 0.
    auto it = Classes().find(clientClass);
    if (it != Classes().end()) {
      HWND c;
      Win* cw = NewWin(Kind::Client, h, h, FID_CLIENT, clientStyle, &c);
      cw->cls = clientClass;
      cw->proc = it->second.proc;
      auto* widget = new ClientWidget(c, fw->Body());
      cw->widget = widget;
      // The client is linked to the frame and stored for the caller before WM_CREATE, so the
      // handler can already find it through WinWindowFromID.
      w->client = c;
      fw->Layout();
      if (client) *client = c;
      Dispatch(c, WM_CREATE, 0, 0);
    }
  }
  if (!Find(h)) return 0;  // the client destroyed its frame while being created
  if (style & WS_VISIBLE) fw->show();
  return h;
}

HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND insertBehind, ULONG id,
                     void* ctlData) {
  EnsureDispatcher();
  Win* pw = Find(parent);
  QWidget* container = pw ? ContainerOf(pw) : nullptr;
  if (!className) return 0;
  std::string cls = className;
  HWND h = 0;
  Win* w = nullptr;
  QWidget* widget = nullptr;
  // Registered classes are looked up before built-in controls, so a program class wins if the
  // names are equal.
  auto it = Classes().find(cls);
  if (it != Classes().end()) {
    w = NewWin(Kind::Client, parent, owner, id, style, &h);
    w->proc = it->second.proc;
    widget = new ClientWidget(h, container);
  } else {
    w = NewWin(Kind::Control, parent, owner, id, style, &h);
    widget = CreateControl(w, cls, text ? text : "", container);
    // NewWin has already entered the handle in the map and in the parent's list, so both entries
    // are undone when no widget comes back.
    if (!widget) {
      std::lock_guard<std::mutex> g(g_mapMutex);
      if (pw) pw->children.pop_back();
      g_windows.erase(h);
      return 0;
    }
  }
  w->cls = cls;
  if (w->kind == Kind::Client) w->text = text ? text : "";
  w->widget = widget;
  widget->setProperty("pmhwnd", static_cast<qulonglong>(h));
  if (!container) widget->setWindowFlags(Qt::Window);
  widget->resize(cx, cy);
  // PlaceChild receives nothing but the record, so the size and the PM position are set before it
  // is called.
  w->placed = container != nullptr;
  w->pmX = x;
  w->pmY = y;
  if (container) PlaceChild(w);
  else widget->move(x, y);
  if (insertBehind == HWND_BOTTOM) widget->lower();
  else widget->raise();
  if (style & WS_DISABLED) widget->setEnabled(false);
  // WM_CREATE comes after sizing and placing but before showing, and carries ctlData in mp1. The
  // handler may destroy the window, hence the new lookup before the widget is touched.
  if (w->kind == Kind::Client) Dispatch(h, WM_CREATE, MPFROMP(ctlData), 0);
  if (!Find(h)) return 0;
  if (style & WS_VISIBLE) widget->show();
  else widget->hide();
  return h;
}

// Sends WM_DESTROY to a parent before its children, then removes the records from the leaves up.
// Only the top call unlinks the window from its parent and deletes a widget; the widgets below go
// with their Qt parent.
static void DestroyTree(HWND hwnd, bool top) {
  Win* w = Find(hwnd);
  if (!w) return;
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return;
  // A copy is walked because a child's WM_DESTROY handler may destroy a sibling and so change the
  // list.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) DestroyTree(k, false);
  w = Find(hwnd);
  if (!w) return;
  // The window may be destroyed from inside its own WM_TIMER handler, so the QTimer must outlive
  // this call; deleteLater leaves its removal to the event loop.
  for (auto& [id, t] : w->timers) {
    t->stop();
    t->deleteLater();
  }
  w->timers.clear();
  if (w->loop) w->loop->quit();
  QPointer<QWidget> widget = w->widget;
  HWND parent = w->parent;
  {
    std::lock_guard<std::mutex> g(g_mapMutex);
    // From here on Find fails for this handle, so events that hide() raises below no longer reach
    // the window's procedure. The flag is written under the mutex because lookups on other threads
    // read it.
    w->destroying = true;
  }
  if (top) {
    if (Win* p = Find(parent)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    if (widget) {
      widget->hide();
      widget->deleteLater();
    }
  }
  // Moving the record out lets its destructor run after the mutex is released, so nothing it
  // triggers can deadlock in Find.
  std::unique_ptr<Win> keep;
  {
    std::lock_guard<std::mutex> g(g_mapMutex);
    auto it = g_windows.find(hwnd);
    if (it != g_windows.end()) {
      keep = std::move(it->second);
      g_windows.erase(it);
    }
  }
  // Losing the main frame clears both main handles; losing only the client keeps the frame.
  if (MainFrame() == hwnd || MainClient() == hwnd) {
    if (MainFrame() == hwnd) SetMainWindows(0, 0);
    else SetMainWindows(MainFrame(), 0);
  }
}

BOOL WinDestroyWindow(HWND hwnd) {
  if (!Find(hwnd)) return 0;
  DestroyTree(hwnd, true);
  return 1;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  (void)mp2;
  Win* w = Find(hwnd);
  if (!w) return 0;
  // The listed messages concern the frame itself and stay here. If the client's procedure passes a
  // forwarded message back to this function, it arrives with the client's handle, so it does not
  // loop.
  if (w->kind == Kind::Frame && w->client && Exists(w->client)) {
    // A frame passes the program's messages on to its client.
    switch (msg) {
      case WM_SYSCOMMAND: case WM_QUERYTRACKINFO: case WM_DESTROY: case WM_CREATE:
      case WM_PAINT: case WM_SIZE: case WM_MINMAXFRAME: case WM_MOVE: case WM_SHOW:
        break;
      default:
        return Dispatch(w->client, msg, mp1, mp2);
    }
  }
  switch (msg) {
    case WM_CLOSE: {
      // Closing a client closes its parent. With frame 0x1000, menu button 0x1001 and client
      // 0x1002, WM_CLOSE for 0x1002 gives frame 0x1000, which ends the program if it is the main
      // frame and is destroyed otherwise.
      HWND frame = w->kind == Kind::Client ? w->parent : hwnd;
      if (frame == MainFrame() || hwnd == MainClient() || hwnd == MainFrame()) {
        WinPostQuitMsg(0);
      } else {
        WinDestroyWindow(frame);
      }
      return 0;
    }
    case WM_PAINT: {
      RECTL r;
      HPS hps = WinBeginPaint(hwnd, 0, &r);
      GpiErase(hps);
      WinEndPaint(hps);
      return 0;
    }
    case WM_SYSCOMMAND: {
      QWidget* top = w->widget ? w->widget->window() : nullptr;
      if (!top) return 0;
      switch (static_cast<ULONG>(SHORT1FROMMP(mp1)) & 0xFFFF) {
        // Close is turned into WM_CLOSE for the window TargetOf picks, so a frame's client can act
        // before anything is destroyed.
        case SC_CLOSE: Dispatch(TargetOf(Find(HandleOf(top))), WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: top->showMinimized(); break;
        case SC_MAXIMIZE: top->showMaximized(); break;
        case SC_RESTORE: top->showNormal(); break;
        case SC_HIDE: top->showMinimized(); break;
        case SC_MOVE:
          // The native window handle is null until Qt has created the window, so it is tested
          // first.
          if (top->windowHandle()) top->windowHandle()->startSystemMove();
          break;
        case SC_SIZE:
          if (top->windowHandle())
            top->windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
          break;
        default: break;
      }
      return 0;
    }
    case WM_BUTTON2DOWN: {
      HWND frame = FrameOf(hwnd);
      Win* f = Find(frame);
      if (f && f->hasSysMenu) {
        PopupSysMenu(frame, QCursor::pos());
        return 1;
      }
      return 0;
    }
    case WM_COMMAND:
    case WM_HELP:
    case WM_CONTROL: {
      // Unhandled notifications of a frame's client go nowhere, as in PM's frame.
      return 0;
    }
    default:
      return 0;
  }
}

// Returns the procedure to chain to. For a live window this is never null, since WinDefWindowProc
// stands in for an empty one; null means no such window. Passing a null proc restores default
// handling.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc) {
  Win* w = Find(hwnd);
  if (!w) return nullptr;
  PFNWP old = w->proc ? w->proc : WinDefWindowProc;
  w->proc = proc;
  return old;
}

BOOL WinSetWindowText(HWND hwnd, const std::string& text) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  if (w->kind == Kind::Frame || (w->kind == Kind::Dialog && w->widget && w->widget->isWindow())) {
    w->text = text;
    w->widget->setWindowTitle(QString::fromStdString(text));
    return 1;
  }
  if (w->kind == Kind::Client) {
    w->text = text;
    return 1;
  }
  return SetControlText(w, text) ? 1 : 0;
}

std::string WinQueryWindowText(HWND hwnd) {
  Win* w = Find(hwnd);
  if (!w) return "";
  if (w->kind == Kind::Frame || w->kind == Kind::Client || w->kind == Kind::Dialog) return w->text;
  return ControlText(w);
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  Win* p = Find(parent);
  if (!p) return 0;
  if (id == FID_CLIENT && p->kind == Kind::Frame) return Exists(p->client) ? p->client : 0;
  // Searches direct children only; if ids repeat, the one created first wins.
  for (HWND c : p->children) {
    Win* cw = Find(c);
    if (cw && cw->id == id) return c;
  }
  return 0;
}

ULONG WinQueryWindowID(HWND hwnd) {
  Win* w = Find(hwnd);
  return w ? w->id : 0;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  if (cmd == QW_PARENT) return w->parent;
  if (cmd == QW_OWNER) return w->owner;
  // Top and next follow creation order. Raising or lowering a widget does not reorder this list.
  if (cmd == QW_TOP) return w->children.empty() ? 0 : w->children.front();
  if (cmd == QW_NEXT) {
    Win* p = Find(w->parent);
    if (!p) return 0;
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (it == p->children.end() || ++it == p->children.end()) return 0;
    return *it;
  }
  return 0;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG, void* p) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  w->user = p;
  return 1;
}

void* WinQueryWindowPtr(HWND hwnd, LONG) {
  Win* w = Find(hwnd);
  return w ? w->user : nullptr;
}

// ---- Timers ------------------------------------------------------------------------------

ULONG WinStartTimer(HWND hwnd, ULONG id, ULONG periodMs) {
  Win* w = Find(hwnd);
  if (!w || !w->widget || g_refuseTimers) return 0;
  // The reference makes a null slot for a new id. A known id keeps its QTimer and is restarted:
  // starting id 5 at 100 ms and again at 250 ms leaves one timer at 250 ms.
  QTimer*& t = w->timers[id];
  if (!t) {
    t = new QTimer(w->widget);
    // Captures the handle, not the record, so a timeout after the window has gone ends in Dispatch
    // returning 0.
    QObject::connect(t, &QTimer::timeout, [hwnd, id] { Dispatch(hwnd, WM_TIMER, id, 0); });
  }
  t->start(static_cast<int>(periodMs));
  return id;
}

BOOL WinStopTimer(HWND hwnd, ULONG id) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  auto it = w->timers.find(id);
  if (it == w->timers.end()) return 0;
  // A WM_TIMER handler may stop the very timer that is firing, so its deletion is deferred.
  it->second->stop();
  it->second->deleteLater();
  w->timers.erase(it);
  return 1;
}

namespace qt {
void RefuseTimers(bool refuse) { g_refuseTimers = refuse; }
}  // namespace qt

}  // namespace pm
