// The steps of start-up and exit that the windowed program and the batch run share. Each
// caller runs its own steps around them (windows, hooks, workers), in this order:
//   start: StartCore, then the caller's windows or script runner;
//   exit:  the caller stops its workers and closes what holds the sample (windows, script,
//          effect), then ReleaseSample, then destroys its main window, then EndAudio.
#pragma once
#include "pm/api.h"
#include "shell/options.h"

namespace shell {

enum class AudioBinding { Now, WhenAsked };

// Binds the audio library (now, or at the first question: a batch run seldom plays),
// answers the interpreter's "is audio there" with it, and reads the settings; without the
// library the MMPM flag is off.
void StartCore(const ProgramOptions& opt, AudioBinding binding);
// Frees the sample and reports memory that was not given back, in a box owned by `owner`.
// Only once nothing can hold the sample any more.
void ReleaseSample(pm::HWND owner);
// Last: the audio device's buffer and the library, when it was bound.
void EndAudio();

}  // namespace shell
