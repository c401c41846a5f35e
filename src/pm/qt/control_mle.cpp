// Multi-line entry fields.
#include <QPlainTextEdit>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Wraps a QPlainTextEdit as a multi-line entry field, with its text read and replaced through
// kMleControl.
const char* const WC_MLE = "#10";

namespace qt {
namespace {

QWidget* Create(Win* w, const std::string& text, QWidget* parent) {
  HWND h = w->hwnd;
  auto* m = new QPlainTextEdit(QString::fromStdString(text), parent);
  m->setReadOnly((w->style & MLS_READONLY) != 0);
  // Connected after the initial text is in place, so that text sends no MLN_CHANGE. A later
  // SetText does, since setPlainText emits textChanged as typing does.
  QObject::connect(m, &QPlainTextEdit::textChanged, [h] { Notify(h, MLN_CHANGE); });
  return m;
}

void SetText(Win* w, const std::string& text) {
  static_cast<QPlainTextEdit*>(w->widget.data())->setPlainText(QString::fromStdString(text));
}

std::string Text(Win* w) {
  return static_cast<QPlainTextEdit*>(w->widget.data())->toPlainText().toStdString();
}

}  // namespace

const ControlKind kMleControl{.cls = WC_MLE, .create = Create, .setText = SetText, .text = Text};

}  // namespace qt

using namespace qt;



}  // namespace pm
