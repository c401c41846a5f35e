// Controls, dialog templates and the calls that address controls by id.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <map>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {

const char* const WC_FRAME = "#1";
const char* const WC_COMBOBOX = "#2";
const char* const WC_BUTTON = "#3";
const char* const WC_STATIC = "#5";
const char* const WC_ENTRYFIELD = "#6";
const char* const WC_LISTBOX = "#7";
const char* const WC_SCROLLBAR = "#8";
const char* const WC_MLE = "#10";
const char* const WC_SPINBUTTON = "#32";
const char* const WC_SLIDER = "#38";
const char* const WC_NOTEBOOK = "#40";

namespace qt {

QString ToQtText(const std::string& pm) {
  QString in = QString::fromStdString(pm);
  QString out;
  for (QChar c : in) {
    if (c == '~') out += '&';
    else if (c == '&') out += "&&";
    else out += c;
  }
  return out;
}

QString PlainText(const std::string& pm) {
  QString s = QString::fromStdString(pm);
  s.remove('~');
  return s;
}

namespace {

HWND NotifyTarget(Win* w) { return w->owner ? w->owner : w->parent; }

void Notify(HWND ctl, USHORT code, MPARAM mp2 = 0) {
  Win* w = Find(ctl);
  if (!w) return;
  Dispatch(NotifyTarget(w), WM_CONTROL, MPFROM2SHORT(static_cast<int>(w->id), code),
           mp2 ? mp2 : static_cast<MPARAM>(ctl));
}

// Plain (not "auto") check boxes and radio buttons change only when the program sets them.
class PmCheck : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;
  bool autoToggle = true;

 protected:
  void nextCheckState() override {
    if (autoToggle) QCheckBox::nextCheckState();
  }
};
class PmRadio : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;
  bool autoToggle = true;

 protected:
  void nextCheckState() override {
    if (autoToggle) setChecked(true);
  }
};

// A slider with PM ticks of any size at chosen positions and texts on its scale.
class PmSlider : public QWidget {
 public:
  PmSlider(bool vertical, QWidget* parent) : QWidget(parent), vertical_(vertical) {
    slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, this);
    slider->setRange(0, 0);
  }
  void SetCount(int n) { slider->setRange(0, std::max(0, n - 1)); update(); }
  std::map<int, int> ticks;
  std::map<int, QString> texts;
  QSlider* slider;

 protected:
  void resizeEvent(QResizeEvent*) override {
    int sh = slider->sizeHint().height();
    if (vertical_) slider->setGeometry(0, 0, slider->sizeHint().width(), height());
    else slider->setGeometry(0, 0, width(), std::min(sh, height()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, &opt, slider);
    int span = (vertical_ ? slider->height() : slider->width()) - handle;
    if (span <= 0) return;
    auto at = [&](int pos) {
      return handle / 2 + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(),
                                                          pos, span, vertical_);
    };
    QFontMetrics fm(font());
    if (!vertical_) {
      int y0 = slider->height();
      for (auto [pos, size] : ticks)
        if (size > 0) p.drawLine(at(pos), y0, at(pos), y0 + size - 1);
      for (auto& [pos, t] : texts) {
        int w = fm.horizontalAdvance(t);
        int x = std::clamp(at(pos) - w / 2, 0, std::max(0, width() - w));
        p.drawText(x, y0 + 7 + fm.ascent(), t);
      }
    } else {
      int x0 = slider->width();
      for (auto [pos, size] : ticks)
        if (size > 0) p.drawLine(x0, at(pos), x0 + size - 1, at(pos));
      for (auto& [pos, t] : texts) p.drawText(x0 + 8, at(pos) + fm.ascent() / 2, t);
    }
  }

 private:
  bool vertical_;
};

// A spin button over numbers or over a list of texts.
class PmSpin : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  std::vector<std::string>* values = nullptr;

 protected:
  QString textFromValue(int v) const override {
    if (values && !values->empty()) {
      if (v >= 0 && v < static_cast<int>(values->size()))
        return QString::fromStdString((*values)[static_cast<size_t>(v)]);
      return QString();
    }
    return QSpinBox::textFromValue(v);
  }
  int valueFromText(const QString& t) const override {
    if (values && !values->empty()) {
      for (size_t i = 0; i < values->size(); ++i)
        if (QString::fromStdString((*values)[i]) == t) return static_cast<int>(i);
      return value();
    }
    return QSpinBox::valueFromText(t);
  }
  QValidator::State validate(QString& input, int& pos) const override {
    if (values && !values->empty()) return QValidator::Acceptable;
    return QSpinBox::validate(input, pos);
  }
};

