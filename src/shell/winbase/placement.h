// Saved window positions of the secondary windows.
#pragma once
#include "pm/pm.h"
#include "settings/settings.h"

namespace shell {

// Moves the window to its saved position (x and y only) and shows it. A position never
// stored (all zero) centres the window on the screen instead; with clampNegative a
// negative x or y becomes 0. Whatever was stored, the whole window comes up on the screen.
void MoveToPlacement(pm::HWND hwnd, settings::Placement which, bool clampNegative);
// Stores the window's position, restoring it from the minimized state first.
void StorePlacement(pm::HWND hwnd, settings::Placement which);
// Moves a top-level window that sticks out of the desktop back onto it; one larger than
// the desktop keeps its top-left corner on it.
void KeepOnScreen(pm::HWND hwnd);

}  // namespace shell
