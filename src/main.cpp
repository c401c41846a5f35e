#include <cstdio>
#include <string>

#include "os/signals.h"
#include "shell/batch_run.h"
#include "shell/options.h"
#include "ui_module.h"

int main(int argc, char** argv) {
  // Before any thread: every thread inherits the mask, the signal thread takes them.
  os::BlockStopSignals();
  shell::ProgramOptions opt;
  std::string out, err;
  int status = shell::ParseOptions(argc, argv, opt, out, err);
  if (status >= 0) {
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
  }
  if (opt.batch) {
    return shell::RunBatch(opt, argc, argv, [](shell::BatchWindowsRequest& req) {
      std::string why;
      if (const UiModule* ui = LoadUiModule(why)) ui->batchWindows(&req);
      else std::fprintf(stderr, "varnek: %s\n", why.c_str());
    });
  }
  std::string why;
  const UiModule* ui = LoadUiModule(why);
  if (!ui) {
    std::fprintf(stderr, "varnek: %s\n", why.c_str());
    return 1;
  }
  return ui->desktopMain(argc, argv);
}
