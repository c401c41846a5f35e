// What the start-up learned and the batch run counts, shared by the windows and the
// window-less batch run.
#pragma once
#include <functional>

namespace shell {

// Whether the audio library could be bound: known at start-up, or (a batch run, which
// seldom plays) found out by the binder on the first question.
bool MmpmAvailable();
void SetMmpmAvailable(bool available);
void SetMmpmBinder(std::function<bool()> bind);
// Loads (and scripts) that failed: a batch run's exit status.
int FailedLoads();
void CountFailedLoad();

}  // namespace shell
