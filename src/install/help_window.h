// A plain viewer for help panels; links move to other panels of the same file.
#pragma once
#include <QDialog>
#include <QString>

#include "helpreader.h"

class QTextBrowser;

namespace install {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  HelpWindow(const HelpBook& book, QWidget* parent);
  // False (nothing changes) when the panel is not in the file.
  bool showPanel(int id);
  int currentPanel() const { return current_; }
  QTextBrowser* browser() const { return browser_; }

  // The panel as HTML, every text escaped.
  static QString Render(const HelpBook& book, const HelpPanel& panel);

 private:
  const HelpBook& book_;
  QTextBrowser* browser_ = nullptr;
  int current_ = 0;
};

}  // namespace install
