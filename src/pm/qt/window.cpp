// Windows, messages, frames, timers and the message loop on Qt Widgets.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {
namespace qt {
namespace {

// Find returns a bare pointer after releasing this lock, so the lock protects the table and not
// the record. A Win pointer holds only until its window is destroyed, which is why code here looks
// the handle up again after it has sent a message.
std::mutex g_mapMutex;  // guards g_windows against WinIsWindow from other threads
std::unordered_map<HWND, std::unique_ptr<Win>> g_windows;
// Handles count up and are not handed out again when a window goes, so a stale handle finds no
// record instead of reaching a newer window. Zero stands for no window throughout.
HWND g_nextHandle = 0x1000;
std::atomic<bool> g_refuseTimers{false};

struct ClassInfo {
  PFNWP proc = nullptr;
  ULONG style = 0;
};
// The map is built on the first call, so a class can be registered before the other globals of the
// program are ready.
std::map<std::string, ClassInfo>& Classes() {
  static std::map<std::string, ClassInfo> c;
  return c;
}

}  // namespace

// The record takes its handle before it moves into the table. Moving the unique_ptr leaves the Win
// at the same address, so a raw pointer taken beforehand, as NewWin does, stays good.
HWND RegisterWin(std::unique_ptr<Win> w) {
  std::lock_guard<std::mutex> g(g_mapMutex);
  HWND h = g_nextHandle++;
  w->hwnd = h;
  g_windows[h] = std::move(w);
  return h;
}

namespace {
constexpr int kStripHeight = 24;

// With g_mapMutex held.
Win* FindLocked(HWND hwnd) {
  // A window marked as destroying counts as gone although its entry is still in the table.
  // Messages sent late in the teardown therefore find nothing.
  auto it = g_windows.find(hwnd);
  return it != g_windows.end() && !it->second->destroying ? it->second.get() : nullptr;
}

}  // namespace

Win* Find(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_mapMutex);
  return FindLocked(hwnd);
}

bool Exists(HWND hwnd) { return Find(hwnd) != nullptr; }

// The pmhwnd property is the way back from a Qt widget to its window. A widget without it, such as
// the frame's body or its menu strip, yields 0.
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

// The single way into a window procedure. A handle whose window is gone answers 0, and a window
// without a procedure of its own gets the default one. The procedure may destroy the window, so a
// caller must not use a Win pointer from before the call without finding it again.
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
  if (w->kind == Kind::Frame && w->client && Exists(w->client)) return w->client;
  return w->hwnd;
}

// Walks up from the window itself, so a frame is its own answer. A dialog counts only when its
// parent is the desktop; one embedded in a frame is passed over and the frame above it is found.
// The result is 0 when the chain ends without either.
HWND FrameOf(HWND hwnd) {
  Win* w = Find(hwnd);
  while (w) {
    if (w->kind == Kind::Frame || (w->kind == Kind::Dialog && w->parent == HWND_DESKTOP))
      return w->hwnd;
    w = Find(w->parent);
  }
  return 0;
}

// Turns the stored y-up position into Qt's y-down one. With a parent 300 high, a child 40 high and
// pmY 10, the child's top goes to 300 - 10 - 40 = 250. It depends on both heights, so it must run
// again whenever either changes. Children that were not given a position are left alone.
void PlaceChild(Win* w) {
  if (!w || !w->placed || !w->widget) return;
  QWidget* parent = w->widget->parentWidget();
  if (!parent) return;
  int h = w->widget->height();
  w->widget->move(w->pmX, parent->height() - w->pmY - h);
}

// Qt keeps the distance from the top when a parent grows, so each direct child is placed afresh to
// keep its distance from the bottom. Widgets without a handle are skipped.
void ReplaceChildren(QWidget* container) {
  if (!container) return;
  for (QObject* o : container->children()) {
    auto* cw = qobject_cast<QWidget*>(o);
    if (!cw) continue;
    if (Win* c = Find(HandleOf(cw))) PlaceChild(c);
  }
}

USHORT KeyFlags(Qt::KeyboardModifiers m) {
  USHORT f = 0;
  if (m & Qt::ShiftModifier) f |= KC_SHIFT;
  if (m & Qt::ControlModifier) f |= KC_CTRL;
  if (m & Qt::AltModifier) f |= KC_ALT;
  return f;
}

// WM_CHAR from a Qt key event; returns the proc's answer (non-zero = handled).
MRESULT SendChar(HWND target, QKeyEvent* e, bool up) {
  USHORT flags = KeyFlags(e->modifiers());
  if (up) flags |= KC_KEYUP;
  USHORT ch = 0, vk = 0;
  int key = e->key();
  switch (key) {
    case Qt::Key_Backspace: vk = VK_BACKSPACE; break;
    case Qt::Key_Tab: vk = VK_TAB; break;
    case Qt::Key_Return: vk = VK_NEWLINE; break;
    case Qt::Key_Enter: vk = VK_ENTER; break;
    case Qt::Key_Escape: vk = VK_ESC; break;
    case Qt::Key_PageUp: vk = VK_PAGEUP; break;
    case Qt::Key_PageDown: vk = VK_PAGEDOWN; break;
    case Qt::Key_End: vk = VK_END; break;
    case Qt::Key_Home: vk = VK_HOME; break;
    case Qt::Key_Left: vk = VK_LEFT; break;
    case Qt::Key_Up: vk = VK_UP; break;
    case Qt::Key_Right: vk = VK_RIGHT; break;
    case Qt::Key_Down: vk = VK_DOWN; break;
    case Qt::Key_Insert: vk = VK_INSERT; break;
    case Qt::Key_Delete: vk = VK_DELETE; break;
    case Qt::Key_F1: vk = VK_F1; break;
    default: break;
  }
  // Space carries both a virtual key and, through its text, a character, so both flags are set for
  // it.
  if (key == Qt::Key_Space) vk = VK_SPACE;
  // Letters come from the key code and not from the text, because with Ctrl held the text is a
  // control character. Ctrl+C thus arrives as 'c' ('a' + 2) with KC_CTRL set. Other keys give
  // their first text character if it is 32 or above.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    ch = static_cast<USHORT>((e->modifiers() & Qt::ShiftModifier ? 'A' : 'a') + (key - Qt::Key_A));
  } else if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32) {
    ch = e->text().at(0).unicode();
  }
  if (ch) flags |= KC_CHAR;
  if (vk) flags |= KC_VIRTUALKEY;
  // A key with neither a character nor a known virtual key, such as Shift alone, is not sent. The
  // 0 tells the caller that nobody handled it, so Qt's own handling follows.
  if (!ch && !vk) return 0;
  return Dispatch(target, WM_CHAR, MPFROM2SHORT(flags, 1), MPFROM2SHORT(ch, vk));
}

