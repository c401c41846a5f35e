// The widgets behind frames, clients and dialogs: Qt's events become the window's messages.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QToolButton>
#include <QWheelEvent>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {
namespace qt {
namespace {

constexpr int kStripHeight = 24;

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
    case Qt::Key_Shift: vk = VK_SHIFT; break;
    case Qt::Key_Control: vk = VK_CTRL; break;
    case Qt::Key_Alt: vk = VK_ALT; break;
    default: break;
  }
  if (key == Qt::Key_Space) vk = VK_SPACE;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    ch = static_cast<USHORT>((e->modifiers() & Qt::ShiftModifier ? 'A' : 'a') + (key - Qt::Key_A));
  } else if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32) {
    ch = e->text().at(0).unicode();
  }
  if (ch) flags |= KC_CHAR;
  if (vk) flags |= KC_VIRTUALKEY;
  if (!ch && !vk) return 0;
  return Dispatch(target, WM_CHAR, MPFROM2SHORT(flags, 1), MPFROM2SHORT(ch, vk));
}

}  // namespace

FrameWidget::FrameWidget(HWND h) : hwnd_(h) {
  setProperty("pmhwnd", static_cast<qulonglong>(h));
  body_ = new QWidget(this);
  body_->setObjectName("pmFrameBody");
}

void FrameWidget::SetMenuStrip(bool on) {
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
    connect(b, &QToolButton::clicked, this, [this, b] {
      PopupSysMenu(hwnd_, b->mapToGlobal(QPoint(0, b->height())));
    });
    // The button stands for the system menu window: the pointer over it is its mouse move.
    b->setMouseTracking(true);
    b->installEventFilter(this);
    menuButton_ = b;
  }
  Layout();
}

int FrameWidget::StripHeight() const { return strip_ ? kStripHeight : 0; }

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
  bool drag = false;
  if (!applyingPos_ && e->oldSize().isValid() && isVisible() && lastGeometry_.isValid() &&
      geometry() != requested_) {
    QRect now = geometry();
    QRect before = lastGeometry_;
    ULONG fs = 0;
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
      ti.rclTrack = {before.x() - area.x(), top - before.y() - before.height(),
                     before.x() - area.x() + before.width(), top - before.y()};
      ti.rclBoundary = {-32768, -32768, 32767, 32767};
      Dispatch(hwnd_, WM_QUERYTRACKINFO, MPFROMLONG(static_cast<LONG>(fs)), MPFROMP(&ti));
      if (ti.rclBoundary.xLeft == ti.rclTrack.xLeft &&
          ti.rclBoundary.xRight == ti.rclTrack.xRight &&
          ti.rclBoundary.yBottom == ti.rclTrack.yBottom &&
          ti.rclBoundary.yTop == ti.rclTrack.yTop) {
        // The hook refused this drag: back to the size before it.
        applyingPos_ = true;
        setGeometry(before);
        applyingPos_ = false;
      } else {
        drag = true;
      }
    }
  }
  lastGeometry_ = geometry();
  // The frame's own answer to the drag resizes it again, inside this call.
  const bool outer = tracking_;
  tracking_ = outer || drag;
  Layout();
  tracking_ = outer;
}

void FrameWidget::DeferSize(QSize frameSize) {
  deferred_ = frameSize;
  if (!settle_) {
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, [this] {
      settling_ = true;
      WinSetWindowPos(hwnd_, 0, 0, 0, deferred_.width(), deferred_.height(), SWP_SIZE);
      settling_ = false;
    });
  }
  settle_->start(250);
}

void FrameWidget::DropDeferredSize() {
  if (settle_ && !settling_) settle_->stop();
}

void FrameWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // A move that comes with a resize is judged by the resize.
  if (!lastGeometry_.isValid() || geometry().size() == lastGeometry_.size())
    lastGeometry_ = geometry();
}

