// The editor dialog ("Edit samples", dialog 90) and what it tells the audio panel.
#pragma once
#include <cstdint>
#include <functional>

#include "pm/pm.h"

namespace editor::win {

// ---- The audio panel's side ---------------------------------------------------------------
// What the editor (and the EDIT commands) tell the audio panel. The audio panel fills the
// entries when it is installed; an empty entry does nothing. Window thread.
constexpr int kSelectionAny = 0;          // the sample or the selection changed: reload
constexpr int kSelectionRange = 1;        // the range changed ("Use Range Selection")
constexpr int kSelectionChannel = 2;      // the channel changed ("Use Channel Selection")
struct AudioHooks {
  // The panel reloads the current sample when flags is kSelectionAny, or when a flag is set
  // whose "Use ... Selection" setting is on; it sounds the alarm while the sample is in use.
  std::function<void(int flags)> selectionChanged;
};
// The one set of hooks (header-only, so core code such as the EDIT commands reaches it too).
inline AudioHooks& Audio() {
  static AudioHooks hooks;
  return hooks;
}

// ---- The dialog -------------------------------------------------------------------------
// Window thread. Opens the editor owned by owner (nothing when it is open) and refreshes it
// from the current sample.
void OpenEditor(pm::HWND owner);
// Destroys the editor without its closing questions (program exit, the Edit button).
void DestroyEditor();
pm::HWND EditorWindow();
// The audio panel: the frame of the sample being played, drawn as a line over the
// waveform while the editor is open; -1 takes the line away.
void ShowPlayPosition(std::int64_t frame);
// Whether an edit (Copy, Cut, Paste, Merge, Zero, Remove) started by the editor has not
// ended yet on the window thread; tests wait with it.
bool EditRunning();
// Fills the shell's openEditor, destroyEditor and resetSelection hooks.
void InstallEditorHooks();

}  // namespace editor::win
