// Positions and sizes in PM's y-up coordinates: children placed from their parent's bottom,
// top-level windows on the screen's work area.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <algorithm>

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
// new window is taken to get the decoration the program's earlier windows got, so a frame
// placed by its saved lower-left corner does not come up a title bar lower each time.
namespace {
QSize g_decoration;

QRect FrameRectOf(QWidget* widget) {
  QRect fg = widget->frameGeometry();
  QSize margins = fg.size() - widget->size();
  if (margins.width() > 0 || margins.height() > 0) {
    widget->setProperty("pmFramed", true);
    g_decoration = margins;
    return fg;
  }
  if (widget->property("pmFramed").toBool() || (widget->windowFlags() & Qt::FramelessWindowHint))
    return fg;
  return QRect(fg.topLeft(), fg.size() + g_decoration);
}
}  // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Win* w = Find(hwnd);
  if (!w || !w->widget) return 0;
  QWidget* widget = w->widget;
  auto* fw = dynamic_cast<FrameWidget*>(widget);
  if (fw) fw->SetApplying(true);
  if (widget->isWindow()) {
    QRect fg = FrameRectOf(widget);
    QSize margins = fg.size() - widget->size();
    int fcx = (fl & SWP_SIZE) ? cx : fg.width();
    int fcy = (fl & SWP_SIZE) ? cy : fg.height();
    if (fl & SWP_SIZE) widget->resize(std::max(1, fcx - margins.width()), std::max(1, fcy - margins.height()));
    if (fl & SWP_MOVE) {
      QRect area = WorkArea(widget);
      widget->move(area.x() + x, area.y() + area.height() - y - fcy);
    } else if (fl & SWP_SIZE) {
      // PM keeps the lower-left corner when only the size changes.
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
  // Platforms without a window manager never decorate.
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return 0;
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
