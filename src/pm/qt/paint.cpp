// Presentation spaces over QPainter with PM geometry (y up), bitmaps and pointers.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>
#include <mutex>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {
namespace qt {

// The state behind one HPS handle. It is created by BeginPaintFor for a paint event, by WinGetPS
// for a window outside painting, or by GpiBitmapPS for an image, and each drawing call looks it up
// again by handle. With a null painter, as from WinGetPS, colour, font, position and measuring
// still work, but nothing is drawn. Coordinates arrive in y-up form and are flipped against height
// as they are used.
struct PS {
  QPainter* painter = nullptr;
  // Set only by GpiBitmapPS, whose painter WinReleasePS must end and delete. A painter passed to
  // BeginPaintFor stays the caller's.
  bool ownsPainter = false;
  QWidget* widget = nullptr;
  HBITMAP bitmap = 0;
  // Taken once when the space is created. The y flip relies on height, so a space kept across a
  // resize still maps to the old size.
  int width = 0, height = 0;
  QColor fg = Qt::black;
  // Kept in Qt coordinates, already flipped and at a pixel centre: PM (0, 0) in a space 100 high
  // is stored as (0.5, 99.5).
  QPointF cur;
  int lineWidth = 1;
  QFont font;
  bool antialias = false;
  bool prepared = false;  // the painter has this space's font and hints
};

namespace {

std::map<HPS, std::unique_ptr<PS>> g_ps;
// Handles count up from here and are not handed out again after release, so an ended space's
// handle finds nothing. 0 is left to mean failure.
HPS g_nextPs = 0x100;
// A std::map keeps its elements in place while others come and go. Painters and ImageOf callers
// hold pointers to these images, so a container that moves its elements would break them.
std::map<HBITMAP, QImage> g_bitmaps;
HBITMAP g_nextBitmap = 0x100;

struct PointerRec {
  QCursor cursor;
  QPixmap pixmap;
  // True for the shared pointers made by WinQuerySysPointer, which WinDestroyPointer refuses to
  // remove.
  bool system = false;
};
std::map<HPOINTER, PointerRec> g_pointers;
// Starts above the small SPTR ids, because system pointers use their id as the handle in the same
// map.
HPOINTER g_nextPointer = 0x100;
// 0 until a pointer is first set; WinQueryPointer then answers with the arrow.
HPOINTER g_current = 0;
PointerProvider g_pointerProvider;
BitmapProvider g_bitmapProvider;

PS* Ps(HPS h) {
  auto it = g_ps.find(h);
  return it == g_ps.end() ? nullptr : it->second.get();
}

HPS NewPs(std::unique_ptr<PS> ps) {
  HPS h = g_nextPs++;
  g_ps[h] = std::move(ps);
  return h;
}

QColor Color(PS* ps, LONG c, bool background) {
  // Bit 30 marks a packed colour: red, green and blue in the low 24 bits, transparency from 0 to
  // 63 in bits 24 to 29. So 0x40FF8000 is opaque (255, 128, 0), and the most transparent value
  // still has alpha 192. Small negative numbers also have bit 30 set, hence the sign test first.
  if (c >= 0 && (c & 0x40000000)) {
    int alpha = 255 - ((c >> 24) & 0x3F);
    return QColor((c >> 16) & 255, (c >> 8) & 255, c & 255, alpha);
  }
  // Bitmap spaces have no widget and take the application's palette.
  QPalette pal = ps && ps->widget ? ps->widget->palette() : QApplication::palette();
  switch (c) {
    case CLR_DEFAULT: return background ? pal.color(QPalette::Window) : pal.color(QPalette::WindowText);
    case CLR_WHITE: return Qt::white;
    case CLR_BLACK: return Qt::black;
    case CLR_BACKGROUND: return pal.color(QPalette::Window);
    case CLR_BLUE: return QColor(0, 0, 255);
    case CLR_RED: return QColor(255, 0, 0);
    case CLR_PINK: return QColor(255, 0, 255);
    case CLR_GREEN: return QColor(0, 255, 0);
    case CLR_CYAN: return QColor(0, 255, 255);
    case CLR_YELLOW: return QColor(255, 255, 0);
    case CLR_NEUTRAL: return pal.color(QPalette::WindowText);
    case CLR_DARKGRAY: return QColor(128, 128, 128);
    case CLR_DARKBLUE: return QColor(0, 0, 128);
    case CLR_DARKRED: return QColor(128, 0, 0);
    case CLR_DARKPINK: return QColor(128, 0, 128);
    case CLR_DARKGREEN: return QColor(0, 128, 0);
    case CLR_DARKCYAN: return QColor(0, 128, 128);
    case CLR_BROWN: return QColor(128, 128, 0);
    case CLR_PALEGRAY: return QColor(204, 204, 204);
    default: return pal.color(QPalette::WindowText);
  }
}

// PM pixel (x, y) to the centre of the Qt pixel.
QPointF Pt(PS* ps, LONG x, LONG y) { return QPointF(x + 0.5, ps->height - y - 0.5); }
// Maps edges, not pixel centres, so the right and top edges are exclusive. In a space 100 high,
// left 10, bottom 20, right 30, top 50 becomes a Qt rectangle at (10, 50), 20 wide and 30 high.
QRectF Rect(PS* ps, const RECTL& r) {
  return QRectF(r.xLeft, ps->height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

// The painter takes the font and hints once, not for every line of a long drawing.
void Prepare(PS* ps) {
  // Whatever changes the font or antialias must clear this flag, as GpiSetFont and GpiSetAntialias
  // do, or the painter keeps the old settings.
  if (ps->prepared) return;
  QPainter* p = ps->painter;
  p->setRenderHint(QPainter::Antialiasing, ps->antialias);
  p->setFont(ps->font);
  ps->prepared = true;
}

QPen PenOf(PS* ps) {
  QPen pen(ps->fg);
  pen.setWidth(ps->lineWidth);
  pen.setCapStyle(Qt::SquareCap);  // PM lines include their end point
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

PointerRec* Pointer(HPOINTER h) {
  auto it = g_pointers.find(h);
  return it == g_pointers.end() ? nullptr : &it->second;
}

}  // namespace

// The painter must stay active until EndPaintFor, since the space only borrows it.
HPS BeginPaintFor(QWidget* w, QPainter* p) {
  auto ps = std::make_unique<PS>();
  ps->painter = p;
  ps->widget = w;
  ps->width = w->width();
  ps->height = w->height();
  ps->font = w->font();
  ps->fg = w->palette().color(QPalette::WindowText);
  return NewPs(std::move(ps));
}

void EndPaintFor(HPS hps) { g_ps.erase(hps); }

QImage* ImageOf(HBITMAP hbm) {
  auto it = g_bitmaps.find(hbm);
  return it == g_bitmaps.end() ? nullptr : &it->second;
}

HBITMAP BitmapFromImage(const QImage& img) {
  HBITMAP h = g_nextBitmap++;
  // One common format lets GpiBitmapPS open a painter on whatever image was given; Qt cannot paint
  // on indexed formats, for example.
  g_bitmaps[h] = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return h;
}

QPixmap PixmapOf(HPOINTER ptr) {
  PointerRec* r = Pointer(ptr);
  return r ? r->pixmap : QPixmap();
}

}  // namespace qt

using namespace qt;

// Works only while the client widget has a painter, and returns 0 otherwise. The update rectangle
// reported is always the whole client area.
HPS WinBeginPaint(HWND hwnd, HPS, RECTL* update) {
  auto* cw = dynamic_cast<ClientWidget*>(WidgetOf(hwnd));
  if (!cw || !cw->Painter()) return 0;
  HPS h = BeginPaintFor(cw, cw->Painter());
  if (update) *update = {0, 0, cw->width(), cw->height()};
  return h;
}

BOOL WinEndPaint(HPS hps) {
  if (!Ps(hps)) return 0;
  EndPaintFor(hps);
  return 1;
}

// Gives a space without a painter, useful for setting fonts and measuring text. An unknown window
// still gets a space, with size 0 and the application's font.
HPS WinGetPS(HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  auto ps = std::make_unique<PS>();
  ps->widget = w;
  ps->font = w ? w->font() : QApplication::font();
  ps->width = w ? w->width() : 0;
  ps->height = w ? w->height() : 0;
  return NewPs(std::move(ps));
}

BOOL WinReleasePS(HPS hps) {
  PS* ps = Ps(hps);
  if (!ps) return 0;
  if (ps->ownsPainter) {
    ps->painter->end();
    delete ps->painter;
  }
  g_ps.erase(hps);
  return 1;
}

BOOL GpiErase(HPS hps) {
  PS* ps = Ps(hps);
  if (!ps || !ps->painter) return 0;
  ps->painter->fillRect(QRect(0, 0, ps->width, ps->height), Color(ps, CLR_BACKGROUND, true));
  return 1;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color) {
  PS* ps = Ps(hps);
  if (!ps || !ps->painter || !rect) return 0;
  ps->painter->fillRect(Rect(ps, *rect), Color(ps, color, true));
  return 1;
}

BOOL GpiSetColor(HPS hps, LONG color) {
  PS* ps = Ps(hps);
  if (!ps) return 0;
  // Resolved to a real colour now, so a later palette change does not alter it.
  ps->fg = Color(ps, color, false);
  return 1;
}

BOOL GpiSetLineWidth(HPS hps, LONG width) {
  PS* ps = Ps(hps);
  if (!ps) return 0;
  ps->lineWidth = std::max<LONG>(1, width);
  return 1;
}

BOOL GpiSetAntialias(HPS hps, BOOL on) {
  PS* ps = Ps(hps);
  if (!ps) return 0;
  ps->antialias = on != 0;
  ps->prepared = false;
  return 1;
}

BOOL GpiMove(HPS hps, const POINTL* pt) {
  PS* ps = Ps(hps);
  if (!ps || !pt) return 0;
  ps->cur = Pt(ps, pt->x, pt->y);
  return 1;
}

LONG GpiLine(HPS hps, const POINTL* pt) {
  PS* ps = Ps(hps);
  if (!ps || !pt) return 0;
  QPointF to = Pt(ps, pt->x, pt->y);
  if (ps->painter) {
    Prepare(ps);
    ps->painter->setPen(PenOf(ps));
    // A line to the current position has no length, so it is drawn as a point to mark its one
    // pixel.
    if (to == ps->cur) ps->painter->drawPoint(to);
    else ps->painter->drawLine(ps->cur, to);
  }
  // Moves on even without a painter, so the position does not depend on whether anything was
  // drawn.
  ps->cur = to;
  return 1;
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* pts) {
  PS* ps = Ps(hps);
  if (!ps || !pts || count <= 0) return 0;
  QPolygonF poly;
  // The current position is the first vertex, so a count of 1 draws one segment.
  poly << ps->cur;
  for (LONG i = 0; i < count; ++i) poly << Pt(ps, pts[i].x, pts[i].y);
  if (ps->painter) {
    Prepare(ps);
    ps->painter->setPen(PenOf(ps));
    ps->painter->drawPolyline(poly);
  }
  ps->cur = poly.back();
  return 1;
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG xRound, LONG yRound) {
  PS* ps = Ps(hps);
  if (!ps || !corner) return 0;
  // The current position is a pixel centre; the box covers both corner pixels.
  double x0 = ps->cur.x() - 0.5, y0 = ps->cur.y() - 0.5;
  QPointF c = Pt(ps, corner->x, corner->y);
  double x1 = c.x() - 0.5, y1 = c.y() - 0.5;
  // The + 1 takes in the far pixel. In a space 100 high, from (10, 20) to (19, 29), the corners
  // are Qt (10, 79) and (19, 70), giving a box at (10, 70) of 10 by 10 pixels.
  QRectF r(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1);
  if (ps->painter) {
    Prepare(ps);
    QPainterPath path;
    // The rounding arguments are full corner axes, while Qt takes radii, so they are halved.
    if (xRound > 0 || yRound > 0) path.addRoundedRect(r, xRound / 2.0, yRound / 2.0);
    else path.addRect(r);
    if (control & DRO_FILL) ps->painter->fillPath(path, ps->fg);
    if (control & DRO_OUTLINE) {
      QPen pen = PenOf(ps);
      ps->painter->setPen(pen);
      ps->painter->setBrush(Qt::NoBrush);
      // Qt centres the pen on the path. Moving it in by half the line width keeps the whole
      // outline within the box: a width of 3 moves each side in by 1.5.
      double inset = ps->lineWidth / 2.0;
      QRectF ri = r.adjusted(inset, inset, -inset, -inset);
      if (xRound > 0 || yRound > 0) ps->painter->drawRoundedRect(ri, xRound / 2.0, yRound / 2.0);
      else ps->painter->drawRect(ri);
    }
  }
  return 1;
}

LONG GpiPolygon(HPS hps, LONG control, LONG count, const POINTL* pts) {
  PS* ps = Ps(hps);
  if (!ps || !pts || count < 2) return 0;
  QPolygonF poly;
  // Vertices lie on pixel corners, without the half-pixel shift of Pt, and the current position is
  // neither used nor changed.
  for (LONG i = 0; i < count; ++i) poly << QPointF(pts[i].x, ps->height - pts[i].y);
  if (ps->painter) {
    Prepare(ps);
    ps->painter->setPen(control & DRO_OUTLINE ? PenOf(ps) : QPen(Qt::NoPen));
    ps->painter->setBrush(control & DRO_FILL ? QBrush(ps->fg) : QBrush(Qt::NoBrush));
    ps->painter->drawPolygon(poly);
  }
  return 1;
}

LONG GpiEllipse(HPS hps, LONG control, const RECTL* bounds) {
  PS* ps = Ps(hps);
  if (!ps || !bounds) return 0;
  if (ps->painter) {
    Prepare(ps);
    ps->painter->setPen(control & DRO_OUTLINE ? PenOf(ps) : QPen(Qt::NoPen));
    ps->painter->setBrush(control & DRO_FILL ? QBrush(ps->fg) : QBrush(Qt::NoBrush));
    // The outline is centred on the bounds, so half the line width falls outside them, unlike in
    // GpiBox.
    ps->painter->drawEllipse(Rect(ps, *bounds));
  }
  return 1;
}

LONG GpiCharStringAt(HPS hps, const POINTL* pt, const std::string& text) {
  PS* ps = Ps(hps);
  if (!ps || !pt) return 0;
  if (ps->painter) {
    Prepare(ps);
    ps->painter->setPen(ps->fg);
    // The point is the left end of the text's baseline, so descenders reach below it.
    ps->painter->drawText(QPointF(pt->x, ps->height - pt->y), QString::fromStdString(text));
  }
  // Counts bytes, not characters: a two-byte UTF-8 letter adds 2.
  return static_cast<LONG>(text.size());
}

LONG WinDrawText(HPS hps, const std::string& text, const RECTL* rect, LONG fg, LONG bg, ULONG flags) {
  PS* ps = Ps(hps);
  if (!ps || !rect) return 0;
  if (!ps->painter) return static_cast<LONG>(text.size());
  Prepare(ps);
  QRectF r = Rect(ps, *rect);
  // The erase must come before the text, which it would otherwise cover.
  if (flags & DT_ERASERECT) ps->painter->fillRect(r, Color(ps, bg, true));
  int align = 0;
  align |= (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  align |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  if (flags & DT_WORDBREAK) align |= Qt::TextWordWrap;
  ps->painter->setPen(Color(ps, fg, false));
  ps->painter->drawText(r, align, QString::fromStdString(text));
  return static_cast<LONG>(text.size());
}

BOOL GpiSetFont(HPS hps, LONG pointSize, BOOL bold) {
  PS* ps = Ps(hps);
  if (!ps) return 0;
  // Starts from the widget's font rather than the space's current one, so calls do not add up:
  // size 0 without bold returns to the default size after an earlier larger, bold font.
  QFont f = ps->widget ? ps->widget->font() : QApplication::font();
  if (pointSize > 0) f.setPointSize(pointSize);
  f.setBold(bold != 0);
  ps->font = f;
  ps->prepared = false;
  return 1;
}

BOOL GpiQueryFontMetrics(HPS hps, FONTMETRICS* fm) {
  PS* ps = Ps(hps);
  if (!ps || !fm) return 0;
  // Measures with the stored font and needs no painter, so it also works on a space from WinGetPS.
  QFontMetrics m(ps->font);
  fm->lMaxBaselineExt = m.height();
  fm->lMaxAscender = m.ascent();
  fm->lMaxDescender = m.descent();
  fm->lAveCharWidth = m.averageCharWidth();
  fm->lEmHeight = m.ascent();
  return 1;
}

LONG GpiQueryTextWidth(HPS hps, const std::string& text) {
  PS* ps = Ps(hps);
  if (!ps) return 0;
  return QFontMetrics(ps->font).horizontalAdvance(QString::fromStdString(text));
}

BOOL GpiSetClipRect(HPS hps, const RECTL* rect) {
  PS* ps = Ps(hps);
  if (!ps || !ps->painter) return 0;
  if (rect) ps->painter->setClipRect(Rect(ps, *rect));
  else ps->painter->setClipping(false);
  return 1;
}

HBITMAP GpiCreateBitmap(LONG cx, LONG cy) {
  // The limit bounds the memory: 8192 by 8192 at 4 bytes a pixel is already 256 MiB.
  if (cx <= 0 || cy <= 0 || cx > 8192 || cy > 8192) return 0;
  QImage img(cx, cy, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be filled before use.
  img.fill(Qt::transparent);
  return BitmapFromImage(img);
}

HPS GpiBitmapPS(HBITMAP hbm) {
  QImage* img = ImageOf(hbm);
  if (!img) return 0;
  auto ps = std::make_unique<PS>();
  // The painter points at the image inside g_bitmaps, which must outlive it. GpiDeleteBitmap
  // therefore refuses until WinReleasePS has dropped this space.
  ps->painter = new QPainter(img);
  ps->ownsPainter = true;
  ps->bitmap = hbm;
  ps->width = img->width();
  ps->height = img->height();
  ps->font = QApplication::font();
  return NewPs(std::move(ps));
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
  for (auto& [h, ps] : g_ps)
    if (ps->bitmap == hbm) return 0;  // still being drawn into
  return g_bitmaps.erase(hbm) ? 1 : 0;
}

BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* dst) {
  PS* ps = Ps(hps);
  QImage* img = ImageOf(hbm);
  if (!ps || !img || !dst) return 0;
  if (!ps->painter) return 1;
  ps->painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  ps->painter->drawImage(Rect(ps, *dst), *img);
  return 1;
}

BOOL GpiSaveBitmapPng(HBITMAP hbm, const std::string& path) {
  QImage* img = ImageOf(hbm);
  return img && img->save(QString::fromStdString(path), "PNG") ? 1 : 0;
}

HBITMAP WinGrabWindow(HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return 0;
  // The result is a new bitmap that stays in g_bitmaps until GpiDeleteBitmap is called on it.
  return BitmapFromImage(w->grab().toImage());
}

void SetBitmapProvider(BitmapProvider provider) { g_bitmapProvider = std::move(provider); }

HBITMAP GpiLoadBitmap(ULONG id, LONG cx, LONG cy) {
  return g_bitmapProvider ? g_bitmapProvider(id, cx, cy) : 0;
}

// ---- Pointers ------------------------------------------------------------------------------

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL) {
  HPOINTER h = static_cast<HPOINTER>(id);  // system pointers keep their small ids
  // The record is made on first request and reused afterwards; an id not listed returns 0 and
  // leaves no record.
  if (!Pointer(h)) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (id) {
      case SPTR_TEXT: shape = Qt::IBeamCursor; break;
      case SPTR_WAIT: shape = Qt::WaitCursor; break;
      case SPTR_MOVE: shape = Qt::SizeAllCursor; break;
      case SPTR_ILLEGAL: shape = Qt::ForbiddenCursor; break;
      case SPTR_ARROW: break;
      default: return 0;
    }
    g_pointers[h] = {QCursor(shape), QPixmap(), true};
  }
  return h;
}

HPOINTER WinCreatePointer(HBITMAP hbm, LONG xHotspot, LONG yHotspot) {
  QImage* img = ImageOf(hbm);
  if (!img) return 0;
  QPixmap px = QPixmap::fromImage(*img);
  HPOINTER h = g_nextPointer++;
  // The hotspot is counted from the bottom row, Qt's from the top: in an image 32 high, 0 becomes
  // 31 and 31 becomes 0. The pixmap is a copy, so the bitmap may be deleted afterwards.
  g_pointers[h] = {QCursor(px, xHotspot, img->height() - 1 - yHotspot), px, false};
  return h;
}

BOOL WinDestroyPointer(HPOINTER ptr) {
  PointerRec* r = Pointer(ptr);
  if (!r || r->system) return 0;
  // Switches to the arrow while the record still exists, so g_current is not left naming an erased
  // pointer.
  if (g_current == ptr) WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, 0));
  g_pointers.erase(ptr);
  return 1;
}

