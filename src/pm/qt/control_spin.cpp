// Spin buttons and the calls that set their range, list and value.
#include <QSpinBox>
#include <cstdlib>
#include <string>
#include <vector>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Runs one spin box in two modes, chosen by whether its list of texts is empty: plain numbers, or
// indexes into the list shown as texts. WinSetSpinLimits switches to numbers and WinSetSpinArray
// to a list, both without notifying the owner; other value changes send SPBN_CHANGE. The overrides
// of PmSpin translate between index and text for Qt.
const char* const WC_SPINBUTTON = "#32";

namespace qt {
namespace {

// A spin button over numbers or over a list of texts.
class PmSpin : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  std::vector<std::string> values;  // empty: numbers

 protected:
  QString textFromValue(int v) const override {
    if (!values.empty()) {
      if (v >= 0 && v < static_cast<int>(values.size()))
        return QString::fromStdString(values[static_cast<size_t>(v)]);
      return QString();
    }
    return QSpinBox::textFromValue(v);
  }
  // Needs an exact match, and the first of equal texts wins. Unknown text gives the current value,
  // so the selection stays.
  int valueFromText(const QString& t) const override {
    if (!values.empty()) {
      for (size_t i = 0; i < values.size(); ++i)
        if (QString::fromStdString(values[i]) == t) return static_cast<int>(i);
      return value();
    }
    return QSpinBox::valueFromText(t);
  }
  // The base class accepts only numbers, so list texts must bypass it.
  QValidator::State validate(QString& input, int& pos) const override {
    if (!values.empty()) return QValidator::Acceptable;
    return QSpinBox::validate(input, pos);
  }
};

QWidget* Create(Win* w, const std::string&, QWidget* parent) {
  HWND h = w->hwnd;
  auto* s = new PmSpin(parent);
  s->setRange(0, 0);
  s->setReadOnly((w->style & SPBS_READONLY) != 0);
  QObject::connect(s, &QSpinBox::valueChanged, [h](int) { Notify(h, SPBN_CHANGE); });
  return s;
}

void SetText(Win* w, const std::string& text) {
  auto* s = static_cast<PmSpin*>(w->widget.data());
  if (!s->values.empty()) {
    for (size_t i = 0; i < s->values.size(); ++i)
      if (s->values[i] == text) s->setValue(static_cast<int>(i));
  } else {
    // Text without a leading number counts as 0, and setValue then clamps it to the range.
    s->setValue(std::atoi(text.c_str()));
  }
}

std::string Text(Win* w) { return static_cast<QSpinBox*>(w->widget.data())->text().toStdString(); }

}  // namespace

const ControlKind kSpinControl{.cls = WC_SPINBUTTON, .create = Create, .setText = SetText, .text = Text};

}  // namespace qt

using namespace qt;

static PmSpin* SpinOf(HWND h) { return ControlWidget<PmSpin>(h, kSpinControl); }

BOOL WinSetSpinLimits(HWND spin, LONG low, LONG high) {
  PmSpin* s = SpinOf(spin);
  if (!s || low > high) return 0;
  // Cleared before the range is set, so that a value clamped to the new limits is shown as a
  // number and not looked up in the old list.
  s->values.clear();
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
  // Commits text still being typed, so the result matches what the field shows; this can itself
  // send SPBN_CHANGE.
  s->interpretText();
  return s->value();
}

BOOL WinSetSpinArray(HWND spin, const std::vector<std::string>& values) {
  PmSpin* s = SpinOf(spin);
  if (!s || values.empty()) return 0;
  // Stored first, because setting range and value asks for the texts. Three texts give the range 0
  // to 2, starting at 0.
  s->values = values;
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

}  // namespace pm