// ---- The widgets behind windows ----------------------------------------------------------

FrameWidget::FrameWidget(HWND h) : hwnd_(h) {
  setProperty("pmhwnd", static_cast<qulonglong>(h));
  body_ = new QWidget(this);
  body_->setObjectName("pmFrameBody");
}

void FrameWidget::SetMenuStrip(bool on) {
  // The strip is built once; a further call only lays the frame out again. Layout must follow
  // because StripHeight changes from 0 to 24 as soon as the strip exists.
  if (on && !strip_) {
    strip_ = new QWidget(this);
    strip_->setObjectName("pmMenuStrip");
    strip_->setAutoFillBackground(true);
    QPalette pal = strip_->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Window).darker(106));
    strip_->setPalette(pal);
    auto* b = new QToolButton(strip_);
    b->setObjectName("pmMenuButton");
    b->setAutoRaise(true);
    // Mouse only: as the first focusable child it would take the keyboard from the client.
    b->setFocusPolicy(Qt::NoFocus);
    b->setText(QString::fromUtf8("\u2630"));
    b->setToolTip(QObject::tr("Window menu"));
    b->setGeometry(2, 1, kStripHeight - 2, kStripHeight - 2);
    // The menu opens at the button's lower-left corner. With the frame as context object, the
    // connection ends when the frame is deleted.
    connect(b, &QToolButton::clicked, this, [this, b] {
      PopupSysMenu(hwnd_, b->mapToGlobal(QPoint(0, b->height())));
    });
    menuButton_ = b;
  }
  Layout();
}

int FrameWidget::StripHeight() const { return strip_ ? kStripHeight : 0; }

// The strip takes the top and the body the rest: a 200 by 150 frame with a strip gets a body of
// 200 by 126 at y 24. The client fills the body, and the body's children are placed last because
// their positions depend on its new height.
void FrameWidget::Layout() {
  int s = StripHeight();
  if (strip_) strip_->setGeometry(0, 0, width(), s);
  body_->setGeometry(0, s, width(), height() - s);
  Win* w = Find(hwnd_);
  if (w && w->client) {
    if (QWidget* c = WidgetOf(w->client)) c->setGeometry(0, 0, body_->width(), body_->height());
  }
  ReplaceChildren(body_);
}

void FrameWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Edges are judged on the window without its decoration: a window manager that adds or
  // changes the title bar after the window is shown moves no edge the user dragged.
  // The window system's late echo of a size the program set is not a drag either.
  if (!applyingPos_ && e->oldSize().isValid() && isVisible() && lastGeometry_.isValid() &&
      geometry() != requested_) {
    QRect now = geometry();
    QRect before = lastGeometry_;
    ULONG fs = 0;
    // Only the edges that differ are reported. If the window went from x 100 with width 300 to x
    // 80 with width 320, the right edge is still at 399, so only TF_LEFT is set.
    if (now.left() != before.left()) fs |= TF_LEFT;
    if (now.right() != before.right()) fs |= TF_RIGHT;
    if (now.top() != before.top()) fs |= TF_TOP;
    if (now.bottom() != before.bottom()) fs |= TF_BOTTOM;
    if (fs) {
      TRACKINFO ti;
      SWP swp;
      WinQueryWindowPos(hwnd_, &swp);
      ti.fs = fs;
      QRect area = screen() ? screen()->availableGeometry() : QRect();
      int top = area.y() + area.height();
      // The rectangle before the drag, in y-up coordinates of the work area. In an area of 1000 by
      // 800 at the origin, a window at (100, 50) sized 300 by 200 gives left 100, bottom 550,
      // right 400 and top 750.
      ti.rclTrack = {before.x() - area.x(), top - before.y() - before.height(),
                     before.x() - area.x() + before.width(), top - before.y()};
      // The boundary starts wide open, so a procedure that leaves it alone lets the drag stand.
      // The default procedure does just that.
      ti.rclBoundary = {-32768, -32768, 32767, 32767};
      Dispatch(hwnd_, WM_QUERYTRACKINFO, MPFROMLONG(static_cast<LONG>(fs)), MPFROMP(&ti));
      // A refusal is expressed by shrinking the boundary to the tracking rectangle, which leaves
      // the window no room to change. All four sides must match; limiting some of them does not
      // count as a refusal.
      if (ti.rclBoundary.xLeft == ti.rclTrack.xLeft &&
          ti.rclBoundary.xRight == ti.rclTrack.xRight &&
          ti.rclBoundary.yBottom == ti.rclTrack.yBottom &&
          ti.rclBoundary.yTop == ti.rclTrack.yTop) {
        // The hook refused this drag: back to the size before it.
        applyingPos_ = true;
        setGeometry(before);
        applyingPos_ = false;
      }
    }
  }
  lastGeometry_ = geometry();
  Layout();
}