void SetPointerProvider(PointerProvider provider) { g_pointerProvider = std::move(provider); }

HPOINTER WinLoadPointer(HWND, ULONG, ULONG id) {
  if (g_pointerProvider) {
    // A provider that answers 0 falls through to the built-in choices below.
    if (HPOINTER p = g_pointerProvider(id)) return p;
  }
  if (id == 1) return 0;  // no program icon without the provider
  if (id >= 48 && id <= 58) return WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, 0);
  return WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, 0);
}

BOOL WinSetPointer(HWND, HPOINTER ptr) {
  // Asking for the arrow also creates its record, so the lookup below finds it even on the first
  // call.
  HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, 0);
  if (!ptr) ptr = arrow;
  PointerRec* r = Pointer(ptr);
  if (!r) return 0;
  if (ptr == g_current) return 1;
  // Recorded before the headless return, so WinQueryPointer answers correctly without a screen.
  g_current = ptr;
  if (IsHeadless()) return 1;
  if (ptr == arrow) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  } else if (QApplication::overrideCursor()) {
    // Qt stacks override cursors. Replacing the top one keeps the stack from growing with each
    // change; going back to the arrow empties it.
    QApplication::changeOverrideCursor(r->cursor);
  } else {
    QApplication::setOverrideCursor(r->cursor);
  }
  return 1;
}

HPOINTER WinQueryPointer(HWND) {
  return g_current ? g_current : WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, 0);
}

BOOL WinSetIcon(HWND frame, HPOINTER icon) {
  QWidget* w = WidgetOf(frame);
  PointerRec* r = Pointer(icon);
  // System pointers carry no pixmap, so they cannot serve as window icons.
  if (!w || !r || r->pixmap.isNull()) return 0;
  w->setWindowIcon(QIcon(r->pixmap));
  return 1;
}

}  // namespace pm