// A notebook: major tabs (sections) on top, minor tabs inside a section, and a status line.
class PmNotebook : public QWidget {
 public:
  PmNotebook(HWND h, QWidget* parent) : QWidget(parent), hwnd(h) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    major = new QTabWidget(this);
    major->setDocumentMode(false);
    status = new QLabel(this);
    status->setContentsMargins(6, 0, 6, 2);
    lay->addWidget(major, 1);
    lay->addWidget(status);
    QObject::connect(major, &QTabWidget::currentChanged, this, [this](int) { Changed(); });
  }
  struct Section {
    QTabWidget* minor = nullptr;
    std::vector<ULONG> pages;
  };
  std::vector<Section> sections;
  HWND hwnd;
  QTabWidget* major;
  QLabel* status;
  ULONG current = 0;
  bool building = false;

  ULONG TopPage() const {
    int s = major->currentIndex();
    if (s < 0 || s >= static_cast<int>(sections.size())) return 0;
    const Section& sec = sections[static_cast<size_t>(s)];
    int m = sec.minor->currentIndex();
    if (m < 0 || m >= static_cast<int>(sec.pages.size())) return 0;
    return sec.pages[static_cast<size_t>(m)];
  }
  void Changed() {
    if (building) return;
    ULONG now = TopPage();
    Win* w = Find(hwnd);
    if (!w) return;
    for (auto& pg : w->pages)
      if (pg.id == now) status->setText(QString::fromStdString(pg.statusText));
    if (now == current) return;
    PAGESELECTNOTIFY n{hwnd, current, now};
    current = now;
    Dispatch(NotifyTarget(w), WM_CONTROL, MPFROM2SHORT(static_cast<int>(w->id), BKN_PAGESELECTED),
             MPFROMP(&n));
  }
};

PmNotebook* NotebookOf(Win* w) { return w && w->kind == Kind::Notebook ? static_cast<PmNotebook*>(w->widget.data()) : nullptr; }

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

ULONG IdFromText(const std::string& t) {
  std::string s = t;
  if (!s.empty() && s[0] == '#') s = s.substr(1);
  return static_cast<ULONG>(std::strtoul(s.c_str(), nullptr, 10));
}

// The radio buttons that form the group of w: WS_GROUP starts a group.
std::vector<Win*> RadioGroup(Win* w) {
  std::vector<Win*> out;
  Win* p = Find(w->parent);
  if (!p) return out;
  std::vector<Win*> sib;
  for (HWND h : p->children)
    if (Win* c = Find(h)) sib.push_back(c);
  auto it = std::find(sib.begin(), sib.end(), w);
  if (it == sib.end()) return out;
  size_t i = static_cast<size_t>(it - sib.begin());
  size_t start = i;
  while (start > 0 && !(sib[start]->style & WS_GROUP)) --start;
  size_t end = i + 1;
  while (end < sib.size() && !(sib[end]->style & WS_GROUP)) ++end;
  for (size_t k = start; k < end; ++k) {
    ULONG kind = sib[k]->style & BS_PRIMARYSTYLES;
    if (sib[k]->cls == WC_BUTTON && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON))
      out.push_back(sib[k]);
  }
  return out;
}

void CheckRadio(Win* w) {
  for (Win* o : RadioGroup(w)) {
    auto* rb = qobject_cast<QRadioButton*>(o->widget.data());
    if (!rb) continue;
    QSignalBlocker b(rb);
    rb->setChecked(o == w);
  }
}

}  // namespace