// Keeps the reference rectangle in step with plain moves; otherwise the next resize would report
// edges that only moved along with the window. If the move half of a resize were stored here, the
// resize would find nothing changed.
void FrameWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // A move that comes with a resize is judged by the resize.
  if (!lastGeometry_.isValid() || geometry().size() == lastGeometry_.size())
    lastGeometry_ = geometry();
}

void FrameWidget::closeEvent(QCloseEvent* e) {
  // Ignoring the event stops Qt from closing the widget by itself. The window goes only if the
  // procedure that gets WM_CLOSE decides so, for instance by passing it to WinDefWindowProc.
  e->ignore();
  Win* w = Find(hwnd_);
  if (w) Dispatch(TargetOf(w), WM_CLOSE, 0, 0);
}

void FrameWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange) {
    Win* w = Find(hwnd_);
    if (w) Dispatch(TargetOf(w), WM_ACTIVATE, isActiveWindow() ? 1 : 0, 0);
  }
}

void FrameWidget::contextMenuEvent(QContextMenuEvent* e) {
  PopupSysMenu(hwnd_, e->globalPos());
}

void FrameWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Edges are compared with the geometry at the time of showing, so changes made while the frame
  // was hidden are not counted as a drag.
  lastGeometry_ = geometry();
}

// Clients and custom controls.
ClientWidget::ClientWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setProperty("pmhwnd", static_cast<qulonglong>(h));
  // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would not
  // arrive for plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void ClientWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The painter lives on this stack frame, so Painter() is non-null only while WM_PAINT is being
  // handled. It is cleared before the painter ends, and code must not keep it beyond the message.
  painter_ = &p;
  Dispatch(hwnd_, WM_PAINT, 0, 0);
  painter_ = nullptr;
}

// Mouse messages carry the point from the window's bottom and the keyboard flags.
static void SendMouse(HWND hwnd, QWidget* w, ULONG msg, const QMouseEvent* e) {
  int x = static_cast<int>(e->position().x());
  // Pixel rows are counted from the bottom, starting at 0. In a window 100 high, Qt's top row 0
  // becomes 99 and its last row 99 becomes 0.
  int y = w->height() - 1 - static_cast<int>(e->position().y());
  Dispatch(hwnd, msg, MPFROM2SHORT(x, y), MPFROM2SHORT(0, KeyFlags(e->modifiers())));
}

// F1 is the help key of every window, as the help manager's accelerator makes it: the
// window gets WM_HELP instead of the key.
bool HelpKey(HWND hwnd, QKeyEvent* e) {
  // Ctrl+F1 and Alt+F1 remain ordinary keys, while Shift+F1 still asks for help. Only the press is
  // turned into WM_HELP; the release reaches a client as WM_CHAR.
  if (e->key() != Qt::Key_F1 || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return false;
  Dispatch(hwnd, WM_HELP, 0, 0);
  e->accept();
  return true;
}

// False when the window left the key to the widget.
static bool SendKeyDown(HWND hwnd, QKeyEvent* e) {
  return HelpKey(hwnd, e) || SendChar(hwnd, e, false);
}

// Children keep their place from the bottom; the window hears its old and new size.
static void SendSize(HWND hwnd, QWidget* w, const QResizeEvent* e) {
  // The children move first, so a procedure that arranges them on WM_SIZE starts from positions
  // that fit the new height and has the last word.
  ReplaceChildren(w);
  // Qt gives an invalid old size on a widget's first resize; the window then hears 0 by 0 instead
  // of negative numbers.
  QSize o = e->oldSize().isValid() ? e->oldSize() : QSize(0, 0);
  Dispatch(hwnd, WM_SIZE, MPFROM2SHORT(o.width(), o.height()),
           MPFROM2SHORT(w->width(), w->height()));
}

void ClientWidget::mouseMoveEvent(QMouseEvent* e) { SendMouse(hwnd_, this, WM_MOUSEMOVE, e); }
void ClientWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  SendMouse(hwnd_, this, e->button() == Qt::RightButton ? WM_BUTTON2DOWN : WM_BUTTON1DOWN, e);
}
void ClientWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  SendMouse(hwnd_, this, e->button() == Qt::RightButton ? WM_BUTTON2UP : WM_BUTTON1UP, e);
}
void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  SendMouse(hwnd_, this, e->button() == Qt::RightButton ? WM_BUTTON2DBLCLK : WM_BUTTON1DBLCLK, e);
}

void ClientWidget::keyPressEvent(QKeyEvent* e) {
  // An answer of 0 hands the key to QWidget, which ignores it, so Qt goes on to offer it to the
  // parent widget.
  if (!SendKeyDown(hwnd_, e)) QWidget::keyPressEvent(e);
}
void ClientWidget::keyReleaseEvent(QKeyEvent* e) {
  if (!SendChar(hwnd_, e, true)) QWidget::keyReleaseEvent(e);
}
void ClientWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SendSize(hwnd_, this, e);
}
void ClientWidget::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // The second parameter is 1 when the window gains the focus and 0 when it loses it.
  Dispatch(hwnd_, WM_SETFOCUS, 0, 1);
}
void ClientWidget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  Dispatch(hwnd_, WM_SETFOCUS, 0, 0);
}

void ClientWidget::dragEnterEvent(QDragEnterEvent* e) { DragOver(hwnd_, e, true); }
void ClientWidget::dragMoveEvent(QDragMoveEvent* e) { DragOver(hwnd_, e, false); }
void ClientWidget::dragLeaveEvent(QDragLeaveEvent*) { DragLeave(hwnd_); }
void ClientWidget::dropEvent(QDropEvent* e) { Drop(hwnd_, e); }

