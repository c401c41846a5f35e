// The progress pointers (48 to 57 by tenths of the work, 58 for an unknown amount) and the
// program's drawn pointer and icon resources.
#pragma once
#include "pm/pm.h"
#include "shell/pointers.h"

namespace shell {

class BusyPointer {
 public:
  // Remembers the pointer now in use as the normal one; 48 to 58 are made when first
  // asked for (a batch run never shows one, and drawing them all is a good part of its
  // start-up).
  void Load();
  // The pointer for a percentage (see PointerIdFor); the normal one before Load.
  pm::HPOINTER PointerFor(int percent) const;
  // Destroys 48 to 58; every slot then holds the normal pointer, which is shown and returned.
  pm::HPOINTER Unload();
  pm::HPOINTER Normal() const { return normal_; }
  bool Loaded() const { return loaded_; }

 private:
  pm::HPOINTER normal_ = 0;
  mutable pm::HPOINTER progress_[ids::PTR_NEGATIVE - ids::PTR_PROGRESS_FIRST + 1] = {};
  bool loaded_ = false;
};
BusyPointer& Pointers();

// The pointer the main window last chose for CMD_PROGRESS; windows show it on mouse moves.
pm::HPOINTER CurrentPointer();
void SetCurrentPointer(pm::HPOINTER p);
// Shows the current pointer (nothing when none was chosen yet).
void ShowCurrentPointer();

// Pointer resources: 1 the program icon, 48..58 progress, 59 tools, 60 editor, 61 Open
// dialog, 62 Save dialog, 63 audio panel, 144..147 the script animation. 0 for others.
pm::HPOINTER MakePointerResource(pm::ULONG id);
// Registers MakePointerResource with the window system.
void InstallPointerProvider();

}  // namespace shell