QWidget* CreateControl(Win* w, const std::string& cls, const std::string& text, QWidget* parent,
                       void* ctlData) {
  (void)ctlData;
  HWND h = w->hwnd;
  w->text = text;
  if (cls == WC_BUTTON) {
    w->kind = Kind::Button;
    ULONG kind = w->style & BS_PRIMARYSTYLES;
    if (kind == BS_PUSHBUTTON) {
      auto* b = new QPushButton(ToQtText(text), parent);
      b->setAutoDefault(false);
      b->setDefault((w->style & BS_DEFAULT) != 0);
      QObject::connect(b, &QPushButton::clicked, [h] {
        Win* me = Find(h);
        if (me) Dispatch(NotifyTarget(me), WM_COMMAND, MPFROMSHORT(static_cast<int>(me->id)),
                         MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
      });
      return b;
    }
    if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
      auto* b = new PmRadio(ToQtText(text), parent);
      b->setAutoExclusive(false);
      b->autoToggle = kind == BS_AUTORADIOBUTTON;
      QObject::connect(b, &QRadioButton::clicked, [h, b](bool) {
        Win* me = Find(h);
        if (!me) return;
        if (b->autoToggle) CheckRadio(me);
        Notify(h, BN_CLICKED);
      });
      return b;
    }
    auto* b = new PmCheck(ToQtText(text), parent);
    b->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
    b->autoToggle = kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE;
    QObject::connect(b, &QCheckBox::clicked, [h](bool) { Notify(h, BN_CLICKED); });
    return b;
  }
  if (cls == WC_STATIC) {
    w->kind = Kind::Static;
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
  if (cls == WC_ENTRYFIELD) {
    w->kind = Kind::Entry;
    auto* e = new QLineEdit(QString::fromStdString(text), parent);
    e->setMaxLength(w->textLimit);
    e->setReadOnly((w->style & ES_READONLY) != 0);
    if (w->style & ES_RIGHT) e->setAlignment(Qt::AlignRight);
    QObject::connect(e, &QLineEdit::textChanged, [h] { Notify(h, EN_CHANGE); });
    QObject::connect(e, &QLineEdit::returnPressed, [h] {
      // Enter in an entry field presses the dialog's default button.
      Win* me = Find(h);
      if (me) Dispatch(me->parent, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_NEWLINE));
    });
    return e;
  }
  if (cls == WC_LISTBOX) {
    w->kind = Kind::ListBox;
    auto* l = new QListWidget(parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(l, &QListWidget::currentRowChanged, [h] { Notify(h, LN_SELECT); });
    QObject::connect(l, &QListWidget::itemActivated, [h] { Notify(h, LN_ENTER); });
    return l;
  }
  if (cls == WC_COMBOBOX) {
    w->kind = Kind::Combo;
    auto* c = new QComboBox(parent);
    bool editable = !(w->style & CBS_DROPDOWNLIST);
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(12);
    if (editable) {
      c->lineEdit()->setMaxLength(w->textLimit);
      c->lineEdit()->setText(QString::fromStdString(text));
      QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [h] { Notify(h, CBN_EFCHANGE); });
    }
    QObject::connect(c, &QComboBox::currentIndexChanged, [h, editable](int) {
      Notify(h, CBN_LBSELECT);
      if (editable) Notify(h, CBN_EFCHANGE);
    });
    return c;
  }
  if (cls == WC_SCROLLBAR) {
    w->kind = Kind::ScrollBar;
    bool vert = (w->style & SBS_VERT) != 0;
    auto* s = new QScrollBar(vert ? Qt::Vertical : Qt::Horizontal, parent);
    s->setRange(0, 0);
    QObject::connect(s, &QScrollBar::actionTriggered, [h, s, vert](int action) {
      USHORT cmd = 0;
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub: cmd = SB_LINEUP; break;
        case QAbstractSlider::SliderSingleStepAdd: cmd = SB_LINEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: cmd = SB_PAGEUP; break;
        case QAbstractSlider::SliderPageStepAdd: cmd = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderMove: cmd = SB_SLIDERTRACK; break;
        default: return;
      }
      Win* me = Find(h);
      if (!me) return;
      int pos = cmd == SB_SLIDERTRACK ? s->sliderPosition() : s->value();
      // As in PM, the owner moves the thumb; Qt's own step is undone.
      if (cmd != SB_SLIDERTRACK) s->setSliderPosition(s->value());
      Dispatch(NotifyTarget(me), vert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(static_cast<int>(me->id)),
               MPFROM2SHORT(pos, cmd));
      if (cmd != SB_SLIDERTRACK) s->setSliderPosition(s->value());
    });
    QObject::connect(s, &QScrollBar::sliderReleased, [h, s, vert] {
      Win* me = Find(h);
      if (!me) return;
      Dispatch(NotifyTarget(me), vert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(static_cast<int>(me->id)),
               MPFROM2SHORT(s->sliderPosition(), SB_SLIDERPOSITION));
      Dispatch(NotifyTarget(me), vert ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(static_cast<int>(me->id)),
               MPFROM2SHORT(s->value(), SB_ENDSCROLL));
    });
    return s;
  }
  if (cls == WC_SLIDER) {
    w->kind = Kind::Slider;
    auto* s = new PmSlider((w->style & SLS_VERTICAL) != 0, parent);
    s->slider->setEnabled(!(w->style & SLS_READONLY));
    QObject::connect(s->slider, &QSlider::valueChanged, [h, s](int) {
      Notify(h, s->slider->isSliderDown() ? SLN_SLIDERTRACK : SLN_CHANGE);
    });
    QObject::connect(s->slider, &QSlider::sliderReleased, [h] { Notify(h, SLN_CHANGE); });
    return s;
  }
  if (cls == WC_SPINBUTTON) {
    w->kind = Kind::Spin;
    auto* s = new PmSpin(parent);
    s->values = &w->spinValues;
    s->setRange(0, 0);
    s->setReadOnly((w->style & SPBS_READONLY) != 0);
    QObject::connect(s, &QSpinBox::valueChanged, [h](int) { Notify(h, SPBN_CHANGE); });
    return s;
  }
  if (cls == WC_NOTEBOOK) {
    w->kind = Kind::Notebook;
    return new PmNotebook(h, parent);
  }
  if (cls == WC_MLE) {
    w->kind = Kind::Mle;
    auto* m = new QPlainTextEdit(QString::fromStdString(text), parent);
    m->setReadOnly((w->style & MLS_READONLY) != 0);
    QObject::connect(m, &QPlainTextEdit::textChanged, [h] { Notify(h, MLN_CHANGE); });
    return m;
  }
  return nullptr;
}

bool SetControlText(Win* w, const std::string& text) {
  QWidget* widget = w->widget;
  if (!widget) return false;
  w->text = text;
  switch (w->kind) {
    case Kind::Button:
      if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setText(ToQtText(text));
      return true;
    case Kind::Static:
      if (auto* g = qobject_cast<QGroupBox*>(widget)) g->setTitle(PlainText(text));
      else if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(PlainText(text));
      return true;
    case Kind::Entry: {
      auto* e = static_cast<QLineEdit*>(widget);
      if (e->text() != QString::fromStdString(text)) e->setText(QString::fromStdString(text));
      return true;
    }
    case Kind::Combo: {
      auto* c = static_cast<QComboBox*>(widget);
      if (c->isEditable()) {
        c->lineEdit()->setText(QString::fromStdString(text));
        Notify(w->hwnd, CBN_EFCHANGE);
      } else {
        int i = c->findText(QString::fromStdString(text));
        if (i >= 0) c->setCurrentIndex(i);
      }
      return true;
    }
    case Kind::Spin: {
      auto* s = static_cast<PmSpin*>(widget);
      if (!w->spinValues.empty()) {
        for (size_t i = 0; i < w->spinValues.size(); ++i)
          if (w->spinValues[i] == text) s->setValue(static_cast<int>(i));
      } else {
        s->setValue(std::atoi(text.c_str()));
      }
      return true;
    }
    case Kind::Mle:
      static_cast<QPlainTextEdit*>(widget)->setPlainText(QString::fromStdString(text));
      return true;
    default:
      return true;
  }
}

