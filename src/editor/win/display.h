// The waveform display control: one channel of a sample as a waveform with a horizontal
// scroll bar, a zoom (frames per pixel), the time of the first visible frame and of the
// frame under the mouse, and marks (vertical lines at frames) placed and moved with the
// mouse buttons.
//
// One implementation, one state record per window: the editor registers it as
// "EditDisplayWindow", the echo page of the tools notebook as "EchoDisplayWindow"; both
// procedures are WaveformControlProc. The owner drives it with the UM_DISPLAY_* messages of
// ids.h and hears UM_DISPLAY_NOTIFY (mp1 = DN_* code << 16, mp2 = frame). The control never
// changes the owner's mark array; the owner updates it and asks for a redraw.
//
// Messages (mp1, mp2):
//   UM_DISPLAY_SAMPLE    const sample::SampleBuffer* (copied) or 0 = no sample
//   UM_DISPLAY_MARKS     slot count, std::int32_t* mark frames (-1 = unused), read in place
//   UM_DISPLAY_DRAW_MARKS, UM_DISPLAY_REDRAW   (mp1 ignored)
//   UM_DISPLAY_ZOOM      frames per pixel (0 = 1)
//   UM_DISPLAY_WIDTH     -> width in pixels
//   UM_DISPLAY_CENTER    frame to bring to the middle
//   UM_DISPLAY_BUTTON1/2 mp2 1 = the button places marks, 0 = does nothing
//   UM_DISPLAY_VALUE     mp2 kept
//   UM_DISPLAY_CHANNEL   channel shown (1 when beyond the sample's channels)
//   UM_DISPLAY_EMPTY     the empty state
//   UM_DISPLAY_PLAY_LINE mp2 = the frame being played, a line over the waveform (-1 = none)
#pragma once
#include <cstdint>
#include <string>

#include "pm/pm.h"

namespace editor::win {

constexpr const char* kEditDisplayClass = "EditDisplayWindow";
constexpr const char* kEchoDisplayClass = "EchoDisplayWindow";

// The control's window procedure (state record made at WM_CREATE, freed at WM_DESTROY).
pm::MRESULT EXPENTRY WaveformControlProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1,
                                         pm::MPARAM mp2);
// Registers className with the control's procedure (CS_SIZEREDRAW | CS_MOVENOTIFY).
pm::BOOL RegisterWaveformClass(const char* className);

// "%ld:%07.4f" of minutes and seconds of frame at rate; empty for rate 0.
std::string TimeText(std::int64_t frame, std::int32_t rate);
// A typed time: seconds after the last ':', whole minutes before it (after any earlier
// ':'), the whole text as seconds without ':'. Frames = rate × (minutes × 60 + seconds),
// truncated toward zero.
std::int64_t ParseTime(const std::string& text, std::int32_t rate);

// What the control shows, for tests and the owner.
struct WaveformState {
  bool hasSample = false;      // a sample with data is shown
  std::int64_t firstFrame = 0;
  std::int32_t zoom = 1;
  std::int32_t channels = 1;
  std::int32_t channelShown = 1;
  std::int64_t frames = 0;
  std::int32_t rate = 0;
  std::int32_t minimum = 0, maximum = 0;  // of the whole sample, once the summary is ready
  std::int32_t width = 0, height = 0;
  std::int32_t dragState = 0;  // 0 none, 1 button 1, 2 button 2
  std::int32_t cursorPixel = -1;
  std::int32_t dragStartPixel = -1;
  bool button1 = false, button2 = false;
  std::int32_t value = 0;      // UM_DISPLAY_VALUE
  std::int32_t paintFlags = 0;
  bool summaryReady = false;   // the min/max summary of the data shown is complete
  std::int32_t markSlots = 0;
  std::string timeLabel, cursorLabel, zoomLabel;
  std::int32_t waveformBottom = 0;  // the waveform rectangle's bottom (font height + 16)
  std::int64_t playFrame = -1;      // UM_DISPLAY_PLAY_LINE
  std::int32_t playPixel = -1;      // its column, -1 when it is not in view
};
// False when hwnd is not a waveform control.
bool QueryWaveformState(pm::HWND hwnd, WaveformState* state);
// Tests and benchmarks: waits (running posted messages) until the summary of the data shown
// is complete or ms passed; true when it is.
bool WaitForSummary(pm::HWND hwnd, int ms);

}  // namespace editor::win
