// What the start-up learned and the batch run counts, shared by the windows and the
// window-less batch run.
#pragma once

namespace shell {

// Whether the audio library could be bound at start-up.
bool MmpmAvailable();
void SetMmpmAvailable(bool available);
// Loads (and scripts) that failed: a batch run's exit status.
int FailedLoads();
void CountFailedLoad();

}  // namespace shell
