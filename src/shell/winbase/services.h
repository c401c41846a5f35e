// What the secondary windows ask of the main window: the refresh after the sample changed,
// and opening or closing another window from a thread that is not the window thread.
#pragma once
#include "ids.h"

namespace shell {

// Tells every window that the sample changed (window thread).
void Refresh(ids::Refresh what, ids::AutoPlay play = ids::AutoPlay::No);

enum SecondaryWindow : int {
  SW_EDITOR, SW_OPEN_DIALOG, SW_SAVE_DIALOG, SW_AUDIO, SW_PROPERTIES, SW_TOOLS,
};
// Other threads: opens the window through the main window and waits (once a second, at
// most nine times) until it exists. 0 = it was open already, 1 = opened on request.
int OpenAndWait(SecondaryWindow which);
// Other threads: asks an open window to close.
void CloseWindow(SecondaryWindow which);

}  // namespace shell
