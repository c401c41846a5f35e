// The pictures of the audio panel's transport buttons, drawn at any size, with the phases
// of their animations.
#pragma once
#include "pm/pm.h"

namespace audio::win {

enum class Transport { Record, Stop, Pause, Play };

// How many phases each button's animation has.
int TransportPhases(Transport t);
// Draws the button (tile and symbol) into cx × cy pixels of hps.
void DrawTransportButton(pm::HPS hps, Transport t, pm::LONG cx, pm::LONG cy, int phase, bool down,
                         bool enabled, bool hot);

}  // namespace audio::win
