// The state of one running script, handed to every command and function.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "settings/settings.h"

namespace rexx {

struct ScriptContext {
  std::string openPath;  // directory (ending in '/') for relative FILE OPEN names
  std::string savePath;  // the same for FILE SAVE
  settings::RecordOptions recording;  // assembled by AUDIO RECORD
  std::int32_t runningEffect = 0;     // effect id run by a TOOLS command, 0 = none
  // Finishes the running effect as aborted; set by whoever starts one on the script thread.
  std::function<void()> abortEffect;
  // Set while a command holds the sample lock, so a stop can release it.
  bool holdsLock = false;
};

}  // namespace rexx
