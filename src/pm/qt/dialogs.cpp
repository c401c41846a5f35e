// Dialog templates, modal dialogs, the default dialog procedure and the calls that address
// a dialog's controls by id.
#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <string>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

using namespace qt;

// Builds dialogs from templates, runs them modally and supplies their default message handling.
// WinLoadDlg registers a record, makes the widget and the controls, then sends WM_INITDLG;
// WinDlgBox shows the result and waits in a nested event loop until WinDismissDlg stores a result
// and ends that loop. Template units are quarters of the average character width and eighths of
// the font height, rounded to pixels: with a 6 by 16 font, (10, 10) becomes (15, 20). The calls by
// id look the control up first and return zero or an empty string when the dialog has none.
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
  // Taken before the move, which leaves rec empty; from then on the window is reached through w or
  // its handle.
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
  // Only a top-level dialog is held to its size; one inside another window can still be resized by
  // its surroundings.
  if (!(tmpl.flags & FCF_SIZEBORDER) && top) dw->setFixedSize(size.x, size.y);
  else if (top) dw->setMinimumSize(size.x, size.y);  // a sizeable one: never smaller than its layout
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
    const ControlKind* kind = ControlKindOf(it.cls);
    // Works in pixels, so it runs after the mapping and before the control is created with the
    // adjusted rectangle.
    if (kind && kind->fitTemplateItem) kind->fitTemplateItem(y, cy);
    WinCreateWindow(h, it.cls, it.text ? it.text : "", it.style, p.x, y, s.x, cy, h, HWND_TOP,
                    it.id, it.ctlData);
  }
  // A second pass, since a control's hook may count on items that come later in the template.
  for (HWND c : w->children) {
    Win* cw = Find(c);
    if (cw && cw->control && cw->control->dialogLoaded) cw->control->dialogLoaded(cw);
  }
  // The first control with WS_TABSTOP, in order of creation, is offered to the procedure as mp1 of
  // WM_INITDLG; 0 when there is none.
  HWND focus = 0;
  for (HWND c : w->children) {
    Win* cw = Find(c);
    if (cw && cw->widget && (cw->style & WS_TABSTOP)) { focus = c; break; }
  }
  Dispatch(h, WM_INITDLG, static_cast<MPARAM>(focus), MPFROMP(createParams));
  // The procedure may have destroyed the dialog during WM_INITDLG, so the handle is looked up
  // again before w or dw is touched.
  if (!Find(h)) return 0;
  // A top-level dialog stays hidden here; WinDlgBox shows it once it is modal.
  if (!top) dw->show();
  return h;
}

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, const DLGTEMPLATE& tmpl, void* createParams) {
  // Without a display nobody could answer, so the dialog counts as cancelled and its procedure
  // never runs.
  if (IsHeadless()) return DID_CANCEL;
  HWND h = WinLoadDlg(parent, owner, proc, tmpl, createParams);
  Win* w = Find(h);
  if (!w) return DID_ERROR;
  w->modal = true;
  // A procedure may dismiss the dialog during WM_INITDLG, before there is a loop to quit. Entering
  // the loop then would wait for an end that has already come.
  if (!w->dismissed) {
    w->widget->setWindowModality(Qt::ApplicationModal);
    w->widget->show();
    QEventLoop loop;
    w->loop = &loop;
    loop.exec();
    // Handlers run inside the loop and may have destroyed the record, so the old w cannot be used.
    // If it still exists, its pointer to the local loop is cleared before the loop goes out of
    // scope.
    w = Find(h);
    if (w) w->loop = nullptr;
  }
  // Read before the window is destroyed. A dialog that vanished during the loop counts as
  // cancelled.
  ULONG result = w ? w->result : DID_CANCEL;
  if (w) WinDestroyWindow(h);
  return result;
}

// Hides the dialog but does not destroy it: WinDlgBox does that for a modal one, and whoever
// called WinLoadDlg keeps the handle. Dismissing again replaces the result.
BOOL WinDismissDlg(HWND dlg, ULONG result) {
  Win* w = Find(dlg);
  if (!w || w->kind != Kind::Dialog) return 0;
  w->dismissed = true;
  w->result = result;
  if (w->widget) w->widget->hide();
  if (w->loop) w->loop->quit();
  return 1;
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Win* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_COMMAND:
      // The command id becomes the dialog's result. The cast through USHORT keeps a high id from
      // being widened with its sign: -25536 turns back into 40000.
      WinDismissDlg(hwnd, static_cast<ULONG>(static_cast<USHORT>(SHORT1FROMMP(mp1))));
      return 0;
    case WM_CLOSE:
      // Posted rather than dispatched, so the close handling returns first; the dialog's own
      // procedure then sees an ordinary cancel command and can refuse it.
      PostMessage(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<int>(DID_CANCEL)), MPFROM2SHORT(CMDSRC_OTHER, 0));
      return 0;
    case WM_CHAR: {
      USHORT flags = static_cast<USHORT>(SHORT1FROMMP(mp1));
      USHORT vk = static_cast<USHORT>(SHORT2FROMMP(mp2));
      if (flags & KC_KEYUP) return 0;
      if ((flags & KC_VIRTUALKEY) && vk == VK_ESC) {
        // A dialog inside another window (a notebook's page) leaves Escape to that window.
        QWidget* top = w->widget ? w->widget->window() : nullptr;
        HWND outer = top && top != w->widget ? HandleOf(top) : 0;
        if (outer && Find(outer)) return Dispatch(outer, WM_CHAR, mp1, mp2);
        Dispatch(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<int>(DID_CANCEL)), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
        return 1;
      }
      if ((flags & KC_VIRTUALKEY) && (vk == VK_ENTER || vk == VK_NEWLINE)) {
        // Also reached from an entry field, which sends VK_NEWLINE to its parent on Enter. The
        // button's command is sent without pressing the widget; if the button is missing or
        // disabled, the key counts as unhandled.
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

BOOL WinSetDlgItemText(HWND dlg, ULONG id, const std::string& text) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinSetWindowText(c, text) : 0;
}

std::string WinQueryDlgItemText(HWND dlg, ULONG id) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinQueryWindowText(c) : "";
}

// Reads a number after leading spaces and an optional sign, and ignores what follows the digits: "
// 12 pt" gives 12. A missing control reads as empty text and fails.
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
  // Digits are taken only while v is below 100000, so a long row of them cannot overflow:
  // "9999999999" stops at 999999, which the range check below rejects.
  long v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 100000) v = v * 10 + (t[i++] - '0');
  if (neg) v = -v;
  // An unsigned value above 32767 is stored with its bits unchanged, so 65535 arrives as -1 and
  // the caller casts it to USHORT.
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

// A missing control reads as disabled.
BOOL WinIsControlEnabled(HWND dlg, ULONG id) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinIsWindowEnabled(c) : 0;
}

// A 0 can be the control's own answer or mean that there is no such control.
MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND c = WinWindowFromID(dlg, id);
  return c ? WinSendMsg(c, msg, mp1, mp2) : 0;
}

}  // namespace pm
