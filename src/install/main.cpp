// varnek-install: copies varnek and its help from the folder it was started from.
// (Not called "install": that would shadow the system's install command.)
#include <QApplication>

#include "install_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  install::Environment env = install::Environment::FromProcess(
      argc > 0 && argv[0] ? argv[0] : "", QCoreApplication::applicationDirPath().toStdString());
  install::InstallDialog dialog(env);
  dialog.exec();
  return 0;
}