// Dialogs.
DialogWidget::DialogWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setProperty("pmhwnd", static_cast<qulonglong>(h));
  setMouseTracking(true);
}
void DialogWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  Dispatch(hwnd_, WM_CLOSE, 0, 0);
}
void DialogWidget::keyPressEvent(QKeyEvent* e) {
  if (!SendKeyDown(hwnd_, e)) QWidget::keyPressEvent(e);
}
void DialogWidget::mouseMoveEvent(QMouseEvent* e) { SendMouse(hwnd_, this, WM_MOUSEMOVE, e); }
void DialogWidget::contextMenuEvent(QContextMenuEvent* e) {
  Win* w = Find(hwnd_);
  if (w && w->hasSysMenu) PopupSysMenu(hwnd_, e->globalPos());
}
void DialogWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // An embedded dialog is no window of its own to Qt, so it sends no WM_ACTIVATE; the top-level
  // window around it reports the change.
  if (e->type() == QEvent::ActivationChange && isWindow())
    Dispatch(hwnd_, WM_ACTIVATE, isActiveWindow() ? 1 : 0, 0);
}
void DialogWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SendSize(hwnd_, this, e);
}

// ---- System menu ----------------------------------------------------------------------

std::vector<MENUITEM> DefaultSysMenu(ULONG flags) {
  // Size and Minimize are left out when the frame lacks their flags, while Maximize stays listed
  // but disabled. An entry with empty text is a separator, which the other system menu functions
  // rely on.
  std::vector<MENUITEM> m;
  m.push_back({"~Restore\tAlt+F5", SC_RESTORE, true});
  m.push_back({"~Move\tAlt+F7", SC_MOVE, true});
  if (flags & FCF_SIZEBORDER) m.push_back({"~Size\tAlt+F8", SC_SIZE, true});
  if (flags & FCF_MINBUTTON) m.push_back({"Mi~nimize\tAlt+F9", SC_MINIMIZE, true});
  m.push_back({"Ma~ximize\tAlt+F10", SC_MAXIMIZE, (flags & FCF_MAXBUTTON) != 0});
  m.push_back({"~Hide\tAlt+F11", SC_HIDE, true});
  m.push_back({"", 0, true});
  m.push_back({"~Close\tAlt+F4", SC_CLOSE, true});
  m.push_back({"", 0, true});
  m.push_back({"Window ~List\tCtrl+Esc", SC_TASKMANAGER, true});
  return m;
}

void PopupSysMenu(HWND frame, QPoint globalPos) {
  Win* w = Find(frame);
  if (!w || !w->hasSysMenu) return;
  // The program hears of the menu before it is built, so it can enable, add or remove entries in
  // answer. It may also destroy the frame, hence the second lookup before the entries are read.
  Dispatch(TargetOf(w), WM_INITMENU, MPFROMSHORT(static_cast<int>(FID_SYSMENU)), 0);
  w = Find(frame);
  if (!w) return;
  QMenu menu(w->widget);
  // Starting as if a separator had just been added drops leading ones and merges runs. If Close is
  // removed from the default menu, the separators on both sides of it show as one line.
  bool lastSep = true;
  for (const MENUITEM& it : w->sysMenu) {
    if (it.text.empty()) {
      if (!lastSep) menu.addSeparator();
      lastSep = true;
      continue;
    }
    QString t = ToQtText(it.text);
    QAction* a = menu.addAction(t);
    a->setData(static_cast<uint>(it.id));
    a->setEnabled(it.enabled);
    lastSep = false;
  }
  QAction* chosen = menu.exec(globalPos);
  // The choice goes back by frame handle and id, not by record, because exec runs an event loop in
  // which the frame's state can change. WinSysMenuSelect checks both anew.
  if (chosen) WinSysMenuSelect(frame, chosen->data().toUInt());
}

// ---- Posted messages and cross-thread calls ---------------------------------------------

namespace {

const QEvent::Type kPostType = static_cast<QEvent::Type>(QEvent::User + 417);
const QEvent::Type kCallType = static_cast<QEvent::Type>(QEvent::User + 418);

struct PostEvent : QEvent {
  PostEvent(HWND h, ULONG m, MPARAM a, MPARAM b) : QEvent(kPostType), hwnd(h), msg(m), mp1(a), mp2(b) {}
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
};

// Shared by the waiting caller and the queued event, so it outlives whichever lets go first. The
// three flags are read and written under m; together they settle whether fn may still touch the
// caller's variables.
struct CallState {
  std::function<void()> fn;
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  bool done = false;
  bool abandoned = false;  // the caller gave up at exit: fn refers to a frame that is gone
};

struct CallEvent : QEvent {
  explicit CallEvent(std::shared_ptr<CallState> s) : QEvent(kCallType), state(std::move(s)) {}
  std::shared_ptr<CallState> state;
};

// Lives on the window thread, so whatever is posted to it from another thread is handled there.
// Posted messages and cross-thread calls share its queue and run in the order they were posted
// when their priorities are equal.
class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == kPostType) {
      auto* p = static_cast<PostEvent*>(e);
      // Quit is handled before the window check because it carries no window. With no loop
      // running, the code is only remembered, and WinRunMessageLoop returns it at once when it is
      // next called.
      if (p->msg == WM_QUIT) {
        quitCode = static_cast<int>(p->mp1);
        quitRequested = true;
        if (loopRunning) QCoreApplication::exit(quitCode);
        return true;
      }
      // The window may have been destroyed between posting and delivery; its message is then
      // dropped.
      if (Exists(p->hwnd)) Dispatch(p->hwnd, p->msg, p->mp1, p->mp2);
      return true;
    }
    if (e->type() == kCallType) {
      CallState& c = *static_cast<CallEvent*>(e)->state;
      {
        std::lock_guard<std::mutex> g(c.m);
        // Checking abandoned and setting started under one lock leaves two outcomes: the caller
        // has given up and fn does not run, or fn has started and the caller waits until it is
        // done.
        if (c.abandoned) return true;
        c.started = true;
      }
      if (c.fn) c.fn();
      {
        std::lock_guard<std::mutex> g(c.m);
        c.done = true;
      }
      c.cv.notify_all();
      return true;
    }
    return QObject::event(e);
  }
  int quitCode = 0;
  bool quitRequested = false;
  bool loopRunning = false;
};

