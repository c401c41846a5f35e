#include <cstdio>
#include <cstdlib>
#include <string>

#include "pm/pm.h"
#include "shell/win/startup.h"

int main(int argc, char** argv) {
  shell::ProgramOptions opt;
  std::string out, err;
  int status = shell::ParseOptions(argc, argv, opt, out, err);
  if (status >= 0) {
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
  }
  // A batch run shows nothing: Qt's minimal platform needs no display and loads no fonts.
  if (opt.batch) {
    setenv("QT_QPA_PLATFORM", "minimal", 1);
    pm::SetHeadless(true);
  }
  if (!pm::WinInitialize(argc, argv)) {
    std::fputs("varnek: cannot open the display\n", stderr);
    return 1;
  }
  pm::WinCloseOnTerminate();
  // The toolkit has taken its own options out of argv; what is left are our files.
  shell::ParseOptions(argc, argv, opt, out, err);
  status = shell::RunProgram(opt);
  pm::WinTerminate();
  return status;
}
