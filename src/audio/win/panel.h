// The audio panel: plays the sample in memory and records a new one, with its two dialogs
// Recording Options (modal) and Playback Settings (modeless).
#pragma once
#include <cstdint>
#include <string>

#include "pm/pm.h"

namespace audio::win {

// The panel's transport state: bits that scripts poll.
enum AudioState : int { AS_PAUSED = 1, AS_PLAYING = 2, AS_STOPPED = 4, AS_RECORDING = 8 };
// Enable bits: the sample in memory can be played; recording is possible with the options.
constexpr int kCanPlay = 0x100;
constexpr int kCanRecord = 0x200;

// Fills the main window's audio hooks and the AUDIO commands' calls (InstallWindowHooks).
void InstallAudioHooks();

// Window thread. Opening an open panel does nothing; autoPlay asks the first sample to play
// when "Play sample on load" is set.
void OpenPanel(pm::HWND owner, int autoPlay);
void ClosePanel();
// The editor's and the scripts' selection changed (bit 1 the range, bit 2 the channel; 0 =
// reload anyway): the panel reloads the sample when it plays what changed.
void SelectionChanged(int flags);

// From another thread (a script, the command line): plays the current sample through the
// panel, opening it when it is closed, and waits for the end of playback unless dontWait.
// 0 = played (started); 1 = there is no audio or no sample, the panel did not open, showed
// that it cannot play, or nothing started within startMs. opened tells whether this call
// opened the panel (and left it open).
struct WaitLimits {
  unsigned startMs = 10000;
};
int PlayAndWait(bool dontWait, bool& opened, const WaitLimits& limits = {});
// The same for a recording with the settings' Recording Options.
int RecordAndWait(bool dontWait, bool& opened, const WaitLimits& limits = {});

// What the panel shows, for tests and screenshots.
struct PanelInfo {
  pm::HWND window = 0;
  int state = AS_STOPPED;
  int enable = 0;
  bool ready = false;
  bool repeat = false;
  std::string status;
  pm::HWND playbackSettings = 0;
  // While playing (also paused): the frame of the sample being heard, read from the device
  // every 50 ms, and its time as the status line shows it; -1 and empty otherwise.
  std::int64_t playFrame = -1;
  std::string position;
};
PanelInfo QueryPanel();
// The playback and recording warning switches ("Press YES to disable this warning").
void ResetWarnings();

// The panel's repeat (Playback Settings reads and sets it).
bool PanelRepeat();
void SetPanelRepeat(bool repeat);
// Recording Options ended: the panel checks the new options.
void RecordOptionsChanged();

// The dialogs: procedures and templates (tests drive them through WinLoadDlg).
pm::MRESULT EXPENTRY MMPMDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY RECORDOPTIONSDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY SETTINGSDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
const pm::DLGTEMPLATE& PanelTemplate();
const pm::DLGTEMPLATE& RecordOptionsTemplate();
const pm::DLGTEMPLATE& PlaybackSettingsTemplate();
// Runs Recording Options (modal) and opens Playback Settings (modeless) over the panel.
void RunRecordOptions(pm::HWND panel);
pm::HWND OpenPlaybackSettings(pm::HWND panel);

}  // namespace audio::win