Dispatcher* g_dispatcher = nullptr;
std::atomic<bool> g_shutdown{false};
Qt::HANDLE g_windowThread = nullptr;

}  // namespace

// False until EnsureDispatcher has run, even on the thread that will later own the windows.
bool OnWindowThread() { return g_windowThread && QThread::currentThreadId() == g_windowThread; }

// The application is going: windows still left go with it.
void DestroyAllWindows() {
  std::vector<HWND> tops;
  {
    // The handles are collected under the lock and the windows destroyed after it is released,
    // because WinDestroyWindow takes the same mutex, which is not recursive. For the same reason
    // the parent is looked up with FindLocked. A window whose parent is gone counts as a top
    // window, too.
    std::lock_guard<std::mutex> g(g_mapMutex);
    for (auto& [h, w] : g_windows)
      if (!w->destroying && (w->parent == HWND_DESKTOP || !FindLocked(w->parent))) tops.push_back(h);
  }
  for (HWND h : tops) {
    QPointer<QWidget> widget = WidgetOf(h);
    WinDestroyWindow(h);
    // WinDestroyWindow only schedules the deletion, and at this point no event loop may come to
    // carry it out, so the widget is deleted here. The QPointer is null if it has already gone.
    delete widget.data();
  }
  delete g_dispatcher;
  // With the pointers cleared, later posts and cross-thread calls return false, and a new
  // application can set up a fresh dispatcher through EnsureDispatcher.
  g_dispatcher = nullptr;
  g_windowThread = nullptr;
}

void EnsureDispatcher() {
  // The thread of the first call becomes the window thread, so that call must come from the thread
  // on which the Qt application runs its widgets. Later calls change nothing.
  if (!g_dispatcher) {
    g_dispatcher = new Dispatcher;
    g_windowThread = QThread::currentThreadId();
    qAddPostRoutine(DestroyAllWindows);
  }
}

bool PostMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!g_dispatcher) return false;
  // Quit is let through without a window. True means only that the message is queued; the window
  // may be gone by the time it is delivered.
  if (msg != WM_QUIT && !Exists(hwnd)) return false;
  QCoreApplication::postEvent(g_dispatcher, new PostEvent(hwnd, msg, mp1, mp2));
  return true;
}

bool RunOnWindowThread(const std::function<void()>& fn) {
  if (!g_dispatcher) return false;
  // On the window thread the function runs directly. Queuing it and waiting would hang, as the
  // thread that should run it would be the one waiting.
  if (OnWindowThread()) {
    fn();
    return true;
  }
  if (g_shutdown) return false;
  auto state = std::make_shared<CallState>();
  state->fn = fn;
  QCoreApplication::postEvent(g_dispatcher, new CallEvent(state));
  std::unique_lock<std::mutex> lk(state->m);
  while (!state->done) {
    // The wait is cut into 20 ms pieces because BeginShutdown sets a flag without waking the
    // waiters; each round gives a chance to see it.
    state->cv.wait_for(lk, std::chrono::milliseconds(20));
    // A call already running is waited for: it writes into this frame.
    if (!state->done && !state->started && g_shutdown) {
      state->abandoned = true;
      return false;
    }
  }
  return true;
}

// From here on, calls from other threads are refused and those still queued are given up by their
// callers. Calls made on the window thread run as before.
void BeginShutdown() { g_shutdown = true; }
void ResetShutdown() { g_shutdown = false; }

MRESULT SendMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (OnWindowThread()) return Dispatch(hwnd, msg, mp1, mp2);
  if (!Exists(hwnd)) return 0;
  // Stays 0 if the call is refused or abandoned. The queued function writes r by reference, so a
  // call that has started must be waited for.
  MRESULT r = 0;
  RunOnWindowThread([&r, hwnd, msg, mp1, mp2] { r = Dispatch(hwnd, msg, mp1, mp2); });
  return r;
}

}  // namespace qt

using namespace qt;

// ---- Windows ------------------------------------------------------------------------------

BOOL WinRegisterClass(const char* className, PFNWP proc, ULONG classStyle, ULONG) {
  if (!className || !*className || !proc) return 0;
  // Registering a name again replaces its entry. Windows already created keep the old procedure,
  // since each copies it from the entry when it is made.
  Classes()[className] = {proc, classStyle};
  return 1;
}

static Win* NewWin(Kind kind, HWND parent, HWND owner, ULONG id, ULONG style, HWND* out) {
  auto w = std::make_unique<Win>();
  w->kind = kind;
  w->parent = parent;
  w->owner = owner;
  w->id = id;
  w->style = style;
  Win* raw = w.get();
  *out = RegisterWin(std::move(w));
  // The window is in the table and in its parent's list before it has a widget, because the
  // widget's constructor needs the handle. Until the caller sets the widget, WidgetOf answers null
  // for it.
  if (Win* p = Find(parent)) p->children.push_back(*out);
  return raw;
}

