// Static controls: texts, group boxes, icons and bitmaps.
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Shows fixed content through a QGroupBox or a QLabel, chosen by the primary style bits. Texts and
// icons are filled in at creation. A bitmap's id is only noted as a widget property then, and
// DialogLoaded draws it once the dialog's items have their final size.
const char* const WC_STATIC = "#5";

namespace qt {
namespace {

// Centre wins when both centre and right are set; with no flags the text sits at the top left.
Qt::Alignment AlignmentOf(ULONG style) {
  Qt::Alignment a;
  if (style & DT_CENTER) a |= Qt::AlignHCenter;
  else if (style & DT_RIGHT) a |= Qt::AlignRight;
  else a |= Qt::AlignLeft;
  if (style & DT_VCENTER) a |= Qt::AlignVCenter;
  else if (style & DT_BOTTOM) a |= Qt::AlignBottom;
  else a |= Qt::AlignTop;
  return a;
}

// Both "#123" and "123" give 123; text without leading digits gives 0.
ULONG IdFromText(const std::string& t) {
  std::string s = t;
  if (!s.empty() && s[0] == '#') s = s.substr(1);
  return static_cast<ULONG>(std::strtoul(s.c_str(), nullptr, 10));
}

QWidget* Create(Win* w, const std::string& text, QWidget* parent) {
  ULONG kind = w->style & SS_PRIMARYSTYLES;
  if (kind == SS_GROUPBOX) {
    auto* g = new QGroupBox(PlainText(text), parent);
    return g;
  }
  auto* l = new QLabel(parent);
  if (kind == SS_ICON) {
    HPOINTER p = WinLoadPointer(HWND_DESKTOP, 0, IdFromText(text));
    QPixmap px = PixmapOf(p);
    if (!px.isNull()) l->setPixmap(px);
    l->setAlignment(Qt::AlignCenter);
  } else if (kind == SS_BITMAP) {
    l->setAlignment(Qt::AlignCenter);
    l->setProperty("pmbitmap", static_cast<uint>(IdFromText(text)));
  } else {
    l->setText(PlainText(text));
    l->setAlignment(AlignmentOf(w->style));
    l->setWordWrap((w->style & DT_WORDBREAK) != 0);
  }
  return l;
}

void SetText(Win* w, const std::string& text) {
  QWidget* widget = w->widget;
  if (auto* g = qobject_cast<QGroupBox*>(widget)) g->setTitle(PlainText(text));
  else if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(PlainText(text));
}

// Bitmaps are drawn at the size the dialog gave them.
void DialogLoaded(Win* w) {
  if (!w->widget) return;
  QVariant id = w->widget->property("pmbitmap");
  // Create sets this property for SS_BITMAP alone, which also makes the cast to QLabel below
  // valid.
  if (!id.isValid()) return;
  HBITMAP bm = GpiLoadBitmap(id.toUInt(), w->widget->width(), w->widget->height());
  // The pixmap is made from the image before the bitmap is deleted, so the label does not depend
  // on the handle afterwards.
  if (QImage* img = ImageOf(bm)) static_cast<QLabel*>(w->widget.data())->setPixmap(QPixmap::fromImage(*img));
  GpiDeleteBitmap(bm);
}

}  // namespace

const ControlKind kStaticControl{
    .cls = WC_STATIC, .create = Create, .setText = SetText, .dialogLoaded = DialogLoaded};

}  // namespace qt

using namespace qt;



}  // namespace pm
