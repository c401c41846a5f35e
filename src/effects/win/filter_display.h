// The filter pages' response sketches: LowpassDisplayWindow (one draggable centre line) and
// BandpassDisplayWindow (a band between a start and a cutoff line). Frequencies are in 2-Hz
// units; the owner hears WM_CONTROL with mp1 = the control id and mp2 = code × 65536 + value.
#pragma once
#include "pm/pm.h"

namespace effects::win {

constexpr const char* kLowpassDisplayClass = "LowpassDisplayWindow";
constexpr const char* kBandpassDisplayClass = "BandpassDisplayWindow";

// Range and position messages (as for scroll bars).
constexpr pm::ULONG SBM_SETSCROLLBAR = 416;  // mp1 low = position, mp2 = MPFROM2SHORT(min, max)
constexpr pm::ULONG SBM_SETPOS = 417;        // mp1 low = position

pm::MRESULT EXPENTRY LOWPASSDISPLAYPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY BANDPASSDISPLAYPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
void RegisterDisplayClasses();

// What a control shows (tests).
struct FilterDisplayState {
  int minimum = 0, maximum = 32767;
  int centre = 0;           // low-pass
  int start = 0, cutoff = 0, marker = 0;  // band-pass
  bool dragging = false;
};
FilterDisplayState QueryFilterDisplay(pm::HWND display);

}  // namespace effects::win
