// Entry fields, and the text limit they share with combo boxes.
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Wraps a QLineEdit as a PM entry field and turns its signals and focus events into notifications.
// Create sets the widget up from the window's style and text limit, and kEntryControl offers it
// together with the text functions. The Win calls look the window up by its handle each time and
// return 0 when there is none.
const char* const WC_ENTRYFIELD = "#6";

namespace qt {
namespace {

// The owner hears when the field gains and loses the focus (a typed value is read then).
class PmEntry : public QLineEdit {
 public:
  PmEntry(const QString& text, QWidget* parent, HWND h) : QLineEdit(text, parent), h_(h) {}

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    Notify(h_, EN_SETFOCUS);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    Notify(h_, EN_KILLFOCUS);
  }

 private:
  HWND h_;
};

QWidget* Create(Win* w, const std::string& text, QWidget* parent) {
  HWND h = w->hwnd;
  auto* e = new PmEntry(QString::fromStdString(text), parent, h);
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

void SetText(Win* w, const std::string& text) {
  auto* e = static_cast<QLineEdit*>(w->widget.data());
  if (e->text() == QString::fromStdString(text)) return;
  e->setText(QString::fromStdString(text));
  // A field the user cannot type in shows where its text begins, not where it ends.
  if (e->isReadOnly()) e->setCursorPosition(0);
}

std::string Text(Win* w) { return static_cast<QLineEdit*>(w->widget.data())->text().toStdString(); }

}  // namespace

const ControlKind kEntryControl{.cls = WC_ENTRYFIELD, .create = Create, .setText = SetText, .text = Text};

}  // namespace qt

using namespace qt;

// The window keeps the limit for queries, while the widget enforces it and cuts a longer text. A
// combo box takes part only if it has a line edit.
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

namespace {
QLineEdit* LineEditOf(HWND entry) {
  Win* w = Find(entry);
  if (!w) return nullptr;
  if (auto* e = qobject_cast<QLineEdit*>(w->widget.data())) return e;
  if (auto* c = qobject_cast<QComboBox*>(w->widget.data())) return c->lineEdit();
  return nullptr;
}
}  // namespace

BOOL WinSetEntrySelection(HWND entry, LONG first, LONG last) {
  QLineEdit* e = LineEditOf(entry);
  if (!e || first < 0 || last < first) return 0;
  const LONG n = e->text().size();  // a last beyond the end marks to the end
  first = std::min(first, n);
  last = std::min(last, n);
  e->setSelection(static_cast<int>(first), static_cast<int>(last - first));
  return 1;
}

BOOL WinQueryEntrySelection(HWND entry, LONG* first, LONG* last) {
  QLineEdit* e = LineEditOf(entry);
  if (!e || !first || !last) return 0;
  *first = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  *last = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
  return 1;
}

}  // namespace pm
