// A plain viewer for help panels; links move to other panels of the same file.
#pragma once
#include <QDialog>
#include <QString>

#include "help/helpbook.h"

class QTextBrowser;

namespace install {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  HelpWindow(const help::Book& book, QWidget* parent);
  // False (nothing changes) when the panel is not in the file.
  bool showPanel(int id);
  int currentPanel() const { return current_; }
  QTextBrowser* browser() const { return browser_; }

  // The panel as HTML, every text escaped; a link stands inside its paragraph or item.
  static QString Render(const help::Book& book, const help::Panel& panel);

 private:
  const help::Book& book_;
  QTextBrowser* browser_ = nullptr;
  int current_ = 0;
};

}  // namespace install
