// The filter pages' response sketches: LowpassDisplayWindow (one draggable centre line) and
// BandpassDisplayWindow (a band between a start and a cutoff line). Frequencies are in 2-Hz
// units; the owner hears WM_CONTROL with mp1 = the control id and mp2 = code × 65536 + value.
#pragma once
#include <cstdint>
#include <vector>

#include "pm/pm.h"

namespace effects::win {

constexpr const char* kLowpassDisplayClass = "LowpassDisplayWindow";
constexpr const char* kBandpassDisplayClass = "BandpassDisplayWindow";

// Range and position messages (as for scroll bars).
constexpr pm::ULONG SBM_SETSCROLLBAR = 416;  // mp1 low = position, mp2 = MPFROM2SHORT(min, max)
constexpr pm::ULONG SBM_SETPOS = 417;        // mp1 low = position
// What the sketch is the response of: mp1 = the sampling rate in hertz; mp2 = the low-pass
// gain in ten-thousandths, or the band-pass's "Add filter noise" flag.
constexpr pm::ULONG FDM_SETFILTER = 17668;
constexpr int kGainUnits = 10000;

pm::MRESULT EXPENTRY LOWPASSDISPLAYPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY BANDPASSDISPLAYPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
void RegisterDisplayClasses();

// What a control shows (tests).
struct FilterDisplayState {
  int minimum = 0, maximum = 32767;
  int centre = 0;           // low-pass
  int start = 0, cutoff = 0, marker = 0;  // band-pass
  bool dragging = false;
  std::int32_t rate = 0;  // 0: no sample, no sketch
  int gain = kGainUnits;  // low-pass
  bool noise = false;     // band-pass
};
FilterDisplayState QueryFilterDisplay(pm::HWND display);

// The response sketch, one point per pixel column from 0 up to half the rate: the frequency
// of the column, the filter's response there in decibels (from the same design the engine
// runs) and the height it is drawn at, from kSketchBottomDb at the base line up to
// kSketchTopDb at the top.
constexpr double kSketchTopDb = 12.0, kSketchBottomDb = -48.0;
struct SketchPoint {
  double hz, db;
  pm::LONG y;
};
std::vector<SketchPoint> QueryFilterSketch(pm::HWND display);

}  // namespace effects::win