bool FrameWidget::eventFilter(QObject* o, QEvent* e) {
  if (o == menuButton_ && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove)) {
    if (HWND menu = WinWindowFromID(hwnd_, FID_SYSMENU)) {
      QPoint p = menuButton_->mapFromGlobal(QCursor::pos());
      Dispatch(menu, WM_MOUSEMOVE, MPFROM2SHORT(p.x(), menuButton_->height() - 1 - p.y()), 0);
    }
  }
  return QWidget::eventFilter(o, e);
}

// The window manager's close (its button, its Alt+F4) is the frame's Close command, as the
// system menu's is: a window that must ask first sees one command for both.
void FrameWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (Find(hwnd_)) Dispatch(hwnd_, WM_SYSCOMMAND, MPFROMSHORT(static_cast<int>(SC_CLOSE)), MPFROM2SHORT(CMDSRC_OTHER, 0));
}

void FrameWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
    // A frame without a maximize button is not maximized, whatever the window manager
    // offers (a title double-click, its own button): it goes back to its size.
    Win* w = Find(hwnd_);
    if (w && !(w->frameFlags & FCF_MAXBUTTON)) {
      QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); });
    }
  }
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
  lastGeometry_ = geometry();
}

// Clients and custom controls.
ClientWidget::ClientWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setProperty("pmhwnd", static_cast<qulonglong>(h));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void ClientWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  painter_ = &p;
  Dispatch(hwnd_, WM_PAINT, 0, 0);
  painter_ = nullptr;
}

// Mouse messages carry the point from the window's bottom and the keyboard flags.
static MRESULT SendMouse(HWND hwnd, QWidget* w, ULONG msg, const QMouseEvent* e) {
  int x = static_cast<int>(e->position().x());
  int y = w->height() - 1 - static_cast<int>(e->position().y());
  return Dispatch(hwnd, msg, MPFROM2SHORT(x, y), MPFROM2SHORT(0, KeyFlags(e->modifiers())));
}

// F1 is the help key of every window, as the help manager's accelerator makes it: the
// window gets WM_HELP instead of the key.
static bool HelpKey(HWND hwnd, QKeyEvent* e) {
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
  ReplaceChildren(w);
  QSize o = e->oldSize().isValid() ? e->oldSize() : QSize(0, 0);
  Dispatch(hwnd, WM_SIZE, MPFROM2SHORT(o.width(), o.height()),
           MPFROM2SHORT(w->width(), w->height()));
}

void ClientWidget::mouseMoveEvent(QMouseEvent* e) { SendMouse(hwnd_, this, WM_MOUSEMOVE, e); }
void ClientWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  MRESULT r = SendMouse(hwnd_, this, e->button() == Qt::RightButton ? WM_BUTTON2DOWN : WM_BUTTON1DOWN, e);
  if (e->button() == Qt::RightButton) button2Used_ = r != 0;
}
// A window that used button 2 itself (a control placing marks) keeps the system menu of the
// window around it from opening.
void ClientWidget::contextMenuEvent(QContextMenuEvent* e) {
  if (button2Used_) e->accept();
  else e->ignore();
}
void ClientWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  SendMouse(hwnd_, this, e->button() == Qt::RightButton ? WM_BUTTON2UP : WM_BUTTON1UP, e);
}
void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  SendMouse(hwnd_, this, e->button() == Qt::RightButton ? WM_BUTTON2DBLCLK : WM_BUTTON1DBLCLK, e);
}

