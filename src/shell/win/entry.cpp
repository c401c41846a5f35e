#include <cstdio>
#include <string>

#include "pm/pm.h"
#include "shell/ui_entry.h"
#include "shell/win/startup.h"

extern "C" int VarnekDesktopMain(int argc, char** argv) {
  if (!pm::WinInitialize(argc, argv)) {
    std::fputs("varnek: cannot open the display\n", stderr);
    return 1;
  }
  pm::WinCloseOnTerminate();
  // The toolkit has taken its own options out of argv; what is left are our files.
  shell::ProgramOptions opt;
  std::string out, err;
  shell::ParseOptions(argc, argv, opt, out, err);
  int status = shell::RunProgram(opt);
  pm::WinTerminate();
  return status;
}

extern "C" void VarnekBatchWindows(shell::BatchWindowsRequest* req) { shell::RunBatchWindows(*req); }
