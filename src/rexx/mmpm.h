// Whether the audio library was found at start-up, as the PROPERTIES commands need it.
#pragma once
#include <functional>

namespace rexx {

// By default the library is probed once with dlopen; the program (or a test) may say.
bool MmpmLoaded();
void SetMmpmLoadedQuery(std::function<bool()> query);

}  // namespace rexx
