// List boxes and combo boxes, and the item calls they share.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStylePainter>
#include <algorithm>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Makes list boxes and combo boxes out of Qt widgets and gives both one set of item calls. The two
// ControlKind records carry the create and text functions to the code that builds windows, and the
// create functions turn Qt's signals into notifications for the owner. An item call resolves its
// handle through ListOf to either a list or a combo box, and a handle that is neither counts as
// having no items. Inserting and clearing block the widget's signals, so the owner hears nothing
// of them, while selecting an item lets the signals through.
const char* const WC_LISTBOX = "#7";
const char* const WC_COMBOBOX = "#2";

namespace qt {
namespace {

QWidget* CreateList(Win* w, const std::string&, QWidget* parent) {
  HWND h = w->hwnd;
  auto* l = new QListWidget(parent);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(l, &QListWidget::currentRowChanged, [h] { Notify(h, LN_SELECT); });
  QObject::connect(l, &QListWidget::itemActivated, [h] { Notify(h, LN_ENTER); });
  return l;
}

// A choice longer than the box shows its start and end (a place's name and its folder's
// name), and the open list is as wide as its longest choice.
class PmCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  // An editable box draws its text in its line edit, so only the list-only form needs its label
  // painted here. Only the painted copy in opt is shortened; ComboText still returns the whole
  // choice.
  void paintEvent(QPaintEvent* e) override {
    if (isEditable()) {
      QComboBox::paintEvent(e);
      return;
    }
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideMiddle, field.width());
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
  }
  // Measured at each opening, so items added or renamed since the last one count. With a box 150
  // wide, a longest text of 200 and a frame of 1, the list gets max(150, 200 + 2 + 32) = 234.
  void showPopup() override {
    int widest = 0;
    for (int i = 0; i < count(); ++i)
      widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    // Room for the items' margins and a scroll bar.
    view()->setMinimumWidth(std::max(width(), widest + 2 * view()->frameWidth() + 32));
    QComboBox::showPopup();
  }
};

QWidget* CreateCombo(Win* w, const std::string& text, QWidget* parent) {
  HWND h = w->hwnd;
  auto* c = new PmCombo(parent);
  bool editable = !(w->style & CBS_DROPDOWNLIST);
  c->setEditable(editable);
  // Otherwise Enter in the entry field would add the typed text to the list.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMaxVisibleItems(12);
  if (editable) {
    // The entry field holds what the user typed or picked from the list, nothing else:
    // Qt's completer would insert the rest of a matching list entry.
    c->setCompleter(nullptr);
    c->lineEdit()->setMaxLength(w->textLimit);
    c->lineEdit()->setText(QString::fromStdString(text));
    // textEdited fires for the user's typing but not for setText, so code that restores the field
    // stays silent and SetComboText has to notify by itself.
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [h] { Notify(h, CBN_EFCHANGE); });
  }
  // Picking an item fills the entry field from code, which textEdited does not report; the second
  // notification makes up for that.
  QObject::connect(c, &QComboBox::currentIndexChanged, [h, editable](int) {
    Notify(h, CBN_LBSELECT);
    if (editable) Notify(h, CBN_EFCHANGE);
  });
  return c;
}

void SetComboText(Win* w, const std::string& text) {
  auto* c = static_cast<QComboBox*>(w->widget.data());
  if (c->isEditable()) {
    c->lineEdit()->setText(QString::fromStdString(text));
    Notify(w->hwnd, CBN_EFCHANGE);
  } else {
    // The match is exact and case-sensitive. A text that is not in the list leaves the choice as
    // it was.
    int i = c->findText(QString::fromStdString(text));
    if (i >= 0) c->setCurrentIndex(i);
  }
}

std::string ComboText(Win* w) {
  return static_cast<QComboBox*>(w->widget.data())->currentText().toStdString();
}

// A combo box's rectangle includes its list; the control itself sits at the top.
void FitComboItem(LONG& y, LONG& cy) {
  LONG natural = QComboBox().sizeHint().height();
  if (cy > natural) {
    // y counts from the dialog's bottom, so the surplus height is added to it to keep the top edge
    // in place: y 20, cy 100 and a natural height of 24 give y 96, cy 24, with the top still at
    // 120. y must change before cy is overwritten.
    y = y + cy - natural;
    cy = natural;
  }
}

