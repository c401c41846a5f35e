// How the AUDIO commands reach the audio panel. The panel's window code fills these in at
// start-up; without them (a run without windows) playing and recording fail.
#pragma once
#include <functional>

namespace rexx {

struct AudioPanelCalls {
  // Run on the script thread; 0 when playback (recording) started and, unless dontWait,
  // ended; anything else is a failure.
  std::function<int(bool dontWait)> play;
  std::function<int(bool dontWait)> record;
};
void SetAudioPanelCalls(AudioPanelCalls calls);

}  // namespace rexx
