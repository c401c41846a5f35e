// Every window subsystem that exists adds its Install...Hooks call here.
#include "audio/win/panel.h"
#include "effects/win/tools_window.h"
#include "editor/win/editor.h"
#include "rexx/win/display_windows.h"
#include "rexx/win/output_window.h"
#include "settings/win/properties.h"
#include "shell/win/dialogs.h"
#include "shell/win/startup.h"
#include "shell/winbase/hooks.h"

namespace shell {

// Runs the installers in a fixed order, dialogs first. Rexx has two, and its display one comes
// last. The main window tests a hook before calling it, so one left null is skipped.
void InstallWindowHooks() {
  InstallDialogHooks();
  rexx::win::InstallRexxHooks();
  audio::win::InstallAudioHooks();
  effects::win::InstallToolsHooks();
  editor::win::InstallEditorHooks();
  settings::win::InstallPropertiesHooks();
  rexx::win::InstallDisplayHooks();
}

}  // namespace shell
