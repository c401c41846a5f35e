// Every window subsystem that exists adds its Install...Hooks call here.
#include "shell/win/dialogs.h"
#include "shell/win/hooks.h"

namespace shell {

void InstallWindowHooks() {
  InstallDialogHooks();
}

}  // namespace shell