std::string ControlText(Win* w) {
  QWidget* widget = w->widget;
  if (!widget) return "";
  switch (w->kind) {
    case Kind::Entry: return static_cast<QLineEdit*>(widget)->text().toStdString();
    case Kind::Combo: return static_cast<QComboBox*>(widget)->currentText().toStdString();
    case Kind::Spin: return static_cast<QSpinBox*>(widget)->text().toStdString();
    case Kind::Mle: return static_cast<QPlainTextEdit*>(widget)->toPlainText().toStdString();
    default: return w->text;
  }
}

}  // namespace qt

using namespace qt;

// ---- Dialogs ------------------------------------------------------------------------------

POINTL WinMapDlgPoints(LONG x, LONG y) {
  QFontMetrics fm(QApplication::font());
  double xu = fm.averageCharWidth() / 4.0;
  double yu = fm.height() / 8.0;
  return {static_cast<LONG>(x * xu + 0.5), static_cast<LONG>(y * yu + 0.5)};
}

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, const DLGTEMPLATE& tmpl, void* createParams) {
  EnsureDispatcher();
  bool top = parent == HWND_DESKTOP || parent == 0;
  Win* pw = top ? nullptr : Find(parent);
  if (!top && !pw) return 0;
  auto rec = std::make_unique<Win>();
  rec->kind = Kind::Dialog;
  rec->parent = top ? HWND_DESKTOP : parent;
  rec->owner = owner;
  rec->id = tmpl.id;
  rec->proc = proc ? proc : WinDefDlgProc;
  rec->text = tmpl.title ? tmpl.title : "";
  rec->frameFlags = tmpl.flags;
  rec->hasSysMenu = (tmpl.flags & FCF_SYSMENU) != 0;
  if (rec->hasSysMenu) rec->sysMenu = {{"~Move\tAlt+F7", SC_MOVE, true}, {"", 0, true},
                                       {"~Close\tAlt+F4", SC_CLOSE, true}};
  Win* w = rec.get();
  HWND h = RegisterWin(std::move(rec));
  if (pw) pw->children.push_back(h);
  auto* dw = new DialogWidget(h, top ? nullptr : ContainerOf(pw));
  w->widget = dw;
  if (top) {
    Qt::WindowFlags wf = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (tmpl.flags & FCF_MINBUTTON) wf |= Qt::WindowMinimizeButtonHint;
    dw->setWindowFlags(wf);
    dw->setWindowTitle(QString::fromStdString(w->text));
  }
  POINTL size = WinMapDlgPoints(tmpl.cx, tmpl.cy);
  dw->resize(size.x, size.y);
  if (!(tmpl.flags & FCF_SIZEBORDER) && top) dw->setFixedSize(size.x, size.y);
  POINTL pos = WinMapDlgPoints(tmpl.x, tmpl.y);
  w->pmX = pos.x;
  w->pmY = pos.y;
  if (top) {
    WinSetWindowPos(h, 0, pos.x, pos.y, 0, 0, SWP_MOVE);
  } else {
    w->placed = true;
    PlaceChild(w);
  }
  for (const DLGITEM& it : tmpl.items) {
    POINTL p = WinMapDlgPoints(it.x, it.y);
    POINTL s = WinMapDlgPoints(it.cx, it.cy);
    LONG cy = s.y;
    LONG y = p.y;
    // A combo box's rectangle includes its list; the control itself sits at the top.
    if (it.cls && std::string(it.cls) == WC_COMBOBOX) {
      LONG natural = QComboBox().sizeHint().height();
      if (cy > natural) {
        y = p.y + cy - natural;
        cy = natural;
      }
    }
    WinCreateWindow(h, it.cls, it.text ? it.text : "", it.style, p.x, y, s.x, cy, h, HWND_TOP,
                    it.id, it.ctlData);
  }
  // Static bitmaps are drawn at their final size.
  for (HWND c : w->children) {
    Win* cw = Find(c);
    if (!cw || cw->kind != Kind::Static || !cw->widget) continue;
    QVariant id = cw->widget->property("pmbitmap");
    if (!id.isValid()) continue;
    HBITMAP bm = GpiLoadBitmap(id.toUInt(), cw->widget->width(), cw->widget->height());
    if (QImage* img = ImageOf(bm)) static_cast<QLabel*>(cw->widget.data())->setPixmap(QPixmap::fromImage(*img));
    GpiDeleteBitmap(bm);
  }
  HWND focus = 0;
  for (HWND c : w->children) {
    Win* cw = Find(c);
    if (cw && cw->widget && (cw->style & WS_TABSTOP)) { focus = c; break; }
  }
  Dispatch(h, WM_INITDLG, static_cast<MPARAM>(focus), MPFROMP(createParams));
  if (!Find(h)) return 0;
  if (!top) dw->show();
  return h;
}

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, const DLGTEMPLATE& tmpl, void* createParams) {
  if (IsHeadless()) return DID_CANCEL;
  HWND h = WinLoadDlg(parent, owner, proc, tmpl, createParams);
  Win* w = Find(h);
  if (!w) return DID_ERROR;
  w->modal = true;
  if (!w->dismissed) {
    w->widget->setWindowModality(Qt::ApplicationModal);
    w->widget->show();
    QEventLoop loop;
    w->loop = &loop;
    loop.exec();
    w = Find(h);
    if (w) w->loop = nullptr;
  }
  ULONG result = w ? w->result : DID_CANCEL;
  if (w) WinDestroyWindow(h);
  return result;
}

