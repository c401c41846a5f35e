// The program's pictures: bitmap resources 2 (About picture) and 16 to 27 (the main
// window's buttons, up picture = id, down picture = id + 1: Save 16, Open 18, Tools 20,
// Audio 22, Edit 24, Audio without audio support 26). Drawn, not loaded, so they are sharp
// at any button size.
#pragma once
#include "pm/pm.h"

namespace shell {

// Draws picture id into a bitmap presentation space of cx × cy pixels (y up), covering the
// whole area. False when there is no picture of that id (nothing drawn).
bool DrawPicture(pm::HPS hps, pm::ULONG id, pm::LONG cx, pm::LONG cy);

// A new bitmap of cx × cy with picture id drawn into it; 0 when there is no such picture.
pm::HBITMAP LoadPicture(pm::ULONG id, pm::LONG cx, pm::LONG cy);

}  // namespace shell
