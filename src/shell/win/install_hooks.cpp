// Every window subsystem that exists adds its Install...Hooks call here.
#include "effects/win/tools_window.h"
#include "rexx/win/output_window.h"
#include "shell/win/dialogs.h"
#include "shell/win/hooks.h"

namespace shell {

void InstallWindowHooks() {
  InstallDialogHooks();
  rexx::win::InstallRexxHooks();
  effects::win::InstallToolsHooks();
}

}  // namespace shell