BOOL WinDismissDlg(HWND dlg, ULONG result) {
  Win* w = Find(dlg);
  if (!w || w->kind != Kind::Dialog) return 0;
  w->dismissed = true;
  w->result = result;
  if (w->widget) w->widget->hide();
  if (w->loop) w->loop->quit();
  return 1;
}

static HWND DefaultButtonOf(Win* dlg) {
  for (HWND c : dlg->children) {
    Win* cw = Find(c);
    if (cw && cw->kind == Kind::Button && (cw->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON &&
        (cw->style & BS_DEFAULT))
      return c;
  }
  return 0;
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_COMMAND:
      WinDismissDlg(hwnd, static_cast<ULONG>(static_cast<USHORT>(SHORT1FROMMP(mp1))));
      return 0;
    case WM_CLOSE:
      PostMessage(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<int>(DID_CANCEL)), MPFROM2SHORT(CMDSRC_OTHER, 0));
      return 0;
    case WM_CHAR: {
      USHORT flags = static_cast<USHORT>(SHORT1FROMMP(mp1));
      USHORT vk = static_cast<USHORT>(SHORT2FROMMP(mp2));
      if (flags & KC_KEYUP) return 0;
      if ((flags & KC_VIRTUALKEY) && vk == VK_ESC) {
        Dispatch(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<int>(DID_CANCEL)), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
        return 1;
      }
      if ((flags & KC_VIRTUALKEY) && (vk == VK_ENTER || vk == VK_NEWLINE)) {
        HWND def = DefaultButtonOf(w);
        Win* dw = Find(def);
        if (dw && dw->widget && dw->widget->isEnabled()) {
          Dispatch(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<int>(dw->id)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
          return 1;
        }
      }
      return 0;
    }
    case WM_SYSCOMMAND:
    case WM_BUTTON2DOWN:
    case WM_PAINT:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
      return 0;
  }
}

// ---- Controls by id --------------------------------------------------------------------

static Win* Ctl(HWND dlg, ULONG id) { return Find(WinWindowFromID(dlg, id)); }

BOOL WinSetDlgItemText(HWND dlg, ULONG id, const std::string& text) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinSetWindowText(c, text) : 0;
}

std::string WinQueryDlgItemText(HWND dlg, ULONG id) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinQueryWindowText(c) : "";
}

BOOL WinSetDlgItemShort(HWND dlg, ULONG id, int value, BOOL isSigned) {
  int v = isSigned ? static_cast<SHORT>(value) : static_cast<USHORT>(value);
  return WinSetDlgItemText(dlg, id, std::to_string(v));
}

BOOL WinQueryDlgItemShort(HWND dlg, ULONG id, SHORT* value, BOOL isSigned) {
  if (!value) return 0;
  std::string t = WinQueryDlgItemText(dlg, id);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    neg = t[i] == '-';
    if (neg && !isSigned) return 0;
    ++i;
  }
  if (i >= t.size() || t[i] < '0' || t[i] > '9') {
    *value = 0;
    return 0;
  }
  long v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 100000) v = v * 10 + (t[i++] - '0');
  if (neg) v = -v;
  long lo = isSigned ? -32768 : 0, hi = isSigned ? 32767 : 65535;
  if (v < lo || v > hi) {
    *value = 0;
    return 0;
  }
  *value = static_cast<SHORT>(v);
  return 1;
}

BOOL WinEnableControl(HWND dlg, ULONG id, BOOL enable) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinEnableWindow(c, enable) : 0;
}

BOOL WinIsControlEnabled(HWND dlg, ULONG id) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinIsWindowEnabled(c) : 0;
}

MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinSendMsg(c, msg, mp1, mp2) : 0;
}

BOOL WinCheckButton(HWND dlg, ULONG id, int state) {
  Win* w = Ctl(dlg, id);
  if (!w || w->kind != Kind::Button) return 0;
  if (auto* r = qobject_cast<QRadioButton*>(w->widget.data())) {
    if (state) CheckRadio(w);
    else { QSignalBlocker b(r); r->setChecked(false); }
    return 1;
  }
  if (auto* c = qobject_cast<QCheckBox*>(w->widget.data())) {
    QSignalBlocker b(c);
    c->setCheckState(state == 2 && c->isTristate() ? Qt::PartiallyChecked
                     : state ? Qt::Checked : Qt::Unchecked);
    return 1;
  }
  return 0;
}