// At most one of the pointers is set, as a window has a single control kind. Text needs one of
// them, so callers check the index against Count first; with neither set, Count is 0 and no index
// passes.
struct ListAccess {
  QListWidget* list = nullptr;
  QComboBox* combo = nullptr;
  int Count() const { return list ? list->count() : combo ? combo->count() : 0; }
  QString Text(int i) const { return list ? (list->item(i) ? list->item(i)->text() : QString()) : combo->itemText(i); }
};
ListAccess ListOf(HWND h) {
  ListAccess a;
  Win* w = Find(h);
  a.list = ControlWidget<QListWidget>(w, kListBoxControl);
  a.combo = ControlWidget<QComboBox>(w, kComboControl);
  return a;
}

}  // namespace

const ControlKind kListBoxControl{.cls = WC_LISTBOX, .create = CreateList};
const ControlKind kComboControl{.cls = WC_COMBOBOX,
                                .create = CreateCombo,
                                .setText = SetComboText,
                                .text = ComboText,
                                .fitTemplateItem = FitComboItem};

}  // namespace qt

using namespace qt;

// Returns the position the item got. An index outside the list, other than LIT_SORTASCENDING,
// appends.
LONG WinInsertLboxItem(HWND lbox, LONG index, const std::string& text) {
  ListAccess a = ListOf(lbox);
  if (!a.list && !a.combo) return -3;  // LIT_ERROR
  QString t = QString::fromStdString(text);
  int n = a.Count();
  int at = n;
  if (index == LIT_SORTASCENDING) {
    // Stops at the first item that sorts after the new one, so equal texts keep their order of
    // insertion: "Pear" put into "Apple", "pear" lands at 2. This relies on the items being in
    // order already.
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
      // Has to follow the index change, which empties the field.
      a.combo->lineEdit()->setText(keep);
    } else if (a.combo->count() == 1) {
      // Qt makes the first item of an empty combo box current by itself. Later insertions leave
      // the choice alone, so only a count of 1 needs this.
      a.combo->setCurrentIndex(-1);
    }
  }
  return at;
}

BOOL WinDeleteAllLboxItems(HWND lbox) {
  ListAccess a = ListOf(lbox);
  if (a.list) { QSignalBlocker b(a.list); a.list->clear(); return 1; }
  if (a.combo) {
    QSignalBlocker b(a.combo);
    // clear() also empties the entry field, so what the user typed is saved and put back.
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

// With single selection there is at most one answer, given only when it lies beyond after. With
// row 3 selected, after = 2 returns 3 and after = 3 returns LIT_NONE, which ends a caller's loop
// over the selection.
LONG WinQueryLboxSelectedItem(HWND lbox, LONG after) {
  ListAccess a = ListOf(lbox);
  int cur = a.list ? a.list->currentRow() : a.combo ? a.combo->currentIndex() : -1;
  // Deselecting a row leaves it the current one, so the current row alone does not prove a
  // selection.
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
      // setCurrentRow does nothing for a row that is already current, even if it was deselected;
      // this marks it again.
      a.list->item(index)->setSelected(true);
    } else {
      a.list->item(index)->setSelected(false);
    }
  } else if (select) {
    if (a.combo->currentIndex() == index) {
      // Choosing the shown item again still tells the owner, as PM does.
      a.combo->setCurrentIndex(-1);
    }
    // Qt signals only a real change of index, hence the detour over -1 for an item already shown.
    // A request to deselect leaves a combo box unchanged and still returns 1.
    a.combo->setCurrentIndex(index);
  }
  return 1;
}

LONG WinSearchLboxItem(HWND lbox, const std::string& text) {
  ListAccess a = ListOf(lbox);
  QString t = QString::fromStdString(text);
  // Compares whole texts, not beginnings, and the first match wins.
  for (int i = 0; i < a.Count(); ++i)
    if (QString::compare(a.Text(i), t, Qt::CaseInsensitive) == 0) return i;
  return LIT_NONE;
}

}  // namespace pm
