// DISPLAY from the script thread: windows are opened and closed through the main window, as
// any other thread asks for them; pages and channels are turned on the window thread.
#include "rexx/win/display_windows.h"

#include "editor/win/editor.h"
#include "effects/win/tools_window.h"
#include "ids.h"
#include "pm/pm.h"
#include "rexx/display.h"
#include "settings/win/properties.h"
#include "shell/winbase/services.h"

namespace rexx::win {

namespace {

shell::SecondaryWindow Secondary(DisplayWindow w) {
  switch (w) {
    case DisplayWindow::Open: return shell::SW_OPEN_DIALOG;
    case DisplayWindow::Save: return shell::SW_SAVE_DIALOG;
    case DisplayWindow::Editor: return shell::SW_EDITOR;
    case DisplayWindow::Tools: return shell::SW_TOOLS;
    case DisplayWindow::Properties: return shell::SW_PROPERTIES;
    case DisplayWindow::Audio: return shell::SW_AUDIO;
  }
  return shell::SW_EDITOR;
}

void TurnToPage(DisplayWindow w, int pageDialog) {
  const auto dialog = static_cast<pm::ULONG>(pageDialog);
  pm::WinRunOnWindowThread([&] {
    if (w == DisplayWindow::Properties) settings::win::TurnToPropertiesPage(dialog);
    else if (w == DisplayWindow::Tools) effects::win::TurnToPage(dialog);
  });
}

// As if the user chose the channel among the editor's "Channel Displayed" buttons.
void ShowChannel(int channel) {
  pm::WinRunOnWindowThread([&] {
    if (pm::HWND editor = editor::win::EditorWindow())
      pm::WinClickButton(editor, ids::ID_EDIT_SHOWN_1 + static_cast<pm::ULONG>(channel) - 1);
  });
}

}  // namespace

void InstallDisplayHooks() {
  DisplayHooks h;
  h.open = [](DisplayWindow w) { shell::OpenAndWait(Secondary(w)); };
  h.close = [](DisplayWindow w) { shell::CloseWindow(Secondary(w)); };
  h.turnToPage = TurnToPage;
  h.showChannel = ShowChannel;
  SetDisplayHooks(std::move(h));
}

}  // namespace rexx::win
