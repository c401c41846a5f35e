/*
 * Turns one help panel into HTML, shows it in a text browser and follows links between panels.
 * Render writes a link as "panel:" plus the target id; a click comes back through anchorClicked,
 * which parses the id and hands it to showPanel. The book is held by reference, so its owner must
 * keep it alive longer than the window.
 */
#include "help_window.h"

#include <QApplication>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace install {
namespace {

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

HelpWindow::HelpWindow(const help::Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setWindowTitle(QStringLiteral("Varnek install Help Window"));
  setModal(false);
  browser_ = new QTextBrowser(this);
  // Keeps the browser from trying to load a "panel:" address itself; a click then just raises
  // anchorClicked.
  browser_->setOpenLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  resize(520, 420);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    bool ok = false;
    int id = url.path().toInt(&ok);
    // showPanel comes last, so another scheme or a non-number never reaches it. On failure the
    // current panel stays up.
    if (url.scheme() != QLatin1String("panel") || !ok || !showPanel(id)) QApplication::beep();
  });
}

bool HelpWindow::showPanel(int id) {
  const help::Panel* panel = book_.Find(id);
  if (!panel) return false;
  current_ = id;
  browser_->setHtml(Render(book_, *panel));
  return true;
}

QString HelpWindow::Render(const help::Book& book, const help::Panel& panel) {
  QString html = QStringLiteral("<h2>") + Text(panel.title).toHtmlEscaped() + QStringLiteral("</h2>");
  bool inList = false;
  for (const help::Block& block : panel.blocks) {
    // Opens a list at the first item of a run and closes it at the next paragraph; a list still
    // open after the last block is closed below the loop.
    if (block.item != inList) {
      html += block.item ? QStringLiteral("<ul>") : QStringLiteral("</ul>");
      inList = block.item;
    }
    QString body;
    for (const help::Span& span : block.spans) {
      if (!body.isEmpty()) body += QLatin1Char(' ');
      if (span.link == 0) {
        body += Text(span.text).toHtmlEscaped();
        continue;
      }
      QString label = Text(span.text);
      // A link without text shows its target's title, or the bare id when the target is missing or
      // untitled.
      if (label.isEmpty()) {
        const help::Panel* target = book.Find(span.link);
        label = target && !target->title.empty() ? Text(target->title) : QString::number(span.link);
      }
      body += QStringLiteral("<a href=\"panel:%1\">").arg(span.link) + label.toHtmlEscaped() +
              QStringLiteral("</a>");
    }
    html += (block.item ? QStringLiteral("<li>") : QStringLiteral("<p>")) + body +
            (block.item ? QStringLiteral("</li>") : QStringLiteral("</p>"));
  }
  if (inList) html += QStringLiteral("</ul>");
  return html;
}

}  // namespace install