HWND WinCreateStdWindow(HWND parent, ULONG style, ULONG* flCreateFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, ULONG resId, HWND* client) {
  EnsureDispatcher();
  // The caller sees 0 here when the client class is missing or not registered; the frame is still
  // created and returned without a client.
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
  }
  if ((flags & FCF_ICON) && resId) {
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, resId);
    if (icon) WinSetIcon(h, icon);
  }
  fw->resize(200, 150);
  if (clientClass && *clientClass) {
    auto it = Classes().find(clientClass);
    if (it != Classes().end()) {
      HWND c;
      Win* cw = NewWin(Kind::Client, h, h, FID_CLIENT, clientStyle, &c);
      cw->cls = clientClass;
      cw->proc = it->second.proc;
      auto* widget = new ClientWidget(c, fw->Body());
      cw->widget = widget;
      w->client = c;
      // The client is linked, sized and reported to the caller before WM_CREATE, so its procedure
      // can already use the frame, its own size and the caller's handle variable. At the 200 by
      // 150 start size with a menu strip, the client is 200 by 126.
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
  // Registered classes are looked up first, so a program's class takes precedence over a control
  // of the same name.
  auto it = Classes().find(cls);
  if (it != Classes().end()) {
    w = NewWin(Kind::Client, parent, owner, id, style, &h);
    w->proc = it->second.proc;
    widget = new ClientWidget(h, container);
  } else {
    w = NewWin(Kind::Static, parent, owner, id, style, &h);
    widget = CreateControl(w, cls, text ? text : "", container, ctlData);
    if (!widget) {
      // Takes back what NewWin did. The handle it appended is the last in the parent's list, so
      // pop_back removes that one; nothing may add a child to the parent between the two. No
      // WM_DESTROY is sent, as the window has had no WM_CREATE.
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
  // The size must be set before PlaceChild, which computes the top edge from the child's height.
  widget->resize(cx, cy);
  w->placed = container != nullptr;
  w->pmX = x;
  w->pmY = y;
  if (container) PlaceChild(w);
  else widget->move(x, y);
  if (insertBehind == HWND_BOTTOM) widget->lower();
  else widget->raise();
  if (style & WS_DISABLED) widget->setEnabled(false);
  if (w->kind == Kind::Client) Dispatch(h, WM_CREATE, MPFROMP(ctlData), 0);
  // The procedure may destroy its own window during WM_CREATE, so the handle is checked before the
  // widget is shown or hidden.
  if (!Find(h)) return 0;
  if (style & WS_VISIBLE) widget->show();
  else widget->hide();
  return h;
}

// Takes down a window and then its descendants: WM_DESTROY goes to the parent first, while its
// children still exist. Every message may itself destroy windows, so the record is found again
// after each step, and a window that has vanished ends the work for that branch.
static void DestroyTree(HWND hwnd, bool top) {
  Win* w = Find(hwnd);
  if (!w) return;
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return;
  // A copy, because the procedures called during the loop can change the parent's list of
  // children.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) DestroyTree(k, false);
  w = Find(hwnd);
  if (!w) return;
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
    // From here Find denies the window, so events that Qt still delivers while the widget is
    // hidden no longer reach its procedure.
    w->destroying = true;
  }
  // Only the window the caller named leaves its parent's list and has its widget deleted here. For
  // its descendants both are needless, since the parent's record goes too and Qt deletes child
  // widgets along with their parent.
  if (top) {
    if (Win* p = Find(parent)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    if (widget) {
      widget->hide();
      // The call often comes from one of this widget's own event handlers, such as a close or a
      // key press, so the widget must live until that handler has returned.
      widget->deleteLater();
    }
  }
  // Declared outside the locked block so that the record is freed only when the function ends,
  // with the mutex released.
  std::unique_ptr<Win> keep;
  {
    std::lock_guard<std::mutex> g(g_mapMutex);
    auto it = g_windows.find(hwnd);
    if (it != g_windows.end()) {
      keep = std::move(it->second);
      g_windows.erase(it);
    }
  }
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
  // Messages not listed below go to the client's procedure, so a WM_COMMAND or WM_CLOSE sent to
  // the frame is answered by the client. Those listed concern the frame itself and are handled by
  // the second switch.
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
      // Closing a client means closing the frame around it. For the main window the message loop
      // is asked to end and the window is left in place; any other frame or dialog is destroyed at
      // once.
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
      // System commands act on the top-level widget, so they also work when sent to a child
      // window.
      QWidget* top = w->widget ? w->widget->window() : nullptr;
      if (!top) return 0;
      switch (static_cast<ULONG>(SHORT1FROMMP(mp1)) & 0xFFFF) {
        // Close goes out as WM_CLOSE to the client or dialog, so the program can still ask or
        // refuse, as with the title bar's button.
        case SC_CLOSE: Dispatch(TargetOf(Find(HandleOf(top))), WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: top->showMinimized(); break;
        case SC_MAXIMIZE: top->showMaximized(); break;
        case SC_RESTORE: top->showNormal(); break;
        case SC_HIDE: top->showMinimized(); break;
        case SC_MOVE:
          // Moving and sizing are handed to the window system, which needs a native window; before
          // one exists the command does nothing.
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
    // An unhandled right click in a client or control opens the system menu of the frame around it
    // at the pointer. The 1 says the click was used; without such a menu the answer is 0.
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

PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc) {
  Win* w = Find(hwnd);
  if (!w) return nullptr;
  // The old procedure returned is non-null for a live window, so the new one can pass messages on
  // to it without a check. A null proc puts the window back on the default procedure.
  PFNWP old = w->proc ? w->proc : WinDefWindowProc;
  w->proc = proc;
  return old;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  w->setVisible(show != 0);
  return 1;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  if (w->isWindow()) return w->isVisible() ? 1 : 0;
  // A child counts as visible when neither it nor a widget between it and its window is hidden and
  // the window itself is shown.
  return w->isVisibleTo(w->window()) && w->window()->isVisible() ? 1 : 0;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  w->setEnabled(enable != 0);
  return 1;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  return w && w->isEnabled() ? 1 : 0;
}

// The desktop of the y-up coordinates is the screen's work area: (0, 0) is the lower-left
// corner just above a bottom panel, so windows placed at the origin are not hidden under it.
static QRect WorkArea(QWidget* w) {
  QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

// The window manager's decoration is known only once it has framed a window; until then a
// new window is taken to get the decoration the program's earlier windows got, so a frame
// placed by its saved lower-left corner does not come up a title bar lower each time.
namespace {
QSize g_decoration;

QRect FrameRectOf(QWidget* widget) {
  QRect fg = widget->frameGeometry();
  QSize margins = fg.size() - widget->size();
  // Real margins are remembered both as the estimate for later windows and, by the property, as a
  // mark on this one. A window once framed that now has no margins is taken as it is, without the
  // estimate.
  if (margins.width() > 0 || margins.height() > 0) {
    widget->setProperty("pmFramed", true);
    g_decoration = margins;
    return fg;
  }
  if (widget->property("pmFramed").toBool() || (widget->windowFlags() & Qt::FramelessWindowHint))
    return fg;
  // The estimate enlarges the rectangle to the right and down. If earlier windows got 4 by 30, a
  // new one of 300 by 200 is reckoned as 304 by 230.
  return QRect(fg.topLeft(), fg.size() + g_decoration);
}
}  // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Win* w = Find(hwnd);
  if (!w || !w->widget) return 0;
  QWidget* widget = w->widget;
  auto* fw = dynamic_cast<FrameWidget*>(widget);
  // Keeps the frame from judging the resizes below as a user's drag. Switching it off at the end
  // records the resulting geometry, by which a late echo from the window system is recognised.
  if (fw) fw->SetApplying(true);
  if (widget->isWindow()) {
    QRect fg = FrameRectOf(widget);
    QSize margins = fg.size() - widget->size();
    int fcx = (fl & SWP_SIZE) ? cx : fg.width();
    // The outer height is needed for a plain move as well, because y gives the bottom edge while
    // Qt places the top.
    int fcy = (fl & SWP_SIZE) ? cy : fg.height();
    if (fl & SWP_SIZE) widget->resize(std::max(1, fcx - margins.width()), std::max(1, fcy - margins.height()));
    if (fl & SWP_MOVE) {
      QRect area = WorkArea(widget);
      // The sizes given are those of the decorated window, and move places its outer corner. With
      // a work area of 1000 by 800 at the origin, y 20 and cy 230, the top goes to 800 - 20 - 230
      // = 550.
      widget->move(area.x() + x, area.y() + area.height() - y - fcy);
    } else if (fl & SWP_SIZE) {
      // PM keeps the lower-left corner when only the size changes.
      int bottom = fg.y() + fg.height();
      // A window with its top at 550 and height 230 has its bottom at 780; made 330 high, it moves
      // up to 450.
      widget->move(fg.x(), bottom - fcy);
    }
  } else {
    if (fl & SWP_SIZE) widget->resize(cx, cy);
    if (fl & SWP_MOVE) {
      // The position is stored and not just applied, since PlaceChild needs it again whenever the
      // parent changes height.
      w->pmX = x;
      w->pmY = y;
      w->placed = true;
    }
    // A new size alone also calls for placing: a taller child must start higher up for its bottom
    // to stay put.
    if (fl & (SWP_MOVE | SWP_SIZE)) PlaceChild(w);
  }
  if (fl & SWP_ZORDER) {
    if (insertBehind == HWND_BOTTOM) widget->lower();
    else widget->raise();
  }
  if (fl & SWP_MINIMIZE) widget->showMinimized();
  if (fl & SWP_MAXIMIZE) widget->showMaximized();
  if (fl & SWP_RESTORE) {
    if (widget->isMinimized() || widget->isMaximized()) widget->showNormal();
  }
  if (fl & SWP_SHOW) widget->show();
  if (fl & SWP_HIDE) widget->hide();
  if (fl & SWP_ACTIVATE) {
    widget->raise();
    widget->activateWindow();
  }
  if (fw) fw->SetApplying(false);
  return 1;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
  Win* w = Find(hwnd);
  if (!w || !w->widget || !swp) return 0;
  QWidget* widget = w->widget;
  *swp = SWP{};
  swp->hwnd = hwnd;
  if (widget->isWindow()) {
    // Uses the same estimate of the decoration as WinSetWindowPos, so a position read here can be
    // saved and set again. In an 800 high work area, top 550 and height 230 give y 20, the value
    // that set them.
    QRect fg = FrameRectOf(widget);
    QRect area = WorkArea(widget);
    swp->x = fg.x() - area.x();
    swp->cx = fg.width();
    swp->cy = fg.height();
    swp->y = area.y() + area.height() - fg.y() - fg.height();
    if (widget->isMinimized()) swp->fl |= SWP_MINIMIZE;
    if (widget->isMaximized()) swp->fl |= SWP_MAXIMIZE;
  } else {
    QWidget* p = widget->parentWidget();
    swp->x = widget->x();
    swp->cx = widget->width();
    swp->cy = widget->height();
    swp->y = p ? p->height() - widget->y() - widget->height() : widget->y();
  }
  if (widget->isVisible()) swp->fl |= SWP_SHOW;
  return 1;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
  QWidget* w = WidgetOf(hwnd);
  if (!w || !rect) return 0;
  if (w->isWindow()) {
    QRect fg = w->frameGeometry();
    *rect = {0, 0, fg.width(), fg.height()};
  } else {
    *rect = {0, 0, w->width(), w->height()};
  }
  return 1;
}

BOOL WinQueryDesktopRect(RECTL* rect) {
  if (!rect) return 0;
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return 0;
  QRect area = s->availableGeometry();
  *rect = {0, 0, area.width(), area.height()};
  return 1;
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

BOOL WinSetFocus(HWND, HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  w->setFocus(Qt::OtherFocusReason);
  return 1;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  Win* p = Find(parent);
  if (!p) return 0;
  // A frame's client is answered from its own field. Otherwise only direct children are searched,
  // and with duplicate ids the one created first wins.
  if (id == FID_CLIENT && p->kind == Kind::Frame) return Exists(p->client) ? p->client : 0;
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
  return 0;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG, void* p) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  // Each window holds one pointer, whatever index is passed; it is stored as it is and stays the
  // caller's to free.
  w->user = p;
  return 1;
}

void* WinQueryWindowPtr(HWND hwnd, LONG) {
  Win* w = Find(hwnd);
  return w ? w->user : nullptr;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  if (!rect) {
    w->update();
  } else {
    // Turns the y-up rectangle round: in a window 100 high, yBottom 10 and yTop 30 become a strip
    // starting at 70 and 20 high.
    w->update(QRect(rect->xLeft, w->height() - rect->yTop, rect->xRight - rect->xLeft,
                    rect->yTop - rect->yBottom));
  }
  return 1;
}

BOOL WinUpdateWindow(HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  // Paints before returning, so WM_PAINT reaches a visible client during this call, unlike update,
  // which only schedules it.
  w->repaint();
  return 1;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  w->setUpdatesEnabled(enable != 0);
  return 1;
}

// ---- Message loop ---------------------------------------------------------------------

int WinRunMessageLoop() {
  EnsureDispatcher();
  Dispatcher* d = g_dispatcher;
  // A quit delivered before the loop began, for instance during WinProcessPending, ends this call
  // at once. The request is cleared so that the next loop runs normally.
  if (d->quitRequested) {
    d->quitRequested = false;
    return d->quitCode;
  }
  d->loopRunning = true;
  int r = QCoreApplication::exec();
  d->loopRunning = false;
  d->quitRequested = false;
  return r;
}

void WinPostQuitMsg(int code) {
  if (!g_dispatcher) return;
  // Quit takes its place in the queue, so messages posted before it are still delivered first.
  QCoreApplication::postEvent(g_dispatcher, new PostEvent(0, WM_QUIT, code, 0));
}

bool WinIsWindowThread() { return OnWindowThread(); }

void WinProcessPending(int milliseconds) {
  QElapsedTimer t;
  t.start();
  // Runs at least one round even for 0 milliseconds. A quit arriving here is remembered for the
  // next WinRunMessageLoop, because no loop counts as running.
  do {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (t.elapsed() < milliseconds);
}

BOOL WinWaitForFrame(HWND frame, int milliseconds) {
  QWidget* w = WidgetOf(frame);
  if (!w || !w->isWindow() || !w->isVisible()) return 0;
  // Platforms without a window manager never decorate.
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return 0;
  QElapsedTimer t;
  t.start();
  for (;;) {
    // The decoration is known once the outer size differs from the widget's own. Events are
    // processed between checks because the news arrives through them; 0 means the time ran out
    // first.
    if (w->frameGeometry().size() != w->size()) return 1;
    if (t.elapsed() >= milliseconds) return 0;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

// ---- Timers ------------------------------------------------------------------------------

ULONG WinStartTimer(HWND hwnd, ULONG id, ULONG periodMs) {
  Win* w = Find(hwnd);
  if (!w || !w->widget || g_refuseTimers) return 0;
  // Starting an id that is already running reuses its QTimer and begins the new period from now,
  // so a window has at most one timer for each id.
  QTimer*& t = w->timers[id];
  if (!t) {
    t = new QTimer(w->widget);
    // The handler holds the handle and not the record, so a timeout for a window that is gone ends
    // harmlessly in Dispatch.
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
  it->second->stop();
  // A procedure may stop a timer while handling its WM_TIMER, so the QTimer must survive until its
  // own signal has returned.
  it->second->deleteLater();
  w->timers.erase(it);
  return 1;
}

namespace qt {
// Only new starts are refused, including restarts of an existing id; timers already running go on.
void RefuseTimers(bool refuse) { g_refuseTimers = refuse; }
}  // namespace qt

// ---- System menu ------------------------------------------------------------------------

std::vector<MENUITEM> WinQuerySysMenu(HWND frame) {
  Win* w = Find(frame);
  return w ? w->sysMenu : std::vector<MENUITEM>{};
}

BOOL WinSysMenuAppend(HWND frame, const std::string& text, ULONG id) {
  Win* w = Find(frame);
  if (!w || !w->hasSysMenu) return 0;
  w->sysMenu.push_back({text, id, true});
  return 1;
}

BOOL WinSysMenuRemove(HWND frame, ULONG id) {
  Win* w = Find(frame);
  if (!w) return 0;
  auto& m = w->sysMenu;
  // The text test skips separators, so an id of 0 cannot match one of them.
  auto it = std::find_if(m.begin(), m.end(), [id](const MENUITEM& i) { return !i.text.empty() && i.id == id; });
  if (it == m.end()) return 0;
  m.erase(it);
  return 1;
}

BOOL WinSysMenuEnable(HWND frame, ULONG id, BOOL enable) {
  Win* w = Find(frame);
  if (!w) return 0;
  for (auto& i : w->sysMenu)
    if (!i.text.empty() && i.id == id) {
      i.enabled = enable != 0;
      return 1;
    }
  return 0;
}

BOOL WinSysMenuSelect(HWND frame, ULONG id) {
  Win* w = Find(frame);
  if (!w) return 0;
  bool found = false;
  for (auto& i : w->sysMenu)
    if (!i.text.empty() && i.id == id && i.enabled) found = true;
  if (!found) return 0;
  // Ids from 0x8000 to 0x80FF are system commands for the frame; the rest go to the client as
  // WM_COMMAND. Thus 0x8001 reaches the frame and 0x0201 the client. Both are posted, so the
  // handler runs after this call has returned, and a program's own entries must stay outside that
  // range.
  if (id >= 0x8000 && id <= 0x80FF) {
    PostMessage(frame, WM_SYSCOMMAND, MPFROMSHORT(static_cast<int>(id)), MPFROM2SHORT(CMDSRC_MENU, 0));
  } else {
    PostMessage(TargetOf(w), WM_COMMAND, MPFROMSHORT(static_cast<int>(id)), MPFROM2SHORT(CMDSRC_MENU, 0));
  }
  return 1;
}

}  // namespace pm
