// The windows behind the DISPLAY command.
#pragma once

namespace rexx::win {

// Fills the DISPLAY hooks with the program's windows (called from InstallWindowHooks).
void InstallDisplayHooks();

}  // namespace rexx::win
