// The program's drawn symbols, shared by the button pictures, the window icons and the
// About picture.
#pragma once
#include "shell/winbase/canvas.h"

namespace shell {

enum class Glyph { Open, Save, Audio, AudioOff, Edit, Tools, Program, Rexx };

// Draws the symbol into the canvas's 0..100 square.
void DrawGlyph(Canvas& c, Glyph g, int phase = 0);
// An icon: the symbol on a rounded tile of its own colour.
void DrawIcon(Canvas& c, Glyph g, int phase = 0);
// The About picture (bitmap 2) into cx × cy pixels.
void DrawAboutPicture(pm::HPS hps, pm::LONG cx, pm::LONG cy);

}  // namespace shell