int WinQueryButtonCheckstate(HWND dlg, ULONG id) {
  Win* w = Ctl(dlg, id);
  if (!w) return 0;
  if (auto* c = qobject_cast<QCheckBox*>(w->widget.data()))
    return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
  if (auto* r = qobject_cast<QRadioButton*>(w->widget.data())) return r->isChecked() ? 1 : 0;
  return 0;
}

ULONG WinQueryCheckedRadio(HWND dlg, ULONG firstId) {
  Win* w = Ctl(dlg, firstId);
  if (!w) return 0;
  for (Win* o : RadioGroup(w))
    if (auto* r = qobject_cast<QRadioButton*>(o->widget.data()); r && r->isChecked()) return o->id;
  return 0;
}

BOOL WinClickButton(HWND dlg, ULONG id) {
  Win* w = Ctl(dlg, id);
  if (!w || !w->widget || !w->widget->isEnabled()) return 0;
  if (auto* b = qobject_cast<QAbstractButton*>(w->widget.data())) {
    b->click();
    return 1;
  }
  return 0;
}

// List boxes and combo lists.
namespace {
struct ListAccess {
  QListWidget* list = nullptr;
  QComboBox* combo = nullptr;
  int Count() const { return list ? list->count() : combo ? combo->count() : 0; }
  QString Text(int i) const { return list ? (list->item(i) ? list->item(i)->text() : QString()) : combo->itemText(i); }
};
ListAccess ListOf(HWND h) {
  ListAccess a;
  Win* w = Find(h);
  if (!w) return a;
  if (w->kind == Kind::ListBox) a.list = static_cast<QListWidget*>(w->widget.data());
  if (w->kind == Kind::Combo) a.combo = static_cast<QComboBox*>(w->widget.data());
  return a;
}
}  // namespace

LONG WinInsertLboxItem(HWND lbox, LONG index, const std::string& text) {
  ListAccess a = ListOf(lbox);
  if (!a.list && !a.combo) return -3;  // LIT_ERROR
  QString t = QString::fromStdString(text);
  int n = a.Count();
  int at = n;
  if (index == LIT_SORTASCENDING) {
    at = 0;
    while (at < n && QString::compare(a.Text(at), t, Qt::CaseInsensitive) <= 0) ++at;
  } else if (index >= 0 && index < n) {
    at = index;
  }
  if (a.list) {
    QSignalBlocker b(a.list);
    a.list->insertItem(at, t);
  } else {
    QSignalBlocker b(a.combo);
    QString keep = a.combo->isEditable() ? a.combo->lineEdit()->text() : QString();
    a.combo->insertItem(at, t);
    if (a.combo->isEditable()) {
      // Inserting never chooses an item or changes the entry field.
      a.combo->setCurrentIndex(-1);
      a.combo->lineEdit()->setText(keep);
    } else if (a.combo->count() == 1) {
      a.combo->setCurrentIndex(-1);
    }
  }
  return at;
}

BOOL WinDeleteLboxItem(HWND lbox, LONG index) {
  ListAccess a = ListOf(lbox);
  if (index < 0 || index >= a.Count()) return 0;
  if (a.list) { QSignalBlocker b(a.list); delete a.list->takeItem(index); }
  else { QSignalBlocker b(a.combo); a.combo->removeItem(index); }
  return 1;
}

BOOL WinDeleteAllLboxItems(HWND lbox) {
  ListAccess a = ListOf(lbox);
  if (a.list) { QSignalBlocker b(a.list); a.list->clear(); return 1; }
  if (a.combo) {
    QSignalBlocker b(a.combo);
    QString keep = a.combo->isEditable() ? a.combo->lineEdit()->text() : QString();
    a.combo->clear();
    if (a.combo->isEditable()) a.combo->lineEdit()->setText(keep);
    return 1;
  }
  return 0;
}

LONG WinQueryLboxCount(HWND lbox) { return ListOf(lbox).Count(); }

std::string WinQueryLboxItemText(HWND lbox, LONG index) {
  ListAccess a = ListOf(lbox);
  if (index < 0 || index >= a.Count()) return "";
  return a.Text(index).toStdString();
}

BOOL WinSetLboxItemText(HWND lbox, LONG index, const std::string& text) {
  ListAccess a = ListOf(lbox);
  if (index < 0 || index >= a.Count()) return 0;
  if (a.list) a.list->item(index)->setText(QString::fromStdString(text));
  else a.combo->setItemText(index, QString::fromStdString(text));
  return 1;
}

LONG WinQueryLboxSelectedItem(HWND lbox, LONG after) {
  ListAccess a = ListOf(lbox);
  int cur = a.list ? a.list->currentRow() : a.combo ? a.combo->currentIndex() : -1;
  if (a.list && cur >= 0 && !a.list->item(cur)->isSelected()) cur = -1;
  if (cur < 0 || cur <= after) return LIT_NONE;
  return cur;
}

