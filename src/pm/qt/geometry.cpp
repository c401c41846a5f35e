// Positions and sizes in PM's y-up coordinates: children placed from their parent's bottom,
// top-level windows on the screen's work area.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <map>
#include <utility>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {
namespace qt {

void PlaceChild(Win* w) {
  if (!w || !w->placed || !w->widget) return;
  QWidget* parent = w->widget->parentWidget();
  if (!parent) return;
  int h = w->widget->height();
  w->widget->move(w->pmX, parent->height() - w->pmY - h);
}

void ReplaceChildren(QWidget* container) {
  if (!container) return;
  for (QObject* o : container->children()) {
    auto* cw = qobject_cast<QWidget*>(o);
    if (!cw) continue;
    if (Win* c = Find(HandleOf(cw))) PlaceChild(c);
  }
}

}  // namespace qt

using namespace qt;

// The desktop of the y-up coordinates is the screen's work area: (0, 0) is the lower-left
// corner just above a bottom panel, so windows placed at the origin are not hidden under it.
static QRect WorkArea(QWidget* w) {
  QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

// The window manager's decoration is known only once it has framed a window; until then a
// new window is taken to get the decoration the program's earlier windows of its kind got
// (a sizeable frame has a handle a fixed dialog lacks), so a window placed by its saved
// lower-left corner or sized to its saved frame comes up exactly where it was.
namespace {
// Platforms without a window manager never decorate nor drag a frame.
bool HasWindowManager() {
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

using DecorationKind = std::pair<int, bool>;  // window flags, fixed size
std::map<DecorationKind, QSize> g_decorations;
QSize g_lastDecoration;

DecorationKind KindOf(const QWidget* widget) {
  return {static_cast<int>(widget->windowFlags()), widget->minimumSize() == widget->maximumSize()};
}

bool Framed(const QWidget* widget) {
  QSize margins = widget->frameGeometry().size() - widget->size();
  return margins.width() > 0 || margins.height() > 0;
}

QRect FrameRectOf(QWidget* widget) {
  QRect fg = widget->frameGeometry();
  QSize margins = fg.size() - widget->size();
  if (margins.width() > 0 || margins.height() > 0) {
    widget->setProperty("pmFramed", true);
    g_decorations[KindOf(widget)] = margins;
    g_lastDecoration = margins;
    return fg;
  }
  if (widget->property("pmFramed").toBool() || (widget->windowFlags() & Qt::FramelessWindowHint))
    return fg;
  auto it = g_decorations.find(KindOf(widget));
  return QRect(fg.topLeft(), fg.size() + (it != g_decorations.end() ? it->second : g_lastDecoration));
}

// A window of a kind never framed before may still be off by its decoration: once the
// window manager has framed it, the latest position and size asked for are set again,
// unless the window was sized meanwhile.
void SettleOnceFramed(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl, QSize set, int request,
                      int tries) {
  QWidget* widget = WidgetOf(hwnd);
  if (!widget || !widget->isVisible() || widget->size() != set ||
      widget->property("pmRequest").toInt() != request)
    return;
  if (!Framed(widget)) {
    if (tries > 0)
      QTimer::singleShot(10, widget,
                         [=] { SettleOnceFramed(hwnd, x, y, cx, cy, fl, set, request, tries - 1); });
    return;
  }
  SWP now;
  if (!WinQueryWindowPos(hwnd, &now)) return;
  bool moved = (fl & SWP_MOVE) && (now.x != x || now.y != y);
  bool sized = (fl & SWP_SIZE) && (now.cx != cx || now.cy != cy);
  if (moved || sized) WinSetWindowPos(hwnd, 0, x, y, cx, cy, fl);
}
}  // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Win* w = Find(hwnd);
  if (!w || !w->widget) return 0;
  QWidget* widget = w->widget;
  auto* fw = dynamic_cast<FrameWidget*>(widget);
  if (fw) fw->SetApplying(true);
  const bool framedBefore = widget->isWindow() && Framed(widget);
  const bool keepTopLeft = fw && fw->KeepsTopLeft();
  if (fw && fw->Tracking() && (fl & SWP_SIZE) && !(fl & SWP_MOVE) && HasWindowManager()) {
    fw->DeferSize(QSize(cx, cy));
    fl &= ~SWP_SIZE;
  } else if (fw && (fl & SWP_SIZE) && !fw->Tracking()) {
    fw->DropDeferredSize();
  }
  if (widget->isWindow()) {
    QRect fg = FrameRectOf(widget);
    QSize margins = fg.size() - widget->size();
    int fcx = (fl & SWP_SIZE) ? cx : fg.width();
    int fcy = (fl & SWP_SIZE) ? cy : fg.height();
    if (fl & SWP_SIZE) widget->resize(std::max(1, fcx - margins.width()), std::max(1, fcy - margins.height()));
    if (fl & SWP_MOVE) {
      QRect area = WorkArea(widget);
      widget->move(area.x() + x, area.y() + area.height() - y - fcy);
    } else if ((fl & SWP_SIZE) && !keepTopLeft) {
      // PM keeps the lower-left corner when only the size changes. Not so while the user
      // drags an edge: the window manager is still sizing the frame, and the corner it
      // keeps is the top-left one the user left where it was.
      int bottom = fg.y() + fg.height();
      widget->move(fg.x(), bottom - fcy);
    }
  } else {
    if (fl & SWP_SIZE) widget->resize(cx, cy);
    if (fl & SWP_MOVE) {
      w->pmX = x;
      w->pmY = y;
      w->placed = true;
    }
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
  if (widget->isWindow() && (fl & (SWP_MOVE | SWP_SIZE))) {
    const int request = widget->property("pmRequest").toInt() + 1;
    widget->setProperty("pmRequest", request);
    if (!framedBefore && widget->isVisible() && !(widget->windowFlags() & Qt::FramelessWindowHint) &&
        HasWindowManager())
      SettleOnceFramed(hwnd, x, y, cx, cy, fl & (SWP_MOVE | SWP_SIZE), widget->size(), request, 100);
  }
  return 1;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
  Win* w = Find(hwnd);
  if (!w || !w->widget || !swp) return 0;
  QWidget* widget = w->widget;
  *swp = SWP{};
  swp->hwnd = hwnd;
  if (widget->isWindow()) {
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

BOOL WinWaitForFrame(HWND frame, int milliseconds) {
  QWidget* w = WidgetOf(frame);
  if (!w || !w->isWindow() || !w->isVisible()) return 0;
  if (!HasWindowManager()) return 0;
  QElapsedTimer t;
  t.start();
  for (;;) {
    if (w->frameGeometry().size() != w->size()) return 1;
    if (t.elapsed() >= milliseconds) return 0;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

}  // namespace pm
