// Notebooks and the calls on their pages.
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "pm/qt/controls.h"
#include "pm/qt/widgets.h"

namespace pm {

// Builds a notebook from nested tab widgets: an outer tab for each section, an inner tab widget
// for the pages in it, and a status label below. Pages are only appended, each to the last
// section, so tab indexes match the positions in sections and in Section::pages. Both tab levels
// report to Changed, which compares the page on top with the current one and notifies the owner of
// a difference. Calls that touch several tabs set the building flag meanwhile to hold this back.
const char* const WC_NOTEBOOK = "#40";

namespace qt {
namespace {

struct NotebookPage {
  ULONG id = 0;
  HWND page = 0;
  ULONG attributes = 0;
  std::string majorText, minorText, statusText;
  int section = 0;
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
  std::vector<NotebookPage> pages;
  // Ids start at 1, since 0 stands for no page.
  ULONG nextPageId = 1;
  ULONG current = 0;
  bool building = false;

  // Maps the two tab indexes to a page id. An empty notebook has index -1 and gives 0.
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
    // Done before the test for an unchanged page, so the status line is refreshed in that case
    // too.
    for (auto& pg : pages)
      if (pg.id == now) status->setText(QString::fromStdString(pg.statusText));
    if (now == current) return;
    // The old page id goes into the record before current is overwritten. The record lives on the
    // stack, so a receiver must not keep its pointer after the call.
    PAGESELECTNOTIFY n{hwnd, current, now};
    current = now;
    Dispatch(NotifyTarget(w), WM_CONTROL, MPFROM2SHORT(static_cast<int>(w->id), BKN_PAGESELECTED),
             MPFROMP(&n));
  }
};

PmNotebook* NotebookOf(Win* w) { return ControlWidget<PmNotebook>(w, kNotebookControl); }

QWidget* Create(Win* w, const std::string&, QWidget* parent) { return new PmNotebook(w->hwnd, parent); }

// The pointer goes stale when the page vector grows, so don't hold it across
// WinInsertNotebookPage.
NotebookPage* PageOf(PmNotebook* nb, ULONG id) {
  if (!nb) return nullptr;
  for (auto& p : nb->pages)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace

const ControlKind kNotebookControl{.cls = WC_NOTEBOOK, .create = Create};

}  // namespace qt

using namespace qt;

ULONG WinInsertNotebookPage(HWND book, HWND page, ULONG attributes, const std::string& tabText,
                            const std::string& statusText) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  if (!nb) return 0;
  QWidget* pw = WidgetOf(page);
  // Adding the first tab to a tab widget changes its current index, and the page's records are not
  // complete until the end of this function.
  nb->building = true;
  NotebookPage pg;
  pg.id = nb->nextPageId++;
  pg.page = page;
  pg.attributes = attributes;
  pg.statusText = statusText;
  // The first page opens a section even without BKA_MAJOR, as each page needs one. Later pages
  // without the flag join the last section.
  if (nb->sections.empty() || (attributes & BKA_MAJOR)) {
    PmNotebook::Section sec;
    sec.minor = new QTabWidget;
    sec.minor->setDocumentMode(true);
    sec.minor->tabBar()->setVisible(false);
    nb->major->addTab(sec.minor, ToQtText(tabText));
    QObject::connect(sec.minor, &QTabWidget::currentChanged, nb, [nb](int) { nb->Changed(); });
    nb->sections.push_back(sec);
    pg.majorText = tabText;
  }
  if (attributes & BKA_MINOR) pg.minorText = tabText;
  pg.section = static_cast<int>(nb->sections.size()) - 1;
  // Taken after the push_back above, which may move the sections in memory.
  PmNotebook::Section& sec = nb->sections.back();
  // A page without a widget gets an empty one, so the tab indexes still line up with sec.pages.
  QWidget* holder = pw ? pw : new QWidget;
  if (pw) {
    pw->setParent(nullptr);
    if (Win* pwin = Find(page)) pwin->placed = false;
  }
  // A section's own page has no minor tab of its own in PM; here it is named after the section.
  sec.minor->addTab(holder, pg.minorText.empty() ? PlainText(tabText) : ToQtText(pg.minorText));
  sec.pages.push_back(pg.id);
  if (sec.pages.size() > 1 || (attributes & BKA_MINOR)) sec.minor->tabBar()->setVisible(sec.pages.size() > 1);
  // Only the page on top is shown; the stack hides the others.
  if (pw && sec.minor->currentWidget() == pw) pw->show();
  nb->pages.push_back(pg);
  nb->building = false;
  // The first page becomes current here directly, without a BKN_PAGESELECTED to the owner.
  if (nb->current == 0) {
    nb->current = nb->TopPage();
    nb->status->setText(QString::fromStdString(statusText));
  }
  return pg.id;
}

BOOL WinSetNotebookTabText(HWND book, ULONG pageId, const std::string& text) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  NotebookPage* pg = PageOf(nb, pageId);
  if (!nb || !pg) return 0;
  auto& sec = nb->sections[static_cast<size_t>(pg->section)];
  // A page can own a major tab, a minor tab or both. With both flags set, the two tabs get the
  // same new text.
  if (!pg->majorText.empty() || (pg->attributes & BKA_MAJOR)) {
    pg->majorText = text;
    nb->major->setTabText(pg->section, ToQtText(text));
    if (!(pg->attributes & BKA_MINOR)) {
      auto it = std::find(sec.pages.begin(), sec.pages.end(), pageId);
      sec.minor->setTabText(static_cast<int>(it - sec.pages.begin()), PlainText(text));
    }
  }
  if (pg->attributes & BKA_MINOR) {
    pg->minorText = text;
    auto it = std::find(sec.pages.begin(), sec.pages.end(), pageId);
    sec.minor->setTabText(static_cast<int>(it - sec.pages.begin()), ToQtText(text));
  }
  return 1;
}

BOOL WinSetNotebookStatusText(HWND book, ULONG pageId, const std::string& text) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  NotebookPage* pg = PageOf(nb, pageId);
  if (!nb || !pg) return 0;
  pg->statusText = text;
  // For a page that isn't on top the text is just stored; Changed shows it once the page comes up.
  if (nb->TopPage() == pageId) nb->status->setText(QString::fromStdString(text));
  return 1;
}

std::string WinQueryNotebookStatusText(HWND book, ULONG pageId) {
  NotebookPage* pg = PageOf(NotebookOf(Find(book)), pageId);
  return pg ? pg->statusText : "";
}

BOOL WinTurnToNotebookPage(HWND book, ULONG pageId) {
  Win* w = Find(book);
  PmNotebook* nb = NotebookOf(w);
  NotebookPage* pg = PageOf(nb, pageId);
  if (!nb || !pg) return 0;
  auto& sec = nb->sections[static_cast<size_t>(pg->section)];
  auto it = std::find(sec.pages.begin(), sec.pages.end(), pageId);
  // Holds back the signals of both index changes, so the single Changed call below reports the
  // final page. Otherwise, turning from page 1 to page 3 in a section where page 2 is on top would
  // report page 2 on the way.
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
  NotebookPage* pg = PageOf(NotebookOf(Find(book)), pageId);
  return pg ? pg->page : 0;
}

// The ids come in order of insertion, which is also the order of the tabs.
std::vector<ULONG> WinQueryNotebookPages(HWND book) {
  std::vector<ULONG> out;
  if (PmNotebook* nb = NotebookOf(Find(book)))
    for (auto& p : nb->pages) out.push_back(p.id);
  return out;
}

}  // namespace pm