BOOL WinSelectLboxItem(HWND lbox, LONG index, BOOL select) {
  ListAccess a = ListOf(lbox);
  if (index < 0 || index >= a.Count()) return 0;
  if (a.list) {
    if (select) {
      a.list->setCurrentRow(index);
      a.list->item(index)->setSelected(true);
    } else {
      a.list->item(index)->setSelected(false);
    }
  } else if (select) {
    if (a.combo->currentIndex() == index) {
      // Choosing the shown item again still tells the owner, as PM does.
      a.combo->setCurrentIndex(-1);
    }
    a.combo->setCurrentIndex(index);
  }
  return 1;
}

LONG WinSearchLboxItem(HWND lbox, const std::string& text) {
  ListAccess a = ListOf(lbox);
  QString t = QString::fromStdString(text);
  for (int i = 0; i < a.Count(); ++i)
    if (QString::compare(a.Text(i), t, Qt::CaseInsensitive) == 0) return i;
  return LIT_NONE;
}

BOOL WinSetEntryTextLimit(HWND entry, LONG limit) {
  Win* w = Find(entry);
  if (!w || limit < 0) return 0;
  w->textLimit = limit;
  if (auto* e = qobject_cast<QLineEdit*>(w->widget.data())) e->setMaxLength(limit);
  else if (auto* c = qobject_cast<QComboBox*>(w->widget.data()); c && c->lineEdit())
    c->lineEdit()->setMaxLength(limit);
  else return 0;
  return 1;
}

LONG WinQueryEntryTextLimit(HWND entry) {
  Win* w = Find(entry);
  return w ? w->textLimit : 0;
}

BOOL WinSetEntryReadOnly(HWND entry, BOOL readOnly) {
  Win* w = Find(entry);
  if (!w) return 0;
  if (auto* e = qobject_cast<QLineEdit*>(w->widget.data())) e->setReadOnly(readOnly != 0);
  else return 0;
  return 1;
}

// Scroll bars.
static QScrollBar* ScrollOf(HWND h) {
  Win* w = Find(h);
  return w && w->kind == Kind::ScrollBar ? static_cast<QScrollBar*>(w->widget.data()) : nullptr;
}

BOOL WinSetScrollBar(HWND sb, LONG pos, LONG first, LONG last) {
  QScrollBar* s = ScrollOf(sb);
  if (!s) return 0;
  QSignalBlocker b(s);
  s->setRange(std::min(first, last), std::max(first, last));
  s->setValue(pos);
  s->setSliderPosition(s->value());
  return 1;
}

BOOL WinSetScrollThumb(HWND sb, LONG visible, LONG total) {
  QScrollBar* s = ScrollOf(sb);
  if (!s || total <= 0) return 0;
  s->setPageStep(std::max<LONG>(1, visible));
  return 1;
}

LONG WinQueryScrollPos(HWND sb) {
  QScrollBar* s = ScrollOf(sb);
  return s ? s->value() : 0;
}

void WinQueryScrollRange(HWND sb, LONG* first, LONG* last) {
  QScrollBar* s = ScrollOf(sb);
  if (first) *first = s ? s->minimum() : 0;
  if (last) *last = s ? s->maximum() : 0;
}

// Sliders.
static PmSlider* SliderOf(HWND h) {
  Win* w = Find(h);
  return w && w->kind == Kind::Slider ? static_cast<PmSlider*>(w->widget.data()) : nullptr;
}

BOOL WinSetSliderCount(HWND slider, LONG count) {
  PmSlider* s = SliderOf(slider);
  if (!s || count < 1) return 0;
  QSignalBlocker b(s->slider);
  s->SetCount(count);
  return 1;
}

BOOL WinSetSliderTickSize(HWND slider, LONG pos, LONG size) {
  PmSlider* s = SliderOf(slider);
  if (!s || pos < 0 || pos > s->slider->maximum()) return 0;
  s->ticks[pos] = size;
  s->update();
  return 1;
}

BOOL WinSetSliderScaleText(HWND slider, LONG pos, const std::string& text) {
  PmSlider* s = SliderOf(slider);
  if (!s || pos < 0 || pos > s->slider->maximum()) return 0;
  s->texts[pos] = QString::fromStdString(text);
  s->update();
  return 1;
}

BOOL WinSetSliderPos(HWND slider, LONG pos) {
  PmSlider* s = SliderOf(slider);
  if (!s || pos < 0 || pos > s->slider->maximum()) return 0;
  s->slider->setValue(pos);
  return 1;
}

LONG WinQuerySliderPos(HWND slider) {
  PmSlider* s = SliderOf(slider);
  return s ? s->slider->value() : 0;
}

// Spin buttons.
static PmSpin* SpinOf(HWND h) {
  Win* w = Find(h);
  return w && w->kind == Kind::Spin ? static_cast<PmSpin*>(w->widget.data()) : nullptr;
}

BOOL WinSetSpinLimits(HWND spin, LONG low, LONG high) {
  PmSpin* s = SpinOf(spin);
  if (!s || low > high) return 0;
  Find(spin)->spinValues.clear();
  QSignalBlocker b(s);
  s->setRange(low, high);
  return 1;
}

BOOL WinSetSpinValue(HWND spin, LONG value) {
  PmSpin* s = SpinOf(spin);
  if (!s) return 0;
  s->setValue(value);
  return 1;
}