// PM has no wheel message: each notch is the platform's number of scroll bar line steps,
// the message the window's own scroll bar sends.
void ClientWidget::wheelEvent(QWheelEvent* e) {
  wheelRest_ += e->angleDelta();
  int lines = std::max(1, QApplication::wheelScrollLines());
  // The wheel's scroll messages come from no scroll bar (id 0); with Ctrl held the high
  // half of mp1 says so (a window that zooms with Ctrl+wheel), and a notch is one message.
  const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  if (ctrl) lines = 1;
  const MPARAM from = ctrl ? MPFROM2SHORT(0, KC_CTRL) : 0;
  auto steps = [&](int& rest, ULONG msg, USHORT back, USHORT forth) {
    for (; rest >= 120; rest -= 120)
      for (int i = 0; i < lines; ++i) Dispatch(hwnd_, msg, from, MPFROM2SHORT(0, back));
    for (; rest <= -120; rest += 120)
      for (int i = 0; i < lines; ++i) Dispatch(hwnd_, msg, from, MPFROM2SHORT(0, forth));
  };
  steps(wheelRest_.ry(), WM_VSCROLL, SB_LINEUP, SB_LINEDOWN);
  steps(wheelRest_.rx(), WM_HSCROLL, SB_LINELEFT, SB_LINERIGHT);
  e->accept();
}

// The pointer went to another window (a child, the frame, elsewhere): the client hears one
// last move, at the pointer's place, so what it shows for the place under the pointer follows.
void ClientWidget::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (QApplication::mouseButtons() != Qt::NoButton) return;
  QPoint p = mapFromGlobal(QCursor::pos());
  if (rect().contains(p) && !childAt(p)) p = QPoint(-1, -1);
  Dispatch(hwnd_, WM_MOUSEMOVE, MPFROM2SHORT(p.x(), height() - 1 - p.y()), 0);
}

void ClientWidget::keyPressEvent(QKeyEvent* e) {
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
  Dispatch(hwnd_, WM_SETFOCUS, 0, 1);
}
void ClientWidget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  Dispatch(hwnd_, WM_SETFOCUS, 0, 0);
}

// A tip is whatever the window says for the point the pointer rests on.
bool ClientWidget::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  auto* he = static_cast<QHelpEvent*>(e);
  std::string tip;
  Dispatch(hwnd_, WM_QUERYTIP, MPFROM2SHORT(he->pos().x(), height() - 1 - he->pos().y()), MPFROMP(&tip));
  if (tip.empty()) QToolTip::hideText();
  else QToolTip::showText(he->globalPos(), QString::fromStdString(tip), this);
  return true;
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
void DialogWidget::keyReleaseEvent(QKeyEvent* e) {
  if (!SendChar(hwnd_, e, true)) QWidget::keyReleaseEvent(e);
}
void DialogWidget::mouseMoveEvent(QMouseEvent* e) { SendMouse(hwnd_, this, WM_MOUSEMOVE, e); }
void DialogWidget::contextMenuEvent(QContextMenuEvent* e) {
  Win* w = Find(hwnd_);
  if (w && w->hasSysMenu) PopupSysMenu(hwnd_, e->globalPos());
}
void DialogWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isWindow())
    Dispatch(hwnd_, WM_ACTIVATE, isActiveWindow() ? 1 : 0, 0);
}
void DialogWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SendSize(hwnd_, this, e);
}

}  // namespace qt

using namespace qt;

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

BOOL WinSetFocus(HWND, HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  w->setFocus(Qt::OtherFocusReason);
  return 1;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  if (!rect) {
    w->update();
  } else {
    w->update(QRect(rect->xLeft, w->height() - rect->yTop, rect->xRight - rect->xLeft,
                    rect->yTop - rect->yBottom));
  }
  return 1;
}

LONG WinGetKeyState(HWND, LONG vk) {
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  Qt::KeyboardModifier k = vk == VK_SHIFT ? Qt::ShiftModifier
                           : vk == VK_CTRL ? Qt::ControlModifier
                           : vk == VK_ALT  ? Qt::AltModifier
                                           : Qt::NoModifier;
  return k != Qt::NoModifier && (m & k) ? 0x8000 : 0;
}

BOOL WinUpdateWindow(HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  w->repaint();
  return 1;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  w->setUpdatesEnabled(enable != 0);
  return 1;
}

}  // namespace pm