LONG WinQuerySpinValue(HWND spin) {
  PmSpin* s = SpinOf(spin);
  if (!s) return 0;
  s->interpretText();
  return s->value();
}

BOOL WinSetSpinArray(HWND spin, const std::vector<std::string>& values) {
  PmSpin* s = SpinOf(spin);
  if (!s || values.empty()) return 0;
  Find(spin)->spinValues = values;
  QSignalBlocker b(s);
  s->setRange(0, static_cast<int>(values.size()) - 1);
  s->setValue(0);
  s->setWrapping(true);
  s->update();
  return 1;
}

std::string WinQuerySpinText(HWND spin) {
  PmSpin* s = SpinOf(spin);
  return s ? s->text().toStdString() : "";
}

// Notebooks.
ULONG WinInsertNotebookPage(HWND book, HWND page, ULONG attributes, const std::string& tabText,
                            const std::string& statusText) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  if (!nb) return 0;
  QWidget* pw = WidgetOf(page);
  nb->building = true;
  NotebookPage pg;
  pg.id = w->nextPageId++;
  pg.page = page;
  pg.attributes = attributes;
  pg.statusText = statusText;
  if (nb->sections.empty() || (attributes & BKA_MAJOR)) {
    PmNotebook::Section sec;
    sec.minor = new QTabWidget;
    sec.minor->setDocumentMode(true);
    sec.minor->tabBar()->setVisible(false);
    nb->major->addTab(sec.minor, PlainText(tabText));
    QObject::connect(sec.minor, &QTabWidget::currentChanged, nb, [nb](int) { nb->Changed(); });
    nb->sections.push_back(sec);
    pg.majorText = tabText;
  }
  if (attributes & BKA_MINOR) pg.minorText = tabText;
  pg.section = static_cast<int>(nb->sections.size()) - 1;
  PmNotebook::Section& sec = nb->sections.back();
  QWidget* holder = pw ? pw : new QWidget;
  if (pw) {
    pw->setParent(nullptr);
    if (Win* pwin = Find(page)) pwin->placed = false;
  }
  sec.minor->addTab(holder, PlainText(pg.minorText));
  sec.pages.push_back(pg.id);
  if (sec.pages.size() > 1 || (attributes & BKA_MINOR)) sec.minor->tabBar()->setVisible(sec.pages.size() > 1);
  if (pw) pw->show();
  w->pages.push_back(pg);
  nb->building = false;
  if (nb->current == 0) {
    nb->current = nb->TopPage();
    nb->status->setText(QString::fromStdString(statusText));
  }
  return pg.id;
}

static NotebookPage* PageOf(Win* w, ULONG id) {
  if (!w) return nullptr;
  for (auto& p : w->pages)
    if (p.id == id) return &p;
  return nullptr;
}

BOOL WinSetNotebookTabText(HWND book, ULONG pageId, const std::string& text) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  NotebookPage* pg = PageOf(w, pageId);
  if (!nb || !pg) return 0;
  auto& sec = nb->sections[static_cast<size_t>(pg->section)];
  if (!pg->majorText.empty() || (pg->attributes & BKA_MAJOR)) {
    pg->majorText = text;
    nb->major->setTabText(pg->section, PlainText(text));
  }
  if (pg->attributes & BKA_MINOR) {
    pg->minorText = text;
    auto it = std::find(sec.pages.begin(), sec.pages.end(), pageId);
    sec.minor->setTabText(static_cast<int>(it - sec.pages.begin()), PlainText(text));
  }
  return 1;
}

BOOL WinSetNotebookStatusText(HWND book, ULONG pageId, const std::string& text) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  NotebookPage* pg = PageOf(w, pageId);
  if (!nb || !pg) return 0;
  pg->statusText = text;
  if (nb->TopPage() == pageId) nb->status->setText(QString::fromStdString(text));
  return 1;
}

std::string WinQueryNotebookStatusText(HWND book, ULONG pageId) {
  NotebookPage* pg = PageOf(Find(book), pageId);
  return pg ? pg->statusText : "";
}

BOOL WinTurnToNotebookPage(HWND book, ULONG pageId) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  NotebookPage* pg = PageOf(w, pageId);
  if (!nb || !pg) return 0;
  auto& sec = nb->sections[static_cast<size_t>(pg->section)];
  auto it = std::find(sec.pages.begin(), sec.pages.end(), pageId);
  nb->building = true;
  nb->major->setCurrentIndex(pg->section);
  sec.minor->setCurrentIndex(static_cast<int>(it - sec.pages.begin()));
  nb->building = false;
  nb->Changed();
  return 1;
}

ULONG WinQueryNotebookTopPage(HWND book) {
  PmNotebook* nb = NotebookOf(Find(book));
  return nb ? nb->TopPage() : 0;
}

HWND WinQueryNotebookPageWindow(HWND book, ULONG pageId) {
  NotebookPage* pg = PageOf(Find(book), pageId);
  return pg ? pg->page : 0;
}

std::vector<ULONG> WinQueryNotebookPages(HWND book) {
  std::vector<ULONG> out;
  if (Win* w = Find(book))
    for (auto& p : w->pages) out.push_back(p.id);
  return out;
}

}  // namespace pm
